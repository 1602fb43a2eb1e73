#include "uninstall/ListedFiles.h"

#include <array>
#include <optional>
#include <unordered_set>

#include "uninstall/LogToken.h"
#include "uninstall/Platform.h"
#include "uninstall/RegistryKeys.h"

namespace uninstall {

namespace {

constexpr char kInstallLocationValue[] = "InstallLocation";

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsLinkOrJunction(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The folder the saver takes its package and songs from when its own folder under the
// common application data does not exist, and where a setup program installs them.
std::optional<std::string> InstallLocation(const std::string& entryPath) {
  ScopedKey entry;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, entryPath.c_str(), 0, KEY_QUERY_VALUE, entry.Receive()) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::array<char, MAX_PATH> location = {};
  DWORD size = MAX_PATH - 1;  // the stored text may lack its NUL: one byte is kept for ours
  DWORD type = 0;
  if (RegQueryValueExA(entry.get(), kInstallLocationValue, nullptr, &type,
                       reinterpret_cast<BYTE*>(location.data()), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || !IsFullPath(location.data(), IsAnsiLeadByte)) {
    return std::nullopt;
  }
  auto folder = LongFullPath(location.data());
  if (!folder || !IsFolder(GetFileAttributesA(folder->c_str()))) return std::nullopt;
  return folder;
}

// A link or a junction in any folder of the path leads somewhere else than the path
// says: the file there is someone else's, whatever folder the text names. A link at the
// end is the link itself, which may go (Wine shows a link to a file as that file, so
// there the link stays too).
bool IsReachedDirectly(const std::string& path) {
  const auto final = FinalPathOf(path);
  return final && CaseFolded(*final, IsAnsiLeadByte) == CaseFolded(path, IsAnsiLeadByte);
}

// A read-only file is made writable for its delete, and stays read-only when it stays.
// A link's attributes are left alone: setting them could reach what it points at.
void DeleteEvenWhenReadOnly(const std::string& path, DWORD attributes) {
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) && !IsLinkOrJunction(attributes);
  if (readOnly) SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!DeleteFileA(path.c_str()) && readOnly) SetFileAttributesA(path.c_str(), attributes);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

SaverPlaces PlacesOfSaver(const std::string& saverPath, const std::string& uninstallerFolder,
                          const std::string& entryPath) {
  return SaverPlaces{LongFullPath(saverPath).value_or(""), LongFullPath(uninstallerFolder).value_or(""),
                     InstallLocation(entryPath)};
}

ListedFilesLeft DeleteListedFiles(HANDLE log, const SaverPlaces& places) {
  ListedFilesLeft left;
  std::unordered_set<std::string> seen;
  const auto uninstaller = UninstallerFileId();
  std::array<char, kLogTokenBufferSize> token;
  for (int read = ReadLogToken(log, token); read != 0; read = ReadLogToken(log, token)) {
    if (!IsWholeToken(read) || !IsFullPath(token.data(), IsAnsiLeadByte)) continue;
    const auto path = LongFullPath(token.data());
    if (!path) continue;
    const DWORD attributes = GetFileAttributesA(path->c_str());
    // No folder goes by the log: the uninstaller's own goes last, by the script.
    if (attributes == INVALID_FILE_ATTRIBUTES || IsFolder(attributes)) continue;
    if (!seen.insert(CaseFolded(*path, IsAnsiLeadByte)).second) continue;
    if (!IsPlaceOfSaver(*path, places, IsAnsiLeadByte) || !IsReachedDirectly(*path)) {
      left.notTheSavers.push_back(*path);
      continue;
    }
    DeleteEvenWhenReadOnly(*path, attributes);
    if (Exists(*path) && (!uninstaller || FileIdOf(path->c_str()) != uninstaller)) {
      left.undeletable.push_back(*path);
    }
  }
  return left;
}

}  // namespace uninstall
