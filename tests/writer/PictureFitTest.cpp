#include "writer/PictureFit.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cmath>
#include <csetjmp>

#include "package/FaceTexture.h"
#include "package/JpegSlices.h"
#include "tests/writer/JpegMarkers.h"
#include "tests/writer/PhotoFixtures.h"
#include "writer/JpegDecoder.h"
#include "writer/JpegErrors.h"
#include "writer/JpegTransform.h"
#include "writer/PicturePreparation.h"

namespace {

using namespace photo_fixtures;
using packwriter::FitMode;
using packwriter::FitPlan;
using packwriter::PictureSize;
using packwriter::PixelRect;
using packwriter::PreparePicture;
using packwriter::RgbImage;
using packwriter::SizeLimit;
using testing_support::ScratchFolder;

constexpr FitMode kModes[] = {FitMode::kBlur, FitMode::kMat, FitMode::kCrop, FitMode::kStretch};
constexpr int kRingWhite = 248;  // only the ring is this light: the photo's noise and the mat are darker

int Grey(const std::uint8_t* p) { return (p[0] + p[1] + p[2]) / 3; }

// A photo of fine detail (noise on slow colour waves, as a photo's texture) holding a
// white ring, centred, as large as its shorter side allows.
RgbImage RingPhoto(int width, int height) {
  RgbImage photo(width, height);
  const double cx = width / 2.0, cy = height / 2.0;
  const double radius = std::min(width, height) * 0.35;
  const double thickness = std::max(2.0, radius / 8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int noise = static_cast<int>((x * 73856093u ^ y * 19349663u) % 61) - 30;
      std::uint8_t* p = photo.at(x, y);
      p[0] = static_cast<std::uint8_t>(
          std::clamp(120 + static_cast<int>(40 * std::sin(x / 9.0)) + noise, 0, 200));
      p[1] = static_cast<std::uint8_t>(
          std::clamp(110 + static_cast<int>(40 * std::cos(y / 11.0)) + noise, 0, 200));
      p[2] = static_cast<std::uint8_t>(std::clamp(100 + noise, 0, 200));
      if (std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius) < thickness / 2) std::fill_n(p, 3, 255);
    }
  }
  return photo;
}

RgbImage Decoded(const Stream& stream) {
  RgbImage image;
  EXPECT_EQ(packwriter::DecodeJpeg(stream, image), std::nullopt);
  return image;
}

// The ring's width over its height in a picture; 0 without a ring.
double RingAspect(const RgbImage& image) {
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, y);
      if (std::min({p[0], p[1], p[2]}) < kRingWhite) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? 0 : static_cast<double>(right - left + 1) / (bottom - top + 1);
}

// The mean grey difference between `part` of `stored` and the photo from (`x`, `y`) on.
double MeanDifference(const RgbImage& stored, PixelRect part, const RgbImage& photo, int x, int y) {
  double sum = 0;
  for (int row = 0; row < part.height; ++row)
    for (int col = 0; col < part.width; ++col)
      sum += std::abs(Grey(stored.at(part.left + col, part.top + row)) - Grey(photo.at(x + col, y + row)));
  return sum / (static_cast<double>(part.width) * part.height);
}

// Mean grey step between neighbours along the rows of `part`: a blur has hardly any.
double MeanStep(const RgbImage& image, PixelRect part) {
  double sum = 0;
  for (int y = part.top; y < part.bottom(); ++y)
    for (int x = part.left + 1; x < part.right(); ++x)
      sum += std::abs(Grey(image.at(x, y)) - Grey(image.at(x - 1, y)));
  return sum / (static_cast<double>(part.width - 1) * part.height);
}

// Rows of the stored picture that fitting filled around the photo (above and below it, or
// left and right of it), the larger of the two.
PixelRect Fill(const FitPlan& plan) {
  const int edge = plan.stored.width;
  if (plan.photo.top > 0) return {0, 0, edge, plan.photo.top};
  return {0, 0, plan.photo.left, edge};
}

