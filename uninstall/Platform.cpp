#include "uninstall/Platform.h"

namespace uninstall {

namespace {

std::optional<std::wstring> WideInCodePage(std::string_view text, UINT codePage) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

// Names that differ only in case name the same file.
bool SameFileName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

using PathConversion = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

std::optional<std::wstring> ConvertedPath(PathConversion convert, const std::wstring& path) {
  wchar_t converted[MAX_PATH] = {};
  const DWORD length = convert(path.c_str(), converted, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return std::wstring(converted, length);
}

// Opening a file for none of its data leaves every other opener undisturbed, a running
// program's file included.
constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<FileId> FileIdOfOpened(HANDLE opened) {
  const ScopedFile file(opened);
  BY_HANDLE_FILE_INFORMATION information;
  if (!file.IsOpen() || !GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  return FileId{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

// What GetFinalPathNameByHandle puts before a drive path and a network path.
constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongNetworkPathPrefix = L"\\\\?\\UNC\\";

std::wstring WithoutLongPathPrefix(std::wstring path) {
  if (path.starts_with(kLongNetworkPathPrefix)) return L"\\" + path.substr(kLongNetworkPathPrefix.size() - 1);
  if (path.starts_with(kLongPathPrefix)) return path.substr(kLongPathPrefix.size());
  return path;
}

}  // namespace

std::optional<std::wstring> UninstallerPathWide() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return std::wstring(path, length);
}

// The conversion may fall back on a look-alike or a default character, depending on the
// code page and the flags it accepts; reading the result back catches every such loss.
std::optional<std::string> ExactlyInCodePage(std::wstring_view text, UINT codePage) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::string converted(length, '\0');
  WideCharToMultiByte(codePage, 0, text.data(), size, converted.data(), length, nullptr, nullptr);
  if (WideInCodePage(converted, codePage) != text) return std::nullopt;
  return converted;
}

// A file system may make short names from a hash of the long one (Wine does), and two
// long names can share a hash: the short form counts only when it leads back here.
std::optional<std::wstring> ShortFormOf(const std::wstring& path) {
  const auto shortForm = ConvertedPath(GetShortPathNameW, path);
  if (!shortForm) return std::nullopt;
  const auto longForm = ConvertedPath(GetLongPathNameW, path);
  const auto shortLeadsTo = ConvertedPath(GetLongPathNameW, *shortForm);
  if (!longForm || !shortLeadsTo || !SameFileName(*longForm, *shortLeadsTo)) return std::nullopt;
  return shortForm;
}

std::optional<std::string> LongFullPath(const std::string& path) {
  const auto wide = WideInCodePage(path, CP_ACP);
  if (!wide || wide->empty()) return std::nullopt;
  wchar_t full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameW(wide->c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  const std::wstring fullPath(full, length);
  // Looking for the long form reads every folder of the path (under Wine some 1 ms): only
  // a path that exists has one.
  const bool exists = GetFileAttributesW(fullPath.c_str()) != INVALID_FILE_ATTRIBUTES;
  const auto longPath = exists ? ConvertedPath(GetLongPathNameW, fullPath) : std::nullopt;
  const auto ansi = ExactlyInCodePage(longPath.value_or(fullPath), CP_ACP);
  if (!ansi || ansi->size() >= MAX_PATH) return std::nullopt;
  return ansi;
}

std::optional<std::string> FinalPathOf(const std::string& path) {
  const auto wide = WideInCodePage(path, CP_ACP);
  if (!wide) return std::nullopt;
  const ScopedFile file(CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, kShareEverything, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr));
  if (!file.IsOpen()) return std::nullopt;
  wchar_t final[MAX_PATH + kLongNetworkPathPrefix.size()] = {};
  const DWORD length = GetFinalPathNameByHandleW(file.get(), final, std::size(final), FILE_NAME_NORMALIZED);
  if (length == 0 || length >= std::size(final)) return std::nullopt;
  return ExactlyInCodePage(WithoutLongPathPrefix(std::wstring(final, length)), CP_ACP);
}

std::optional<std::string> UninstallerPath() {
  const auto path = UninstallerPathWide();
  if (!path) return std::nullopt;
  auto ansi = ExactlyInCodePage(*path, CP_ACP);
  if (!ansi || ansi->size() >= MAX_PATH) return std::nullopt;
  return ansi;
}

std::optional<FileId> FileIdOf(const char* path) {
  return FileIdOfOpened(CreateFileA(path, 0, kShareEverything, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::optional<FileId> UninstallerFileId() {
  const auto path = UninstallerPathWide();
  if (!path) return std::nullopt;
  return FileIdOfOpened(CreateFileW(path->c_str(), 0, kShareEverything, nullptr, OPEN_EXISTING, 0, nullptr));
}

bool IsAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByteEx(CP_ACP, byte) != 0; }

bool IsOemLeadByte(unsigned char byte) { return IsDBCSLeadByteEx(CP_OEMCP, byte) != 0; }

}  // namespace uninstall
