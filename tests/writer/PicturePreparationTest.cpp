#include "writer/PicturePreparation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/package/PictureFixtures.h"
#include "tests/writer/JpegMarkers.h"
#include "tests/writer/PhotoFixtures.h"
#include "writer/JpegDecoder.h"
#include "writer/JpegTransform.h"
#include "writer/PackageWriter.h"

namespace {

using namespace photo_fixtures;
using packwriter::EncodeJpeg;
using packwriter::JpegColour;
using packwriter::JpegOptions;
using packwriter::PictureSize;
using packwriter::PreparePicture;
using packwriter::RgbImage;
using testing_support::ScratchFolder;

RgbImage Decoded(const Stream& stream) {
  RgbImage image;
  EXPECT_EQ(packwriter::DecodeJpeg(stream, image), std::nullopt);
  return image;
}

void ExpectSameSamples(const Stream& stored, const Stream& original, const std::string& name) {
  const RgbImage a = Decoded(stored), b = Decoded(original);
  ASSERT_EQ(a.width, b.width) << name;
  ASSERT_EQ(a.height, b.height) << name;
  EXPECT_TRUE(a.rgb == b.rgb) << name << ": the stored stream decodes to other samples";
}

// A camera stores its sensor's rows and says in the EXIF tag how to stand them upright.
// For each orientation: where the markers of the upright picture lie in the stored one.
TEST(PreparePicture, EveryOrientationIsPackedUprightWithoutItsTag) {
  struct Case {
    int orientation;
    Corner storedRed, storedBlue;
    bool axesSwapped;
  };
  const Case cases[] = {
      {1, kTopLeft, kTopRight, false},       {2, kTopRight, kTopLeft, false},
      {3, kBottomRight, kBottomLeft, false}, {4, kBottomLeft, kBottomRight, false},
      {5, kTopLeft, kBottomLeft, true},      {6, kBottomLeft, kTopLeft, true},
      {7, kBottomRight, kTopRight, true},    {8, kTopRight, kBottomRight, true},
  };
  // 64x32 is whole coded blocks, so every turn is lossless; 50x30 is not, so most are
  // decoded, turned and encoded again.
  const PictureSize sizes[] = {{64, 32}, {50, 30}};
  ScratchFolder folder;
  for (const PictureSize upright : sizes) {
    for (const Case& c : cases) {
      const int storedWidth = c.axesSwapped ? upright.height : upright.width;
      const int storedHeight = c.axesSwapped ? upright.width : upright.height;
      const auto photo = WithExifOrientation(
          EncodeJpeg(CornerMarkers(storedWidth, storedHeight, c.storedRed, c.storedBlue), {.quality = 95}),
          c.orientation, c.orientation % 2 == 1);
      const std::string name = "orientation " + std::to_string(c.orientation) + " at " +
                               std::to_string(upright.width) + "x" + std::to_string(upright.height);

      const auto prepared = PreparePicture(photo, {});
      ASSERT_FALSE(prepared.error) << name << ": " << *prepared.error;
      EXPECT_EQ(prepared.size, upright) << name;
      EXPECT_EQ(packwriter::InspectJpeg(prepared.stream).orientation, packwriter::kUpright) << name;
      if (upright.width == 64 && c.orientation != 1) {
        EXPECT_NE(prepared.what.find("losslessly"), std::string::npos) << name << ": " << prepared.what;
      }
      ExpectUpright(SaverPicture(folder, prepared.stream), upright, name);
    }
  }
}

picture_fixtures::BitmapFile Bmp24(const RgbImage& image) {
  picture_fixtures::BitmapFile file;
  file.width = image.width;
  file.height = image.height;
  const int stride = (image.width * 3 + 3) & ~3;
  file.pixels.assign(static_cast<std::size_t>(stride) * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, image.height - 1 - y);
      std::uint8_t* out = &file.pixels[static_cast<std::size_t>(y) * stride + x * 3];
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
    }
  }
  return file;
}

