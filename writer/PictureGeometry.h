// Turning and shrinking decoded pictures: the pixel side of standing a photo upright
// when its stream cannot be turned losslessly, and of fitting it into a largest size.
#pragma once

#include <optional>
#include <string>

#include "writer/JpegEncoder.h"

namespace packwriter {

// The picture as it stands upright, for EXIF `orientation` 1..8 of its stored rows.
RgbImage Orient(const RgbImage& image, int orientation);

struct PictureSize {
  int width = 0;
  int height = 0;

  bool operator==(const PictureSize&) const = default;
};

// A rectangle of a picture's pixels: `left` and `top` from the top-left corner.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool operator==(const PixelRect&) const = default;
};

// The most pixels a picture may have to be decoded here at all (16384 x 16384): its
// RGB pixels then take at most 768 MiB, and its shrunk copy less.
inline constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 28;

// Why a picture of `size` is not decoded here, or nothing.
std::optional<std::string> CheckDecodable(PictureSize size);

// The largest size within `box` of the picture's aspect; the size itself when it fits.
// No side becomes smaller than one pixel.
PictureSize FitWithin(PictureSize size, PictureSize box);

// The picture resampled to `size` with a Lanczos filter widened to the reduction, so
// that fine detail averages out instead of aliasing. Meant for shrinking.
RgbImage Resample(const RgbImage& image, PictureSize size);

}  // namespace packwriter
