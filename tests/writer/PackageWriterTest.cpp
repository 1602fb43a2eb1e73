/*
 * Writes small packages and reads them back through package::PackageFile, the reader's side of the
 * format, so that writer and reader are held to the same layout. ComposePackage builds the bytes
 * in memory without judging them, CheckPackage names broken rules, and WritePackageFile refuses a
 * package that has one. PackageFileWriter takes the pictures one by one, and the target changes
 * only once its Finish succeeds. Tests start mostly from one sound cube and alter what they are
 * about; stored streams are compared byte by byte through their directory entries.
 */
#include "writer/PackageWriter.h"

#include <gtest/gtest.h>

#include <functional>

#include "package/PackageReader.h"
#include "package/ScopedWin.h"
#include "scene/PageTurn.h"
#include "tests/support/TestFiles.h"
#include "writer/JpegEncoder.h"

namespace {

using packwriter::CheckPackage;
using packwriter::ComposePackage;
using packwriter::DirectoryEntry;
using packwriter::Package;
using testing_support::ScratchFolder;
using Stream = std::vector<std::uint8_t>;

// Encodes a plain 8x8 picture. Tests that must tell streams apart pass different reds, since equal
// pictures would hide a mixed-up directory entry.
Stream SmallJpeg(packwriter::JpegOptions options = {}, std::uint8_t red = 200) {
  packwriter::RgbImage image(8, 8);
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    image.rgb[i] = red;
    image.rgb[i + 1] = 90;
    image.rgb[i + 2] = 30;
  }
  return packwriter::EncodeJpeg(image, options);
}

// A package that passes CheckPackage, to be altered by the tests. The image count is left at its
// default, which the check accepts; six pictures are needed for a cube.
Package SoundCube() {
  Package pkg;
  pkg.title = "Cube";
  pkg.settings.shape = package::kCube;
  pkg.pictures.assign(6, SmallJpeg());
  return pkg;
}

// Reads one directory entry from the file: the offset through the reader's own function, the size
// from its four raw bytes.
DirectoryEntry ReadEntry(package::PackageFile& file, std::uint32_t entry) {
  const std::uint32_t at = file.DirectoryPosition() + entry * package::kDirectoryEntrySize;
  std::uint8_t size[4] = {};
  file.ReadAt(at + package::kDirectoryEntrySizeFieldAt, size, sizeof size);
  // The size is stored with its lowest byte first: bytes 10 01 00 00 in hexadecimal give 0x110,
  // that is 272.
  return {file.ReadImageOffset(file.DirectoryPosition(), entry),
          static_cast<std::uint32_t>(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24)};
}

// An entry that points past the end gives an empty stream, so the caller's comparison fails
// instead of reading outside the buffer. A zero entry gives an empty stream as well.
Stream BytesAt(const Stream& file, DirectoryEntry entry) {
  if (entry.offset + entry.size > file.size()) return {};
  return Stream(file.begin() + entry.offset, file.begin() + entry.offset + entry.size);
}