// Every kind of file people have becomes a stream the saver itself decodes, with the
// picture's colours; the kinds the saver shows as they are keep every decoded sample.
TEST(PreparePicture, PhotosOfEveryKindBecomeStreamsTheSaverShows) {
  const RgbImage picture = CornerMarkers(48, 40, kTopLeft, kTopRight);
  std::vector<std::uint8_t> halfTransparent(48 * 40, 255);
  for (int y = 0; y < 40; ++y)
    for (int x = 24; x < 48; ++x) halfTransparent[y * 48 + x] = 0;
  struct Case {
    const char* name;
    Stream file;
    bool lossless;
  };
  const Case cases[] = {
      {"baseline", EncodeJpeg(picture), true},
      {"progressive", EncodeJpeg(picture, {.progressive = true}), true},
      {"arithmetic-coded", EncodeJpeg(picture, {.arithmetic = true}), true},
      {"grayscale", EncodeJpeg(picture, {.colour = JpegColour::kGrayscale}), true},
      {"CMYK", EncodeJpeg(picture, {.colour = JpegColour::kCmyk}), false},
      {"YCCK", EncodeJpeg(picture, {.colour = JpegColour::kYcck}), false},
      {"PNG", PngBytes(picture), false},
      {"PNG with transparency", PngBytes(picture, halfTransparent), false},
      {"BMP", picture_fixtures::BitmapBytes(Bmp24(picture)), false},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    const auto prepared = PreparePicture(c.file, {});
    ASSERT_FALSE(prepared.error) << c.name << ": " << *prepared.error;
    EXPECT_EQ(packwriter::CheckJpegStream(prepared.stream), std::nullopt) << c.name;
    EXPECT_TRUE(RestartsAtEveryMcuRow(prepared.stream)) << c.name;
    if (c.lossless) ExpectSameSamples(prepared.stream, c.file, c.name);
    const RgbImage shown = SaverPicture(folder, prepared.stream);
    ASSERT_EQ(shown.width, 48) << c.name;
    ASSERT_EQ(shown.height, 40) << c.name;
    const std::string name = c.name;
    if (name == "grayscale") {
      const std::uint8_t* p = shown.at(24, 30);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && std::abs(p[0] - 150) < 12) << int{p[0]};
    } else if (name == "PNG with transparency") {
      EXPECT_TRUE(Near(shown.at(6, 6), kRed)) << c.name;
      EXPECT_TRUE(Near(shown.at(41, 6), {0, 0, 0}, 12)) << c.name << ": transparent pixels lie over black";
    } else {
      ExpectUpright(shown, {48, 40}, c.name);
    }
  }
}

