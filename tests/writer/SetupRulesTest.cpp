// The rules of a setup program: which titles name a saver's files, which files are songs
// and what they are named, how texts reach NSIS as they stand, and how makensis's command
// line is quoted.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "writer/ChildProcess.h"
#include "writer/SaverNames.h"
#include "writer/SetupScript.h"
#include "writer/SidePicture.h"
#include "writer/SongFiles.h"

namespace {

using packwriter::SongKind;
using namespace std::string_view_literals;

// WhyTitleNamesNoSaver answers nullopt for a title that can name files, or else a text that says
// what is wrong with it.
TEST(SaverNames, ATitleMustNameAWindowsFile) {
  struct Case {
    const char* title;
    const char* why;  // null: the title names a saver
  };
  // A device name counts without regard to case and with an extension behind it ("NUL.txt"), but
  // not as a mere part of a word: "Console" and a bare "COM" pass. So does the empty title. Bad
  // characters are reported in the order of their codes, not of the title: "a/b\c?" gives '/' '?'
  // '\', and control characters come out escaped.
  const Case cases[] = {
      {"Night Sky", nullptr},
      {"", nullptr},
      {"Nuits d'\xC3\xA9t\xC3\xA9 (1.2) & $5", nullptr},
      {"\xE5\x86\x99\xE7\x9C\x9F", nullptr},
      {"Console", nullptr},
      {"COM", nullptr},
      {"Summer: 2026", "title \"Summer: 2026\" holds ':', which a file name cannot"},
      {"a/b\\c?", "holds '/' '?' '\\', which a file name cannot"},
      {"<\"|*>", "holds '\"' '*' '<' '>' '|'"},
      {"Night\tSky\x01", "holds '\\x01' '\\t'"},
      {"Night Sky ", "begins or ends with a space or ends with a dot"},
      {" Night Sky", "begins or ends with a space"},
      {"Night Sky.", "ends with a dot"},
      {"con", "is a device name of Windows, which a file name cannot be"},
      {"NUL.txt", "device name"},
      {"Com1", "device name"},
      {"lpt9.saver", "device name"},
  };
  for (const Case& c : cases) {
    const auto why = packwriter::WhyTitleNamesNoSaver(c.title);
    if (!c.why) {
      EXPECT_EQ(why, std::nullopt) << c.title;
    } else {
      // This must stop the test when there is no reason, since the next line dereferences it.
      ASSERT_TRUE(why) << c.title;
      EXPECT_NE(why->find(c.why), std::string::npos) << *why;
    }
  }
}

TEST(SongFiles, TheContentSaysWhetherAFileIsASong) {
  using Head = std::vector<std::uint8_t>;
  // The length travels with the view, so zero bytes inside a head survive. The "sv" literal of the
  // wave case gives 12 bytes; as a plain C string it would end after 6, before "WAVE".
  const auto text = [](std::string_view bytes) { return Head(bytes.begin(), bytes.end()); };
  struct Case {
    const char* what;
    Head head;
    std::optional<SongKind> kind;
  };
  // In an MPEG frame, eleven set bits come first, then two bits of version and two of layer. 0xFB
  // is 111 11 01 1, MPEG-1 layer III; 0xEB has the reserved version 01 and 0xF9 the reserved layer
  // 00. In the third byte, 0xF0 holds the bit rate 1111 and 0x9C the sample rate 11, neither of
  // which is valid. A JPEG's 0xD8 starts with 110, so it already fails the first eleven bits.
  const Case cases[] = {
      {"wave", text("RIFF\x24\x08\0\0WAVE"sv), SongKind::kWave},
      {"riff of another kind", text("RIFF\x24\x08\0\0AVI "sv), std::nullopt},
      {"id3 tag", text("ID3\x04\0\0\0\0\0\0"sv), SongKind::kMpegAudio},
      {"mpeg-1 layer III frame", {0xFF, 0xFB, 0x90, 0x64}, SongKind::kMpegAudio},
      {"mpeg-2.5 layer II frame", {0xFF, 0xE5, 0x10, 0x00}, SongKind::kMpegAudio},
      {"reserved version", {0xFF, 0xEB, 0x90, 0x64}, std::nullopt},
      {"reserved layer", {0xFF, 0xF9, 0x90, 0x64}, std::nullopt},
      {"bad bit rate", {0xFF, 0xFB, 0xF0, 0x64}, std::nullopt},
      {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x64}, std::nullopt},
      {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, std::nullopt},
      {"text", text("hello there"), std::nullopt},
      {"cut short", text("RIF"), std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(packwriter::SongKindOf(c.head), c.kind) << c.what;
}

TEST(SongFiles, SongsAreNumberedAsTheSaverFindsThem) {
  using packwriter::SongFileName;
  // The index counts from 0 and the name from 1, padded with zeros so that the name's stem keeps
  // eight characters.
  EXPECT_EQ(SongFileName(0, false, SongKind::kMpegAudio), "juk00001.mp3");
  EXPECT_EQ(SongFileName(41, false, SongKind::kWave), "juk00042.wav");
  // Five digits end at 99999, so the last index is 99998. The "_" of a shuffling saver takes the
  // place of one digit, which lowers its limit to 9999 songs.
  EXPECT_EQ(SongFileName(packwriter::MaxSongs(false) - 1, false, SongKind::kWave), "juk99999.wav");
  // A "_" as the fourth character of the first name the saver finds: it shuffles.
  EXPECT_EQ(SongFileName(0, true, SongKind::kWave), "juk_0001.wav");
  EXPECT_EQ(SongFileName(packwriter::MaxSongs(true) - 1, true, SongKind::kMpegAudio), "juk_9999.mp3");
  // The extension counts in either case and only after the last dot; a name that is just "mp3" has
  // none.
  EXPECT_TRUE(packwriter::HasSongExtension("Song.MP3"));
  EXPECT_TRUE(packwriter::HasSongExtension("a.b.wav"));
  EXPECT_FALSE(packwriter::HasSongExtension("notes.txt"));
  EXPECT_FALSE(packwriter::HasSongExtension("mp3"));
}

TEST(SetupScript, TextsReachNsisAsTheyStand) {
  struct Case {
    const char* text;
    const char* nsis;
    const char* verbatim;
  };
  const Case cases[] = {
      {"Night Sky", "Night Sky", "Night Sky"},
      {"$5 ${NSISDIR} $%HOME% $\\r $$", "$$5 $$$NoText{NSISDIR} $$$NoText%HOME% $$$NoText\\r $$$$",
       "${U+24}{U+24}5 ${U+24}{U+24}{NSISDIR} ${U+24}{U+24}%HOME% ${U+24}{U+24}\\r "
       "${U+24}{U+24}${U+24}{U+24}"},
      {"say \"hi\"\tthere", "say $\\\"hi$\\\"$\\tthere", "say \"hi\"\tthere"},
      {"one\r\ntwo\nthree\rfour", "one$\\r$\\ntwo$\\r$\\nthree$\\r$\\nfour", "one\r\ntwo\nthree\rfour"},
      {"ends in $", "ends in $$", "ends in ${U+24}{U+24}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packwriter::NsisText(c.text), c.nsis) << c.text;
    EXPECT_EQ(packwriter::NsisVerbatim(c.text), c.verbatim) << c.text;
  }
}

// The limit is 600 characters, not bytes: 600 two-byte letters, 1200 bytes, pass unchanged. The
// ellipsis comes on top of the 600 that are kept.
TEST(SetupScript, ALongDescriptionIsCutForTheWelcomePage) {
  const std::string e = "\xC3\xA9";  // two bytes, one character
  std::string exactly;
  for (int k = 0; k < 600; ++k) exactly += e;
  EXPECT_EQ(packwriter::WelcomeDescription(exactly), exactly);
  EXPECT_EQ(packwriter::WelcomeDescription(exactly + "x"), exactly + "\xE2\x80\xA6");
  // The first 600 characters are 598 letters and two spaces; the spaces are dropped before the
  // ellipsis is added.
  const std::string spaced = std::string(598, 'a') + "  \n" + "rest";
  EXPECT_EQ(packwriter::WelcomeDescription(spaced), std::string(598, 'a') + "\xE2\x80\xA6");
}

// Single quotes, $ and & are allowed, as escaping handles the $; an empty text, a double quote or
// a line break is refused.
TEST(SetupScript, APublisherIsOneLineWithoutQuotes) {
  EXPECT_EQ(packwriter::WhyNoPublisher("Jerry's $1 & Co"), std::nullopt);
  for (const char* bad : {"", "say \"hi\"", "two\nlines"})
    EXPECT_TRUE(packwriter::WhyNoPublisher(bad)) << bad;
}

TEST(SetupScript, TheDefinesNameEveryFieldAndStagedFile) {
  packwriter::SetupTexts texts;
  texts.title = "Tom & Jerry's $5";
  texts.description = "Line one\nline \"two\"";
  texts.publisher = "${NSISDIR} Co";
  texts.codePage = 1252;
  texts.version = {2, 1};
  texts.songNames = {"juk00001.mp3", "juk00002.wav"};
  // The whole text is compared, so the byte order mark, the order of the defines and their quoting
  // are all fixed here. The & is doubled in SAVER_TITLE_DA alone, and songs are numbered from 1 in
  // the order of songNames.
  EXPECT_EQ(packwriter::SetupDefines(texts),
            "\xEF\xBB\xBF"
            "!define SAVER_TITLE \"Tom & Jerry's $$5\"\n"
            "!define SAVER_TITLE_DA \"Tom && Jerry's $$5\"\n"
            "!define SAVER_DESCRIPTION \"Line one$\\r$\\nline $\\\"two$\\\"\"\n"
            "!define SAVER_CODEPAGE \"1252\"\n"
            "!define SAVER_TITLE_IS_ASCII \"1\"\n"
            "!define SAVER_PUBLISHER \"$$$NoText{NSISDIR} Co\"\n"
            "!define SAVER_VERSION_MAJOR \"2\"\n"
            "!define SAVER_VERSION_MINOR \"1\"\n"
            "!define SAVER_PROGRAM \"saver\"\n"
            "!define SAVER_PACKAGE \"package\"\n"
            "!define SAVER_UNINSTALLER \"uninstaller\"\n"
            "!define SAVER_ICON \"icon\"\n"
            "!define SAVER_SIDE_PICTURE \"side.bmp\"\n"
            "!define SETUP_OUTFILE \"setup.exe\"\n"
            "!define VERBATIM_TITLE \"Tom & Jerry's ${U+24}{U+24}5\"\n"
            "!define VERBATIM_PUBLISHER \"${U+24}{U+24}{NSISDIR} Co\"\n"
            "!macro SAVER_SONGS\n"
            "  !insertmacro Song \"song1\" \"juk00001.mp3\"\n"
            "  !insertmacro Song \"song2\" \"juk00002.wav\"\n"
            "!macroend\n");
  texts.title = "Nuits d'\xC3\xA9t\xC3\xA9";
  EXPECT_NE(packwriter::SetupDefines(texts).find("!define SAVER_TITLE_IS_ASCII \"0\"\n"), std::string::npos);
}

// Each number must fit 16 bits, so 65535 is taken and 65536 refused. Nothing may follow the second
// number, not even a space.
TEST(SetupScript, AVersionIsTwoNumbersAResourceHolds) {
  packwriter::SetupVersion version;
  ASSERT_TRUE(packwriter::ParseSetupVersion("65535.0", version));
  EXPECT_EQ(version.major, 65535);
  EXPECT_EQ(version.minor, 0);
  for (const char* bad : {"1", "1.", ".1", "1.2.3", "65536.0", "-1.0", "a.b", "1.0 "})
    EXPECT_FALSE(packwriter::ParseSetupVersion(bad, version)) << bad;
}

TEST(SidePicture, TheCentreOfThePictureInThePagesShape) {
  struct Case {
    packwriter::PictureSize size;
    packwriter::PixelRect crop;
  };
  // The crop keeps the full length of one side and rounds the other down. For 4000x3000 the width
  // is 3000 * 164 / 314 = 1566, starting at (4000 - 1566) / 2 = 1217. For 1000x1 the width would
  // round to 0 and is held at 1 pixel.
  const Case cases[] = {
      {{1640, 3140}, {0, 0, 1640, 3140}},  // the shape itself
      {{4000, 3000}, {1217, 0, 1566, 3000}}, {{164, 1000}, {0, 343, 164, 314}},
      {{1, 1000}, {0, 499, 1, 1}},           {{1000, 1}, {499, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packwriter::CentredCrop(c.size, packwriter::kSidePictureSize), c.crop)
        << c.size.width << "x" << c.size.height;
  }
  // A wide photo in three bands: what the page shows is the middle one, not a squeeze of all.
  packwriter::RgbImage photo(900, 300);
  for (int y = 0; y < photo.height; ++y) {
    // Columns 0 to 299 become red, 300 to 599 green and the rest blue. The crop is 156 columns
    // wide from 372, well inside the green band.
    for (int x = 0; x < photo.width; ++x) photo.at(x, y)[x / 300] = 255;
  }
  const packwriter::RgbImage side = packwriter::SidePicture(photo);
  ASSERT_EQ(side.width, 164);
  ASSERT_EQ(side.height, 314);
  // Two opposite corners and the middle are sampled; red or blue in a corner would show that the
  // crop was too wide or off centre. The bounds leave a little room for rounding in the scaling.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{163, 313}, std::pair{82, 157}}) {
    const std::uint8_t* rgb = side.at(x, y);
    EXPECT_LT(rgb[0], 8) << x;
    EXPECT_GT(rgb[1], 247) << x;
    EXPECT_LT(rgb[2], 8) << x;
  }
}

TEST(SidePicture, ABmpFileHoldsRowsBottomUpInBlueGreenRed) {
  packwriter::RgbImage image(2, 2);
  const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  image.rgb.assign(std::begin(pixels), std::end(pixels));
  const std::vector<std::uint8_t> bmp = packwriter::BmpFile(image);
  // "BM", the file's size, the pixels' place; the info header's size, 2 x 2, one plane, 24 bits.
  const std::vector<std::uint8_t> header = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40,
                                            0,   0,   0,  2, 0, 0, 0, 2, 0, 0, 0,  1, 0, 24, 0};
  // 14 bytes of file header, 40 of info header and 16 of pixels. The size is asserted first
  // because the ranges below would otherwise run past the end.
  ASSERT_EQ(bmp.size(), 70u);
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin(), bmp.begin() + 30), header);
  EXPECT_EQ(bmp[34], 16) << "the pixels' size";
  // Two rows of six bytes, each padded to eight; the bottom row first.
  const std::vector<std::uint8_t> rows = {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 54, bmp.end()), rows);
}

// Whatever an argument holds, Windows' own splitting gives it back whole and alone.
TEST(ChildProcess, EveryArgumentComesBackAsItWent) {
  // The hard cases are quotes and the backslashes before them. An argument ending in a backslash
  // would escape its own closing quote unless that backslash is doubled, and a loose quote would
  // let -DEVIL=1 split off as an argument of its own. The empty argument must still be written as
  // a pair of quotes. The program's path stands first, because Windows splits the first argument
  // by simpler rules.
  const std::vector<std::wstring> arguments = {
      L"C:\\Program Files\\kit\\nsis\\makensis.exe",
      L"plain",
      L"",
      L"two words",
      L"say \"hi\" \" -DEVIL=1",
      L"ends in a backslash\\",
      L"C:\\folder\\\\",
      L"\\\\\"",
      L"tab\there",
  };
  const std::wstring line = packwriter::QuotedCommandLine(arguments);
  int count = 0;
  wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(split, nullptr);
  ASSERT_EQ(static_cast<std::size_t>(count), arguments.size()) << line;
  for (int k = 0; k < count; ++k) EXPECT_EQ(split[k], arguments[k]) << k;
  // The pointers and the strings they point to are one block, so a single call frees them all.
  LocalFree(split);
}

}  // namespace
