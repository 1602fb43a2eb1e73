/*
 * Checks the way from a loaded picture to an OpenGL face texture. The plain tests cover the
 * arithmetic: the texture edge, the decoder's scale, the bands in which a large picture is
 * stretched and the entries of an 8-bit display palette. The fixture's tests need a current OpenGL
 * context; those that build textures load a bitmap into a picture slot, hand the slot to
 * MakeFaceTexture and read the texels back. A successful call empties the slot, so one loaded
 * picture serves one call.
 */
#include "package/DisplayPalette.h"
#include "package/FaceTexture.h"

#include <gtest/gtest.h>

#include "tests/package/PictureFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

using picture_fixtures::BitmapBytes;
using picture_fixtures::GlWindow;
using testing_support::ScratchFolder;

TEST(TextureEdge, LargestPowerOfTwoOfTheMeanSideWithinTheLimit) {
  constexpr int kNoLimit = 1 << 20;
  // The edge is the largest power of two not above the mean of width and height: 1280 x 1024 has
  // the mean 1152 and gets 1024. It stops at 32768, as 200000 x 0 shows with its mean of 100000,
  // and at the given maximum. A mean below 1 gives 0.
  const struct {
    int width, height, max, edge;
  } cases[] = {
      {640, 480, kNoLimit, 512},    {800, 600, kNoLimit, 512},
      {1024, 768, kNoLimit, 512},   {1280, 1024, kNoLimit, 1024},
      {100, 60, kNoLimit, 64},      {1, 1, kNoLimit, 1},
      {1, 2, kNoLimit, 1},          {0, 0, kNoLimit, 0},
      {-4, 2, kNoLimit, 0},         {65536, 65536, kNoLimit, 32768},
      {200000, 0, kNoLimit, 32768}, {640, 480, 256, 256},
      {512, 512, 512, 512},         {1023, 1023, 512, 512},
  };
  for (const auto& c : cases)
    EXPECT_EQ(package::TextureEdge(c.width, c.height, c.max), c.edge)
        << c.width << "x" << c.height << " max " << c.max;
}