// The saver cuts a stream into slices at its restart markers: whichever way a picture
// comes in, it is stored with one at every row of MCUs, and a JPEG taken without
// decoding keeps every sample. Sizes are no whole number of MCUs; the taller ones run
// through RST0..RST7 more than once.
TEST(PreparePicture, StoredStreamsRestartAtEveryRowOfMcus) {
  const RgbImage tall = picture_fixtures::Gradient(100, 165);  // 7 x 11 MCUs in 4:2:0
  const JpegOptions elsewhere{.restartEveryRow = false};
  const Stream lying = EncodeJpeg(picture_fixtures::Gradient(160, 96), elsewhere);
  struct Case {
    const char* name;
    Stream file;
    bool keptByteForByte;
    Stream samplesOf;  // the stream whose decoded samples the stored one must have
  };
  // Taken without decoding: the stored stream decodes to the file's own samples.
  const auto lossless = [](const char* name, const Stream& file) { return Case{name, file, false, file}; };
  const Case cases[] = {
      {"made by this encoder (demo pictures, fixtures)", EncodeJpeg(tall), true, EncodeJpeg(tall)},
      lossless("baseline 4:2:0 without restart markers", EncodeJpeg(tall, elsewhere)),
      lossless("baseline 4:4:4 without restart markers",  // 13 x 10 MCUs
               EncodeJpeg(picture_fixtures::Gradient(101, 75),
                          {.subsampleChroma = false, .restartEveryRow = false})),
      lossless("grayscale, one block per MCU",  // 10 x 9 MCUs
               EncodeJpeg(picture_fixtures::Gradient(77, 70),
                          {.colour = JpegColour::kGrayscale, .restartEveryRow = false})),
      lossless("progressive", EncodeJpeg(tall, {.progressive = true, .restartEveryRow = false})),
      lossless("progressive with restart markers in every scan", EncodeJpeg(tall, {.progressive = true})),
      lossless("arithmetic-coded", EncodeJpeg(tall, {.arithmetic = true, .restartEveryRow = false})),
      {"EXIF orientation 6, turned losslessly", WithExifOrientation(lying, 6, false), false,
       *packwriter::TransformLosslessly(lying, 6)},
      {"PNG, encoded here", PngBytes(picture_fixtures::Gradient(70, 50)), false, {}},
  };
  for (const Case& c : cases) {
    const auto prepared = PreparePicture(c.file, {});
    ASSERT_FALSE(prepared.error) << c.name << ": " << *prepared.error;
    EXPECT_TRUE(RestartsAtEveryMcuRow(prepared.stream)) << c.name;
    EXPECT_EQ(prepared.stream == c.file, c.keptByteForByte) << c.name << ": " << prepared.what;
    if (!c.samplesOf.empty()) ExpectSameSamples(prepared.stream, c.samplesOf, c.name);
  }
}

TEST(PreparePicture, MaxSizeFitsKeepingTheAspect) {
  struct Fit {
    PictureSize size, box, fitted;
  };
  const Fit fits[] = {
      {{400, 300}, {100, 100}, {100, 75}}, {{300, 400}, {100, 100}, {75, 100}},
      {{100, 50}, {100, 100}, {100, 50}},  {{4032, 3024}, {1920, 1080}, {1440, 1080}},
      {{3000, 10}, {100, 100}, {100, 1}},  {{10, 3000}, {100, 100}, {1, 100}},
  };
  for (const Fit& f : fits) {
    EXPECT_EQ(packwriter::FitWithin(f.size, f.box), f.fitted) << f.size.width << "x" << f.size.height;
  }

  ScratchFolder folder;
  const packwriter::PrepareOptions fitInto100{PictureSize{100, 100}};
  const Stream landscape = EncodeJpeg(CornerMarkers(400, 300, kTopLeft, kTopRight));
  auto prepared = PreparePicture(landscape, fitInto100);
  ASSERT_FALSE(prepared.error);
  RgbImage shown = SaverPicture(folder, prepared.stream);
  EXPECT_EQ(prepared.size, (PictureSize{100, 75}));
  EXPECT_EQ(shown.width, 100);
  EXPECT_TRUE(Near(shown.at(1, 1), kRed, 60));

  // A phone's portrait photo: stored lying down, shrunk after standing up.
  const Stream portrait =
      WithExifOrientation(EncodeJpeg(CornerMarkers(400, 304, kBottomLeft, kTopLeft)), 6, false);
  prepared = PreparePicture(portrait, fitInto100);
  ASSERT_FALSE(prepared.error);
  shown = SaverPicture(folder, prepared.stream);
  EXPECT_EQ(prepared.size, (PictureSize{76, 100}));
  EXPECT_TRUE(Near(shown.at(1, 1), kRed, 60));
  EXPECT_TRUE(Near(shown.at(74, 1), kBlue, 60));

  const Stream small = EncodeJpeg(CornerMarkers(90, 60, kTopLeft, kTopRight));
  EXPECT_EQ(PreparePicture(small, fitInto100).stream, small) << "a picture that fits is kept as it is";
}