// Photo shapes people have, and the extremes, through every mode: the picture's size,
// its ring still round, the photo's own pixels where it is not scaled, a fill that is
// really blurred or matted. The limit (a texture edge of 256) scales only the extremes.
TEST(PictureFit, EveryShapeThroughEveryMode) {
  struct Case {
    const char* name;
    PictureSize photo;
    PictureSize blur, mat, crop, stretch;  // the stored sizes
  };
  const Case cases[] = {
      {"4:3", {160, 120}, {160, 160}, {172, 172}, {120, 120}, {160, 120}},
      {"3:2", {180, 120}, {180, 180}, {194, 194}, {120, 120}, {180, 120}},
      {"3:4", {120, 160}, {160, 160}, {172, 172}, {120, 120}, {120, 160}},
      {"9:16", {90, 160}, {160, 160}, {172, 172}, {90, 90}, {90, 160}},
      {"square", {128, 128}, {128, 128}, {128, 128}, {128, 128}, {128, 128}},
      {"1x2000", {1, 2000}, {256, 256}, {256, 256}, {256, 256}, {1, 512}},
      {"10000x10", {10000, 10}, {256, 256}, {256, 256}, {256, 256}, {512, 1}},
      {"1x1", {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
  };
  const SizeLimit limit{std::nullopt, 256};
  for (const Case& c : cases) {
    const RgbImage photo = RingPhoto(c.photo.width, c.photo.height);
    const Stream file = packwriter::EncodeJpeg(photo, {.quality = 95, .restartEveryRow = false});
    const RgbImage original = Decoded(file);
    const bool ordinary = std::min(c.photo.width, c.photo.height) >= 90;
    const PictureSize expected[] = {c.blur, c.mat, c.crop, c.stretch};
    for (std::size_t m = 0; m < std::size(kModes); ++m) {
      const std::string name = std::string(c.name) + " " + NameOfFit(kModes[m]).name;
      const auto prepared = PreparePicture(file, {limit, {.mode = kModes[m]}});
      ASSERT_FALSE(prepared.error) << name << ": " << *prepared.error;
      EXPECT_EQ(prepared.size, expected[m]) << name;
      EXPECT_TRUE(RestartsAtEveryMcuRow(prepared.stream)) << name;
      const RgbImage stored = Decoded(prepared.stream);
      ASSERT_EQ((PictureSize{stored.width, stored.height}), expected[m]) << name;
      const FitPlan plan = PlanFit(c.photo, kModes[m], limit);
      if (!ordinary) continue;
      EXPECT_NEAR(RingAspect(stored), 1.0, 0.04) << name << ": the ring is no longer round";
      if (plan.mode == FitMode::kStretch) {
        EXPECT_LT(MeanDifference(stored, plan.photo, original, 0, 0), 3) << name;
        continue;
      }
      if (plan.mode == FitMode::kCrop) {
        // Cut where the coded blocks allow: at most half a 16-pixel block off centre.
        double best = 1e9;
        for (int shift = -8; shift <= 8; ++shift) {
          const int x = plan.source.left + (plan.source.left > 0 ? shift : 0);
          const int y = plan.source.top + (plan.source.top > 0 ? shift : 0);
          if (x >= 0 && y >= 0 && x + plan.source.width <= c.photo.width &&
              y + plan.source.height <= c.photo.height)
            best = std::min(best, MeanDifference(stored, plan.photo, original, x, y));
        }
        EXPECT_LT(best, 3) << name;
        continue;
      }
      EXPECT_EQ((PictureSize{plan.photo.width, plan.photo.height}), c.photo) << name << ": scaled";
      EXPECT_LT(MeanDifference(stored, plan.photo, original, 0, 0), 3) << name;
      const PixelRect fill = Fill(plan);
      if (plan.mode == FitMode::kMat) {
        const std::uint8_t* p = stored.at(fill.left + fill.width / 2, fill.top + fill.height / 2);
        EXPECT_TRUE(Near(p, {0xF2, 0xEC, 0xE0}, 6)) << name << ": " << int{p[0]} << "," << int{p[1]};
        EXPECT_GE(std::min(plan.photo.left, plan.photo.top), 5) << name << ": a margin all round";
      } else {
        EXPECT_LT(MeanStep(stored, fill), 2.0) << name << ": the fill is not blurred";
        EXPECT_GT(MeanStep(stored, plan.photo), 10.0) << name;
      }
    }
  }
}

// A photo that needs scaling is scaled to the edge the limit gives, with the photo's part
// placed so that its aspect stays, and decoded no larger than that needs.
TEST(PictureFit, PlansFollowTheLimit) {
  struct Case {
    PictureSize photo;
    FitMode mode;
    SizeLimit limit;
    FitPlan plan;
    int decodeScale;  // the JPEG decoder's denominator that still gives the photo's part its pixels
  };
  const Case cases[] = {
      {{6000, 4000},
       FitMode::kBlur,
       {std::nullopt, 1024},
       {FitMode::kBlur, {1024, 1024}, {0, 0, 6000, 4000}, {0, 170, 1024, 683}},
       4},
      {{4000, 6000},
       FitMode::kBlur,
       {PictureSize{1920, 1080}, std::nullopt},
       {FitMode::kBlur, {1080, 1080}, {0, 0, 4000, 6000}, {180, 0, 720, 1080}},
       4},
      {{6000, 4000},
       FitMode::kMat,
       {std::nullopt, 1024},
       {FitMode::kMat, {1024, 1024}, {0, 0, 6000, 4000}, {38, 196, 948, 632}},
       4},
      {{6000, 4000},
       FitMode::kCrop,
       {std::nullopt, 512},
       {FitMode::kCrop, {512, 512}, {1000, 0, 4000, 4000}, {0, 0, 512, 512}},
       4},
      {{6000, 4000},
       FitMode::kStretch,
       {std::nullopt, 512},
       {FitMode::kStretch, {615, 410}, {0, 0, 6000, 4000}, {0, 0, 615, 410}},
       8},
      {{4000, 900},
       FitMode::kCrop,
       {},
       {FitMode::kBlur, {4000, 4000}, {0, 0, 4000, 900}, {0, 1550, 4000, 900}},
       1},
      {{3000, 3000},
       FitMode::kMat,
       {std::nullopt, 1024},
       {FitMode::kStretch, {1024, 1024}, {0, 0, 3000, 3000}, {0, 0, 1024, 1024}},
       2},
  };
  for (const Case& c : cases) {
    const FitPlan plan = PlanFit(c.photo, c.mode, c.limit);
    const std::string name =
        std::to_string(c.photo.width) + "x" + std::to_string(c.photo.height) + " " + NameOfFit(c.mode).name;
    EXPECT_EQ(plan.mode, c.plan.mode) << name;
    EXPECT_EQ(plan.stored, c.plan.stored) << name;
    EXPECT_EQ(plan.source, c.plan.source) << name;
    EXPECT_EQ(plan.photo, c.plan.photo) << name << ": " << plan.photo.left << "," << plan.photo.top << " "
                                        << plan.photo.width << "x" << plan.photo.height;
    EXPECT_EQ(packwriter::DecodeScaleDenominator(plan), c.decodeScale) << name;
  }
}

// The stretched photo's size keeps the saver's texture at the edge asked, and no more.
TEST(PictureFit, SmallestSizeForTextureKeepsTheEdge) {
  const PictureSize photos[] = {{6000, 4000}, {4000, 6000}, {4032, 3024},
                                {1080, 1920}, {10000, 10},  {1, 2000}};
  for (const int edge : {256, 512, 1024, 4096}) {
    for (const PictureSize photo : photos) {
      const PictureSize size = packwriter::SmallestSizeForTexture(photo, edge);
      const std::string name = std::to_string(photo.width) + "x" + std::to_string(photo.height) + " for " +
                               std::to_string(edge) + ": " + std::to_string(size.width) + "x" +
                               std::to_string(size.height);
      if (photo.width + photo.height < 2 * edge) {
        EXPECT_EQ(size, photo) << name << ": never enlarged";
        continue;
      }
      EXPECT_EQ(package::TextureEdge(size.width, size.height, 1 << 15), edge) << name;
      EXPECT_LE(size.width + size.height, 2 * edge + 2) << name;
      // The aspect as near as whole pixels allow; no side below one.
      const double shorter = std::min(size.width, size.height);
      if (shorter > 1) {
        EXPECT_NEAR(static_cast<double>(size.width) / size.height,
                    static_cast<double>(photo.width) / photo.height,
                    static_cast<double>(photo.width) / photo.height / shorter)
            << name;
      }
    }
  }
  EXPECT_EQ(packwriter::SmallestSizeForTexture({800, 600}, 1024), (PictureSize{800, 600}))
      << "never enlarged";
  EXPECT_EQ(packwriter::BlockAlignedOffset(20, 16, 40), 16);
  EXPECT_EQ(packwriter::BlockAlignedOffset(28, 16, 40), 32);
  EXPECT_EQ(packwriter::BlockAlignedOffset(28, 16, 30), 16) << "the square stays inside the photo";
  EXPECT_EQ(packwriter::BlockAlignedOffset(1000, 8, 2000), 1000);
}

using Coefficients = std::vector<std::vector<JCOEF>>;  // per component, the blocks row by row

struct CoefficientBlocks {
  std::vector<int> widthInBlocks, heightInBlocks;
  Coefficients blocks;
  const JCOEF* at(int component, int row, int col) const {
    return &blocks[component][(static_cast<std::size_t>(row) * widthInBlocks[component] + col) * DCTSIZE2];
  }
};

CoefficientBlocks ReadCoefficients(const Stream& stream) {
  jpeg_decompress_struct cinfo{};
  packwriter::JpegErrors errors;
  cinfo.err = errors.Attach();
  CoefficientBlocks read;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    ADD_FAILURE() << errors.message;
    return {};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& info = cinfo.comp_info[c];
    read.widthInBlocks.push_back(static_cast<int>(info.width_in_blocks));
    read.heightInBlocks.push_back(static_cast<int>(info.height_in_blocks));
    read.blocks.emplace_back();
    for (JDIMENSION row = 0; row < info.height_in_blocks; ++row) {
      JBLOCKARRAY line =
          cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], row, 1, FALSE);
      for (JDIMENSION col = 0; col < info.width_in_blocks; ++col)
        read.blocks.back().insert(read.blocks.back().end(), line[0][col], line[0][col] + DCTSIZE2);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return read;
}

// Where the blocks allow, a crop keeps the photo's coded blocks exactly (turned upright
// first when the camera says so); where the limit asks it to scale, it is encoded again.
TEST(PictureFit, CropKeepsTheCodedBlocksWhereTheyAllow) {
  const Stream landscape = packwriter::EncodeJpeg(RingPhoto(200, 120), {.restartEveryRow = false});
  const Stream upsideDown = WithExifOrientation(packwriter::EncodeJpeg(RingPhoto(208, 128)), 3, false);
  struct Case {
    const char* name;
    Stream file;
    Stream upright;   // whose blocks the crop keeps
    int firstColumn;  // of luma blocks: the centred square's offset of 40 moved onto a whole MCU, 32
  };
  const Case cases[] = {
      {"landscape", landscape, landscape, 4},
      {"upside down", upsideDown, *packwriter::TransformLosslessly(upsideDown, 3), 4},
  };
  for (const Case& c : cases) {
    const auto prepared = PreparePicture(c.file, {{}, {.mode = FitMode::kCrop}});
    ASSERT_FALSE(prepared.error) << c.name << ": " << *prepared.error;
    EXPECT_NE(prepared.what.find("losslessly, cropped"), std::string::npos)
        << c.name << ": " << prepared.what;
    EXPECT_EQ(packwriter::FitNoteOf(prepared.stream), FitMode::kCrop) << c.name;
    const CoefficientBlocks cropped = ReadCoefficients(prepared.stream);
    const CoefficientBlocks whole = ReadCoefficients(c.upright);
    ASSERT_EQ(cropped.blocks.size(), 3u) << c.name;
    for (int component = 0; component < 3; ++component) {
      const int scale = component == 0 ? 1 : 2;  // 4:2:0: a colour block spans two luma blocks
      int differing = 0;
      for (int row = 0; row < cropped.heightInBlocks[component]; ++row)
        for (int col = 0; col < cropped.widthInBlocks[component]; ++col)
          differing +=
              !std::equal(cropped.at(component, row, col), cropped.at(component, row, col) + DCTSIZE2,
                          whole.at(component, row, col + c.firstColumn / scale));
      EXPECT_EQ(differing, 0) << c.name << ", component " << component;
    }
  }
  const auto scaled = PreparePicture(landscape, {{std::nullopt, 64}, {.mode = FitMode::kCrop}});
  ASSERT_FALSE(scaled.error);
  EXPECT_EQ(scaled.size, (PictureSize{64, 64}));
  EXPECT_NE(scaled.what.find("shrunk from 200x120, cropped"), std::string::npos) << scaled.what;
}

// The fit is noted in the stream itself, where a decoder passes it by: the saver still
// cuts the stream into slices at its restart markers and shows the picture.
TEST(PictureFit, TheNoteRidesInTheStreamUnseenByTheSaver) {
  // Tall enough for four slices: one starts at every eighth row of MCUs at the most.
  const Stream file = packwriter::EncodeJpeg(RingPhoto(600, 520), {.restartEveryRow = false});
  ScratchFolder folder;
  for (const FitMode mode : kModes) {
    const std::string name = NameOfFit(mode).name;
    const auto prepared = PreparePicture(file, {{}, {.mode = mode}});
    ASSERT_FALSE(prepared.error) << name;
    const bool fitted = mode != FitMode::kStretch;
    EXPECT_EQ(packwriter::FitNoteOf(prepared.stream), fitted ? std::optional(mode) : std::nullopt) << name;
    EXPECT_EQ(packwriter::WithFitNote(prepared.stream, mode), prepared.stream) << name << ": noted once";
    const package::JpegSlicing slicing = package::CutIntoSlices(prepared.stream, 4, 1);
    EXPECT_EQ(slicing.slices.size(), 4u) << name;
    const RgbImage shown = SaverPicture(folder, prepared.stream);
    EXPECT_EQ((PictureSize{shown.width, shown.height}), prepared.size) << name;
    EXPECT_NEAR(RingAspect(shown), 1.0, 0.04) << name;
  }
  EXPECT_EQ(packwriter::FitNoteOf(file), std::nullopt) << "another writer's stream";
  const std::string unknown = "TrivoluxPack fit: zoom";
  const std::string head =
      std::string("\xFF\xD8\xFF\xFE", 4) + '\0' + static_cast<char>(2 + unknown.size()) + unknown;
  Stream foreign(head.begin(), head.end());
  foreign.insert(foreign.end(), file.begin() + 2, file.end());
  EXPECT_EQ(packwriter::FitNoteOf(foreign), std::nullopt) << "a mode this writer does not know";
  const Stream damaged = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x01, 'T', 'r'};
  EXPECT_EQ(packwriter::FitNoteOf(damaged), std::nullopt) << "a segment shorter than its length field";
  const Stream square = packwriter::EncodeJpeg(RingPhoto(64, 64));
  EXPECT_EQ(PreparePicture(square, {{}, {.mode = FitMode::kBlur}}).stream, square)
      << "a square photo stays as it was";
}

}  // namespace
