// Decoded pixels with an alpha channel, as the HEIF and WebP decoders give them, turned
// into the RGB pictures the package holds: every pixel laid over black, the saver's
// background.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "writer/JpegEncoder.h"

namespace packwriter {

inline constexpr int kRgbaBytes = 4;

// `rows` holds `height` rows of `width` R G B A pixels, `stride` bytes apart. Where the
// colour is already multiplied by its alpha (`premultiplied`), it is taken as it is.
RgbImage LaidOverBlack(const std::uint8_t* rows, int width, int height, std::size_t stride,
                       bool premultiplied);

// The same for `rgba`, `width` x `height` pixels without gaps, in its own memory: no
// second buffer of the picture's size is made.
RgbImage LaidOverBlack(std::vector<std::uint8_t> rgba, int width, int height);

}  // namespace packwriter