// One-pixel black and white squares must average to grey: a filter that picks pixels
// instead would keep stripes and moire of black and white.
TEST(PreparePicture, ShrinkingAveragesFineDetail) {
  RgbImage checkerboard(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) std::fill_n(checkerboard.at(x, y), 3, (x + y) % 2 ? 255 : 0);
  // A JPEG is decoded at half its size first, in its blocks' own frequencies.
  const Stream files[] = {PngBytes(checkerboard),
                          EncodeJpeg(checkerboard, {.quality = 100, .subsampleChroma = false})};
  ScratchFolder folder;
  for (const Stream& file : files) {
    const auto prepared = PreparePicture(file, {PictureSize{100, 100}});
    ASSERT_FALSE(prepared.error);
    const RgbImage shown = SaverPicture(folder, prepared.stream);
    ASSERT_EQ(shown.width, 100);
    int worst = 0;
    for (int y = 4; y < 96; ++y)
      for (int x = 4; x < 96; ++x) worst = std::max(worst, std::abs(shown.at(x, y)[1] - 128));
    EXPECT_LT(worst, 24) << prepared.what;
  }
}

// A picture with detail everywhere, so that every row of blocks costs coded bytes.
RgbImage Speckled(int width, int height) {
  RgbImage image(width, height);
  std::uint32_t state = 12345;
  for (auto& sample : image.rgb) {
    state = state * 1103515245u + 12345u;
    sample = static_cast<std::uint8_t>(state >> 24);
  }
  return image;
}

constexpr std::uint8_t kEndOfImage[] = {0xFF, 0xD9};

Stream CutAndClosed(const Stream& file, std::size_t length) {
  Stream cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
  cut.insert(cut.end(), std::begin(kEndOfImage), std::end(kEndOfImage));
  return cut;
}

// Where the stream's `n`th scan header (FF DA) begins, from 0.
std::size_t ScanStart(const Stream& file, int n) {
  for (std::size_t at = 0; at + 1 < file.size(); ++at) {
    if (file[at] == 0xFF && file[at + 1] == 0xDA && n-- == 0) return at;
  }
  ADD_FAILURE() << "no scan " << n;
  return file.size();
}

// A file cut anywhere in its coded data and closed with an end marker, as a transfer
// that broke off leaves it: the library would fill the rest with grey and say only a
// warning. Every way a JPEG goes into a package must refuse it.
TEST(PreparePicture, AJpegCutShortAndClosedWithAnEndMarkerIsDamaged) {
  const RgbImage picture = Speckled(96, 64);
  const Stream plain = EncodeJpeg(picture, {.restartEveryRow = false});
  const Stream progressive = EncodeJpeg(picture, {.progressive = true});
  const struct {
    const char* name;
    Stream file;
  } kinds[] = {
      {"with restart markers (kept byte for byte)", EncodeJpeg(picture)},
      {"without restart markers (re-coded)", plain},
      {"progressive (re-coded)", progressive},
      {"lying on its side (turned losslessly)", WithExifOrientation(plain, 6, false)},
      {"CMYK (decoded)", EncodeJpeg(picture, {.colour = JpegColour::kCmyk})},
  };
  for (const auto& kind : kinds) {
    const std::size_t scan = ScanStart(kind.file, 0);
    for (int percent : {10, 50, 90, 99}) {
      const std::size_t cut = scan + (kind.file.size() - scan) * percent / 100;
      const auto prepared = PreparePicture(CutAndClosed(kind.file, cut), {});
      ASSERT_TRUE(prepared.error) << kind.name << " cut at " << percent << "% was taken";
      EXPECT_NE(prepared.error->find("damaged or cut short"), std::string::npos)
          << kind.name << ": " << *prepared.error;
    }
  }
  // Cut between two scans, no scan is short: the later scans' coefficients are missing.
  const auto betweenScans = PreparePicture(CutAndClosed(progressive, ScanStart(progressive, 2)), {});
  ASSERT_TRUE(betweenScans.error);
  EXPECT_NE(betweenScans.error->find("damaged or cut short"), std::string::npos) << *betweenScans.error;

  // A header that announces restart markers which the data lacks: the decoder skips to the
  // next marker it finds, the end, and every row after the first is lost.
  Stream markersLost = EncodeJpeg(picture);
  for (std::size_t i = 0; i + 1 < markersLost.size(); ++i) {
    if (markersLost[i] == 0xFF && (markersLost[i + 1] & 0xF8) == 0xD0)
      markersLost.erase(markersLost.begin() + i, markersLost.begin() + i + 2);
  }
  const auto unmarked = PreparePicture(markersLost, {});
  ASSERT_TRUE(unmarked.error);
  EXPECT_NE(unmarked.error->find("instead of RST0"), std::string::npos) << *unmarked.error;

  // Stray bytes after the last scan lose nothing: the stream is taken, re-coded without them.
  const Stream marked = EncodeJpeg(picture);
  Stream stray(marked.begin(), marked.end() - 2);
  stray.insert(stray.end(), 64, 0x12);
  stray.insert(stray.end(), std::begin(kEndOfImage), std::end(kEndOfImage));
  const auto taken = PreparePicture(stray, {});
  ASSERT_FALSE(taken.error) << *taken.error;
  ExpectSameSamples(taken.stream, marked, "stray bytes");
  EXPECT_NE(taken.stream, stray);
}