TEST(PackageWriter, EveryFieldReadsBackThroughThePackageReader) {
  Package pkg;
  // With no NUL in the field the reader has to stop at the field's size; otherwise the link target
  // behind it would run into the caption.
  pkg.linkCaption = std::string(package::kLinkCaption.size, 'c');  // fills the field, no NUL
  pkg.linkTarget = "https://example.org/stars";
  for (int k = 0; k < package::kFunctionKeyCount; ++k)
    pkg.functionKeyLinks[k] = "https://f" + std::to_string(k + 1);
  pkg.functionKeyLinks[11] = std::string(package::kFunctionKeyLinkSize, 'z');  // F12 reaches the banner
  pkg.bannerText = std::string(package::kBannerText.size, 'b');
  pkg.title = "Stars";
  pkg.description = "0123456789";
  auto& s = pkg.settings;
  s.shape = package::kSlideshow;
  s.cloneCount = 2;
  s.distanceIndex = 3;
  s.orbitEnabled = true;
  s.orbitStep = -7;
  // -128 and 127 are the ends of a signed byte, so a reader taking the steps as unsigned would be
  // caught.
  s.spinStepX = -128;
  s.spinStepY = 127;
  s.spinStepZ = -3;
  s.slowTicks = true;
  s.keepOrder = true;
  s.tiltAngle = -20;
  s.pauseSeconds = 9;
  s.turnStep = -9;
  s.fixedFirst = true;
  // The middle picture is empty on purpose: it still takes a directory entry and counts as a
  // picture, but has no stream.
  pkg.pictures = {SmallJpeg({}, 10), {}, SmallJpeg({}, 250)};

  ScratchFolder folder;
  const std::string path = folder.File("stars.dat");
  ASSERT_EQ(packwriter::WritePackageFile(pkg, path), std::vector<std::string>{});
  const Stream bytes = testing_support::ReadBytes(path);
  package::PackageFile file(path.c_str());
  ASSERT_TRUE(file.IsOpen());

  EXPECT_EQ(file.ReadFixedText(package::kLinkCaption), pkg.linkCaption);
  EXPECT_EQ(file.ReadFixedText(package::kLinkTarget), pkg.linkTarget);
  for (int k = 0; k < package::kFunctionKeyCount; ++k) {
    EXPECT_EQ(file.ReadFixedText(package::FunctionKeyLinkField(package::kFirstFunctionKey + k)),
              pkg.functionKeyLinks[k])
        << "F" << k + 1;
  }
  EXPECT_EQ(file.ReadFixedText(package::kBannerText), pkg.bannerText);
  EXPECT_EQ(file.ReadTitle().text, "Stars");
  EXPECT_EQ(file.ReadDescription().text, "0123456789");

  const package::SceneSettings read = file.ReadSceneSettings();
  EXPECT_EQ(read.shape, package::kSlideshow);
  // The settings above leave imageCount alone; the writer derives 3 from the pictures, the empty
  // one included.
  EXPECT_EQ(read.imageCount, 3);
  EXPECT_EQ(read.cloneCount, 2);
  EXPECT_EQ(read.distanceIndex, 3);
  EXPECT_TRUE(read.orbitEnabled);
  EXPECT_EQ(read.orbitStep, -7);
  EXPECT_EQ(read.spinStepX, -128);
  EXPECT_EQ(read.spinStepY, 127);
  EXPECT_EQ(read.spinStepZ, -3);
  EXPECT_TRUE(read.slowTicks);
  EXPECT_TRUE(read.keepOrder);
  EXPECT_EQ(read.tiltAngle, -20);
  EXPECT_EQ(read.pauseSeconds, 9);
  EXPECT_EQ(read.turnStep, -9);
  EXPECT_TRUE(read.fixedFirst);

  // The directory starts at 5654 when both texts are empty; "Stars" adds 5 bytes and the
  // description 10, which makes 5669.
  EXPECT_EQ(file.DirectoryPosition(), 5669u);
  // A picture left empty is stored as offset 0 and size 0.
  EXPECT_EQ(ReadEntry(file, 1), DirectoryEntry{});
  for (std::uint32_t k : {0u, 2u}) {
    const DirectoryEntry entry = ReadEntry(file, k);
    EXPECT_EQ(BytesAt(bytes, entry), pkg.pictures[k]) << "entry " << k;
  }
  // The saver reads nothing after the last stream, so nothing follows it.
  EXPECT_EQ(ReadEntry(file, 2).offset + ReadEntry(file, 2).size, bytes.size());
}

