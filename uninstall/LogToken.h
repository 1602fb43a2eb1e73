// Reading the installation log one token at a time, in chunks, so that a log of any size
// or content is taken apart quickly with a small buffer and no state between calls.
#pragma once

#include <windows.h>

#include <span>

namespace uninstall {

inline constexpr int kLogTokenBufferSize = MAX_PATH;  // a token keeps at most 259 characters

// Skips the control characters before the next token and reads the token into `buffer`
// (zero-filled first, always NUL-terminated); the byte that ends the token is consumed.
// Returns 0 when the file ends (or a read fails) before any token character, -1 when
// the token did not fit and was cut to buffer.size() - 1 characters (the rest of it is
// read and dropped), otherwise the token's length.
int ReadLogToken(HANDLE file, std::span<char> buffer);

// A cut token (-1) names a file nobody listed: its 259 characters are only the start of
// the path that was meant.
constexpr bool IsWholeToken(int readResult) { return readResult > 0; }

}  // namespace uninstall
