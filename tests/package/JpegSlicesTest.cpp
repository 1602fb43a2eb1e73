#include "package/JpegSlices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/package/PictureFixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using packwriter::EncodeJpeg;
using packwriter::JpegOptions;
using picture_fixtures::Gradient;

// 640x480 in 4:2:0 is 40 x 30 MCUs of 16 x 16 pixels; with a restart marker at every row
// of them, a slice may begin at rows 8, 16 and 24 (after RST7 each time).
constexpr int kWidth = 640, kHeight = 480;
constexpr std::uint32_t kMcuRows = 30;

Bytes RowRestartingStream(const JpegOptions& options = {}) {
  return EncodeJpeg(Gradient(kWidth, kHeight), options);
}

// Where the n-th restart marker (counting from 0) of `stream` stands.
std::size_t RestartMarker(const Bytes& stream, int n) {
  for (std::size_t i = 0; i + 1 < stream.size(); ++i) {
    if (stream[i] == 0xFF && stream[i + 1] >= 0xD0 && stream[i + 1] <= 0xD7 && n-- == 0) return i;
  }
  return stream.size();
}

TEST(CutIntoSlices, SlicesBeginAfterAnRst7AtTheRowsNearestToEqualShares) {
  const Bytes stream = RowRestartingStream();
  const package::JpegSlicing slicing = package::CutIntoSlices(stream, 3, 1);
  ASSERT_EQ(slicing.slices.size(), 3u);
  // Shares of 10 rows: row 8 is nearest to 10; of 16 and 24, both 4 from 20, the first.
  const std::uint32_t firstRows[] = {0, 8, 16}, rows[] = {8, 8, 14};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(slicing.slices[k].firstMcuRow, firstRows[k]) << k;
    EXPECT_EQ(slicing.slices[k].mcuRows, rows[k]) << k;
  }
  EXPECT_EQ(slicing.mcuRowHeight, 16u);
  EXPECT_EQ(slicing.imageHeight, static_cast<std::uint32_t>(kHeight));
  // The data of a slice runs from behind one RST7 to the next one, the last to the end.
  EXPECT_EQ(slicing.slices[0].dataBegin, slicing.headerEnd);
  EXPECT_EQ(slicing.slices[0].dataEnd, RestartMarker(stream, 7));
  EXPECT_EQ(slicing.slices[1].dataBegin, RestartMarker(stream, 7) + 2);
  EXPECT_EQ(slicing.slices[1].dataEnd, RestartMarker(stream, 15));
  EXPECT_EQ(slicing.slices[2].dataBegin, RestartMarker(stream, 15) + 2);
  EXPECT_EQ(slicing.slices[2].dataEnd, stream.size() - 2);  // the end-of-image marker
}

TEST(CutIntoSlices, ASliceHeaderTellsTheSlicesOwnHeight) {
  const Bytes stream = RowRestartingStream();
  const package::JpegSlicing slicing = package::CutIntoSlices(stream, 3, 1);
  ASSERT_EQ(slicing.slices.size(), 3u);
  const std::uint32_t heights[] = {128, 128, kHeight - 256};
  for (std::size_t k = 0; k < 3; ++k) {
    const Bytes header = package::SliceHeader(stream, slicing, slicing.slices[k]);
    ASSERT_EQ(header.size(), slicing.headerEnd);
    EXPECT_EQ(header[slicing.heightField] << 8 | header[slicing.heightField + 1], heights[k]) << k;
    Bytes rest = header;
    rest[slicing.heightField] = stream[slicing.heightField];
    rest[slicing.heightField + 1] = stream[slicing.heightField + 1];
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), stream.begin())) << k << ": only the height differs";
  }
}

// Streams that must decode whole: no cut where a decoder could not enter, or where the
// restart markers are not where the interval puts them.
TEST(CutIntoSlices, StreamsThatCannotBeCutGiveNoSlices) {
  const auto withoutBytes = [](Bytes stream, std::size_t at, std::size_t count) {
    stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(at),
                 stream.begin() + static_cast<std::ptrdiff_t>(at + count));
    return stream;
  };
  const Bytes stream = RowRestartingStream();
  Bytes renumbered = stream;
  renumbered[RestartMarker(stream, 3) + 1] = 0xD5;
  struct Case {
    std::string name;
    Bytes stream;
    int count = 4;
    std::uint32_t leastMcus = 1;
  };
  const Case cases[] = {
      {"no restart markers", RowRestartingStream({.restartEveryRow = false})},
      {"progressive", RowRestartingStream({.progressive = true})},
      {"arithmetic", RowRestartingStream({.arithmetic = true})},
      {"a restart marker missing", withoutBytes(stream, RestartMarker(stream, 3), 2)},
      {"restart markers out of turn", renumbered},
      {"ends before its end-of-image marker", Bytes(stream.begin(), stream.end() - 2)},
      {"cut inside its header", Bytes(stream.begin(), stream.begin() + 100)},
      {"not a JPEG stream", Bytes(200, 0xFF)},
      {"one slice asked for", stream, 1},
      {"slices smaller than asked for", stream, 4, 40 * 30},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(package::CutIntoSlices(c.stream, c.count, c.leastMcus).slices.empty()) << c.name;
  }
}

TEST(CutIntoSlices, StreamsOfOneComponentAndOfFullColourCutAtTheirOwnRows) {
  struct Case {
    std::string name;
    JpegOptions options;
    std::uint32_t mcuRowHeight, mcuRows;
  };
  const Case cases[] = {
      {"grayscale", {.colour = packwriter::JpegColour::kGrayscale}, 8, kHeight / 8},
      {"4:4:4", {.subsampleChroma = false}, 8, kHeight / 8},
      {"4:2:0", {}, 16, kMcuRows},
  };
  for (const Case& c : cases) {
    const package::JpegSlicing slicing = package::CutIntoSlices(RowRestartingStream(c.options), 2, 1);
    ASSERT_EQ(slicing.slices.size(), 2u) << c.name;
    EXPECT_EQ(slicing.mcuRowHeight, c.mcuRowHeight) << c.name;
    EXPECT_EQ(slicing.slices[0].mcuRows + slicing.slices[1].mcuRows, c.mcuRows) << c.name;
    EXPECT_EQ(slicing.slices[1].firstMcuRow % 8, 0u) << c.name;
  }
}

}  // namespace