TEST(PackageWriter, DirectoryFollowsBothCountedTexts) {
  ScratchFolder folder;
  struct Case {
    std::size_t title, description;
    std::uint32_t directory;
  };
  // Each byte of title or description moves the directory by one: 5 and 10 give 5669, 300 gives
  // 5954. A title of 65535, the largest number 16 bits hold, checks that the position is not cut
  // to 16 bits: it lies at 71189.
  for (const Case c :
       {Case{0, 0, 5654}, Case{5, 10, 5669}, Case{0, 300, 5954}, Case{65535, 0, 5654 + 65535}}) {
    Package pkg = SoundCube();
    pkg.title = std::string(c.title, 't');
    pkg.description = std::string(c.description, 'd');
    // Composed directly because WritePackageFile would refuse the long title: CheckPackage allows
    // 100 bytes.
    const auto composed = ComposePackage(pkg);
    EXPECT_EQ(composed.directoryPosition, c.directory);
    const std::string path = folder.File("p.dat");
    testing_support::WriteBytes(path, composed.bytes);
    package::PackageFile file(path.c_str());
    EXPECT_EQ(file.DirectoryPosition(), c.directory) << c.title << "/" << c.description;
    EXPECT_EQ(file.ReadDescription().text, pkg.description);
    EXPECT_EQ(BytesAt(composed.bytes, ReadEntry(file, 5)), pkg.pictures[5]);
  }
}

TEST(PackageWriter, ComposeWritesDamagedPackagesAsAsked) {
  Package pkg = SoundCube();
  pkg.pictures.resize(2);
  // An image count set by hand goes into the file as it is, although there are two pictures; this
  // is how a test gets a header that disagrees with its directory.
  pkg.settings.imageCount = 2000;
  pkg.settings.spinStepX = 255;  // written as its low byte
  pkg.linkCaption = std::string(300, 'c');
  const DirectoryEntry pastTheEnd{0x7FFF0000, 16};
  // Overrides go by entry number. Number 1 replaces the entry of a real picture, and number 4 lies
  // beyond the two pictures, so the directory grows to five and entries 2 and 3 are filled with
  // zeros.
  const auto composed = ComposePackage(pkg, {{1, pastTheEnd}, {4, {1, 3}}});

  // Five entries: the pictures' two, two zero ones and the override at 4; streams follow.
  ASSERT_EQ(composed.directory.size(), 5u);
  // The first stream begins after all five entries, not after two, so the added entries do not
  // overlap it.
  EXPECT_EQ(composed.directory[0].offset, composed.directoryPosition + 5 * package::kDirectoryEntrySize);
  EXPECT_EQ(composed.directory[3], DirectoryEntry{});

  ScratchFolder folder;
  const std::string path = folder.File("damaged.dat");
  testing_support::WriteBytes(path, composed.bytes);
  package::PackageFile file(path.c_str());
  EXPECT_EQ(file.ReadSceneSettings().imageCount, 2000);
  EXPECT_EQ(file.ReadSceneSettings().spinStepX, -1);
  // Of the 300 bytes the field takes 256. The empty link target on the next line shows that the
  // other 44 did not spill into it.
  EXPECT_EQ(file.ReadFixedText(package::kLinkCaption), std::string(256, 'c'));
  EXPECT_EQ(file.ReadFixedText(package::kLinkTarget), "");
  EXPECT_EQ(BytesAt(composed.bytes, ReadEntry(file, 0)), pkg.pictures[0]);
  EXPECT_EQ(ReadEntry(file, 1), pastTheEnd);
  EXPECT_EQ(ReadEntry(file, 4), (DirectoryEntry{1, 3}));
  EXPECT_EQ(BytesAt(composed.bytes, composed.directory[2]), Stream{});
}

