/*
 * Converts text between UTF-8, UTF-16 and an 8-bit code page, working code point by code point
 * between the two Unicode forms and through the Windows conversion calls for the code page. UTF-16
 * is the hub: UTF-8 is widened before it goes to a code page, and code page bytes are widened
 * before they become UTF-8. Whether a text fits a code page is settled by converting it there and
 * back and comparing. One table of lead bytes drives both the encoding and the decoding of UTF-8,
 * and no state is kept between calls.
 */
#include "writer/TextEncoding.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace packwriter {

namespace {

constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kReplacement = 0xFFFD;
constexpr wchar_t kFirstC1Control = 0x80;
constexpr wchar_t kLastC1Control = 0x9F;
constexpr int kSurrogateBits = 10;  // of the code point above 0xFFFF that each half carries
constexpr char32_t kSurrogatePayload = 0x3FF;

// UTF-16 and UTF-32, either way round: no 8-bit text.
constexpr unsigned kWideCodePages[] = {1200, 1201, 12000, 12001};
// CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP stand for another code page.
constexpr unsigned kLastStandInCodePage = CP_THREAD_ACP;

bool IsHighSurrogate(char32_t unit) { return unit >= kFirstSurrogate && unit < kFirstLowSurrogate; }
bool IsLowSurrogate(char32_t unit) { return unit >= kFirstLowSurrogate && unit <= kLastSurrogate; }

// The lead byte of a UTF-8 sequence: its fixed bits, the bits that carry the code
// point, how many continuation bytes follow and the code points it holds (below `limit`).
struct Utf8Lead {
  std::uint8_t mark;
  std::uint8_t payload;
  int continuations;
  char32_t limit;
};

// Rows run in rising order of limit, because AppendUtf8 takes the first row whose limit lies above
// the code point; in another order a small value could get too long a sequence.
constexpr Utf8Lead kUtf8Leads[] = {
    {0x00, 0x7F, 0, 0x80},
    {0xC0, 0x1F, 1, 0x800},
    {0xE0, 0x0F, 2, kFirstSupplementary},
    {0xF0, 0x07, 3, kLastCodePoint + 1},
};
constexpr std::uint8_t kContinuationMark = 0x80;
constexpr std::uint8_t kContinuationPayload = 0x3F;
constexpr int kContinuationBits = 6;

// The lead byte takes the top bits and each continuation byte the next six. U+041F falls in the
// second row: the shift is 6, the lead 0xC0 | 0x10 = 0xD0, then 0x80 | 0x1F = 0x9F. A value above
// 0x10FFFF appends nothing.
void AppendUtf8(std::string& out, char32_t c) {
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (c >= lead.limit) continue;
    int shift = lead.continuations * kContinuationBits;
    out += static_cast<char>(lead.mark | (c >> shift));
    while (shift > 0) {
      shift -= kContinuationBits;
      out += static_cast<char>(kContinuationMark | ((c >> shift) & kContinuationPayload));
    }
    return;
  }
}

// U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
// give 0xDE00. A surrogate value lies below 0x10000 and passes as one unit, which is how a lone
// one survives the way back.
void AppendWide(std::wstring& out, char32_t c) {
  if (c < kFirstSupplementary) {
    out += static_cast<wchar_t>(c);
    return;
  }
  c -= kFirstSupplementary;
  out += static_cast<wchar_t>(kFirstSurrogate + (c >> kSurrogateBits));
  out += static_cast<wchar_t>(kFirstLowSurrogate + (c & kSurrogatePayload));
}

// The code point that starts at `at` (which moves past it); a byte that begins no
// sequence, or a sequence cut short, reads as the replacement character.
char32_t NextCodePoint(std::string_view utf8, std::size_t& at) {
  // `at` must lie below the size. Advancing here makes each call consume at least one byte, so the
  // loops that walk a text come to an end.
  const auto first = static_cast<std::uint8_t>(utf8[at++]);
  for (const Utf8Lead& lead : kUtf8Leads) {
    if ((first & ~lead.payload) != lead.mark) continue;
    char32_t c = first & lead.payload;
    for (int k = 0; k < lead.continuations; ++k) {
      // The byte that breaks a sequence stays unread, and the next call tries it as a lead byte:
      // D0 41 gives U+FFFD and then "A".
      if (at >= utf8.size() ||
          (static_cast<std::uint8_t>(utf8[at]) & ~kContinuationPayload) != kContinuationMark)
        return kReplacement;
      c = (c << kContinuationBits) | (static_cast<std::uint8_t>(utf8[at++]) & kContinuationPayload);
    }
    // Four bytes can carry more than the last code point: F4 90 80 80 yields 0x110000 and is
    // replaced.
    return c <= kLastCodePoint ? c : kReplacement;
  }
  return kReplacement;
}

