/*
 * Lists the files of one folder whose names pass a test, sorted as Explorer sorts names. The
 * search yields UTF-16 names; each is turned into UTF-8 before the test, collected, sorted and
 * only then joined to the folder's path. A folder that cannot be opened gives an error text and no
 * paths, while one without matching files gives neither.
 */
#include "writer/PictureFolder.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "package/ScopedWin.h"
#include "writer/LongPath.h"
#include "writer/ReplacingFile.h"
#include "writer/TextEncoding.h"

namespace packwriter {

namespace {

constexpr std::array<std::string_view, 13> kPictureExtensions = {".jpg",  ".jpeg", ".jpe", ".jfif", ".png",
                                                                 ".bmp",  ".gif",  ".tif", ".tiff", ".heic",
                                                                 ".heif", ".hif",  ".webp"};

bool EndsWithNoCase(std::string_view name, std::string_view ending) {
  // Without this, the subtraction below would wrap round and substr would throw.
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  // The endings are ASCII, so an ASCII comparison without case serves.
  return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
    // The cast matters: bytes of a UTF-8 name above 0x7F may be negative as char, which tolower
    // does not allow.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// In the words of someone who typed the folder's name.
std::string WhyNotListed(const std::string& folder, DWORD error) {
  // This call may overwrite the thread's last error, so the search's own code comes in as `error`.
  const DWORD attributes = GetFileAttributesW(FilePath(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "there is no such folder";
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a file, not a folder";
  return "cannot read the folder (" + SystemErrorText(error) + ")";
}

}  // namespace

bool HasExtensionAmong(std::string_view name, std::span<const std::string_view> extensions) {
  return std::any_of(extensions.begin(), extensions.end(),
                     [name](std::string_view ending) { return EndsWithNoCase(name, ending); });
}

bool HasPictureExtension(std::string_view name) { return HasExtensionAmong(name, kPictureExtensions); }

int CompareNames(const std::string& a, const std::string& b) {
  return StrCmpLogicalW(WideFromUtf8(a).c_str(), WideFromUtf8(b).c_str());
}

FolderListing ListFilesWith(const std::string& folder, bool (*wanted)(std::string_view name)) {
  FolderListing listing;
  WIN32_FIND_DATAW found{};
  const package::FileSearch search(FindFirstFileW(FilePath(folder + "\\*").c_str(), &found));
  if (!search.found()) {
    listing.error = WhyNotListed(folder, GetLastError());
    return listing;
  }
  std::vector<std::string> names;
  do {
    // This also drops the "." and ".." entries.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = Utf8FromWide(found.cFileName);
    if (wanted(name)) names.push_back(name);
  } while (FindNextFileW(search.get(), &found));
  // Bare names are sorted, before the folder is put in front; the test for below zero gives
  // std::sort the strict order it needs.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
  for (const auto& name : names) listing.paths.push_back(folder + "\\" + name);
  return listing;
}

FolderListing ListPictureFiles(const std::string& folder) {
  return ListFilesWith(folder, HasPictureExtension);
}

}  // namespace packwriter