TEST(PackageWriter, CheckNamesEveryBrokenRule) {
  packwriter::JpegOptions grey, cmyk, progressive, arithmetic;
  grey.colour = packwriter::JpegColour::kGrayscale;
  cmyk.colour = packwriter::JpegColour::kCmyk;
  progressive.progressive = true;
  arithmetic.arithmetic = true;
  const Stream jpeg = SmallJpeg();
  struct Case {
    const char* name;
    // Alters a fresh sound cube in one respect, so a message can be traced to that change.
    std::function<void(Package&)> change;
    const char* error;  // "" when the package stays sound
  };
  // Limits are tested from both sides where the step matters: 256 and 257 bytes of caption, 2048
  // and 2049 of banner, 100 and 101 of title, 1024 and 1025 pictures, 255 and 256 seconds. Cube
  // and pyramid need an exact number of faces, while a panel passes with two pictures. An empty
  // stream is a face without a picture, but bytes that are no JPEG are an error.
  const Case cases[] = {
      {"sound cube", [](Package&) {}, ""},
      {"caption fills its field", [](Package& p) { p.linkCaption.assign(256, 'c'); }, ""},
      {"caption too long", [](Package& p) { p.linkCaption.assign(257, 'c'); },
       "linkCaption is 257 bytes long"},
      {"target too long", [](Package& p) { p.linkTarget.assign(257, 't'); }, "linkTarget is 257"},
      {"F12 too long", [](Package& p) { p.functionKeyLinks[11].assign(257, 'f'); }, "the link of F12 is 257"},
      {"banner fills its field", [](Package& p) { p.bannerText.assign(2048, 'b'); }, ""},
      {"banner too long", [](Package& p) { p.bannerText.assign(2049, 'b'); }, "bannerText is 2049"},
      {"title at most", [](Package& p) { p.title.assign(packwriter::kMaxTitleLength, 't'); }, ""},
      {"title too long", [](Package& p) { p.title.assign(packwriter::kMaxTitleLength + 1, 't'); },
       "title is 101 bytes long; a saver's title, which names its files, holds at most 100"},
      {"description too long", [](Package& p) { p.description.assign(70000, 'd'); }, "description is 70000"},
      {"unknown shape", [](Package& p) { p.settings.shape = 3; }, "shape 3 is none of"},
      {"cube short of a face", [](Package& p) { p.pictures.pop_back(); }, "a cube has 6 faces"},
      {"cube face without picture", [](Package& p) { p.pictures[2].clear(); }, ""},
      {"pyramid with six", [](Package& p) { p.settings.shape = package::kPyramid; }, "a pyramid has 5 faces"},
      {"panel with two",
       [](Package& p) {
         p.settings.shape = package::kPanel;
         p.pictures.resize(2);
       },
       ""},
      {"empty slideshow",
       [](Package& p) {
         p.settings.shape = 0;
         p.pictures.clear();
       },
       "at least one picture"},
      {"slideshow of 1024",
       [&](Package& p) {
         p.settings.shape = 0;
         p.pictures.assign(1024, jpeg);
       },
       ""},
      {"slideshow of 1025",
       [&](Package& p) {
         p.settings.shape = 0;
         p.pictures.assign(1025, jpeg);
       },
       "1025 pictures; a package holds at most 1024"},
      {"imageCount off", [](Package& p) { p.settings.imageCount = 7; }, "imageCount 7 differs"},
      {"imageCount right", [](Package& p) { p.settings.imageCount = 6; }, ""},
      {"three clones", [](Package& p) { p.settings.cloneCount = 3; }, "cloneCount 3 is outside 0..2"},
      {"negative distance", [](Package& p) { p.settings.distanceIndex = -1; },
       "distanceIndex -1 is outside 0..3"},
      {"spin beyond a byte", [](Package& p) { p.settings.spinStepX = 128; },
       "spinStepX 128 is outside -128..127"},
      {"turn at the byte's end", [](Package& p) { p.settings.turnStep = -128; }, ""},
      // The saver takes the pause's byte as 0..255 seconds.
      {"pause at the byte's end", [](Package& p) { p.settings.pauseSeconds = 255; }, ""},
      {"pause beyond a byte", [](Package& p) { p.settings.pauseSeconds = 256; },
       "pauseSeconds 256 is outside 0..255"},
      {"negative pause", [](Package& p) { p.settings.pauseSeconds = -1; },
       "pauseSeconds -1 is outside 0..255"},
      // The saver decodes these as they are.
      {"greyscale", [&](Package& p) { p.pictures[2] = SmallJpeg(grey); }, ""},
      {"progressive", [&](Package& p) { p.pictures[5] = SmallJpeg(progressive); }, ""},
      {"arithmetic", [&](Package& p) { p.pictures[1] = SmallJpeg(arithmetic); }, ""},
      {"cmyk", [&](Package& p) { p.pictures[0] = SmallJpeg(cmyk); }, "picture 0: 4-component JPEG"},
      {"not a JPEG", [](Package& p) { p.pictures[3] = {'G', 'I', 'F', '8', '9', 'a', 0, 0}; },
       "picture 3: not a readable JPEG stream"},
      {"header cut short", [&](Package& p) { p.pictures[4].assign(jpeg.begin(), jpeg.begin() + 30); },
       "picture 4: not a readable JPEG stream"},
  };
  for (const Case& c : cases) {
    Package pkg = SoundCube();
    c.change(pkg);
    const auto errors = CheckPackage(pkg);
    if (*c.error == '\0') {
      EXPECT_EQ(errors, std::vector<std::string>{}) << c.name;
    } else {
      // Exactly one message is wanted, so a rule that also fires for a neighbouring fault is
      // noticed. The assertion must come before errors[0], which does not exist when the list is
      // empty.
      ASSERT_EQ(errors.size(), 1u) << c.name;
      EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.name << ": " << errors[0];
    }
  }
}

