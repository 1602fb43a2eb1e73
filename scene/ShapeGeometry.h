// Every face the scene draws, as constant data: the face slot it belongs to, its normal
// and its corners (texture coordinate, then vertex), in drawing order. Faces are wound
// counter-clockwise seen from the side their normal points to, and on the panel and the
// cube's sides the (1, 0) corner is the lower right one seen from outside, so pictures
// show upright and unmirrored. Model units: shapes lie within -2..2, pages are 4 x 4.
#pragma once

#include <array>
#include <span>

namespace scene {

struct Vec3 {
  double x, y, z;
};

struct Corner {
  double s, t;
  Vec3 at;
};

struct Face {
  Vec3 normal;
  std::array<Corner, 4> corners;
  int cornerCount;
  std::span<const Corner> Corners() const { return {corners.data(), static_cast<std::size_t>(cornerCount)}; }
};

struct ShapeFace {
  int slot;
  Face face;
};

inline constexpr std::array<ShapeFace, 2> kPanelFaces = {{
    {0, {{0, 0, 1}, {{{1, 0, {2, -2, 0}}, {1, 1, {2, 2, 0}}, {0, 1, {-2, 2, 0}}, {0, 0, {-2, -2, 0}}}}, 4}},
    {1, {{0, 0, -1}, {{{1, 0, {-2, -2, 0}}, {1, 1, {-2, 2, 0}}, {0, 1, {2, 2, 0}}, {0, 0, {2, -2, 0}}}}, 4}},
}};

// Four sides meeting at the apex (0, 2, 0) over a square base at y = -2. The normals
// are not of unit length; the scene normalises them.
inline constexpr std::array<ShapeFace, 5> kPyramidFaces = {{
    {0, {{0, 0.5, 1}, {{{1, 0, {2, -2, 2}}, {0.5, 1, {0, 2, 0}}, {0, 0, {-2, -2, 2}}}}, 3}},
    {1, {{0, 0.5, -1}, {{{1, 0, {-2, -2, -2}}, {0.5, 1, {0, 2, 0}}, {0, 0, {2, -2, -2}}}}, 3}},
    {2, {{-1, 0.5, 0}, {{{1, 0, {-2, -2, 2}}, {0.5, 1, {0, 2, 0}}, {0, 0, {-2, -2, -2}}}}, 3}},
    {3, {{1, 0.5, 0}, {{{1, 0, {2, -2, -2}}, {0.5, 1, {0, 2, 0}}, {0, 0, {2, -2, 2}}}}, 3}},
    {4,
     {{0, -1, 0}, {{{1, 0, {2, -2, -2}}, {1, 1, {2, -2, 2}}, {0, 1, {-2, -2, 2}}, {0, 0, {-2, -2, -2}}}}, 4}},
}};

inline constexpr std::array<ShapeFace, 6> kCubeFaces = {{
    {0, {{0, 0, 1}, {{{1, 0, {2, -2, 2}}, {1, 1, {2, 2, 2}}, {0, 1, {-2, 2, 2}}, {0, 0, {-2, -2, 2}}}}, 4}},
    {1,
     {{0, 0, -1}, {{{1, 0, {-2, -2, -2}}, {1, 1, {-2, 2, -2}}, {0, 1, {2, 2, -2}}, {0, 0, {2, -2, -2}}}}, 4}},
    {2,
     {{-1, 0, 0}, {{{1, 0, {-2, -2, 2}}, {1, 1, {-2, 2, 2}}, {0, 1, {-2, 2, -2}}, {0, 0, {-2, -2, -2}}}}, 4}},
    {3, {{1, 0, 0}, {{{1, 0, {2, -2, -2}}, {1, 1, {2, 2, -2}}, {0, 1, {2, 2, 2}}, {0, 0, {2, -2, 2}}}}, 4}},
    {4, {{0, 1, 0}, {{{1, 0, {2, 2, 2}}, {1, 1, {2, 2, -2}}, {0, 1, {-2, 2, -2}}, {0, 0, {-2, 2, 2}}}}, 4}},
    {5,
     {{0, -1, 0}, {{{1, 0, {2, -2, -2}}, {1, 1, {2, -2, 2}}, {0, 1, {-2, -2, 2}}, {0, 0, {-2, -2, -2}}}}, 4}},
}};

// The slideshow's pages. The turning page is hinged on the Y axis and lies on x = 0..4
// unturned; turned by 180 degrees its back side lies exactly on the left page.
inline constexpr Face kPageFrontSide = {
    {0, 0, 1}, {{{1, 0, {4, -2, 0}}, {1, 1, {4, 2, 0}}, {0, 1, {0, 2, 0}}, {0, 0, {0, -2, 0}}}}, 4};
inline constexpr Face kPageBackSide = {
    {0, 0, -1}, {{{1, 0, {0, -2, 0}}, {1, 1, {0, 2, 0}}, {0, 1, {4, 2, 0}}, {0, 0, {4, -2, 0}}}}, 4};
inline constexpr Face kRightPage = kPageFrontSide;
inline constexpr Face kLeftPage = {
    {0, 0, 1}, {{{1, 0, {0, -2, 0}}, {1, 1, {0, 2, 0}}, {0, 1, {-4, 2, 0}}, {0, 0, {-4, -2, 0}}}}, 4};

}  // namespace scene
