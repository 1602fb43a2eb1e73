// Encodes pictures as JPEG streams with libjpeg: the package writer's demo pictures and
// the test fixtures are made this way, so no picture file is ever checked in.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace packwriter {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width x height pixels, top row first, R G B

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0) {}
  std::uint8_t* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
  const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// kCmyk and kYcck store inks as image editors do: inverted (255 is no ink), the black
// taking what the three colours share.
enum class JpegColour { kYCbCr, kGrayscale, kCmyk, kYcck };

struct JpegOptions {
  int quality = 90;
  JpegColour colour = JpegColour::kYCbCr;
  bool progressive = false;
  bool arithmetic = false;
  // JFIF density: unit 0 none, 1 dots per inch, 2 dots per centimetre.
  std::uint8_t densityUnit = 1;
  std::uint16_t xDensity = 72;
  std::uint16_t yDensity = 72;
  // Half as many colour samples as brightness samples each way (the usual 4:2:0 of
  // photos); off keeps every colour sample (4:4:4), for drawings and sharp edges.
  bool subsampleChroma = true;
  // With subsampleChroma: halved down the rows too (4:2:0), or across them only (4:2:2).
  bool subsampleChromaRows = true;
  // A restart marker after every row of MCUs, so that the saver can cut the stream into
  // horizontal slices and decode them on several processors. Off only for a stream as
  // other writers and cameras store it, which tests and benchmarks need.
  bool restartEveryRow = true;
};

// Rows of MCUs between two restart markers in every stream the package writer makes.
inline constexpr int kMcuRowsPerRestart = 1;

// The longest side libjpeg encodes.
inline constexpr int kMaxJpegSide = 65500;

// The complete stream, from its start-of-image to its end-of-image marker.
std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, const JpegOptions& options = {});

// The RGB samples of row `y` (width x 3 bytes, top row first); the pointer need only stay
// valid until the next call.
using RgbRowSource = std::function<const std::uint8_t*(int y)>;
// As EncodeJpeg, for a picture made one row at a time, so that it is never held whole.
std::vector<std::uint8_t> EncodeJpegRows(int width, int height, const RgbRowSource& rows,
                                         const JpegOptions& options = {});

}  // namespace packwriter