TEST(PackageWriter, NothingIsWrittenOnError) {
  ScratchFolder folder;
  Package broken = SoundCube();
  broken.bannerText.assign(3000, 'b');
  const std::string refused = folder.File("refused.dat");
  EXPECT_EQ(packwriter::WritePackageFile(broken, refused).size(), 1u);
  EXPECT_FALSE(testing_support::FileExists(refused));

  // This package is sound; the write fails because the folder was not created. The failure has to
  // come back as a message like a broken rule does.
  const std::string unwritable = folder.File("no such folder\\p.dat");
  const auto errors = packwriter::WritePackageFile(SoundCube(), unwritable);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot write"), std::string::npos) << errors[0];
}

// The help promises turn steps of -128..127 and pauses of 0..255 seconds; the saver
// must play every one of them: each turn ends, again after every pause, and the pause
// lasts the seconds asked for.
TEST(PackageWriter, EverySettingTheHelpAllowsIsOneTheSaverPlays) {
  // Bounds the simulation: a step whose turn does not end within 1000 ticks makes the test fail
  // instead of hanging.
  constexpr int kTickLimit = 1000;
  const auto turnEnds = [](std::uint32_t angle, int step) {
    for (int tick = 0; tick < kTickLimit; ++tick) {
      const scene::TurnTick next = scene::StepTurnAngle(angle, step);
      if (next.endsTurn) return true;
      angle = next.angle;
    }
    return false;
  };
  ScratchFolder folder;
  const std::string path = folder.File("show.dat");
  // Covers both signs, the ends of a signed byte and 0, which must end its turn as well. Steps
  // such as 7 do not divide 90 or 360, so a turn that waited for an exact angle could miss it.
  for (const int step : {-128, -90, -9, -7, -1, 0, 1, 7, 90, 127}) {
    // 127 and 128 lie on either side of the signed byte's limit: a pause read as signed would turn
    // 128 into -128 and 255 into -1.
    for (const int pause : {0, 127, 128, 255}) {
      Package pkg = SoundCube();
      pkg.settings.shape = package::kSlideshow;
      pkg.settings.turnStep = step;
      pkg.settings.pauseSeconds = pause;
      ASSERT_EQ(packwriter::WritePackageFile(pkg, path), std::vector<std::string>{}) << step << "/" << pause;
      const package::SceneSettings read = package::PackageFile(path.c_str()).ReadSceneSettings();
      EXPECT_EQ(scene::PauseMilliseconds(read.pauseSeconds), pause * 1000u) << "pause " << pause;
      // The first turn starts at angle 0 and later ones at RestartAngle, so both starting points
      // need their own check.
      EXPECT_TRUE(turnEnds(0, read.turnStep)) << "first turn, step " << step;
      EXPECT_TRUE(turnEnds(scene::RestartAngle(read.turnStep), read.turnStep))
          << "later turns, step " << step;
    }
  }
}

