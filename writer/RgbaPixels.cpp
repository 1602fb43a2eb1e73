#include "writer/RgbaPixels.h"

#include <utility>

namespace packwriter {

namespace {

constexpr int kOpaque = 255;

std::uint8_t OverBlack(std::uint8_t colour, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((colour * alpha + kOpaque / 2) / kOpaque);
}

}  // namespace

RgbImage LaidOverBlack(const std::uint8_t* rows, int width, int height, std::size_t stride,
                       bool premultiplied) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* rgba = rows + static_cast<std::size_t>(y) * stride;
    std::uint8_t* rgb = image.at(0, y);
    for (int x = 0; x < width; ++x, rgba += kRgbaBytes, rgb += 3) {
      const std::uint8_t alpha = premultiplied ? kOpaque : rgba[3];
      for (int c = 0; c < 3; ++c) rgb[c] = OverBlack(rgba[c], alpha);
    }
  }
  return image;
}

// Each RGB pixel lands at or before the RGBA pixel it comes from, so going forwards
// reads every pixel before it is written over.
RgbImage LaidOverBlack(std::vector<std::uint8_t> rgba, int width, int height) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  for (std::size_t k = 0; k < pixels; ++k) {
    const std::uint8_t* from = &rgba[k * kRgbaBytes];
    const std::uint8_t alpha = from[3];
    for (int c = 0; c < 3; ++c) rgba[k * 3 + c] = OverBlack(from[c], alpha);
  }
  rgba.resize(pixels * 3);
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb = std::move(rgba);
  return image;
}

}  // namespace packwriter
