// Turning and shrinking decoded pictures: the pixel side of standing a photo upright
// when its stream cannot be turned losslessly, and of fitting it into a largest size.
#pragma once

#include "tools/packwriter/JpegEncoder.h"

namespace packwriter {

// The picture as it stands upright, for EXIF `orientation` 1..8 of its stored rows.
RgbImage Orient(const RgbImage& image, int orientation);

struct PictureSize {
  int width = 0;
  int height = 0;

  bool operator==(const PictureSize&) const = default;
};

// The largest size within `box` of the picture's aspect; the size itself when it fits.
// No side becomes smaller than one pixel.
PictureSize FitWithin(PictureSize size, PictureSize box);

// The picture resampled to `size` with a Lanczos filter widened to the reduction, so
// that fine detail averages out instead of aliasing. Meant for shrinking.
RgbImage Resample(const RgbImage& image, PictureSize size);

}  // namespace packwriter
