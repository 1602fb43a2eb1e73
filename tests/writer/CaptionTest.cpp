// Captions drawn into a picture: where they go, that they change nothing outside their
// box, that their text stands out from light and dark photos alike, and that long and
// non-Latin names come out whole.
#include "writer/Caption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "writer/CaptionLayout.h"

namespace {

using packwriter::CaptionContent;
using packwriter::DrawCaption;
using packwriter::PixelRect;
using packwriter::PlaceCaption;
using packwriter::RgbImage;

struct Colour {
  std::uint8_t r, g, b;
};
constexpr Colour kWhite{255, 255, 255}, kBlack{0, 0, 0}, kMat{238, 232, 220}, kDarkFill{24, 22, 30},
    kMidGrey{128, 128, 128}, kSky{90, 140, 200};

RgbImage Filled(int width, int height, Colour colour) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.at(x, y);
      p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
    }
  return image;
}

void Fill(RgbImage& image, PixelRect rect, Colour colour) {
  for (int y = rect.top; y < rect.bottom(); ++y)
    for (int x = rect.left; x < rect.right(); ++x) {
      std::uint8_t* p = image.at(x, y);
      p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
    }
}

bool Inside(PixelRect inner, PixelRect outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

bool SamePixel(const RgbImage& a, const RgbImage& b, int x, int y) {
  return std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y));
}

int ChangedOutside(const RgbImage& before, const RgbImage& after, PixelRect box) {
  int changed = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) {
      const bool inBox = x >= box.left && x < box.right() && y >= box.top && y < box.bottom();
      if (!inBox && !SamePixel(before, after, x, y)) ++changed;
    }
  return changed;
}

// What a reader sees in the box: the background (the luminance most of its pixels have)
// and the text (the luminance furthest from it), as a contrast ratio; and how many pixels
// lie between the two, the antialiased edges.
struct Legibility {
  double contrast = 1.0;
  int edgePixels = 0;
};

Legibility Measure(const RgbImage& image, PixelRect box) {
  std::vector<double> all;
  for (int y = box.top; y < box.bottom(); ++y)
    for (int x = box.left; x < box.right(); ++x) all.push_back(packwriter::RelativeLuminance(image.at(x, y)));
  std::vector<double> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  const double background = sorted[sorted.size() / 2];
  const double text =
      sorted.back() - background > background - sorted.front() ? sorted.back() : sorted.front();
  Legibility legibility{packwriter::ContrastRatio(background, text), 0};
  const auto [low, high] = std::minmax(background, text);
  for (double l : all) legibility.edgePixels += l > low + (high - low) * 0.2 && l < high - (high - low) * 0.2;
  return legibility;
}

// The columns of the box that hold text, inked apart from the box's background.
std::pair<int, int> InkedColumns(const RgbImage& image, PixelRect box) {
  const std::uint8_t* background = image.at(box.left, box.top);
  int first = box.right(), last = box.left - 1;
  for (int y = box.top; y < box.bottom(); ++y)
    for (int x = box.left; x < box.right(); ++x)
      if (std::abs(image.at(x, y)[1] - background[1]) > 24)
        first = std::min(first, x), last = std::max(last, x);
  return {first, last};
}

TEST(Caption, ItLiesInTheRoomBelowThePhotoOrOnABandOverItsLowerEdge) {
  struct Case {
    const char* name;
    packwriter::PictureSize picture;
    PixelRect photo;
    std::optional<PixelRect> box;
    bool overPhoto;
  };
  // On a 480-px square the em is 20 px and the box 36 px high.
  const Case cases[] = {
      {"the photo fills the picture", {480, 480}, {0, 0, 480, 480}, PixelRect{0, 444, 480, 36}, true},
      {"a landscape centred on a square", {480, 480}, {0, 60, 480, 360}, PixelRect{0, 420, 480, 36}, false},
      {"a portrait centred on a square", {480, 480}, {60, 0, 360, 480}, PixelRect{60, 444, 360, 36}, true},
      {"a margin too narrow for the text", {480, 480}, {12, 12, 456, 456}, PixelRect{12, 432, 456, 36}, true},
      {"a photo said to reach beyond the picture",
       {480, 480},
       {-20, 100, 520, 400},
       PixelRect{0, 444, 480, 36},
       true},
      {"a picture of today's kind, not square",
       {640, 480},
       {0, 0, 640, 480},
       PixelRect{0, 431, 640, 49},
       true},
      {"too small for a caption", {64, 48}, {0, 0, 64, 48}, std::nullopt, false},
      {"one pixel", {1, 1}, {0, 0, 1, 1}, std::nullopt, false},
      {"a thin strip", {2000, 12}, {0, 0, 2000, 12}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const auto placement = PlaceCaption(c.picture, c.photo);
    ASSERT_EQ(placement.has_value(), c.box.has_value()) << c.name;
    if (!placement) continue;
    EXPECT_EQ(placement->box, *c.box) << c.name;
    EXPECT_EQ(placement->overPhoto, c.overPhoto) << c.name;
    EXPECT_TRUE(Inside(placement->box, {0, 0, c.picture.width, c.picture.height})) << c.name;
    EXPECT_TRUE(Inside(placement->text, placement->box)) << c.name;
    EXPECT_LT(placement->text.width, placement->box.width) << c.name << ": no margin";
  }
}

// On a band over the photo: a white and a black photo, the two that test a band hardest.
TEST(Caption, OnABandItIsLegibleOnLightAndDarkPhotosAndChangesNothingElse) {
  for (const Colour photo : {kWhite, kBlack, kSky}) {
    const RgbImage before = Filled(640, 480, photo);
    RgbImage after = before;
    const auto box = DrawCaption(after, {0, 0, 640, 480}, "14 July 2025").box;
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, PlaceCaption({640, 480}, {0, 0, 640, 480})->box);
    EXPECT_EQ(ChangedOutside(before, after, *box), 0);
    const Legibility legibility = Measure(after, *box);
    EXPECT_GE(legibility.contrast, packwriter::kLegibleContrast) << int{photo.r};
    EXPECT_GT(legibility.edgePixels, 50) << "no antialiased edges";
  }
}