// 1/8 of 9 is 2 when rounded up, as the decoder rounds: the mean side 2 still gives 2.
TEST(DecodeScaleDenominator, SmallestScaleThatKeepsTheTextureEdge) {
  // 6000 x 4000 at 1/4 is 1500 x 1000, whose mean 1250 still gives an edge of 1024; at 1/8 the
  // mean 625 would give only 512. A limit of 0 means full size, while a 0 x 0 picture loses
  // nothing at 1/8.
  const struct {
    int width, height, limit, denominator;
  } cases[] = {
      {6000, 4000, 1024, 4}, {12000, 9000, 1024, 8}, {30000, 200, 1024, 8}, {30000, 4097, 1024, 8},
      {1920, 1080, 1024, 1}, {1920, 1080, 512, 2},   {1024, 768, 512, 1},   {640, 480, 16384, 1},
      {4000, 3000, 0, 1},    {9, 9, 2, 8},           {1, 1, 1024, 8},       {0, 0, 1024, 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(package::DecodeScaleDenominator(c.width, c.height, c.limit), c.denominator)
        << c.width << "x" << c.height << " limit " << c.limit;
}

TEST(StretchBands, JoinsFallOnWholeRowsOfBothSidesWithinTheBudget) {
  using Band = package::StretchBand;
  // 3000 rows onto 2048 land on whole rows every 375 / 256 rows: one band per join.
  const std::vector<Band> everyJoin = {{0, 375, 0, 256},       {375, 375, 256, 256},   {750, 375, 512, 256},
                                       {1125, 375, 768, 256},  {1500, 375, 1024, 256}, {1875, 375, 1280, 256},
                                       {2250, 375, 1536, 256}, {2625, 375, 1792, 256}};
  // 3000 and 2048 share the factor 8, which makes 8 steps of 375 source rows, 6,000,000 bytes
  // each. 8u << 20 is 8,388,608 bytes and holds one step, 12u << 20 holds two and 18u << 20 three,
  // which leaves two for the last band. 2999 rows stay one band although they are far over the
  // budget, because no inner join falls on whole rows.
  const struct {
    const char* name;
    int height, edge;
    std::uint64_t rowBytes, budget;
    std::vector<Band> bands;
  } cases[] = {
      {"3000 rows onto 2048: joins every 375 / 256 rows", 3000, 2048, 16000, 8u << 20, everyJoin},
      {"two joins to a band",
       3000,
       2048,
       16000,
       12u << 20,
       {{0, 750, 0, 512}, {750, 750, 512, 512}, {1500, 750, 1024, 512}, {2250, 750, 1536, 512}}},
      {"the last band takes what is left",
       3000,
       2048,
       16000,
       18u << 20,
       {{0, 1125, 0, 768}, {1125, 1125, 768, 768}, {2250, 750, 1536, 512}}},
      {"an odd height shares no factor: one band", 2999, 2048, 16000, 8u << 20, {{0, 2999, 0, 2048}}},
      {"a small picture fits one band", 480, 512, 2560, 8u << 20, {{0, 480, 0, 512}}},
      {"a band over budget is still one join", 3000, 2048, 16000, 1000, everyJoin},
      {"no rows", 0, 0, 0, 8u << 20, {{0, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    const auto bands = package::StretchBands(c.height, c.edge, c.rowBytes, c.budget);
    ASSERT_EQ(bands.size(), c.bands.size()) << c.name;
    for (std::size_t i = 0; i < bands.size(); ++i) {
      EXPECT_EQ(
          (std::array<int, 4>{bands[i].sourceRow, bands[i].sourceRows, bands[i].edgeRow, bands[i].edgeRows}),
          (std::array<int, 4>{c.bands[i].sourceRow, c.bands[i].sourceRows, c.bands[i].edgeRow,
                              c.bands[i].edgeRows}))
          << c.name << " band " << i;
    }
  }
}

PIXELFORMATDESCRIPTOR EightBitFormat(BYTE redBits, BYTE redShift, BYTE greenBits, BYTE greenShift,
                                     BYTE blueBits, BYTE blueShift) {
  PIXELFORMATDESCRIPTOR f{};
  f.cColorBits = 8;
  f.cRedBits = redBits;
  f.cRedShift = redShift;
  f.cGreenBits = greenBits;
  f.cGreenShift = greenShift;
  f.cBlueBits = blueBits;
  f.cBlueShift = blueShift;
  return f;
}

struct Entry {
  int index;
  std::uint8_t red, green, blue;
};

void ExpectEntries(const std::array<PALETTEENTRY, 256>& palette, std::initializer_list<Entry> entries,
                   const char* layout) {
  for (const Entry& e : entries) {
    const PALETTEENTRY& p = palette[e.index];
    EXPECT_EQ((std::array<int, 4>{p.peRed, p.peGreen, p.peBlue, p.peFlags}),
              (std::array<int, 4>{e.red, e.green, e.blue, 0}))
        << layout << " entry " << e.index;
  }
}

TEST(DisplayPalette, ThreeThreeTwoEntriesWithTheSystemColours) {
  // Red takes bits 0 to 2, green 3 to 5 and blue 6 to 7. Index 4 is red 4 of 7, and 4 * 255 / 7
  // rounds to 146. Index 3 would compute to red 109 but holds a system colour's 128; likewise 173
  // would compute to 182, 182, 170 and holds 192 three times.
  ExpectEntries(package::DisplayPaletteEntries(EightBitFormat(3, 0, 3, 3, 2, 6)),
                {{0, 0, 0, 0},
                 {255, 255, 255, 255},
                 {4, 146, 0, 0},
                 {7, 255, 0, 0},
                 {56, 0, 255, 0},
                 {192, 0, 0, 255},
                 {3, 128, 0, 0},
                 {24, 0, 128, 0},
                 {27, 128, 128, 0},
                 {64, 0, 0, 128},
                 {67, 128, 0, 128},
                 {88, 0, 128, 128},
                 {173, 192, 192, 192},
                 {181, 192, 220, 192},
                 {236, 166, 202, 240},
                 {247, 255, 251, 240},
                 {164, 160, 160, 164},
                 {91, 128, 128, 128}},
                "3-3-2");
}

TEST(DisplayPalette, OtherLayoutsKeepEveryComputedEntry) {
  // Blue in the low bits: index 3 is full blue, not the system colour of the 3-3-2 layout.
  ExpectEntries(package::DisplayPaletteEntries(EightBitFormat(3, 5, 3, 2, 2, 0)),
                {{3, 0, 0, 255}, {24, 0, 219, 0}, {173, 182, 109, 85}, {255, 255, 255, 255}}, "blue low");
  const auto fourBitRed = package::DisplayPaletteEntries(EightBitFormat(4, 0, 2, 4, 2, 6));
  // A component of four bits is outside the one to three that are scaled, so red stays 0 at every
  // index.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(fourBitRed[i].peRed, 0) << i;
  ExpectEntries(fourBitRed, {{0xF0, 0, 255, 255}}, "4-bit red");
}

TEST(DisplayPalette, ExpandComponentScalesOneToThreeBits) {
  // The component is cut out by shift and width, then scaled to 0..255: 0x28 shifted down by 3 is
  // 5, and 5 * 255 / 7 rounds to 182. Widths 4 and 0 give 0.
  const struct {
    int index, bits, shift;
    std::uint8_t value;
  } cases[] = {{1, 1, 0, 255}, {2, 1, 0, 0},      {2, 2, 0, 170}, {0xC0, 2, 6, 255},
               {5, 3, 0, 182}, {0x28, 3, 3, 182}, {7, 4, 0, 0},   {7, 0, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(package::ExpandComponent(c.index, c.bits, c.shift), c.value)
        << c.index << " " << c.bits << " " << c.shift;
}

class FaceTextureInGl : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
  // context.
  void SetUp() override { ASSERT_TRUE(gl_.IsCurrent()) << "no OpenGL context on the test display"; }

  // An 8 x 4 picture of vertical stripes two pixels wide; row y (from the bottom) of
  // stripe s has blue s, green y, red 200.
  package::PackedDib StripedPicture() {
    // Pixels are stored blue, green, red. A row is 8 * 3 = 24 bytes, already a multiple of 4, so
    // it needs no padding.
    picture_fixtures::BitmapFile file{.width = 8, .height = 4};
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x)
        file.pixels.insert(file.pixels.end(), {std::uint8_t(x / 2 * 40), std::uint8_t(y * 50), 200});
    }
    const std::string path = folder_.File("stripes.bmp");
    testing_support::WriteBytes(path, BitmapBytes(file));
    return package::LoadPackedDib(path.c_str());
  }

  // The whole picture squeezed into the 4 x 4 square: texel (s, y) is stripe s, row y.
  void ExpectStripesFillTheSquare() {
    // The mean of 8 and 4 is 6, hence an edge of 4: two columns fall into one texel and the rows
    // map one to one.
    ASSERT_EQ(texture_.edge(), 4);
    ASSERT_NE(texture_.texels(), nullptr);
    for (int y = 0; y < 4; ++y) {
      for (int s = 0; s < 4; ++s) {
        const std::uint8_t* t = texture_.texels() + (y * 4 + s) * 4;
        EXPECT_EQ((std::array<int, 3>{t[0], t[1], t[2]}), (std::array<int, 3>{s * 40, y * 50, 200}))
            << "texel " << s << "," << y;
      }
    }
  }

  // Members are destroyed in reverse order, so the texture goes before the window whose context it
  // was made in.
  ScratchFolder folder_;
  GlWindow gl_;
  package::FaceTexture texture_;
};

TEST_F(FaceTextureInGl, EdgeIsClampedByTheContextsLimit) {
  const std::int32_t max = package::MaxTextureSize();
  ASSERT_GT(max, 0);
  ASSERT_LT(max, 32768) << "the limit must be below the largest edge for the clamp to show";
  const struct {
    LONG width, height;
    std::int32_t edge;
  } cases[] = {{1, 65535, max}, {max, max, max}, {640, 480, 512}};
  // 1 x 65535 has the mean 32768 and so asks for the largest edge there is, which the context's
  // limit then cuts down.
  for (const auto& c : cases) {
    BITMAPINFOHEADER picture{};
    picture.biWidth = c.width;
    picture.biHeight = c.height;
    EXPECT_EQ(package::FaceTextureEdge(picture), c.edge) << c.width << "x" << c.height;
  }
}

TEST_F(FaceTextureInGl, StretchesThePictureOverTheSquareAndClearsTheSlot) {
  package::PackedDib dib = StripedPicture();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, nullptr), 1);
  EXPECT_EQ(dib, nullptr);
  ExpectStripesFillTheSquare();
}

// A picture large enough to be stretched in bands gives the texels of one stretch.
TEST_F(FaceTextureInGl, BandsGiveTheTexelsOfOneStretch) {
  picture_fixtures::BitmapFile file{.width = 3000, .height = 1500};
  file.pixels.resize(std::size_t{3000} * 3 * 1500);
  // The multiplication wraps around in 32 bits and the top byte serves as noise, so a band set one
  // row off would show in the comparison.
  std::uint32_t noise = 1;
  for (auto& byte : file.pixels)
    byte = static_cast<std::uint8_t>((noise = noise * 1664525u + 1013904223u) >> 24);
  const std::string path = folder_.File("large.bmp");
  testing_support::WriteBytes(path, BitmapBytes(file));
  package::PackedDib dib = package::LoadPackedDib(path.c_str());
  ASSERT_NE(dib, nullptr);
  // 1500 and 2048 share the factor 4, which gives four bands of 375 rows at 12,000 bytes each: two
  // steps together, 9,000,000 bytes, would exceed the budget.
  ASSERT_GT(package::StretchBands(1500, 2048, 3000 * 4, 8u << 20).size(), 1u)
      << "the picture must take bands";

  // The reference is drawn first, because MakeFaceTexture empties dib.
  const picture_fixtures::MemorySection reference(2048);
  ASSERT_TRUE(reference.IsValid());
  SetStretchBltMode(reference.dc(), COLORONCOLOR);
  package::DrawPackedDib(reference.dc(), 0, 0, 2048, 2048, dib.get(), 0, 0, 3000, 1500, SRCCOPY);
  // GDI may still hold the drawing back in its batch, so it is flushed before the section's memory
  // is read directly.
  GdiFlush();

  ASSERT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, nullptr), 1);
  ASSERT_EQ(texture_.edge(), 2048);
  const std::uint32_t* expected = reference.texels();
  const auto* texels = reinterpret_cast<const std::uint32_t*>(texture_.texels());
  int differing = 0;
  // The fourth byte of a texel is no part of the colour and is masked out. Counting the
  // differences spares four million separate expectations.
  for (int i = 0; i < 2048 * 2048; ++i) differing += (texels[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF);
  EXPECT_EQ(differing, 0);
}

TEST_F(FaceTextureInGl, SecondTextureReplacesTheFirstSection) {
  package::PackedDib dib = StripedPicture();
  ASSERT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, nullptr), 1);
  const HBITMAP first = texture_.section();
  const auto entries = package::DisplayPaletteEntries(EightBitFormat(3, 0, 3, 3, 2, 6));
  // Laid out like LOGPALETTE, which itself declares room for one entry only: version, count, then
  // all 256 entries.
  struct {
    WORD version = 0x300, count = 256;
    std::array<PALETTEENTRY, 256> entries;
  } logical{.entries = entries};
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
  ASSERT_NE(palette, nullptr);

  dib = StripedPicture();
  ASSERT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, palette), 1);
  EXPECT_NE(texture_.section(), nullptr);
  BITMAP info;
  // GetObjectA returns 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObjectA(first, sizeof(info), &info), 0) << "the first section is deleted";
  ExpectStripesFillTheSquare();
  DeleteObject(palette);
}

TEST_F(FaceTextureInGl, EmptySlotChangesNothing) {
  package::PackedDib dib = StripedPicture();
  ASSERT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, nullptr), 1);
  const std::int32_t edge = texture_.edge();
  const HBITMAP section = texture_.section();
  const std::uint8_t* texels = texture_.texels();
  // dib is empty since the first call. The result is 0, and the texture made before stays in
  // place.
  EXPECT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, nullptr), 0);
  EXPECT_EQ(texture_.edge(), edge);
  EXPECT_EQ(texture_.section(), section);
  EXPECT_EQ(texture_.texels(), texels);
}

TEST_F(FaceTextureInGl, TrueColourFormatNeedsNoPalette) {
  EXPECT_EQ(package::CreateDisplayPalette(gl_.dc()), nullptr);
}

}  // namespace
