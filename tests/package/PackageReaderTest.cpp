/*
 * Checks the package reader against small files built in a scratch folder and against a settings
 * record filled in memory. The file tests write their bytes first and then open them by path, so
 * the reader works from disk. Expected directory positions are plain numbers, so a field that
 * moves shows up as a failure.
 */
#include "package/PackageReader.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

using testing_support::ScratchFolder;
using testing_support::WriteBytes;

// The count goes first as two bytes, low byte first, so 260 characters would begin with 4, 1. A
// text over 65535 characters would lose the upper part of its count.
std::vector<std::uint8_t> CountedText(std::string_view text) {
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(text.size()),
                                     static_cast<std::uint8_t>(text.size() >> 8)};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// A package of the fixed part only, with the given title and description after it.
std::vector<std::uint8_t> FixedPart(std::string_view title, std::string_view description) {
  std::vector<std::uint8_t> bytes(package::kTitleOffset, 0);
  for (auto text : {title, description}) {
    const auto counted = CountedText(text);
    bytes.insert(bytes.end(), counted.begin(), counted.end());
  }
  return bytes;
}

TEST(PackageReader, DirectoryFollowsTitleAndDescription) {
  ScratchFolder folder;
  struct Case {
    std::string_view title, description;
    std::uint32_t directory;
  };
  // Empty texts still take two count bytes apiece, so the directory starts at 5650 + 2 + 2 = 5654;
  // five and ten characters move it on to 5669.
  for (const Case c : {Case{"", "", 5654}, Case{"Stars", "0123456789", 5669}}) {
    const std::string path = folder.File("p.dat");
    WriteBytes(path, FixedPart(c.title, c.description));
    package::PackageFile file(path.c_str());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.DirectoryPosition(), c.directory) << c.title;
    EXPECT_EQ(file.ReadTitle().text, c.title);
    EXPECT_EQ(file.ReadDescription().text, c.description);
  }
}

TEST(PackageReader, FixedTextWithoutNulIsTakenWhole) {
  ScratchFolder folder;
  auto bytes = FixedPart("", "");
  std::fill(bytes.begin(), bytes.begin() + 256, 'c');  // linkCaption without a NUL
  bytes[256] = 'x';                                    // linkTarget "x"
  const std::string path = folder.File("p.dat");
  WriteBytes(path, bytes);
  package::PackageFile file(path.c_str());
  // With no NUL to stop at, the field's size must end the text, or the 'x' behind it would come
  // along.
  EXPECT_EQ(file.ReadFixedText(package::kLinkCaption), std::string(256, 'c'));
  EXPECT_EQ(file.ReadFixedText(package::kLinkTarget), "x");
}

TEST(PackageReader, FunctionKeyFieldsSitBetweenLinkTargetAndBanner) {
  // F1 and F12 are eleven fields apart: (3328 - 512) / 11 makes 256 bytes a key.
  EXPECT_EQ(package::FunctionKeyLinkField(VK_F1).offset, 512u);
  EXPECT_EQ(package::FunctionKeyLinkField(VK_F12).offset, 3328u);
  EXPECT_EQ(package::FunctionKeyLinkField(VK_F12).offset + package::kFunctionKeyLinkSize,
            package::kBannerText.offset);
}

TEST(PackageReader, SignedSettingsKeepTheirSign) {
  std::array<std::uint8_t, package::kSceneSettingsSize> record{};
  record[package::kShapeAt] = package::kCube;
  record[package::kImageCountAt] = 0x04;
  record[package::kImageCountAt + 1] = 0x01;  // 260
  // Signedness belongs to the field: 200 stays 200 here, while 0xF7 below becomes 247 - 256 = -9.
  record[package::kCloneCountAt] = 200;
  record[package::kSpinStepXAt] = 255;
  record[package::kTurnStepAt] = 0xF7;
  record[package::kTiltAngleAt] = 20;
  // 7 instead of 1, so that a comparison with 1 would fail the check below.
  record[package::kOrbitEnabledAt] = 7;
  const auto s = package::DecodeSceneSettings(record);
  EXPECT_EQ(s.shape, package::kCube);
  EXPECT_EQ(s.imageCount, 260);
  EXPECT_EQ(s.cloneCount, 200);
  EXPECT_EQ(s.spinStepX, -1);
  EXPECT_EQ(s.turnStep, -9);
  EXPECT_EQ(s.tiltAngle, 20);
  EXPECT_TRUE(s.orbitEnabled);
  EXPECT_FALSE(s.fixedFirst);
}

TEST(PackageReader, ShortFileLeavesFieldsEmpty) {
  ScratchFolder folder;
  const std::string path = folder.File("short.dat");
  WriteBytes(path, {'B', 'a', 'n'});
  package::PackageFile file(path.c_str());
  // A short file still opens; what is missing shows later as an empty text or a zero.
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.ReadFixedText(package::kBannerText), "");
  EXPECT_EQ(file.ReadSceneSettings().shape, 0);
  EXPECT_EQ(file.ReadImageOffset(file.DirectoryPosition(), 3), 0u);
}

TEST(PackageReader, MissingFileDoesNotOpen) {
  package::PackageFile file("C:\\no\\such\\package.dat");
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