// In the room that fitting left below the photo, on the fill that blur or mat leave: the
// photo keeps every pixel, and the ink is dark on a light mat, light on a dark fill, and
// on a band where neither would stand out.
TEST(Caption, BelowThePhotoItsInkIsMeasuredAgainstTheFill) {
  struct Case {
    const char* name;
    Colour fill;
    bool darkText;
    bool band;
  };
  const Case cases[] = {
      {"light mat", kMat, true, false},
      {"dark blurred fill", kDarkFill, false, false},
      {"mid grey, where neither ink reaches 4.5 : 1", kMidGrey, false, true},
  };
  const PixelRect photo{0, 60, 480, 360};
  for (const Case& c : cases) {
    RgbImage before = Filled(480, 480, c.fill);
    Fill(before, photo, kWhite);
    RgbImage after = before;
    const auto box = DrawCaption(after, photo, "Lake Bled").box;
    ASSERT_TRUE(box) << c.name;
    EXPECT_GE(box->top, photo.bottom()) << c.name;
    EXPECT_EQ(ChangedOutside(before, after, *box), 0) << c.name;
    const Legibility legibility = Measure(after, *box);
    EXPECT_GE(legibility.contrast, packwriter::kLegibleContrast) << c.name;
    const std::uint8_t* background = after.at(box->left, box->top);
    EXPECT_EQ(background[0] != c.fill.r, c.band) << c.name;
    const std::uint8_t* ink = background;
    for (int y = box->top; y < box->bottom(); ++y)
      for (int x = box->left; x < box->right(); ++x)
        if (std::abs(after.at(x, y)[1] - background[1]) > std::abs(ink[1] - background[1]))
          ink = after.at(x, y);
    ASSERT_NE(ink, background) << c.name << ": no text";
    EXPECT_EQ(ink[1] < background[1], c.darkText) << c.name;
  }
}

TEST(Caption, ALongNameIsShrunkAndCutShortInsideTheBox) {
  std::string longName;
  for (int k = 0; k < 12; ++k) longName += "Holiday in the mountains ";
  for (const std::string& text : {std::string("Lake Bled"), longName}) {
    RgbImage image = Filled(640, 480, kSky);
    const auto box = DrawCaption(image, {0, 0, 640, 480}, text).box;
    ASSERT_TRUE(box);
    const auto [first, last] = InkedColumns(image, *box);
    EXPECT_GE(first, box->left + 10) << text.size() << " characters touch the left edge";
    EXPECT_LE(last, box->right() - 11) << text.size() << " characters touch the right edge";
    if (text == longName) {
      EXPECT_GT(last - first, box->width / 2) << "cut to nothing";
    }
  }
}

// A font without the script would draw each character as the same empty box, so texts of
// four like characters would come out alike.
TEST(Caption, AccentedGreekAndCyrillicNamesDrawTheirOwnLetters) {
  const char* texts[] = {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9",
                         "\xD0\x96\xD0\x96\xD0\x96\xD0\x96", "\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F"};
  std::vector<RgbImage> drawn;
  for (const char* text : texts) {
    RgbImage image = Filled(480, 480, kBlack);
    const auto box = DrawCaption(image, {0, 0, 480, 480}, text).box;
    ASSERT_TRUE(box) << text;
    const auto [first, last] = InkedColumns(image, *box);
    EXPECT_LT(first, last) << text << ": nothing drawn";
    drawn.push_back(std::move(image));
  }
  for (std::size_t a = 0; a < drawn.size(); ++a)
    for (std::size_t b = a + 1; b < drawn.size(); ++b)
      EXPECT_NE(drawn[a].rgb, drawn[b].rgb) << texts[a] << " and " << texts[b] << " drew alike";
}

TEST(Caption, ItSaysTheDateTheNameOrBothAndWhyADateIsMissing) {
  const packwriter::DateTaken dated{packwriter::CalendarDate{2025, 7, 14}, {}};
  const packwriter::DateTaken undated{std::nullopt, "the photo has no EXIF date"};
  struct Case {
    CaptionContent content;
    const packwriter::DateTaken& date;
    const char* text;
    const char* note;
  };
  const Case cases[] = {
      {CaptionContent::kNone, dated, "", ""},
      {CaptionContent::kDate, dated, "14 July 2025", ""},
      {CaptionContent::kName, undated, "Lake Bled", ""},
      {CaptionContent::kDateAndName, dated, "14 July 2025 \xC2\xB7 Lake Bled", ""},
      {CaptionContent::kDate, undated, "", "no date caption: the photo has no EXIF date"},
      {CaptionContent::kDateAndName, undated, "Lake Bled",
       "no date in the caption: the photo has no EXIF date"},
  };
  for (const Case& c : cases) {
    const auto caption = packwriter::CaptionFor({c.content}, c.date, "Lake Bled");
    EXPECT_EQ(caption.text, c.text);
    EXPECT_EQ(caption.note, c.note);
  }
  EXPECT_EQ(packwriter::CaptionFor({CaptionContent::kDate, packwriter::DateFormat::kIso}, dated, "x").text,
            "2025-07-14");
}

}  // namespace
