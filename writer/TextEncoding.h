// The writer's three forms of text. Inside it, names and texts are UTF-8 (with a lone
// surrogate, which a Windows file name may hold, kept as its own three bytes, so that
// every name goes back to Windows as it came); at the Windows API they are UTF-16; in
// the package they are 8-bit text in one ANSI code page, which the saver reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace packwriter {

std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view utf8);

// Whether `codePage` is one that this Windows converts texts to and from.
bool IsKnownCodePage(unsigned codePage);

struct CodePageText {
  std::string bytes;                 // the text in the code page, when it fits
  std::optional<std::string> unfit;  // else the first character that does not fit, in UTF-8
};

// `utf8` in `codePage`, exactly: a character that the code page lacks, or that would come
// back as another one (a best fit such as "a" for "ä"), does not fit.
CodePageText ToCodePage(std::string_view utf8, unsigned codePage);

// Where the first byte of `bytes` lies that is no character of `codePage` (a byte the
// code page leaves undefined, which Windows reads as a control character U+0080..U+009F,
// or a lead byte without its trail byte), or nothing when all of it reads as text.
std::optional<std::size_t> FirstByteNotInCodePage(std::string_view bytes, unsigned codePage);

// 8-bit text of `codePage` as UTF-8, for a person to read.
std::string Utf8FromCodePage(std::string_view bytes, unsigned codePage);

// "U+041F" and the like.
std::string CodePointName(std::string_view utf8Character);

}  // namespace packwriter