TEST(PreparePicture, FilesThatCannotBeTakenSayWhy) {
  const Stream jpeg = EncodeJpeg(picture_fixtures::Gradient(256, 256));
  const Stream png = PngBytes(CornerMarkers(16, 16, kTopLeft, kTopRight));
  const Stream elsewhere = EncodeJpeg(picture_fixtures::Gradient(256, 256), {.restartEveryRow = false});
  const Stream lying = WithExifOrientation(elsewhere, 6, false);
  const auto firstHalf = [](const Stream& s) { return Stream(s.begin(), s.begin() + s.size() / 2); };
  // Frame headers that claim more pixels than their few bytes can code (arithmetic coding
  // has no least size a block, so only the size limits can refuse that one).
  const Stream huge =
      Claiming(EncodeJpeg(picture_fixtures::Gradient(256, 256), {.arithmetic = true}), 20000, 20000);
  const Stream tiny = Claiming(EncodeJpeg(picture_fixtures::Gradient(16, 16)), 30000, 4097);
  struct Case {
    const char* name;
    Stream file;
    const char* reason;
    packwriter::PrepareOptions options = {};
  };
  const Case cases[] = {
      {"empty", {}, "the file is empty"},
      {"more than the saver decodes", huge, "20000x20000 is more than the saver decodes"},
      {"too large to shrink", huge, "20000x20000 is too large to decode here", {PictureSize{1000, 1000}}},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a JPEG, PNG, BMP, GIF, TIFF, HEIF or WebP picture"},
      {"2 KB claiming 30000x4097", tiny, "fewer than the coded blocks of its 30000x4097 pixels take"},
      {"cut-off JPEG", firstHalf(jpeg), "ends before the picture does"},
      {"cut-off JPEG to be re-coded", firstHalf(elsewhere), "ends before the picture does"},
      {"cut-off photo lying on its side", firstHalf(lying), "ends before the picture does"},
      {"JPEG header only", Stream(jpeg.begin(), jpeg.begin() + 30), "not a readable JPEG file"},
      {"damaged PNG", Stream(png.begin(), png.begin() + 40), "PNG: the imaging component cannot"},
      {"damaged BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "BMP: the imaging component cannot"},
  };
  for (const Case& c : cases) {
    const auto prepared = PreparePicture(c.file, c.options);
    ASSERT_TRUE(prepared.error) << c.name;
    EXPECT_NE(prepared.error->find(c.reason), std::string::npos) << c.name << ": " << *prepared.error;
    EXPECT_TRUE(prepared.stream.empty()) << c.name;
  }
}

}  // namespace
