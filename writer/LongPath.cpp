#include "writer/LongPath.h"

#include <windows.h>

#include <string_view>

#include "writer/TextEncoding.h"

namespace packwriter {

namespace {

// CreateDirectory leaves room in MAX_PATH for a file name of 8.3 characters; below this
// every file function takes a path as it is.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kUncPrefix = L"\\\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return full;
}

}  // namespace

std::wstring FilePath(const std::string& utf8) {
  const std::wstring path = WideFromUtf8(utf8);
  if (path.size() < kPlainPathLimit || path.starts_with(kLongPrefix) || path.starts_with(kDevicePrefix))
    return path;
  const std::wstring full = FullPath(path);
  if (full.starts_with(kUncPrefix)) return std::wstring(kLongUncPrefix) + full.substr(kUncPrefix.size());
  return std::wstring(kLongPrefix) + full;
}

}  // namespace packwriter