std::wstring WideOfCodePage(std::string_view bytes, unsigned codePage) {
  // The Windows call treats a size of zero as an error, so empty text is answered here.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // Without a buffer the call returns the length needed, and the second call fills exactly that.
  // The size is passed explicitly, so no terminator is expected or counted.
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

std::string CodePageOfWide(std::wstring_view wide, unsigned codePage) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

// With flags of 0 the conversion may substitute another character instead of failing, so its
// success proves nothing; the substitute shows up as a difference on the way back.
bool FitsExactly(std::wstring_view wide, unsigned codePage) {
  return WideOfCodePage(CodePageOfWide(wide, codePage), codePage) == wide;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view wide) {
  std::string out;
  for (std::size_t k = 0; k < wide.size(); ++k) {
    char32_t c = static_cast<char16_t>(wide[k]);
    if (IsHighSurrogate(c) && k + 1 < wide.size() && IsLowSurrogate(static_cast<char16_t>(wide[k + 1]))) {
      // `++k` consumes the low half too, so the loop does not meet it again. D83D DE00 gives
      // 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = kFirstSupplementary + ((c - kFirstSurrogate) << 10) +
          (static_cast<char16_t>(wide[++k]) - kFirstLowSurrogate);
    }
    AppendUtf8(out, c);  // a lone surrogate as its own three bytes
  }
  return out;
}

std::wstring WideFromUtf8(std::string_view utf8) {
  std::wstring out;
  for (std::size_t at = 0; at < utf8.size();) AppendWide(out, NextCodePoint(utf8, at));
  return out;
}

bool IsKnownCodePage(unsigned codePage) {
  if (codePage <= kLastStandInCodePage) return false;
  for (const unsigned wide : kWideCodePages) {
    if (codePage == wide) return false;
  }
  return IsValidCodePage(codePage) != 0;
}

CodePageText ToCodePage(std::string_view utf8, unsigned codePage) {
  const std::wstring wide = WideFromUtf8(utf8);
  if (FitsExactly(wide, codePage)) return {CodePageOfWide(wide, codePage), std::nullopt};
  // NextCodePoint is called for its advance of `at` alone; the slice keeps the bytes as given. For
  // "aП" in code page 1252, "a" fits and the two bytes of "П" are returned as unfit.
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t start = at;
    NextCodePoint(utf8, at);
    const std::string_view character = utf8.substr(start, at - start);
    if (!FitsExactly(WideFromUtf8(character), codePage)) return {{}, std::string(character)};
  }
  return {{}, std::string(utf8)};  // only the whole does not fit (a stateful code page)
}

std::optional<std::size_t> FirstByteNotInCodePage(std::string_view bytes, unsigned codePage) {
  for (std::size_t at = 0; at < bytes.size();) {
    // One character is converted at a time, so that a failure gives its position. A lead byte at
    // offset 2 of 3 bytes would need a fourth, so nothing is converted and 2 is returned.
    const int length = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[at])) ? 2 : 1;
    wchar_t wide[2] = {};
    const int read = at + length <= bytes.size() ? MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS,
                                                                       bytes.data() + at, length, wide, 2)
                                                 : 0;
    if (read == 0 || (wide[0] >= kFirstC1Control && wide[0] <= kLastC1Control)) return at;
    at += length;
  }
  return std::nullopt;
}

std::string Utf8FromCodePage(std::string_view bytes, unsigned codePage) {
  return Utf8FromWide(WideOfCodePage(bytes, codePage));
}

std::string CodePointName(std::string_view utf8Character) {
  std::size_t at = 0;
  // Names the first character and ignores what follows; empty text gives U+0000.
  const char32_t c = utf8Character.empty() ? 0 : NextCodePoint(utf8Character, at);
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

}  // namespace packwriter
