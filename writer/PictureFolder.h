// The picture files of a folder, as --pictures takes them: by extension, in the order
// Explorer shows their names (case aside, and "2.jpg" before "10.jpg").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace packwriter {

// Whether `name` ends in one of `extensions` (".jpg" and the like, ASCII), in any case.
bool HasExtensionAmong(std::string_view name, std::span<const std::string_view> extensions);

// .jpg, .jpeg, .jpe, .jfif, .png, .bmp, .gif, .tif, .tiff, .heic, .heif, .hif and .webp,
// in any case.
bool HasPictureExtension(std::string_view name);

struct FolderListing {
  std::vector<std::string> paths;    // folder + "\" + name, in name order
  std::optional<std::string> error;  // the folder cannot be read
};

// The files of `folder` whose names `wanted` takes, in name order; subfolders are not
// looked at.
FolderListing ListFilesWith(const std::string& folder, bool (*wanted)(std::string_view name));

// Files only: subfolders and other files are not looked at.
FolderListing ListPictureFiles(const std::string& folder);

// Explorer's order of two names: negative when `a` comes first.
int CompareNames(const std::string& a, const std::string& b);

}  // namespace packwriter
