#include "writer/DemoPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/writer/JpegMarkers.h"
#include "writer/PackageWriter.h"

namespace {

using packwriter::DemoPicture;

TEST(DemoPictures, AnySizeGivesAPackageablePicture) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1, 1}, Size{2, 3}, Size{5, 7}, Size{97, 13}, Size{640, 480}}) {
    const auto image = DemoPicture(1023, size.width, size.height);
    ASSERT_EQ(image.rgb.size(), static_cast<std::size_t>(size.width) * size.height * 3);
    const auto stream = packwriter::EncodeJpeg(image);
    EXPECT_EQ(packwriter::CheckJpegStream(stream), std::nullopt) << size.width << "x" << size.height;
    EXPECT_TRUE(photo_fixtures::RestartsAtEveryMcuRow(stream)) << size.width << "x" << size.height;
  }
}

// The up marker is what shows a viewer that a face is upright and unmirrored, so it
// must sit in the upper left quarter and nowhere else.
TEST(DemoPictures, UpMarkerSitsInTheUpperLeftQuarterOnly) {
  const auto image = DemoPicture(4, 200, 160);
  std::array<int, 4> markerPixels{};  // upper left, upper right, lower left, lower right
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, y);
      const bool marker = p[0] == 255 && p[1] == 217 && p[2] == 26;
      if (marker) ++markerPixels[(y >= image.height / 2) * 2 + (x >= image.width / 2)];
    }
  }
  EXPECT_GT(markerPixels[0], 0);
  EXPECT_EQ(markerPixels[1] + markerPixels[2] + markerPixels[3], 0);
}

// Tests of the scene tell faces apart by their colour: neighbours must not look alike.
TEST(DemoPictures, PicturesDifferInTheirMeanColour) {
  constexpr int kPictures = 8;
  std::array<std::array<double, 3>, kPictures> means{};
  for (int index = 0; index < kPictures; ++index) {
    const auto image = DemoPicture(index, 64, 64);
    for (std::size_t i = 0; i < image.rgb.size(); ++i) means[index][i % 3] += image.rgb[i];
    for (double& channel : means[index]) channel /= 64.0 * 64.0;
  }
  for (int a = 0; a < kPictures; ++a) {
    for (int b = a + 1; b < kPictures; ++b) {
      const double distance =
          std::hypot(means[a][0] - means[b][0], means[a][1] - means[b][1], means[a][2] - means[b][2]);
      EXPECT_GT(distance, 12.0) << "pictures " << a << " and " << b;
    }
  }
}

}  // namespace
