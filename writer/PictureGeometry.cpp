#include "writer/PictureGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace packwriter {

namespace {

constexpr int kChannels = 3;
constexpr double kLanczosLobes = 3.0;

// For each EXIF orientation: which stored pixel lands at upright (x, y). The stored
// coordinates are (x, y), or (y, x) when the axes swap, then mirrored as marked.
struct OrientationMapping {
  bool swapAxes;
  bool mirrorX;  // in stored coordinates
  bool mirrorY;
};

constexpr OrientationMapping kMappings[] = {
    {false, false, false},  // 1 upright
    {false, true, false},   // 2 mirrored left to right
    {false, true, true},    // 3 upside down
    {false, false, true},   // 4 mirrored top to bottom
    {true, false, false},   // 5 mirrored along the main diagonal
    {true, false, true},    // 6 lying on its left side: turn a quarter clockwise
    {true, true, true},     // 7 mirrored along the other diagonal
    {true, true, false},    // 8 lying on its right side: turn a quarter anticlockwise
};

double Lanczos(double x) {
  x = std::abs(x);
  if (x < 1e-9) return 1.0;
  if (x >= kLanczosLobes) return 0.0;
  const double px = std::numbers::pi * x;
  return kLanczosLobes * std::sin(px) * std::sin(px / kLanczosLobes) / (px * px);
}

// The weights of one output sample: source samples from `first` on.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// One row of taps per output sample along an axis of `from` samples shrunk to `to`.
std::vector<Taps> TapsFor(int from, int to) {
  const double scale = static_cast<double>(from) / to;
  const double widen = std::max(scale, 1.0);
  const double support = kLanczosLobes * widen;
  std::vector<Taps> all(static_cast<std::size_t>(to));
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * scale;
    const int first = std::max(0, static_cast<int>(std::floor(centre - support)));
    const int last = std::min(from - 1, static_cast<int>(std::ceil(centre + support)));
    Taps& taps = all[static_cast<std::size_t>(i)];
    taps.first = first;
    double sum = 0.0;
    for (int s = first; s <= last; ++s) {
      const double w = Lanczos((s + 0.5 - centre) / widen);
      taps.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    for (float& w : taps.weights) w = static_cast<float>(w / sum);
  }
  return all;
}

std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

RgbImage Orient(const RgbImage& image, int orientation) {
  if (orientation < 1 || orientation > static_cast<int>(std::size(kMappings))) return image;
  const OrientationMapping& m = kMappings[orientation - 1];
  RgbImage upright = m.swapAxes ? RgbImage(image.height, image.width) : RgbImage(image.width, image.height);
  for (int y = 0; y < upright.height; ++y) {
    for (int x = 0; x < upright.width; ++x) {
      int sx = m.swapAxes ? y : x;
      int sy = m.swapAxes ? x : y;
      if (m.mirrorX) sx = image.width - 1 - sx;
      if (m.mirrorY) sy = image.height - 1 - sy;
      std::copy_n(image.at(sx, sy), kChannels, upright.at(x, y));
    }
  }
  return upright;
}

std::optional<std::string> CheckDecodable(PictureSize size) {
  if (static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) <= kMaxDecodedPixels)
    return std::nullopt;
  return std::to_string(size.width) + "x" + std::to_string(size.height) + " is too large to decode here";
}

PictureSize FitWithin(PictureSize size, PictureSize box) {
  if (size.width <= box.width && size.height <= box.height) return size;
  // Scale by the tighter side; the other side rounds and stays at least one pixel.
  if (static_cast<std::int64_t>(size.width) * box.height >=
      static_cast<std::int64_t>(size.height) * box.width) {
    const auto height = std::llround(static_cast<double>(size.height) * box.width / size.width);
    return {box.width, static_cast<int>(std::max<long long>(1, height))};
  }
  const auto width = std::llround(static_cast<double>(size.width) * box.height / size.height);
  return {static_cast<int>(std::max<long long>(1, width)), box.height};
}

// Rows first, then columns, through a float picture of the new width.
RgbImage Resample(const RgbImage& image, PictureSize size) {
  const std::vector<Taps> across = TapsFor(image.width, size.width);
  const std::vector<Taps> down = TapsFor(image.height, size.height);
  std::vector<float> wide(static_cast<std::size_t>(size.width) * image.height * kChannels);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const Taps& taps = across[static_cast<std::size_t>(x)];
      float* out = &wide[(static_cast<std::size_t>(y) * size.width + x) * kChannels];
      for (std::size_t k = 0; k < taps.weights.size(); ++k) {
        const std::uint8_t* in = image.at(taps.first + static_cast<int>(k), y);
        for (int c = 0; c < kChannels; ++c) out[c] += taps.weights[k] * in[c];
      }
    }
  }
  RgbImage result(size.width, size.height);
  for (int y = 0; y < size.height; ++y) {
    const Taps& taps = down[static_cast<std::size_t>(y)];
    for (int x = 0; x < size.width; ++x) {
      float sum[kChannels] = {};
      for (std::size_t k = 0; k < taps.weights.size(); ++k) {
        const float* in = &wide[(static_cast<std::size_t>(taps.first + k) * size.width + x) * kChannels];
        for (int c = 0; c < kChannels; ++c) sum[c] += taps.weights[k] * in[c];
      }
      for (int c = 0; c < kChannels; ++c) result.at(x, y)[c] = ToByte(sum[c]);
    }
  }
  return result;
}

}  // namespace packwriter
