#include "package/DataFolder.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <string_view>

#include "package/RegistryValue.h"
#include "package/ScopedWin.h"

namespace package {

namespace {

constexpr int kCommonAppDataFolder = 0x23;  // CSIDL_COMMON_APPDATA
constexpr char kAllUsersAppData[] = "All Users\\Application Data";

using GetFolderPathProc = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);

// Appends `tail` to the text in `buffer`; false (buffer unchanged) when it would not fit.
bool Append(PathBuffer& buffer, std::string_view tail) {
  const std::size_t length = std::strlen(buffer);
  // The equal case is refused to keep a byte for the NUL: 250 characters take a tail of 9, not of
  // 10.
  if (length + tail.size() >= kPathBufferSize) return false;
  std::memcpy(buffer + length, tail.data(), tail.size());
  buffer[length + tail.size()] = '\0';
  return true;
}

bool EndsWithBackslash(const char* text) {
  const std::size_t length = std::strlen(text);
  return length > 0 && text[length - 1] == '\\';
}

bool PathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool ModulePath(HMODULE module, PathBuffer& path) {
  // A path that was cut to fit returns the full buffer size, so a length of 260 counts as failure.
  const DWORD length = GetModuleFileNameA(module, path, kPathBufferSize);
  return length > 0 && length < kPathBufferSize;
}

// The last path component of `path`, the part after its last "\" (or ":").
const char* FileNamePart(const char* path) {
  const char* name = path;
  // CharNextA steps over whole double-byte characters, whose second byte may equal a backslash.
  for (const char* p = path; *p; p = CharNextA(p)) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  return name;
}

void CutExtension(char* name) {
  char* dot = nullptr;
  for (char* p = name; *p; p = CharNextA(p)) {
    if (*p == '.') dot = p;
  }
  // Only the last dot cuts: "a.b.scr" becomes "a.b", and a name without a dot stays whole.
  if (dot) *dot = '\0';
}

// The folder that SHFOLDER names, empty where it names none. It cannot change while the
// program runs, and asking loads the shell's folder library anew each time (under Wine
// some 4 ms, on the way of every scene and the settings dialog): asked once a process.
const std::string& CommonAppDataFolderName() {
  static const std::string name = [] {
    PathBuffer folder = {};
    HMODULE shfolder = LoadLibraryA("SHFOLDER.DLL");
    if (!shfolder) return std::string();
    auto query = reinterpret_cast<GetFolderPathProc>(
        reinterpret_cast<void*>(GetProcAddress(shfolder, "SHGetFolderPathA")));
    if (query && query(nullptr, kCommonAppDataFolder, nullptr, 0, folder) != S_OK) folder[0] = '\0';
    FreeLibrary(shfolder);
    folder[kPathBufferSize - 1] = '\0';
    return std::string(folder);
  }();
  return name;
}

bool CommonAppDataFolder(PathBuffer& folder) {
  std::memset(folder, 0, kPathBufferSize);
  const std::string& name = CommonAppDataFolderName();
  std::memcpy(folder, name.c_str(), name.size() + 1);  // shorter than the buffer it came from
  return !name.empty();
}

bool AllUsersFolderOfWindows(PathBuffer& folder) {
  const UINT length = GetWindowsDirectoryA(folder, kPathBufferSize);
  if (length == 0 || length >= kPathBufferSize) return false;
  // A Windows directory that is a drive root already ends in a backslash.
  if (!EndsWithBackslash(folder) && !Append(folder, "\\")) return false;
  return Append(folder, kAllUsersAppData);
}

// Candidate 1: the saver's folder under the all-users application data.
bool ApplicationDataCandidate(const char* baseName, PathBuffer& folder) {
  if (!CommonAppDataFolder(folder) && !AllUsersFolderOfWindows(folder)) return false;
  // Existence is tested before the closing backslash goes on, and the chain stops at the first
  // part that does not fit.
  return Append(folder, "\\") && Append(folder, kVendorFolder) && Append(folder, "\\") &&
         Append(folder, kToolFolder) && Append(folder, "\\") && Append(folder, baseName) &&
         PathExists(folder) && Append(folder, "\\");
}

// Candidate 2: the install location that the installer recorded in the uninstall entry.
bool InstallLocationCandidate(const char* baseName, PathBuffer& folder) {
  char keyPath[kPathBufferSize + sizeof kUninstallKey] = {};
  std::strcpy(keyPath, kUninstallKey);
  std::strcat(keyPath, "\\");
  if (std::strlen(keyPath) + std::strlen(baseName) >= sizeof keyPath) return false;
  std::strcat(keyPath, baseName);

  std::memset(folder, 0, kPathBufferSize);
  // The stored text may lack its NUL: one byte is kept for ours.
  const bool read =
      ReadRegistryValue(HKEY_LOCAL_MACHINE, keyPath, kInstallLocationValue, folder, kPathBufferSize - 1);
  folder[kPathBufferSize - 1] = '\0';
  return read && PathExists(folder) && Append(folder, "\\");
}

// Candidate 3: the module path cut after its last "\".
bool ModuleFolderCandidate(HMODULE module, PathBuffer& folder) {
  // The name's first character becomes the NUL, so "C:\Savers\a.scr" leaves "C:\Savers\".
  if (!ModulePath(module, folder)) return false;
  *const_cast<char*>(FileNamePart(folder)) = '\0';
  return true;
}

}  // namespace

bool ModuleBaseName(HMODULE module, PathBuffer& name) {
  PathBuffer path;
  if (!ModulePath(module, path)) return false;
  WIN32_FIND_DATAA found;
  // The directory entry gives the long name even when the module path holds the short one.
  if (FileSearch(FindFirstFileA(path, &found)).found()) {
    std::strcpy(name, found.cFileName);
  } else {
    // The long name could not be looked up: the name in the module path serves.
    std::strcpy(name, FileNamePart(path));
  }
  CutExtension(name);
  return true;
}

char* LocateDataFolder(PathBuffer& result) {
  result[0] = '\0';
  PathBuffer baseName;
  if (!ModuleBaseName(nullptr, baseName)) return result;

  PathBuffer folder = {};
  if (!ApplicationDataCandidate(baseName, folder) && !InstallLocationCandidate(baseName, folder) &&
      !ModuleFolderCandidate(nullptr, folder)) {
    return result;
  }
  // The long form is stored first and stays the result if the conversion below fails.
  std::strcpy(result, folder);
  const DWORD shortLength = GetShortPathNameA(folder, folder, kPathBufferSize);
  if (shortLength >= 1 && shortLength <= kPathBufferSize) {
    folder[kPathBufferSize - 1] = '\0';
    std::strcpy(result, folder);
  }
  return result;
}

bool FormPackagePath(HMODULE module, PathBuffer& path) {
  PathBuffer baseName;
  if (!ModuleBaseName(module, baseName)) return false;
  LocateDataFolder(path);
  // On false, `path` may still hold the folder or part of the name, so callers must go by the
  // return value.
  return path[0] != '\0' && Append(path, baseName) && Append(path, kPackageExtension);
}

}  // namespace package
