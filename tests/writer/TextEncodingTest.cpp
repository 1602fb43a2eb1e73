#include "writer/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

using packwriter::ToCodePage;

// Names as Windows may hold them come back as they went in, a lone surrogate included.
TEST(TextEncoding, WideNamesSurviveTheWayThroughUtf8) {
  const std::wstring names[] = {L"plain.jpg", L"\u041f\u0440\u0438\u0432\u0435\u0442.jpg",
                                L"\u5199\u771f.png", L"\U0001F600.jpg",
                                std::wstring(L"half") + wchar_t(0xD83D) + L".jpg"};
  for (const auto& name : names) EXPECT_EQ(packwriter::WideFromUtf8(packwriter::Utf8FromWide(name)), name);
  EXPECT_EQ(packwriter::Utf8FromWide(L"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(packwriter::Utf8FromWide(L"\u041f"), "\xD0\x9F");
}

TEST(TextEncoding, ATextFitsACodePageOnlyExactly) {
  struct Case {
    const char* utf8;
    unsigned codePage;
    const char* bytes;  // null: does not fit
    const char* unfit;  // the first character that does not fit
  };
  const Case cases[] = {
      {"Nuits d'\xC3\xA9t\xC3\xA9", 1252, "Nuits d'\xE9t\xE9", nullptr},
      {"Hello \xD0\x9F\xD1\x80\xD0\xB8", 1252, nullptr, "\xD0\x9F"},
      {"\xD0\x9F\xD1\x80\xD0\xB8", 1251, "\xCF\xF0\xE8", nullptr},
      // "a" with a macron: Windows' best fit would store a plain "a", which is not the text.
      {"M\xC4\x81ori", 1252, nullptr, "\xC4\x81"},
      {"\xE5\x86\x99\xE7\x9C\x9F", 932, "\x8E\xCA\x90\x5E", nullptr},
      {"\xE5\x86\x99 \xF0\x9F\x98\x80", 932, nullptr, "\xF0\x9F\x98\x80"},
      {"", 1252, "", nullptr},
  };
  for (const Case& c : cases) {
    const auto converted = ToCodePage(c.utf8, c.codePage);
    if (c.bytes) {
      EXPECT_EQ(converted.unfit, std::nullopt) << c.utf8;
      EXPECT_EQ(converted.bytes, c.bytes) << c.utf8;
      EXPECT_EQ(packwriter::Utf8FromCodePage(converted.bytes, c.codePage), c.utf8);
    } else {
      EXPECT_EQ(converted.unfit, std::optional<std::string>(c.unfit)) << c.utf8;
    }
  }
  EXPECT_EQ(packwriter::CodePointName("\xD0\x9F"), "U+041F");
  EXPECT_EQ(packwriter::CodePointName("\xF0\x9F\x98\x80"), "U+1F600");
}

// A title read from a package must be text of its code page: bytes that Windows reads as
// a control character or a lead byte without its trail are not.
TEST(TextEncoding, TheFirstByteThatIsNoCharacterOfTheCodePage) {
  struct Case {
    std::string bytes;
    unsigned codePage;
    std::optional<std::size_t> at;
  };
  const Case cases[] = {
      {"Nuits d'\xE9t\xE9", 1252, std::nullopt},
      {"Night \x81Sky", 1252, 6},
      {"\x80 euro, \x9D", 1252, 8},
      {"\x8E\xCA\x90\x5E", 932, std::nullopt},
      {"ok \x8E", 932, 3},
      {"\xCF\xF0\xE8", 1251, std::nullopt},
      {"\x98", 1251, 0},
      {"", 1252, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(packwriter::FirstByteNotInCodePage(c.bytes, c.codePage), c.at) << c.bytes;
}

}  // namespace
