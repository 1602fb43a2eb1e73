// The names a saver's title gives: its file "<title>.scr", its folder under Program
// Files, its package "<title>.dat", its uninstall entry and settings key. A title that
// cannot be all of them is refused by the package writer and by the setup maker alike,
// in the same words. Pure rules on UTF-8 text, no Win32.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace packwriter {

// Why `utf8Name` cannot be the name of a Windows file (a character no file name holds, a
// space at either end or a dot at the end, which Windows drops, a device name such as
// "CON" or "com1.txt"), or nothing: "holds '/' '?', which a file name cannot".
std::optional<std::string> WhyNoFileName(std::string_view utf8Name);

// Why `utf8Title` cannot name a saver's files and keys, or nothing:
// "title \"Night/Sky\" holds '/', which a file name cannot". An empty title is not refused
// here: a package may have none (its settings then go to the key of all savers).
std::optional<std::string> WhyTitleNamesNoSaver(std::string_view utf8Title);

}  // namespace packwriter
