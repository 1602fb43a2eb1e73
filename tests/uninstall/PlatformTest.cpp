#include "uninstall/Platform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/TestFiles.h"
#include "uninstall/UninstallRules.h"

namespace {

using uninstall::ExactlyInCodePage;

// Code pages: 437 and 850 (Western OEM), 852 (Central European OEM), 1252 (Western ANSI),
// 932 (Japanese, double-byte), 65001 (UTF-8).
TEST(ExactlyInCodePage, RefusesEveryLostOrLookAlikeCharacter) {
  struct Case {
    const wchar_t* text;
    UINT codePage;
    std::optional<std::string> converted;
  };
  const Case cases[] = {
      {L"C:\\Savers\\Night Sky", 437, "C:\\Savers\\Night Sky"},
      {L"C:\\Sch\u00f6ne N\u00e4chte", 437,
       "C:\\Sch\x94ne N\x84"
       "chte"},
      {L"C:\\\u0160koda", 437, std::nullopt},  // not "C:\Skoda"
      {L"C:\\\u0160koda", 850, std::nullopt},
      {L"C:\\\u0160koda", 852, "C:\\\xe6koda"},
      {L"C:\\\u0160koda", 1252, "C:\\\x8akoda"},
      {L"C:\\Nuit \u0178", 437, std::nullopt},  // no OEM code page holds it
      {L"C:\\Nuit \u0178", 932, std::nullopt},
      {L"C:\\Nuit \u0178", 1252, "C:\\Nuit \x9f"},
      {L"C:\\\u0141\u00f3d\u017a", 1252, std::nullopt},  // not "C:\Lódz"
      {L"C:\\\u65e5\u672c", 932, "C:\\\x93\xfa\x96\x7b"},
      {L"C:\\\u65e5\u672c", 437, std::nullopt},
      {L"C:\\\u0160koda \u65e5", 65001, "C:\\\xc5\xa0koda \xe6\x97\xa5"},
      {L"", 437, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExactlyInCodePage(c.text, c.codePage), c.converted) << "code page " << c.codePage;
  }
}

// Under Wine a short name is a hash of the long one in ASCII, so the short form of a
// folder that the OEM code page lacks is one it holds.
TEST(ShortFormOf, NamesTheSameFileInCharactersTheLongNameLacks) {
  testing_support::ScratchFolder scratch;
  std::wstring folder(scratch.path().begin(), scratch.path().end());
  folder += L"\\Nuit \u0178 \u0160koda";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring file = folder + L"\\Volusweep.exe";
  const HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  CloseHandle(created);

  const auto shortForm = uninstall::ShortFormOf(file);
  ASSERT_TRUE(shortForm);
  EXPECT_NE(*shortForm, file);
  EXPECT_TRUE(ExactlyInCodePage(*shortForm, 437));
  ASSERT_TRUE(DeleteFileW(shortForm->c_str()));
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(uninstall::ShortFormOf(file));  // nothing for a file that is not there
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::string ShortFormInAnsi(const std::wstring& path) {
  const auto shortForm = uninstall::ShortFormOf(path);
  return shortForm ? ExactlyInCodePage(*shortForm, CP_ACP).value_or("") : "";
}

// The listed path and the saver's folders are compared in this one spelling, so that a
// short name, a ".." or another case cannot make a file seem to lie elsewhere.
TEST(LongFullPath, TheLongFullFormOrNothing) {
  testing_support::ScratchFolder scratch;
  const std::string folder = scratch.File("Night Sky Songs");
  const std::string song = folder + "\\Song Number One.wav";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  testing_support::WriteBytes(song, {1});
  const std::wstring wideFolder(folder.begin(), folder.end());
  const std::wstring lookAlike = wideFolder + L"\\\u0141\u00f3d\u017a.wav";  // "Lódz" in code page 1252
  CloseHandle(CreateFileW(lookAlike.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  ASSERT_EQ(GetACP(), 1252u);

  struct Case {
    std::string path;
    std::optional<std::string> spelled;
  };
  const Case cases[] = {
      {song, song},
      {ShortFormInAnsi(std::wstring(song.begin(), song.end())), song},
      {folder + "\\Other\\..\\.\\Song Number One.wav", song},
      {scratch.File("NIGHT SKY SONGS\\song number one.WAV"), song},
      {folder + "\\missing\\..\\Missing.wav", folder + "\\Missing.wav"},  // a missing file keeps its text
      {ShortFormInAnsi(lookAlike), std::nullopt},
      {"", std::nullopt},
  };
  // Case is the file system's in one form, the text's in another: both name the file.
  const auto caseAside = [](const std::optional<std::string>& path) {
    return path ? std::optional(uninstall::CaseFolded(*path, uninstall::IsAnsiLeadByte)) : std::nullopt;
  };
  for (const Case& c : cases)
    EXPECT_EQ(caseAside(uninstall::LongFullPath(c.path)), caseAside(c.spelled)) << c.path;
  EXPECT_EQ(caseAside(uninstall::FinalPathOf(scratch.File("night sky songs\\Song Number One.wav"))),
            caseAside(song));
  EXPECT_FALSE(uninstall::FinalPathOf(folder + "\\Missing.wav"));
  DeleteFileW(lookAlike.c_str());
}