// Lists the files of a folder and leaves out directories, among them the entries "." and "..". The
// names come in the order of the search; callers compare a count or a single name, so they do not
// depend on it.
std::vector<std::string> FolderNames(const ScratchFolder& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const package::FileSearch search(FindFirstFileA((folder.path() + "\\*").c_str(), &found));
  if (!search.found()) return names;
  // FindFirstFileA has already delivered the first entry, so it is handled before the next is
  // asked for.
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileA(search.get(), &found));
  return names;
}

// A package is replaced whole or not at all: neither a writer dropped half way nor one
// whose package breaks a rule touches the existing file, and neither leaves its
// temporary file behind.
TEST(PackageWriter, AnExistingPackageIsReplacedWholeOrNotAtAll) {
  ScratchFolder folder;
  const std::string path = folder.File("saver.dat");
  Package old = SoundCube();
  old.title = "Old";
  ASSERT_EQ(packwriter::WritePackageFile(old, path), std::vector<std::string>{});
  const Stream oldBytes = testing_support::ReadBytes(path);

  Package next = SoundCube();
  next.title = "New";
  {
    // The inner block ends the writer's life without Finish, after 3 of 6 pictures. Its destructor
    // must remove the temporary file, which the checks after the block rely on.
    packwriter::PackageFileWriter dropped(path, next, 6);
    ASSERT_TRUE(dropped.IsOpen());
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(dropped.Add(next.pictures[k]));
    EXPECT_EQ(FolderNames(folder).size(), 2u) << "the temporary file lies beside the package";
  }
  EXPECT_EQ(testing_support::ReadBytes(path), oldBytes);
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"saver.dat"});

  // The package passed in already holds six pictures, but the writer counts those given to Add.
  // Five were added, so Finish refuses the cube, and the temporary file must be gone although the
  // writer still exists.
  packwriter::PackageFileWriter shortOfAFace(path, next, 6);
  for (int k = 0; k < 5; ++k) shortOfAFace.Add(next.pictures[k]);
  const auto errors = shortOfAFace.Finish();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("a cube has 6 faces"), std::string::npos) << errors[0];
  EXPECT_EQ(testing_support::ReadBytes(path), oldBytes);
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"saver.dat"});

  ASSERT_EQ(packwriter::WritePackageFile(next, path), std::vector<std::string>{});
  // Writing picture by picture and composing in memory must give the same bytes, so the two ways
  // cannot drift apart in layout.
  EXPECT_EQ(testing_support::ReadBytes(path), ComposePackage(next).bytes);
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"saver.dat"});
}

// Pictures left out after the writer made room for them leave the room unused; the
// reader finds every stream by its offset all the same.
TEST(PackageWriter, RoomLeftByPicturesLeftOutIsSkippedByTheReader) {
  ScratchFolder folder;
  const std::string path = folder.File("show.dat");
  Package pkg;
  pkg.title = "Show";
  pkg.settings.shape = package::kSlideshow;
  const std::vector<Stream> streams = {SmallJpeg({}, 10), SmallJpeg({}, 120), SmallJpeg({}, 250)};
  // Room is made for 5 entries before it is known how many pictures will come; three are added
  // below.
  packwriter::PackageFileWriter writer(path, pkg, 5);
  for (const auto& stream : streams) ASSERT_TRUE(writer.Add(stream));
  ASSERT_EQ(writer.Finish(), std::vector<std::string>{});

  const Stream bytes = testing_support::ReadBytes(path);
  EXPECT_EQ(writer.Size(), bytes.size());
  package::PackageFile file(path.c_str());
  // The count follows the pictures added, not the room made for them; with 5 the reader would
  // expect two pictures that are not there.
  EXPECT_EQ(file.ReadSceneSettings().imageCount, 3);
  for (std::uint32_t k = 0; k < streams.size(); ++k)
    EXPECT_EQ(BytesAt(bytes, ReadEntry(file, k)), streams[k]);
  // Streams start behind the room for 5 entries, so two unused entries lie between the third one
  // and the first stream.
  EXPECT_EQ(ReadEntry(file, 0).offset, file.DirectoryPosition() + 5 * package::kDirectoryEntrySize);
}

}  // namespace
