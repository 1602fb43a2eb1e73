/*
 * Checks how the pack tool's arguments, given without the program's name, become a command or an
 * error text. Two further steps take the parsed command: SizeLimitOf works out how far pictures
 * may shrink, and StoreTextsInCodePage turns its UTF-8 texts into the package's code page in
 * place. The tests create none of the files they name, so paths such as a.dat stay mere texts in
 * the command. Error texts are compared by their wording, which ties these tables to the parser's
 * messages.
 */
#include "writer/PackCommandLine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "scene/SceneRules.h"

namespace {

using packwriter::ParsePackCommandLine;
using packwriter::PictureSource;
using packwriter::StoreTextsInCodePage;
using Kind = PictureSource::Kind;

TEST(PackCommandLine, DefaultsMakeASpinningCubeOfDemoPictures) {
  const auto parsed = ParsePackCommandLine({"out.dat"});
  ASSERT_EQ(parsed.error, "");
  const auto& c = parsed.command;
  EXPECT_EQ(c.outputPath, "out.dat");
  EXPECT_EQ(c.package.settings.shape, package::kCube);
  // The steps are ORed because the default need not turn about a particular axis: the result is
  // nonzero as soon as one step is, a negative one included.
  EXPECT_NE(c.package.settings.spinStepX | c.package.settings.spinStepY | c.package.settings.spinStepZ, 0);
  EXPECT_EQ(c.pictures, std::vector<PictureSource>(6, {Kind::kDemo, {}}));
  // The command lists picture sources, while CheckPackage counts the streams in the package. The
  // lambda therefore checks a copy with six empty streams, which pass as faces without a picture
  // and satisfy the cube's count.
  EXPECT_EQ(packwriter::CheckPackage([&] {
              auto pkg = c.package;
              pkg.pictures.assign(6, {});
              return pkg;
            }()),
            std::vector<std::string>{});

  EXPECT_EQ(c.package.settings.distanceIndex, 1);
  EXPECT_EQ(c.fit.mode, packwriter::FitMode::kBlur);
  EXPECT_EQ(c.fit.mat, packwriter::kDefaultMatColour);

  // The shape decides further defaults: a slideshow starts with 8 pictures rather than 6 and with
  // distance 0 rather than 1.
  const auto slideshow = ParsePackCommandLine({"--shape", "slideshow", "s.dat"}).command;
  EXPECT_EQ(slideshow.pictures.size(), 8u);
  EXPECT_EQ(slideshow.package.settings.turnStep, -5);
  EXPECT_EQ(slideshow.package.settings.pauseSeconds, 3);
  EXPECT_EQ(slideshow.package.settings.distanceIndex, 0) << "the nearest: the book as wide as the screen";
  // A distance given before --shape must survive it. Were the slideshow's 0 written whenever
  // --shape is met, the 2 would be lost in this order.
  EXPECT_EQ(ParsePackCommandLine({"--distance", "2", "--shape", "slideshow", "s.dat"})
                .command.package.settings.distanceIndex,
            2);
}

// The default limit is the saver's largest texture for the package's own placement on a
// 3840x2160 monitor; --max-size gives a box, or none at all.
TEST(PackCommandLine, SizeLimitFollowsThePackage) {
  struct Case {
    std::vector<std::string> args;
    packwriter::SizeLimit limit;
  };
  // Takes the expected edge from the scene's own rule, so the cases hold no pixel numbers that
  // would go stale with it. The casts are there because braces do not silently narrow a run-time
  // int to a byte.
  const auto edge = [](int shape, int distance, bool orbit, int clones) {
    return scene::ScreenTextureEdge(
        {static_cast<std::uint8_t>(shape), distance, orbit, static_cast<std::uint8_t>(clones)}, 3840, 2160);
  };
  // A limit is a box or an edge, and {} is neither. The placement options must reach the edge:
  // --clones 2 with --distance 3 expects edge(kCube, 3, false, 2). Of two --max-size options the
  // later counts, so none followed by 800x600 gives the 800x600 box.
  const Case cases[] = {
      {{"o.dat"}, {std::nullopt, edge(package::kCube, 1, false, 0)}},
      {{"o.dat", "--clones", "2", "--distance", "3"}, {std::nullopt, edge(package::kCube, 3, false, 2)}},
      {{"o.dat", "--shape", "pyramid", "--orbit"}, {std::nullopt, edge(package::kPyramid, 1, true, 0)}},
      {{"o.dat", "--shape", "slideshow"}, {std::nullopt, edge(package::kSlideshow, 0, false, 0)}},
      {{"o.dat", "--max-size", "1920x1080"}, {packwriter::PictureSize{1920, 1080}, std::nullopt}},
      {{"o.dat", "--max-size", "none"}, {}},
      {{"o.dat", "--max-size", "none", "--max-size", "800x600"},
       {packwriter::PictureSize{800, 600}, std::nullopt}},
  };
  for (const Case& c : cases) {
    const auto parsed = ParsePackCommandLine(c.args);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(packwriter::SizeLimitOf(parsed.command), c.limit) << c.args.back();
  }
  // Guards the table itself: if slideshow and cube had the same edge, the cases above could not
  // show that the limit follows the shape.
  EXPECT_NE(edge(package::kSlideshow, 0, false, 0), edge(package::kCube, 1, false, 0));
}

TEST(PackCommandLine, OptionsSetTheirFields) {
  // The values -4, -3,0,7, -20 and -9 begin with a dash and must still be read as the value of the
  // option before them.
  const auto parsed = ParsePackCommandLine({"--shape",
                                            "panel",
                                            "--title",
                                            "Night Sky",
                                            "--description",
                                            "d",
                                            "--banner",
                                            "b",
                                            "--link-caption",
                                            "c",
                                            "--link-target",
                                            "http://t",
                                            "--fkey",
                                            "1=http://one",
                                            "--fkey",
                                            "12=http://twelve",
                                            "--clones",
                                            "2",
                                            "--distance",
                                            "0",
                                            "--orbit",
                                            "--orbit-step",
                                            "-4",
                                            "--spin",
                                            "-3,0,7",
                                            "--slow",
                                            "--keep-order",
                                            "--tilt",
                                            "-20",
                                            "--pause",
                                            "9",
                                            "--turn-step",
                                            "-9",
                                            "--fixed-first",
                                            "--picture",
                                            "a.jpg",
                                            "--no-picture",
                                            "--demo-pictures",
                                            "2",
                                            "--demo-size",
                                            "640x400",
                                            "--pictures",
                                            "C:\\Photos",
                                            "--max-size",
                                            "1920x1080",
                                            "--fit",
                                            "crop",
                                            "--mat-colour",
                                            "a0B1c2",
                                            "--caption",
                                            "date,name",
                                            "--date-format",
                                            "iso",
                                            "--skip-bad",
                                            "p.dat"});
  ASSERT_EQ(parsed.error, "");
  const auto& c = parsed.command;
  const auto& p = c.package;
  EXPECT_EQ(p.title, "Night Sky");
  EXPECT_EQ(p.description, "d");
  EXPECT_EQ(p.bannerText, "b");
  EXPECT_EQ(p.linkCaption, "c");
  EXPECT_EQ(p.linkTarget, "http://t");
  // Keys count from 1 on the command line and from 0 in the array: 1=... goes to index 0 and
  // 12=... to index 11. F2 was not given, so index 1 stays empty.
  EXPECT_EQ(p.functionKeyLinks[0], "http://one");
  EXPECT_EQ(p.functionKeyLinks[11], "http://twelve");
  EXPECT_EQ(p.functionKeyLinks[1], "");
  const auto& s = p.settings;
  EXPECT_EQ(s.shape, package::kPanel);
  EXPECT_EQ(s.cloneCount, 2);
  EXPECT_EQ(s.distanceIndex, 0);
  EXPECT_TRUE(s.orbitEnabled);
  EXPECT_EQ(s.orbitStep, -4);
  EXPECT_EQ(s.spinStepX, -3);
  EXPECT_EQ(s.spinStepY, 0);
  EXPECT_EQ(s.spinStepZ, 7);
  EXPECT_TRUE(s.slowTicks);
  EXPECT_TRUE(s.keepOrder);
  EXPECT_EQ(s.tiltAngle, -20);
  EXPECT_EQ(s.pauseSeconds, 9);
  EXPECT_EQ(s.turnStep, -9);
  EXPECT_TRUE(s.fixedFirst);
  // Sources keep the order of the command line, as the order decides which face or page a picture
  // lands on. --demo-pictures 2 expands in place into two entries, whereas a folder stays a single
  // entry with its path.
  EXPECT_EQ(c.pictures, (std::vector<PictureSource>{{Kind::kFile, "a.jpg"},
                                                    {Kind::kNone, {}},
                                                    {Kind::kDemo, {}},
                                                    {Kind::kDemo, {}},
                                                    {Kind::kFolder, "C:\\Photos"}}));
  EXPECT_EQ(c.demoWidth, 640);
  EXPECT_EQ(c.demoHeight, 400);
  EXPECT_EQ(c.maxSize, (packwriter::PictureSize{1920, 1080}));
  EXPECT_EQ(c.fit.mode, packwriter::FitMode::kCrop);
  // Hexadecimal digits count in either case: a0B1c2 splits into A0, B1 and C2.
  EXPECT_EQ(c.fit.mat, (packwriter::Colour{0xA0, 0xB1, 0xC2}));
  EXPECT_EQ(c.caption, (packwriter::CaptionOptions{packwriter::CaptionContent::kDateAndName,
                                                   packwriter::DateFormat::kIso}));
  EXPECT_TRUE(c.skipBad);
  EXPECT_EQ(c.action, packwriter::PackAction::kWrite);
}

// Asking for help has to win over the check for an output file, which would otherwise refuse these
// lines with "no output file given".
TEST(PackCommandLine, HelpNeedsNoOutputFile) {
  for (const char* help : {"--help", "-h", "/?"}) {
    const auto parsed = ParsePackCommandLine({help});
    EXPECT_EQ(parsed.error, "") << help;
    EXPECT_EQ(parsed.command.action, packwriter::PackAction::kHelp) << help;
  }
}

TEST(PackCommandLine, ShowAndExtractReadAPackage) {
  const auto show = ParsePackCommandLine({"--show", "a.dat"});
  ASSERT_EQ(show.error, "");
  EXPECT_EQ(show.command.action, packwriter::PackAction::kShow);
  EXPECT_EQ(show.command.packagePath, "a.dat");
  // The positional argument changes its meaning with the action: after --extract a.dat it names
  // the folder for the pictures, though it lands in the same outputPath as a package's file name.
  const auto extract = ParsePackCommandLine({"--extract", "a.dat", "out"});
  ASSERT_EQ(extract.error, "");
  EXPECT_EQ(extract.command.action, packwriter::PackAction::kExtract);
  EXPECT_EQ(extract.command.packagePath, "a.dat");
  EXPECT_EQ(extract.command.outputPath, "out");
  // An unset maxSize means that no box was given; for this same command line SizeLimitOf yields
  // the saver's texture edge.
  EXPECT_EQ(ParsePackCommandLine({"o.dat"}).command.maxSize, std::nullopt) << "no shrinking unless asked";
  EXPECT_EQ(ParsePackCommandLine({"o.dat"}).command.caption, packwriter::CaptionOptions{})
      << "no caption unless asked";
}

TEST(PackCommandLine, SetupOptionsGoToTheSetupProgram) {
  using packwriter::SongSource;
  // --song stands before --setup here. Whether a song option has its setup program can thus be
  // judged only after the whole line is read, not when the option is met.
  const auto parsed = ParsePackCommandLine({"--song", "b.mp3", "--setup", "dist", "--songs", "C:\\Music",
                                            "--shuffle-songs", "--publisher", "Me & Co", "--version", "2.10",
                                            "--programs", "kit", "--title", "Night Sky"});
  ASSERT_EQ(parsed.error, "");
  const auto& c = parsed.command;
  // Making a setup program is a flag beside the action: the package is still written from options,
  // so the action stays kWrite. With --from it becomes kSetupFrom, because the package exists
  // already.
  EXPECT_EQ(c.action, packwriter::PackAction::kWrite);
  EXPECT_TRUE(c.makeSetup);
  EXPECT_EQ(c.outputPath, "") << "the package need not be kept";
  EXPECT_EQ(c.setup.folder, "dist");
  EXPECT_EQ(c.setup.songs, (std::vector<SongSource>{{SongSource::Kind::kFile, "b.mp3"},
                                                    {SongSource::Kind::kFolder, "C:\\Music"}}));
  EXPECT_TRUE(c.setup.shuffleSongs);
  EXPECT_EQ(c.setup.publisher, "Me & Co");
  // The version is two whole numbers, not a decimal fraction: 2.10 has the minor number 10 and
  // differs from 2.1.
  EXPECT_EQ(c.setup.version.major, 2);
  EXPECT_EQ(c.setup.version.minor, 10);
  EXPECT_EQ(c.setup.programs, "kit");
  EXPECT_EQ(c.setup.codePage, c.codePage);

  const auto from = ParsePackCommandLine({"--from", "a.dat", "--setup", "dist", "--codepage", "1251"});
  ASSERT_EQ(from.error, "");
  EXPECT_EQ(from.command.action, packwriter::PackAction::kSetupFrom);
  EXPECT_EQ(from.command.packagePath, "a.dat");
  EXPECT_EQ(from.command.setup.codePage, 1251u);
  EXPECT_EQ(from.command.setup.publisher, std::nullopt) << "the title, once it is read";
}

TEST(PackCommandLine, BadCommandLinesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    // A part of the expected message is enough, so rows that repeat a rule can leave out the
    // option's name or the list of choices.
    const char* error;
  };
  // Many rows sit just past a limit: 3 clones where 2 is the most, 1025 demo pictures after 1024,
  // 1.65536 after 65535. Numbers must fill the whole argument, so 3s and the empty text fail.
  // Choices are exact: None is not none, and name,date is refused although date,name is a choice.
  // In a size such as 0x5 the x separates the sides, which makes the width 0 and the size invalid.
  const Case cases[] = {
      {{}, "no output file given"},
      {{"a.dat", "b.dat"}, "more than one output file: a.dat and b.dat"},
      {{"o.dat", "--sparkle"}, "unknown option --sparkle"},
      {{"o.dat", "--title"}, "--title needs a value"},
      {{"o.dat", "--clones", "x"}, "--clones: 'x' is not a whole number"},
      {{"o.dat", "--pause", "3s"}, "--pause: '3s' is not a whole number"},
      {{"o.dat", "--tilt", ""}, "--tilt: '' is not a whole number"},
      {{"o.dat", "--shape", "sphere"}, "--shape: 'sphere' is none of"},
      {{"o.dat", "--spin", "1,2"}, "--spin: '1,2' is not X,Y,Z"},
      {{"o.dat", "--spin", "1,2,3,4"}, "--spin: '1,2,3,4' is not X,Y,Z"},
      {{"o.dat", "--fkey", "13=http://x"}, "--fkey: '13=http://x' is not N=URL"},
      {{"o.dat", "--fkey", "http://x"}, "is not N=URL"},
      {{"o.dat", "--pause", "600"}, "--pause: 600 is outside 0..255"},
      {{"o.dat", "--clones", "3"}, "--clones: 3 is outside 0..2"},
      {{"o.dat", "--turn-step", "-129"}, "--turn-step: -129 is outside -128..127"},
      {{"o.dat", "--spin", "1,200,3"}, "--spin: 200 is outside -128..127"},
      {{"o.dat", "--demo-pictures", "1025"}, "--demo-pictures: 1025 is outside 1..1024"},
      {{"o.dat", "--demo-pictures", "0"}, "outside 1..1024"},
      {{"o.dat", "--demo-size", "0x5"}, "--demo-size: '0x5' is not WxH"},
      {{"o.dat", "--demo-size", "64"}, "is not WxH"},
      {{"o.dat", "--max-size", "0x1080"}, "--max-size: '0x1080' is not WxH with sides from 1 to 65500"},
      {{"o.dat", "--max-size", "1920"}, "is not WxH"},
      {{"o.dat", "--max-size", "None"}, "--max-size: 'None' is not WxH with sides from 1 to 65500, nor none"},
      {{"o.dat", "--fit", "fill"}, "--fit: 'fill' is none of blur, mat, crop, stretch"},
      {{"o.dat", "--fit"}, "--fit needs a value"},
      {{"o.dat", "--mat-colour", "#F2ECE0"}, "--mat-colour: '#F2ECE0' is not RRGGBB, six hexadecimal digits"},
      {{"o.dat", "--mat-colour", "F2ECE"}, "is not RRGGBB"},
      {{"o.dat", "--mat-colour", "F2ECE0F"}, "is not RRGGBB"},
      {{"o.dat", "--mat-colour", "G2ECE0"}, "is not RRGGBB"},
      {{"--show", "a.dat", "b.dat"}, "--show takes no output file: b.dat"},
      {{"--extract", "a.dat"}, "--extract needs a folder for the pictures"},
      {{"o.dat", "--codepage", "utf8"}, "--codepage: 'utf8' is not a whole number"},
      {{"o.dat", "--codepage", "1200"}, "--codepage: 1200 is no 8-bit code page this Windows knows"},
      {{"o.dat", "--codepage", "0"}, "--codepage: 0 is no 8-bit code page"},
      {{"o.dat", "--song", "a.mp3"}, "--song is for a setup program: --setup DIR names its folder"},
      {{"o.dat", "--shuffle-songs"}, "--shuffle-songs is for a setup program"},
      {{"--from", "a.dat"}, "--from needs --setup DIR"},
      {{"--show", "a.dat", "--setup", "out"}, "--show makes no setup program: --setup goes with --from"},
      {{"--extract", "a.dat", "pictures", "--setup", "out"}, "--extract makes no setup program"},
      {{"--from", "a.dat", "--setup", "out", "o.dat"}, "--from takes no output file: o.dat"},
      {{"--from", "a.dat", "--setup", "out", "--title", "New"}, "--from takes the package as it is: --title"},
      {{"--setup", "out", "--version", "1"}, "--version: '1' is not MAJOR.MINOR, each 0..65535"},
      {{"--setup", "out", "--version", "1.65536"}, "is not MAJOR.MINOR"},
      {{"--setup", "out", "--version", "-1.0"}, "is not MAJOR.MINOR"},
      {{"o.dat", "--caption", "sometimes"}, "--caption: 'sometimes' is none of none, date, name, date,name"},
      {{"o.dat", "--caption", "name,date"}, "--caption: 'name,date' is none of"},
      {{"o.dat", "--date-format", "dd-mm-yyyy"},
       "--date-format: 'dd-mm-yyyy' is none of long, long-us, iso, dd.mm.yyyy, dd/mm/yyyy, mm/dd/yyyy"},
      {{"o.dat", "--date-format"}, "--date-format needs a value"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParsePackCommandLine(c.args);
    // A line accepted by mistake fails here too, since its empty error contains none of the
    // expected texts.
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.error << " <- " << parsed.error;
  }
}

// Each text goes into the package in its code page or not at all: the first character
// that does not fit is named with the option that gave it.
TEST(PackCommandLine, TextsAreStoredInTheirCodePageExactly) {
  const auto machine = ParsePackCommandLine({"o.dat"}).command;
  EXPECT_EQ(machine.codePage, GetACP());

  // The title's six UTF-8 bytes are three Cyrillic letters, one byte each in code page 1251: CF,
  // F0 and E8. In the link only the letter changes, to FF; the ASCII around it stays as it is. The
  // command is not const because its texts are replaced in place.
  auto cyrillic = ParsePackCommandLine({"o.dat", "--codepage", "1251", "--title", "\xD0\x9F\xD1\x80\xD0\xB8",
                                        "--fkey", "2=http://\xD1\x8F.example"})
                      .command;
  EXPECT_EQ(StoreTextsInCodePage(cyrillic), std::vector<std::string>{});
  EXPECT_EQ(cyrillic.package.title, "\xCF\xF0\xE8");
  EXPECT_EQ(cyrillic.package.functionKeyLinks[1], "http://\xFF.example");

  auto western =
      ParsePackCommandLine({"o.dat", "--codepage", "1252", "--title", "Caf\xC3\xA9", "--banner",
                            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80",
                            "--fkey", "12=http://\xF0\x9F\x98\x80"})
          .command;
  // Two faulty options give two messages in one call, but the banner, which has several letters
  // outside 1252, is reported once, by its first. U+1F600 lies beyond the 16-bit range and takes
  // two units in UTF-16, yet it must be named as one character.
  EXPECT_EQ(
      StoreTextsInCodePage(western),
      (std::vector<std::string>{
          "--banner: \"\xD0\x9F\" (U+041F) does not fit the ANSI code page 1252 (--codepage)",
          "--fkey 12: \"\xF0\x9F\x98\x80\" (U+1F600) does not fit the ANSI code page 1252 (--codepage)"}));
  // The é of the title would fit as the single byte E9. It keeps its two UTF-8 bytes because texts
  // are converted first and stored after the last of them has passed.
  EXPECT_EQ(western.package.title, "Caf\xC3\xA9") << "nothing is stored while any text does not fit";

  // A length counts in the code page's bytes: 100 of "é" are 200 in UTF-8 and fit.
  std::string accents;
  for (int k = 0; k < 100; ++k) accents += "\xC3\xA9";
  auto fits = ParsePackCommandLine({"o.dat", "--codepage", "1252", "--title", accents}).command;
  EXPECT_EQ(StoreTextsInCodePage(fits), std::vector<std::string>{});
  // Both texts are one byte past their limits: 100 accents and the exclamation mark make 101 in
  // code page 1252, and the link has 257 where 256 fit. The title's message must give 101, not the
  // 201 bytes of its UTF-8 form.
  auto tooLong = ParsePackCommandLine({"o.dat", "--codepage", "1252", "--title", accents + "!", "--fkey",
                                       "3=" + std::string(257, 'u')})
                     .command;
  EXPECT_EQ(StoreTextsInCodePage(tooLong),
            (std::vector<std::string>{
                "--title is 101 bytes long; a saver's title, which names its files, holds at most 100",
                "--fkey 3 is 257 bytes long; a package holds at most 256"}));
}

}  // namespace
