/*
 * Computes test pictures pixel by pixel, with no randomness, so the same index and size give the
 * same picture. A landscape is painted first, its colours and horizon derived from the index; the
 * numeral and then the corner marker are drawn over it from small bitmap glyphs scaled to the
 * picture. Colours stay as fractions until a single clipped pixel writer turns them into bytes.
 */
#include "writer/DemoPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace packwriter {

namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
using Glyph = std::array<std::uint8_t, kGlyphHeight>;  // one row per byte, bit 4 the leftmost column

constexpr std::array<Glyph, 10> kDigitGlyphs = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

constexpr Glyph kUpTriangleGlyph = {0x04, 0x04, 0x0E, 0x0E, 0x1F, 0x1F, 0x1F};

struct Rgb {
  double r, g, b;  // 0..1
};

constexpr Rgb kNumeralColour{1.0, 1.0, 1.0};
constexpr Rgb kMarkerColour{1.0, 0.85, 0.1};
constexpr Rgb kOutlineColour{0.05, 0.05, 0.08};

// Successive pictures step round the colour wheel by the golden angle, so neighbours
// never look alike however many there are.
constexpr double kHueStepDegrees = 137.508;

// Any hue will do, negative or beyond a full turn: -30 becomes 330, which is h = 5.5 and sector 5.
// Hue 120 with saturation 0.7 and value 0.35 gives c = 0.245, x = 0 and m = 0.105, hence the green
// (0.105, 0.35, 0.105).
Rgb FromHsv(double hueDegrees, double saturation, double value) {
  const double h = std::fmod(std::fmod(hueDegrees, 360.0) + 360.0, 360.0) / 60.0;
  const double c = value * saturation;
  const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  const double m = value - c;
  const int sector = static_cast<int>(h);
  const std::array<Rgb, 6> sectors = {{{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}}};
  // The bound keeps the index within the six entries even if rounding brought h up to 6.
  const Rgb base = sectors[std::min(sector, 5)];
  return {base.r + m, base.g + m, base.b + m};
}

Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Clamping first keeps the cast from wrapping; 0.85 becomes 216.75 and so 217.
std::uint8_t ToByte(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// Pixels outside the picture are dropped, so callers may let glyphs and outlines hang over its
// edges.
void Paint(RgbImage& image, int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  std::uint8_t* p = image.at(x, y);
  p[0] = ToByte(colour.r);
  p[1] = ToByte(colour.g);
  p[2] = ToByte(colour.b);
}

void FillRect(RgbImage& image, int left, int top, int width, int height, Rgb colour) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) Paint(image, x, y, colour);
  }
}

// The colour of the landscape at (u, v), both 0..1 from the upper left corner.
Rgb LandscapeAt(int index, double u, double v, double aspect) {
  constexpr double kTau = 2.0 * std::numbers::pi;
  const double hue = index * kHueStepDegrees;
  const double phase = index * 0.37;
  // The two waves move the horizon by at most 0.09, so it stays between 0.53 and 0.71 and neither
  // division by the sky's or the ground's share comes near zero.
  const double horizon =
      0.62 + 0.06 * std::sin(kTau * (1.3 * u + phase)) + 0.03 * std::sin(kTau * (3.7 * u + 2 * phase));
  if (v < horizon) {
    const Rgb sky = Mix(FromHsv(hue, 0.75, 0.55), FromHsv(hue + 20, 0.25, 1.0), v / horizon);
    // Scaling by the aspect measures both distances in picture heights, which keeps the sun round
    // in a wide picture: its radius is 80 pixels at a height of 1000.
    const double du = (u - 0.78) * aspect;
    const double dv = v - 0.22;
    const double sunDistance = std::sqrt(du * du + dv * dv);
    const Rgb sun = FromHsv(hue + 180, 0.45, 1.0);
    if (sunDistance < 0.08) return sun;
    // The glow starts as an even mix at the sun's rim and fades with distance into the sky.
    return Mix(sky, sun, 0.5 * std::exp(-(sunDistance - 0.08) * 18.0));
  }
  // 0 at the horizon, nearly 1 at the lower edge.
  const double depth = (v - horizon) / (1.0 - horizon + 1e-9);
  const Rgb near = FromHsv(hue + 120, 0.7, 0.35);
  const Rgb far = FromHsv(hue + 100, 0.55, 0.8);
  const Rgb ground = Mix(far, near, depth);
  // Squaring the depth crowds the bands together towards the lower edge.
  const double furrows = 0.5 + 0.5 * std::sin(kTau * (u * 6.0 + depth * depth * 9.0 + phase));
  return Mix(ground, near, 0.25 * furrows);
}

// A 5 x 7 glyph with its cells `scale` pixels wide, ringed by a dark outline so that it
// reads on any background.
void DrawGlyph(RgbImage& image, const Glyph& glyph, int left, int top, int scale, Rgb colour) {
  const int outline = std::max(1, scale / 5);
  // The outlines of all cells go down before any cell is filled; in a single pass, the outline of
  // a later cell would cover part of its neighbour already filled.
  for (const bool inner : {false, true}) {
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if (!(glyph[row] & (0x10 >> column))) continue;
        const int x = left + column * scale;
        const int y = top + row * scale;
        if (inner) {
          FillRect(image, x, y, scale, scale, colour);
        } else {
          FillRect(image, x - outline, y - outline, scale + 2 * outline, scale + 2 * outline, kOutlineColour);
        }
      }
    }
  }
}

void DrawNumeral(RgbImage& image, int index) {
  // A negative index is drawn as 0, since the glyph table has no minus sign.
  const std::string digits = std::to_string(std::max(index, 0));
  const int count = static_cast<int>(digits.size());
  // One empty column parts the digits, with none after the last: two digits take 11 cells.
  const int cellsWide = count * (kGlyphWidth + 1) - 1;
  // The numeral fills at most three fifths of the width and half the height, unless the floor of
  // one pixel a cell makes it larger. For "12" on 640 x 480 both limits give 34, so it is 374 x
  // 238 pixels and starts at (133, 121).
  const int scale = std::max(1, std::min(image.width * 3 / 5 / cellsWide, image.height / 2 / kGlyphHeight));
  const int left = (image.width - cellsWide * scale) / 2;
  const int top = (image.height - kGlyphHeight * scale) / 2;
  for (int k = 0; k < count; ++k) {
    DrawGlyph(image, kDigitGlyphs[digits[k] - '0'], left + k * (kGlyphWidth + 1) * scale, top, scale,
              kNumeralColour);
  }
}

void DrawUpMarker(RgbImage& image) {
  // Sized by the shorter side: 480 pixels give cells of 17 and a margin of 34.
  const int scale = std::max(1, std::min(image.width, image.height) / 28);
  const int margin = 2 * scale;
  DrawGlyph(image, kUpTriangleGlyph, margin, margin, scale, kMarkerColour);
}

}  // namespace

// Both sides must be at least 1, as they are divisors here.
RgbImage DemoPicture(int index, int width, int height) {
  RgbImage image(width, height);
  const double aspect = static_cast<double>(width) / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Sampling at pixel centres keeps u and v strictly between 0 and 1; a 1 x 1 picture takes
      // the colour at (0.5, 0.5).
      Paint(image, x, y, LandscapeAt(index, (x + 0.5) / width, (y + 0.5) / height, aspect));
    }
  }
  DrawNumeral(image, index);
  DrawUpMarker(image);
  return image;
}

}  // namespace packwriter
