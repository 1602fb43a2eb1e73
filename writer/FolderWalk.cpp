#include "writer/FolderWalk.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "package/ScopedWin.h"
#include "writer/LongPath.h"
#include "writer/TextEncoding.h"

namespace packwriter {

namespace {

bool IsRealSubfolder(const WIN32_FIND_DATAW& found) {
  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // A symbolic link or a junction: what it points at lies elsewhere, maybe above.
  if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  return std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0;
}

// The folder's own subfolders in name order; the folder could be read before, so a
// failing search here finds none.
std::vector<std::string> Subfolders(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const package::FileSearch search(FindFirstFileW(FilePath(folder + "\\*").c_str(), &found));
  if (!search.found()) return names;
  do {
    if (IsRealSubfolder(found)) names.push_back(Utf8FromWide(found.cFileName));
  } while (FindNextFileW(search.get(), &found));
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
  return names;
}

// A subfolder that cannot be read is named in the error; the caller names the top one.
void Walk(const std::string& folder, const std::string& top, FolderListing& all) {
  FolderListing own = ListPictureFiles(folder);
  if (own.error) {
    all.error = folder == top ? *own.error : *own.error + " " + folder;
    return;
  }
  all.paths.insert(all.paths.end(), own.paths.begin(), own.paths.end());
  for (const auto& name : Subfolders(folder)) {
    Walk(folder + "\\" + name, top, all);
    if (all.error) return;
  }
}

}  // namespace

FolderListing ListPictureFilesBelow(const std::string& folder) {
  FolderListing all;
  Walk(folder, folder, all);
  return all;
}

}  // namespace packwriter
