// The picture formats of phones, the web and scanners beside JPEG, PNG and BMP, in files
// that real encoders made at build time (tests/writer/make_picture_files.py): each becomes
// a stream that the saver decodes to the upright picture in its colours.
#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <algorithm>
#include <string_view>

#include "tests/writer/JpegMarkers.h"
#include "tests/writer/PhotoFixtures.h"
#include "writer/JpegDecoder.h"
#include "writer/PicturePreparation.h"

namespace {

using namespace photo_fixtures;
using packwriter::PictureSize;
using packwriter::PreparePicture;
using packwriter::RgbImage;
using testing_support::ScratchFolder;

constexpr PictureSize kUprightSize{64, 48};
constexpr Rgb kBlack{0, 0, 0};

bool Holds(const Stream& file, std::string_view part) {
  return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

// The picture with its right half transparent: laid over black there.
void ExpectLeftHalfOverBlack(const RgbImage& shown, const std::string& name) {
  ASSERT_EQ(shown.width, kUprightSize.width) << name;
  ASSERT_EQ(shown.height, kUprightSize.height) << name;
  const Point red = MarkerCentre(shown.width, shown.height, kTopLeft);
  const Point blue = MarkerCentre(shown.width, shown.height, kTopRight);
  EXPECT_TRUE(Near(shown.at(red.x, red.y), kRed)) << name << ": top left is not red";
  EXPECT_TRUE(Near(shown.at(blue.x, blue.y), kBlack, 12)) << name << ": the transparent blue marker shows";
  EXPECT_TRUE(Near(shown.at(shown.width * 3 / 4, shown.height / 2), kBlack, 12)) << name;
  EXPECT_TRUE(Near(shown.at(shown.width / 4, shown.height / 2), kBackground)) << name;
}

int LumaBits(const Stream& heif) {
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  int bits = 0;
  if (heif_context_read_from_memory_without_copy(context, heif.data(), heif.size(), nullptr).code == 0 &&
      heif_context_get_primary_image_handle(context, &handle).code == 0) {
    bits = heif_image_handle_get_luma_bits_per_pixel(handle);
    heif_image_handle_release(handle);
  }
  heif_context_free(context);
  return bits;
}

// The files hold what the cases below rely on, so that an encoder that changes its ways
// cannot make them pass on easier files.
TEST(PictureFormats, TheMadeFilesAreWhatTheyClaim) {
  const Stream turned = MadePictureFile("turned.heic");
  EXPECT_TRUE(Holds(turned, "irot")) << "no rotation property";
  // The EXIF block's orientation entry (tag 274, one SHORT, 8), as the JPEG had it.
  EXPECT_TRUE(Holds(turned, std::string_view("\x12\x01\x03\x00\x01\x00\x00\x00\x08\x00", 10)))
      << "the EXIF orientation is gone";
  const Stream mirrored = MadePictureFile("mirrored.heic");
  EXPECT_TRUE(Holds(mirrored, "irot") && Holds(mirrored, "imir")) << "no rotation and mirroring";
  EXPECT_EQ(LumaBits(MadePictureFile("ten-bit.heic")), 10);
  EXPECT_TRUE(Holds(MadePictureFile("lossy-alpha.webp"), "ALPH")) << "lossy WebP without alpha";
  EXPECT_TRUE(Holds(MadePictureFile("lossy-alpha.webp"), "VP8 "));
  EXPECT_TRUE(Holds(MadePictureFile("lossless-alpha.webp"), "VP8L"));
  EXPECT_TRUE(Holds(MadePictureFile("animated.webp"), "ANMF"));
}

TEST(PictureFormats, EveryFormatComesOutUprightInItsColours) {
  struct Case {
    const char* file;
    const char* kind;
    bool rightHalfTransparent;
  };
  const Case cases[] = {
      // Stored a quarter turn away with an irot box, and an EXIF orientation that says
      // the same turn: turned once, not twice.
      {"turned.heic", "HEIF", false},
      {"mirrored.heic", "HEIF", false},
      {"ten-bit.heic", "HEIF", false},
      {"alpha.heic", "HEIF", true},
      {"lossy-alpha.webp", "WebP", true},
      {"lossless-alpha.webp", "WebP", true},
      // The frames after the first show the markers swapped.
      {"animated.webp", "WebP", false},
      {"pages.tiff", "TIFF", false},
      {"frames.gif", "GIF", false},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    const auto prepared = PreparePicture(MadePictureFile(c.file), {});
    ASSERT_FALSE(prepared.error) << c.file << ": " << *prepared.error;
    EXPECT_EQ(prepared.size, kUprightSize) << c.file;
    EXPECT_EQ(prepared.what, std::string(c.kind) + ", encoded as JPEG") << c.file;
    EXPECT_TRUE(RestartsAtEveryMcuRow(prepared.stream)) << c.file;
    const RgbImage shown = SaverPicture(folder, prepared.stream);
    if (c.rightHalfTransparent) {
      ExpectLeftHalfOverBlack(shown, c.file);
    } else {
      ExpectUpright(shown, kUprightSize, c.file);
    }
  }
}

// A phone's portrait photo, shrunk after it stood up.
TEST(PictureFormats, AHeifIsShrunkAfterItsTurn) {
  const auto prepared = PreparePicture(MadePictureFile("turned.heic"), {PictureSize{32, 32}});
  ASSERT_FALSE(prepared.error) << *prepared.error;
  EXPECT_EQ(prepared.size, (PictureSize{32, 24}));
  EXPECT_NE(prepared.what.find("shrunk from 64x48"), std::string::npos) << prepared.what;
}

TEST(PictureFormats, DamagedHeifAndWebpFilesAreRefusedWithTheReason) {
  const Stream heic = MadePictureFile("alpha.heic");
  const Stream webp = MadePictureFile("lossy-alpha.webp");
  const Stream animated = MadePictureFile("animated.webp");
  struct Case {
    const char* name;
    Stream file;
    const char* reason;
  };
  const Case cases[] = {
      {"HEIC cut short", CutShort(heic), "HEIF: the file does not decode ("},
      {"HEIC with its item list flipped", Flipped(heic, "iinf", 24), "HEIF: the file does not decode ("},
      {"HEIC with its coded picture flipped", Flipped(heic, "mdat", 64), "HEIF: the file does not decode ("},
      // Decoding its megabyte would take seconds, and minutes for a few megabytes more.
      {"HEIC of 64x48 pixels with a megabyte of coded data", MadePictureFile("stuffed.heic"),
       "more than its pictures can need"},
      {"WebP cut short", CutShort(webp), "WebP: the file does not decode ("},
      {"WebP with its alpha chunk flipped", Flipped(webp, "ALPH", 16), "WebP: the file does not decode ("},
      {"animated WebP cut short", CutShort(animated), "WebP: the file does not decode ("},
  };
  for (const Case& c : cases) {
    const auto prepared = PreparePicture(c.file, {});
    ASSERT_TRUE(prepared.error) << c.name;
    EXPECT_NE(prepared.error->find(c.reason), std::string::npos) << c.name << ": " << *prepared.error;
    EXPECT_TRUE(prepared.stream.empty()) << c.name;
  }
}

}  // namespace
