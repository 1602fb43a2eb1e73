// What the writer prints for a person, readable whatever the names hold: a console is
// given UTF-16 (WriteConsoleW), so that its own font and code page do not matter; a pipe
// or a file is given UTF-8, which a Linux terminal behind Wine, a Python reader and an
// editor all read.
#pragma once

#include <string_view>

namespace packwriter {

enum class Output { kStandard, kError };

// `utf8` as it stands (add the line ends yourself); flushed at once, so that progress
// lines reach a pipe as they come.
void Print(Output output, std::string_view utf8);

}  // namespace packwriter
