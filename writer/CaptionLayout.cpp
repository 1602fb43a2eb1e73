#include "writer/CaptionLayout.h"

#include <algorithm>
#include <cmath>

namespace packwriter {

namespace {

// The em is 1/24 of the picture's longest side: 43 px on a 1024-px square, about 2.5 %
// of the height of a screen the square fills. Below 10 px no face stays legible.
constexpr double kTextHeightPerEdge = 1.0 / 24;
constexpr int kMinTextHeight = 10;
constexpr double kBoxHeightPerText = 1.8;
constexpr double kMarginPerText = 0.75;
// A caption takes at most this share of the photo's height, and needs room for a few
// characters.
constexpr int kMinPhotoHeightPerBox = 3;
constexpr int kMinTextWidthPerText = 3;

// A band keeps 40 % of the light behind it: white text on a band over white then still
// has a contrast of 5.7 : 1.
constexpr double kBandKeeps = 0.40;
constexpr std::array<std::uint8_t, 3> kLightInk = {255, 255, 255};
constexpr std::array<std::uint8_t, 3> kDarkInk = {28, 28, 28};
// What counts of the background: the brightest and darkest few per cent stand for it, so
// that a few stray pixels do not decide the ink, but a bright stripe behind it does.
constexpr double kBackgroundPercentile = 0.05;
constexpr int kFullCoverage = 255;

double Linear(std::uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::vector<double> LuminancesIn(const RgbImage& picture, PixelRect box) {
  std::vector<double> all;
  all.reserve(static_cast<std::size_t>(box.width) * box.height);
  for (int y = box.top; y < box.bottom(); ++y)
    for (int x = box.left; x < box.right(); ++x) all.push_back(RelativeLuminance(picture.at(x, y)));
  return all;
}

double Percentile(std::vector<double>& values, double share) {
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * (values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

PixelRect Within(PixelRect rect, PictureSize picture) {
  const int left = std::clamp(rect.left, 0, picture.width), top = std::clamp(rect.top, 0, picture.height);
  const int right = std::clamp(rect.right(), left, picture.width);
  const int bottom = std::clamp(rect.bottom(), top, picture.height);
  return {left, top, right - left, bottom - top};
}

std::uint8_t Mixed(double behind, double ink, double cover) {
  return static_cast<std::uint8_t>(std::lround(behind + (ink - behind) * cover));
}

}  // namespace

std::optional<CaptionPlacement> PlaceCaption(PictureSize picture, PixelRect givenPhoto) {
  const PixelRect photo = Within(givenPhoto, picture);
  const int edge = std::max(picture.width, picture.height);
  const int textHeight = std::max(kMinTextHeight, static_cast<int>(std::lround(edge * kTextHeightPerEdge)));
  const int boxHeight = static_cast<int>(std::lround(textHeight * kBoxHeightPerText));
  const int margin = static_cast<int>(std::lround(textHeight * kMarginPerText));
  if (photo.height < boxHeight * kMinPhotoHeightPerBox ||
      photo.width - 2 * margin < textHeight * kMinTextWidthPerText)
    return std::nullopt;
  const bool roomBelow = picture.height - photo.bottom() >= boxHeight;
  CaptionPlacement placement;
  placement.textHeight = textHeight;
  placement.overPhoto = !roomBelow;
  const int top = roomBelow ? photo.bottom() : photo.bottom() - boxHeight;
  placement.box = {photo.left, top, photo.width, boxHeight};
  placement.text = {photo.left + margin, top, photo.width - 2 * margin, boxHeight};
  return placement;
}

double RelativeLuminance(const std::uint8_t* rgb) {
  return 0.2126 * Linear(rgb[0]) + 0.7152 * Linear(rgb[1]) + 0.0722 * Linear(rgb[2]);
}

double ContrastRatio(double luminance, double otherLuminance) {
  const auto [dark, light] = std::minmax(luminance, otherLuminance);
  return (light + 0.05) / (dark + 0.05);
}

CaptionInk ChooseInk(const RgbImage& picture, const CaptionPlacement& placement) {
  if (placement.overPhoto) return {kLightInk, true};
  std::vector<double> behind = LuminancesIn(picture, placement.box);
  const double brightest = Percentile(behind, 1.0 - kBackgroundPercentile);
  const double darkest = Percentile(behind, kBackgroundPercentile);
  const double light = ContrastRatio(RelativeLuminance(kLightInk.data()), brightest);
  const double dark = ContrastRatio(RelativeLuminance(kDarkInk.data()), darkest);
  if (std::max(light, dark) < kLegibleContrast) return {kLightInk, true};
  return {light >= dark ? kLightInk : kDarkInk, false};
}

void LayCaption(RgbImage& picture, const CaptionPlacement& placement, const TextCoverage& coverage,
                const CaptionInk& ink) {
  const PixelRect& box = placement.box;
  for (int y = box.top; y < box.bottom(); ++y) {
    for (int x = box.left; x < box.right(); ++x) {
      std::uint8_t* pixel = picture.at(x, y);
      const int cx = x - placement.text.left, cy = y - placement.text.top;
      const bool inText = cx >= 0 && cx < coverage.width && cy >= 0 && cy < coverage.height;
      const double cover =
          inText ? coverage.alpha[static_cast<std::size_t>(cy) * coverage.width + cx] / double{kFullCoverage}
                 : 0.0;
      for (int c = 0; c < 3; ++c) {
        const double behind = ink.band ? pixel[c] * kBandKeeps : pixel[c];
        pixel[c] = Mixed(behind, ink.text[c], cover);
      }
    }
  }
}

}  // namespace packwriter
