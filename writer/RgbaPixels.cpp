#include "writer/RgbaPixels.h"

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

}  // namespace packwriter
