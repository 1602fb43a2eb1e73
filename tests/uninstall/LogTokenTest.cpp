/*
 * Checks how ReadLogToken splits an install log into tokens, by writing small logs to a scratch
 * folder and calling it until it returns 0. A positive result is the token's length, -1 marks a
 * token that was cut, and 0 means that nothing more can be read, whether the file ended or the
 * read failed. Successive calls on one file handle continue where the last one stopped, so the
 * tests compare whole sequences of results. Two large logs also put a limit on the time taken.
 */
#include "uninstall/LogToken.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestFiles.h"

namespace {

using testing_support::ScratchFolder;

struct Token {
  int result;
  std::string text;
  bool operator==(const Token&) const = default;
};

// Lets GoogleTest print the result and text of tokens that differ.
std::ostream& operator<<(std::ostream& out, const Token& token) {
  return out << "{" << token.result << ", \"" << token.text << "\"}";
}

// Every call until the first 0, the 0 included.
std::vector<Token> ReadAllTokens(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  std::vector<Token> tokens;
  // Left uninitialised, so the closing zero checked after each call has to come from ReadLogToken.
  std::array<char, uninstall::kLogTokenBufferSize> buffer;
  int result;
  // The limit of 10 stops a reader that never returns 0, so a case must expect no more than 10
  // tokens, the final 0 included.
  do {
    result = uninstall::ReadLogToken(file, buffer);
    EXPECT_EQ(buffer.back(), '\0');
    tokens.push_back({result, buffer.data()});
  } while (result != 0 && tokens.size() < 10);
  CloseHandle(file);
  return tokens;
}

// Copies by length, so zero bytes inside the text reach the file.
void WriteText(const std::string& path, const std::string& text) {
  testing_support::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(ReadLogToken, ControlCharactersSeparateTokensAndEverythingElseBelongsToThem) {
  ScratchFolder folder;
  const std::string log = folder.File("INSTALL.LOG");
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::vector<Token> tokens;
  };
  // The s suffix keeps embedded zeros, and the split literal keeps "c" out of the \x7f escape.
  // Spaces and bytes from 0x80 up stay inside a token: " \x80\xe4\xff ~" reads as 6 characters.
  const Case cases[] = {
      {"", {{0, ""}}},
      {"\r\n\t\x01\x1f\x7f\r\n"s, {{0, ""}}},
      {"C:\\Program Files\\Night Sky.scr\r\nC:\\x.dat\r\n",
       {{30, "C:\\Program Files\\Night Sky.scr"}, {8, "C:\\x.dat"}, {0, ""}}},
      {"a\0b\x7f"
       "c\td"s,
       {{1, "a"}, {1, "b"}, {1, "c"}, {1, "d"}, {0, ""}}},
      {"\r\n\r\nno line end", {{11, "no line end"}, {0, ""}}},
      {" \x80\xe4\xff ~", {{6, " \x80\xe4\xff ~"}, {0, ""}}},
  };
  for (const Case& c : cases) {
    WriteText(log, c.bytes);
    EXPECT_EQ(ReadAllTokens(log), c.tokens);
  }
}

TEST(ReadLogToken, LongTokenIsCutTo259AndTheNextTokenReadsCleanly) {
  ScratchFolder folder;
  const std::string log = folder.File("INSTALL.LOG");
  const std::string longToken = "C:\\" + std::string(297, 'L');  // 300 characters
  struct Case {
    std::string first;
    Token read;
  };
  // 259 characters still fit and return 259. With 260 the result is -1 and the last character is
  // dropped. "next" must follow in each case, so the rest of a cut token is skipped rather than
  // returned as another token.
  for (const Case& c : {Case{std::string(259, 'a'), {259, std::string(259, 'a')}},
                        Case{std::string(260, 'b'), {-1, std::string(259, 'b')}},
                        Case{longToken, {-1, longToken.substr(0, 259)}}}) {
    WriteText(log, c.first + "\r\nnext\r\n");
    EXPECT_EQ(ReadAllTokens(log), (std::vector<Token>{c.read, {4, "next"}, {0, ""}}));
  }
}

// Read one byte per call, the two logs took 80 s here; a chunk per call, under a second.
TEST(ReadLogToken, LargeLogsAreReadInWellUnderASecondPerMegabyte) {
  ScratchFolder folder;
  const std::string log = folder.File("INSTALL.LOG");
  const std::string line = "C:\\Program Files\\Night Sky\\juk00001.wav";
  struct Case {
    std::string bytes;
    int tokens;
  };
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += line + "\r\n";
  // The first log is 100000 lines of 41 bytes, about 4 MB. The second has 50 MiB of zeros between
  // two tokens, so nearly all its time goes into skipping separators.
  const Case cases[] = {{lines, 100000}, {line + std::string(50 << 20, '\0') + line, 2}};
  for (const Case& c : cases) {
    WriteText(log, c.bytes);
    const HANDLE file =
        CreateFileA(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::array<char, uninstall::kLogTokenBufferSize> buffer;
    const ULONGLONG started = GetTickCount64();
    int tokens = 0;
    while (uninstall::ReadLogToken(file, buffer) != 0) {
      // Reports only mismatches, which keeps 100000 assertions out of the measured time.
      if (buffer.data() != line) ADD_FAILURE() << "token " << tokens << ": " << buffer.data();
      ++tokens;
    }
    const ULONGLONG elapsed = GetTickCount64() - started;
    CloseHandle(file);
    EXPECT_EQ(tokens, c.tokens);
    EXPECT_LT(elapsed, 3000u) << c.bytes.size() << " bytes";
  }
}

TEST(ReadLogToken, FailedReadEndsLikeTheEndOfTheFile) {
  ScratchFolder folder;
  const std::string log = folder.File("INSTALL.LOG");
  WriteText(log, "C:\\Night Sky.scr\r\n");
  // A handle without read access makes every read fail.
  const HANDLE writeOnly = CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
  std::array<char, uninstall::kLogTokenBufferSize> buffer;
  // Filled with 'x' so that the empty text below must have been written by the call.
  buffer.fill('x');
  EXPECT_EQ(uninstall::ReadLogToken(writeOnly, buffer), 0);
  EXPECT_EQ(std::string(buffer.data()), "");
  CloseHandle(writeOnly);
}

}  // namespace
