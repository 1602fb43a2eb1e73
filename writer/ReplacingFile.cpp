#include "writer/ReplacingFile.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <utility>

#include "writer/LongPath.h"
#include "writer/TextEncoding.h"

namespace packwriter {

namespace {

// Temporary files are named TVPxxxx.tmp (GetTempFileName: the prefix, up to four hex
// digits), so that one left by an interrupted run is recognisable beside the package
// it was meant to become.
constexpr wchar_t kTempPrefix[] = L"TVP";
constexpr wchar_t kTempPattern[] = L"TVP*.tmp";
constexpr std::size_t kMaxTempDigits = 4;
constexpr DWORD kTempNameCount = 0x10000;  // every name of four hex digits
constexpr wchar_t kTempExtension[] = L".tmp";

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);  // a root folder
  return path.substr(0, slash);
}

// As the user named it, for messages.
std::string FolderWithSeparator(const std::string& target) {
  std::string folder = FolderOf(target);
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// A new, empty file TVPxxxx.tmp beside the target, as GetTempFileName makes one (which
// takes no folder of more than MAX_PATH - 14 characters): the names are tried in turn
// from one that the tick count picks. "" when none can be made.
std::wstring TempFileBeside(const std::string& target) {
  const std::wstring folder = FilePath(FolderWithSeparator(target));
  const DWORD start = GetTickCount();
  for (DWORD k = 0; k < kTempNameCount; ++k) {
    wchar_t digits[kMaxTempDigits + 1];
    std::swprintf(digits, std::size(digits), L"%04X", static_cast<unsigned>((start + k) % kTempNameCount));
    std::wstring path = folder + kTempPrefix + digits + kTempExtension;
    const package::FileHandle made(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (made.IsOpen()) return path;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// DELETE access lets the handle carry the mark that deletes the file when it closes.
HANDLE OpenForWriting(const std::wstring& path) {
  if (path.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

bool MarkForDeletion(HANDLE file, bool deleteOnClose) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleteOnClose;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool IsTempFileName(std::wstring_view name) {
  const std::size_t prefix = std::size(kTempPrefix) - 1;
  const std::size_t extension = std::size(kTempExtension) - 1;
  if (name.size() <= prefix + extension || name.size() > prefix + kMaxTempDigits + extension) return false;
  const std::wstring_view digits = name.substr(prefix, name.size() - prefix - extension);
  return std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; });
}

}  // namespace

std::optional<std::string> MissingFolderOf(const std::string& target) {
  const std::string folder = FolderOf(target);
  const DWORD attributes = GetFileAttributesW(FilePath(folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return folder;
}

std::string SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length ? std::wstring(text, length) : L"error " + std::to_wstring(error);
  if (text) LocalFree(text);
  while (!wide.empty() && std::iswspace(wide.back())) wide.pop_back();
  return Utf8FromWide(wide);
}

ReplacingFile::ReplacingFile(std::string target)
    : target_(FilePath(target)), tempPath_(TempFileBeside(target)), file_(OpenForWriting(tempPath_)) {
  if (!IsOpen()) {
    Fail();
    if (!tempPath_.empty()) DeleteFileW(std::exchange(tempPath_, {}).c_str());
    return;
  }
  // Where the mark cannot be set, a later run's RemoveStaleTempFiles takes what is left.
  markedForDeletion_ = MarkForDeletion(file_.get(), true);
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Fail() {
  if (failure_.empty()) failure_ = SystemErrorText(GetLastError());
  return false;
}

bool ReplacingFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size) {
  if (!IsOpen() || !failure_.empty()) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN)) return Fail();
  const auto* next = static_cast<const std::uint8_t*>(bytes);
  while (size > 0) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max() / 2));
    // A write that stops short (the disk filled up within it) goes on from there, so that
    // the next one names the cause.
    DWORD written = 0;
    if (!WriteFile(file_.get(), next, chunk, &written, nullptr)) return Fail();
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return Fail();
    }
    next += written;
    size -= written;
  }
  return true;
}

bool ReplacingFile::Commit() {
  const bool committed =
      IsOpen() && failure_.empty() && (FlushFileBuffers(file_.get()) || Fail()) &&
      (!markedForDeletion_ || MarkForDeletion(file_.get(), false) || Fail()) && (file_.Close() || Fail()) &&
      (MoveFileExW(tempPath_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
       Fail());
  if (!committed) {
    Discard();
    return false;
  }
  tempPath_.clear();
  return true;
}

void ReplacingFile::Discard() {
  file_.Close();  // deletes the file, as it is marked
  if (!tempPath_.empty()) DeleteFileW(std::exchange(tempPath_, {}).c_str());
}

std::vector<std::string> RemoveStaleTempFiles(const std::string& target) {
  const std::string named = FolderWithSeparator(target);
  const std::wstring folder = FilePath(named);
  std::vector<std::string> removed;
  WIN32_FIND_DATAW found{};
  const package::FileSearch search(FindFirstFileW((folder + kTempPattern).c_str(), &found));
  if (!search.found()) return removed;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsTempFileName(found.cFileName)) continue;
    // A file that another run holds open cannot be deleted: it is in use.
    const std::wstring path = folder + found.cFileName;
    if (DeleteFileW(path.c_str())) removed.push_back(named + Utf8FromWide(found.cFileName));
  } while (FindNextFileW(search.get(), &found));
  return removed;
}

}  // namespace packwriter
