// Where a caption lies on a picture and in what ink it is laid, as plain rules over
// pixels: the text is as high as a fixed share of the picture's longest side; it goes into
// the fill below the photo where fitting left room for it, else onto a translucent dark
// band over the photo's lower edge; its ink is whichever of light and dark stands out more
// from what lies behind, measured, and a band goes behind it where neither would.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "writer/JpegEncoder.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

struct CaptionPlacement {
  PixelRect box;           // every pixel the caption may change, within the picture
  PixelRect text;          // where the text may lie: the box less a margin left and right
  int textHeight = 0;      // of the font's em, in pixels
  bool overPhoto = false;  // on the photo's lower edge, else in the fill below it
};

// Where a caption goes on `picture`, whose photo lies at `photo`; nothing when the photo is
// too small to carry one.
std::optional<CaptionPlacement> PlaceCaption(PictureSize picture, PixelRect photo);

// The least contrast between a caption's text and what lies behind it: that asked of
// body text on screens (4.5 : 1).
inline constexpr double kLegibleContrast = 4.5;

// Relative luminance 0..1 of an sRGB pixel, and the contrast ratio 1..21 of two of them,
// as screen-legibility guidelines define them.
double RelativeLuminance(const std::uint8_t* rgb);
double ContrastRatio(double luminance, double otherLuminance);

struct CaptionInk {
  std::array<std::uint8_t, 3> text;
  bool band = false;  // the box darkened first
};

// The ink for the caption at `placement` on `picture` as it is now.
CaptionInk ChooseInk(const RgbImage& picture, const CaptionPlacement& placement);

// How much of each pixel of `placement.text` the text covers, 0 (none) to 255 (all).
struct TextCoverage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;  // top row first
};

// Lays the text onto `picture` in `ink`: only pixels of the box change.
void LayCaption(RgbImage& picture, const CaptionPlacement& placement, const TextCoverage& coverage,
                const CaptionInk& ink);

}  // namespace packwriter
