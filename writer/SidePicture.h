// The picture at the side of the setup program's welcome and finish pages, made from the
// package's first picture: the largest centred part of the page's 164 x 314 shape,
// shrunk to it, so nothing is stretched; as the 24-bit BMP file NSIS takes. Pure rules,
// no Win32.
#pragma once

#include <cstdint>
#include <vector>

#include "writer/JpegEncoder.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

inline constexpr PictureSize kSidePictureSize = {164, 314};

// The largest rectangle of `shape`'s aspect within a picture of `size`, centred; at least
// one pixel each way.
PixelRect CentredCrop(PictureSize size, PictureSize shape);

// `photo`'s centred part of the side picture's shape, at the side picture's size.
RgbImage SidePicture(const RgbImage& photo);

// `image` as a BMP file: a bottom-up 24-bit bitmap, each row padded to four bytes.
std::vector<std::uint8_t> BmpFile(const RgbImage& image);

}  // namespace packwriter
