/*
 * Checks the text rules of an uninstaller: how it reads its arguments, which paths it accepts,
 * which registry keys and files it counts as the saver's, and what batch script removes it at the
 * end. The tests hand over plain strings and compare results, without setting up files or registry
 * keys. Most walk a table of inputs and print the failing one. Functions that search for
 * backslashes take a lead-byte test as an argument, so the same bytes can be read under a
 * single-byte and a Japanese code page whatever the machine uses. The tests share no state and can
 * run in any order.
 */
#include "uninstall/UninstallRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using uninstall::RunMode;
using uninstall::SaverFile;

// Stands for a single-byte code page: each byte is a character of its own, so each 0x5C counts as
// a path separator.
bool NoLeadBytes(unsigned char) { return false; }
// Lead bytes of a Japanese double-byte code page, whose trail bytes include "\" (0x5C).
bool JapaneseLeadBytes(unsigned char byte) {
  // 0x95, the lead byte used in the tables below, falls in the first range, so the pair 0x95 0x5C
  // is one character and its 0x5C separates nothing.
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The character right after the first slash decides, wherever that slash stands; a dash counts
// only when there is no slash at all. So "/x -S" is normal, because the slash is followed by x,
// while "-x /S" is silent. Case is ignored, and so is what follows the letter, as "/Silent" shows.
TEST(RunMode, FirstSlashDecidesThenFirstDash) {
  struct Case {
    const char* arguments;
    RunMode mode;
  };
  for (const Case c :
       {Case{"", RunMode::kNormal}, Case{"/S", RunMode::kSilent}, Case{"/s", RunMode::kSilent},
        Case{"-S", RunMode::kSilent}, Case{"-s", RunMode::kSilent}, Case{"/Silent", RunMode::kSilent},
        Case{"  x -s", RunMode::kSilent}, Case{"/x -S", RunMode::kNormal}, Case{"-x /S", RunMode::kSilent},
        Case{"/x /S", RunMode::kNormal}, Case{"-x -S", RunMode::kNormal}, Case{"/", RunMode::kNormal},
        Case{"- S", RunMode::kNormal}, Case{"S", RunMode::kNormal}}) {
    EXPECT_EQ(uninstall::RunModeFromArguments(c.arguments), c.mode) << "arguments: " << c.arguments;
  }
}

// The name is what lies between the last separator and the last dot, so "Night.Sky.sCr" gives
// "Night.Sky". The flag is true just for the extension scr in either case; "scrx" is a valid file
// but no screen saver. A token that is not a full, plain path to a file with a name and an
// extension gives no result at all.
TEST(SaverFile, NameAndScreenSaverRuleOfTheFirstToken) {
  struct Case {
    const char* token;
    uninstall::LeadByteTest leadBytes;
    std::optional<SaverFile> saver;
  };
  // Some literals are split after a hex escape because the escape takes in as many hex digits as
  // follow: in "N\xe4cht" the c would become part of the number. The path with the bytes 0x95 0x5C
  // appears twice: read as Japanese it has a one-character name, read byte by byte the 0x5C is a
  // separator and leaves ".scr" with no name.
  const Case cases[] = {
      {"C:\\Program Files\\Savers\\Night Sky.scr", NoLeadBytes, SaverFile{"Night Sky", true}},
      {"C:\\WINDOWS\\NIGHT.SCR", NoLeadBytes, SaverFile{"NIGHT", true}},
      {"C:\\Savers\\Night.Sky.sCr", NoLeadBytes, SaverFile{"Night.Sky", true}},
      {"C:\\Savers\\Night Sky.exe", NoLeadBytes, SaverFile{"Night Sky", false}},
      {"C:\\Savers\\Night Sky.scrx", NoLeadBytes, SaverFile{"Night Sky", false}},
      {"C:\\S\xe4vers\\N\xe4"
       "cht.scr",
       NoLeadBytes,
       SaverFile{"N\xe4"
                 "cht",
                 true}},
      // "C:\Savers\<one double-byte character ending in 0x5C>.scr"
      {"C:\\Savers\\\x95\x5c.scr", JapaneseLeadBytes, SaverFile{"\x95\x5c", true}},
      {"C:\\Apps\\Saver.Pack\\Night Sky.scr", NoLeadBytes, SaverFile{"Night Sky", true}},
      {"\\\\server\\share\\Night Sky.scr", NoLeadBytes, SaverFile{"Night Sky", true}},
      {"C:\\Savers\\Night Sky .scr", NoLeadBytes, SaverFile{"Night Sky ", true}},
      // What the file system reads as another file than the text says: its name and the
      // keys made of it would not be the deleted file's.
      {"C:\\Savers\\Night Sky.scr ", NoLeadBytes, std::nullopt},
      {"C:\\Savers\\Night Sky.scr.", NoLeadBytes, std::nullopt},
      {"C:\\Savers\\Night Sky.", NoLeadBytes, std::nullopt},
      {"C:\\Savers\\Night Sky.scr\\..", NoLeadBytes, std::nullopt},
      {"C:\\Savers/Night Sky.scr", NoLeadBytes, std::nullopt},
      {"C:/Savers\\Night Sky.scr", NoLeadBytes, std::nullopt},
      {"C:\\Savers\\Night Sky.scr:x", NoLeadBytes, std::nullopt},  // a stream of the saver file
      {"C:\\Savers\\Night Sky.scr::$DATA", NoLeadBytes, std::nullopt},
      {"C:\\Savers\\Night:Sky.scr", NoLeadBytes, std::nullopt},
      {"C:\\Savers:x\\Night Sky.scr", NoLeadBytes, std::nullopt},
      {"\\\\server\\share\\Night Sky.scr:x", NoLeadBytes, std::nullopt},
      {"\xef\xbb\xbf"
       "C:\\Savers\\Night Sky.scr",
       NoLeadBytes, std::nullopt},  // a byte-order mark
      {"Savers\\Night Sky.scr", NoLeadBytes, std::nullopt},
      {"\\Savers\\Night Sky.scr", NoLeadBytes, std::nullopt},
      {"C:Savers\\Night Sky.scr", NoLeadBytes, std::nullopt},
      {"\\\\server\\Night Sky.scr", NoLeadBytes, std::nullopt},  // a share, not a file
      {"Saver.scr", NoLeadBytes, std::nullopt},
      {"C:\\Savers\\Saver", NoLeadBytes, std::nullopt},
      {"C:\\Apps\\Saver.Pack\\Night Sky", NoLeadBytes, std::nullopt},  // the dot is a folder's
      {"C:\\Apps\\Saver.scr\\", NoLeadBytes, std::nullopt},
      {"C:\\Savers\\.scr", NoLeadBytes, std::nullopt},  // no name: the keys would be the parents
      {"C:\\Savers\\\x95\x5c.scr", NoLeadBytes, std::nullopt},
      {"", NoLeadBytes, std::nullopt},
  };
  for (const Case& c : cases) {
    // Comparing the whole optional checks the rejection, the name and the flag at once.
    EXPECT_EQ(uninstall::SaverFileFromToken(c.token, c.leadBytes), c.saver) << "token: " << c.token;
  }
}

TEST(SaverFile, KeyPathsCarryTheNameAndOnlyTheEntryTakesP) {
  // Both values carry the same name, so a difference between their paths can come only from the
  // flag.
  const SaverFile screenSaver{"Night Sky", true};
  const SaverFile other{"Night Sky", false};
  EXPECT_EQ(uninstall::UninstallEntryPath(screenSaver),
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Night Sky");
  EXPECT_EQ(uninstall::UninstallEntryPath(other),
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Night SkyP");
  for (const SaverFile& saver : {screenSaver, other}) {
    // The settings key ignores the flag: the entry ends in "Night SkyP" for the other kind of
    // file, the settings key in "Night Sky" for both.
    EXPECT_EQ(uninstall::SettingsKeyPath(saver), "Software\\Marrowind\\Made with Lumivox\\Night Sky");
  }
}

// A drive path needs a letter, a colon and a backslash, so "C:\" is enough but "C:" is not. A
// network path needs a server and a share, neither of them empty. What is left out would depend on
// the current drive or folder, and could then name a different file from one run to the next.
TEST(IsFullPath, OnlyDriveAndNetworkPathsAreFull) {
  struct Case {
    const char* token;
    uninstall::LeadByteTest leadBytes;
    bool full;
  };
  const Case cases[] = {
      {"C:\\Savers\\Night Sky.scr", NoLeadBytes, true},
      {"z:\\x", NoLeadBytes, true},
      {"C:\\", NoLeadBytes, true},
      {"\\\\server\\share\\x.dat", NoLeadBytes, true},
      {"\\\\server\\share", NoLeadBytes, true},
      {"\\\\\x95\x5c\\share\\x", JapaneseLeadBytes, true},  // a server name ending in trail byte 0x5C
      {"sentinel.txt", NoLeadBytes, false},
      {"windows\\x.txt", NoLeadBytes, false},
      {"..\\x", NoLeadBytes, false},
      {".\\x", NoLeadBytes, false},
      {"\\x.txt", NoLeadBytes, false},  // the root of whatever drive is current
      {"C:x.txt", NoLeadBytes, false},  // the current folder of drive C:
      {"C:", NoLeadBytes, false},
      {"1:\\x", NoLeadBytes, false},
      {"C:/x.txt", NoLeadBytes, false},
      {"\\\\server", NoLeadBytes, false},
      {"\\\\server\\", NoLeadBytes, false},
      {"\\\\\\share\\x", NoLeadBytes, false},
      {"\\\\server\\\\x", NoLeadBytes, false},
      {"\\\\\x95\x5c\\", JapaneseLeadBytes, false},
      {"", NoLeadBytes, false},
  };
  for (const Case& c : cases) EXPECT_EQ(uninstall::IsFullPath(c.token, c.leadBytes), c.full) << c.token;
}

// A path is the saver's in two ways. It may lie beside the saver file and have the same name with
// one extension of its own, which "Night Sky.x.dat" fails because its name is then "Night Sky.x".
// Or it may lie at any depth inside one of the two folders. Case does not matter, but the path has
// to name a file, not a folder or a stream.
TEST(IsPlaceOfSaver, OnlyTheSaverItsPackageAndWhatLiesInItsFolders) {
  const uninstall::SaverPlaces places{"C:\\Windows\\System32\\Night Sky.scr", "C:\\Program Files\\Night Sky",
                                      "D:\\Saver Data\\Night Sky"};
  struct Case {
    const char* path;
    bool ours;
  };
  // The folder match has to end at a separator: "Night Sky Extra" begins with the folder's text
  // and is still a different folder.
  const Case cases[] = {
      {"C:\\Windows\\System32\\Night Sky.scr", true},
      {"c:\\WINDOWS\\system32\\NIGHT SKY.SCR", true},
      {"C:\\Windows\\System32\\Night Sky.dat", true},
      {"C:\\Windows\\System32\\night sky.x", true},
      {"C:\\Program Files\\Night Sky\\juk00001.wav", true},
      {"C:\\PROGRAM FILES\\NIGHT SKY\\Docs\\Read Me.txt", true},
      {"D:\\Saver Data\\Night Sky\\Night Sky.dat", true},
      {"D:\\saver data\\night sky\\Songs\\juk00002.mid", true},
      {"C:\\Windows\\System32\\kernel32.dll", false},
      {"C:\\Windows\\System32\\Night Sky", false},  // no extension: not the package
      {"C:\\Windows\\System32\\Night Sky.x.dat", false},
      {"C:\\Windows\\System32\\Other\\Night Sky.dat", false},
      {"C:\\Windows\\Night Sky.dat", false},
      {"C:\\Users\\Ann\\Documents\\thesis.docx", false},
      {"C:\\Program Files\\Night Sky", false},  // the folder itself
      {"C:\\Program Files\\Night Sky\\", false},
      {"C:\\Program Files\\Night Sky\\Docs\\", false},
      {"C:\\Program Files\\Night Sky Extra\\x.dat", false},
      {"C:\\Program Files\\Night Sk\\x.dat", false},
      {"C:\\Program Files\\x.dat", false},
      {"C:\\", false},
      {"C:\\Windows", false},
      {"D:\\Saver Data\\x.txt", false},
      {"C:\\Program Files\\Night Sky\\juk00001.wav:x", false},  // a stream
      {"C:\\Windows\\System32\\Night Sky.scr:x", false},
      {"C:\\Windows\\System32\\Night Sky.dll::$DATA", false},
      {"Night Sky.scr", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(uninstall::IsPlaceOfSaver(c.path, places, NoLeadBytes), c.ours) << c.path;

  // An uninstaller or a data folder in the root of a drive or a share would make every
  // file there the saver's.
  for (const char* root : {"C:", "C:\\", "\\\\server\\share", "\\\\server\\share\\"}) {
    // The same root serves as both folders, with and without its last backslash. Each of the two
    // paths lies below two of the four roots, so a plain prefix match would accept it there.
    const uninstall::SaverPlaces atRoot{"C:\\Savers\\Night Sky.scr", root, root};
    for (const char* path : {"C:\\Windows\\System32\\kernel32.dll", "\\\\server\\share\\x.dat"}) {
      EXPECT_FALSE(uninstall::IsPlaceOfSaver(path, atRoot, NoLeadBytes)) << root << " " << path;
    }
  }
  // A folder one level below the share is accepted again. The saver itself lies in the root of the
  // share, so its package beside it counts but another file there does not. The empty third place
  // means that there is no data folder.
  const uninstall::SaverPlaces onShare{"\\\\server\\share\\Night Sky.scr", "\\\\server\\share\\Night Sky",
                                       std::nullopt};
  EXPECT_TRUE(uninstall::IsPlaceOfSaver("\\\\SERVER\\share\\Night Sky\\x.dat", onShare, NoLeadBytes));
  EXPECT_TRUE(uninstall::IsPlaceOfSaver("\\\\server\\share\\Night Sky.dat", onShare, NoLeadBytes));
  EXPECT_FALSE(uninstall::IsPlaceOfSaver("\\\\server\\share\\x.dat", onShare, NoLeadBytes));

  // The trail byte of a double-byte character looks like a letter ("A" 0x41, "a" 0x61)
  // but is no letter: the two names are different folders.
  const uninstall::SaverPlaces japanese{"C:\\S\\x.scr", "C:\\\x95\x41", std::nullopt};
  EXPECT_TRUE(uninstall::IsPlaceOfSaver("C:\\\x95\x41\\x.dat", japanese, JapaneseLeadBytes));
  EXPECT_FALSE(uninstall::IsPlaceOfSaver("C:\\\x95\x61\\x.dat", japanese, JapaneseLeadBytes));
}

// The folder comes back without its final backslash, so a file in the root of a drive gives "C:",
// one of the root forms tried above. A path without a separator has no folder. The last two rows
// cut the same bytes differently: 0x5C is a trail byte in one and the last separator in the other.
TEST(FolderOfPath, CutsAtTheLastBackslashThatIsACharacter) {
  struct Case {
    const char* path;
    uninstall::LeadByteTest leadBytes;
    std::optional<std::string_view> folder;
  };
  const Case cases[] = {
      {"C:\\Savers\\Night Sky\\Volusweep.exe", NoLeadBytes, "C:\\Savers\\Night Sky"},
      {"C:\\Volusweep.exe", NoLeadBytes, "C:"},
      {"Volusweep.exe", NoLeadBytes, std::nullopt},
      {"C:\\\x95\x5c\\Volusweep.exe", JapaneseLeadBytes, "C:\\\x95\x5c"},
      {"C:\\\x95\x5c", JapaneseLeadBytes, "C:"},
      {"C:\\\x95\x5c", NoLeadBytes, "C:\\\x95"},
  };
  for (const Case& c : cases) EXPECT_EQ(uninstall::FolderOfPath(c.path, c.leadBytes), c.folder) << c.path;
}

// Candidates are tried in order: the temporary folder, its short form, then the system folder. One
// that is absent or holds a special character is passed over; spaces and an apostrophe are no
// obstacle. When none is left the result is empty, not a folder the interpreter would misread.
TEST(ScriptFolder, TheFirstCandidateTheCommandInterpreterReadsAsItIs) {
  using Folder = std::optional<std::wstring>;
  const Folder temp = L"C:\\Users\\Ann\\AppData\\Local\\Temp\\";
  const Folder windows = L"C:\\Windows\\";
  struct Case {
    Folder temp, shortTemp, system, chosen;
  };
  std::vector<Case> cases = {
      {temp, temp, windows, temp},
      {L"C:\\Temp\\Night Sky's temp\\", std::nullopt, windows, L"C:\\Temp\\Night Sky's temp\\"},
      {L"C:\\t\\Temporary Files (x)\\", L"C:\\t\\TEMPOR~1\\", windows, L"C:\\t\\TEMPOR~1\\"},
      {std::nullopt, std::nullopt, windows, windows},
      {L"C:\\t\\%OS%x\\", std::nullopt, std::nullopt, std::nullopt},
      {L"C:\\t\\%OS%x\\", L"C:\\t\\%OS%x\\", L"C:\\Win(x)\\", std::nullopt},
  };
  // Puts each special character in turn into both temporary forms, since a short form may still
  // contain it; the system folder must then be chosen. A character added to the list is tested
  // without a change here.
  for (const wchar_t special : uninstall::kCommandLineSpecials) {
    const std::wstring folder = std::wstring(L"C:\\t\\a") + special + L"b\\";
    cases.push_back({folder, folder, windows, windows});
  }
  // The failure message gives the index from 0. The table above has six rows, so case 6 is the
  // first special character.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Folder candidates[] = {cases[i].temp, cases[i].shortTemp, cases[i].system};
    EXPECT_EQ(uninstall::FirstPlainFolder(candidates), cases[i].chosen) << "case " << i;
  }
}

// Compares the whole script, since the order of its lines matters. The read-only attribute goes
// first because del refuses such a file. Deleting fails while the program still runs, so the
// script tries again after a ping that takes about a second. With 60 tries it leaves the loop
// after the 60th failure, having waited 59 times. Without /s, rmdir removes the folder only if it
// is empty. The script deletes itself last, because the interpreter reads a batch file from disk
// as it runs it.
TEST(SelfRemovalScript, TriesABoundedNumberOfTimesThenRemovesFolderAndItself) {
  EXPECT_EQ(uninstall::SelfRemovalScript("C:\\Program Files\\Night Sky\\Volusweep.exe",
                                         "C:\\Program Files\\Night Sky", 60),
            "setlocal DisableDelayedExpansion\r\n"
            "attrib -r \"C:\\Program Files\\Night Sky\\Volusweep.exe\"\r\n"
            "set tries=0\r\n"
            ":Repeat\r\n"
            "del \"C:\\Program Files\\Night Sky\\Volusweep.exe\"\r\n"
            "if not exist \"C:\\Program Files\\Night Sky\\Volusweep.exe\" goto RemoveFolder\r\n"
            "set /a tries+=1\r\n"
            "if %tries% geq 60 goto RemoveFolder\r\n"
            "ping -n 2 127.0.0.1 >nul\r\n"
            "goto Repeat\r\n"
            ":RemoveFolder\r\n"
            "rmdir \"C:\\Program Files\\Night Sky\"\r\n"
            "del \"%~f0\"\r\n");
}

// Inside a batch file "%%" stands for one percent sign, while "%OS%" would be replaced by the
// value of a variable and the script would act on another path.
TEST(SelfRemovalScript, EveryPercentOfAPathIsDoubled) {
  struct Case {
    std::string_view path, escaped;
  };
  // Signs that are already doubled are doubled again: "%%1" is a literal path with two signs and
  // needs four.
  for (const Case c : {Case{"", ""}, Case{"C:\\Savers", "C:\\Savers"}, Case{"%", "%%"},
                       Case{"C:\\%OS%\\100%", "C:\\%%OS%%\\100%%"}, Case{"%%1", "%%%%1"}}) {
    EXPECT_EQ(uninstall::EscapeForBatch(c.path), c.escaped) << c.path;
  }
  const std::string script = uninstall::SelfRemovalScript("C:\\%OS%\\Volusweep.exe", "C:\\%OS%", 3);
  // These are the four places where a path enters the script, three for the program and one for
  // the folder; a single one left unescaped would fail here.
  for (const char* line :
       {"attrib -r \"C:\\%%OS%%\\Volusweep.exe\"\r\n", "del \"C:\\%%OS%%\\Volusweep.exe\"\r\n",
        "if not exist \"C:\\%%OS%%\\Volusweep.exe\" goto", "rmdir \"C:\\%%OS%%\"\r\n"}) {
    EXPECT_NE(script.find(line), std::string::npos) << line;
  }
}

}  // namespace
