/*
 * Checks how a picture becomes a square face texture, from the arithmetic to the finished texels.
 * The first tests feed tables of sizes to the functions that choose the edge, the decoding scale
 * and the rows per band, and compare 8-bit palettes with known colours. The fixture then makes
 * textures from generated pictures under a current OpenGL context. Passing a picture to
 * MakeFaceTexture empties the caller's slot, so a test that makes a second texture has to load a
 * picture again first.
 */
#include "package/DisplayPalette.h"
#include "package/FaceTexture.h"

#include <psapi.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/package/PictureFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

using picture_fixtures::BitmapBytes;
using picture_fixtures::GlWindow;
using testing_support::ScratchFolder;

// The mean side of 640 x 480 is 560, which gives 512. For 200000 x 0 it is 100000, yet the edge
// stops at 32768 even without a limit. A mean that is zero or negative gives 0.
TEST(TextureEdge, LargestPowerOfTwoOfTheMeanSideWithinTheLimit) {
  constexpr int kNoLimit = 1 << 20;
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
  // For 6000 x 4000 and limit 1024, a quarter is 1500 x 1000 with mean 1250, which still gives
  // 1024; an eighth has mean 625 and would give 512, so the answer is 4. For 1920 x 1080 even half
  // is too small at 1024 but enough at 512. A limit of 0 keeps the full size.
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

// Rows count four bytes a pixel in both copies. For 3750 x 513, 17 rows of 15000 bytes fit, 13
// remain after the four for rounding, and 13 x 1024 / 513 gives 25. At edge 2048 a texture row
// takes 8192 bytes, so 32 fit. The result is at least 1 and at most the edge.
TEST(StretchBandRows, AsManyRowsAsKeepBothCopiesWithinTheBudget) {
  constexpr std::uint64_t kBudget = 256 * 1024;
  const struct {
    const char* name;
    int width, height;
    std::int32_t edge;
    int rows;
  } cases[] = {
      // 34 picture rows of 7680 bytes fit, 4 of them for rounding: 30 x 1024 / 1080.
      {"a screen-sized photo: its picture rows decide", 1920, 1080, 1024, 28},
      {"a height sharing no factor with the edge still takes bands", 3750, 513, 1024, 25},
      {"a picture smaller than its texture: the texture rows decide", 200, 100, 2048, 32},
      {"a small picture fits one band", 64, 48, 64, 64},
      {"a row wider than the budget: one row a band", 70000, 10, 32768, 1},
      {"no picture", 0, 0, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(package::StretchBandRows(c.width, c.height, c.edge, kBudget), c.rows) << c.name;
}

// A shift is the position of the component's lowest bit in the palette index: red 3 bits at 0,
// green 3 at 3 and blue 2 at 6 is the 3-3-2 layout.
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

// The flags must be 0 in each entry checked. Components are compared as ints so that a failure
// prints numbers, not characters.
void ExpectEntries(const std::array<PALETTEENTRY, 256>& palette, std::initializer_list<Entry> entries,
                   const char* layout) {
  for (const Entry& e : entries) {
    const PALETTEENTRY& p = palette[e.index];
    EXPECT_EQ((std::array<int, 4>{p.peRed, p.peGreen, p.peBlue, p.peFlags}),
              (std::array<int, 4>{e.red, e.green, e.blue, 0}))
        << layout << " entry " << e.index;
  }
}

// Index 4 is computed: red 4 of 7 gives 146. Index 3 would compute to red 109 but holds the system
// colour's 128, and index 173 holds an even 192 grey where its bits would give 182, 182, 170.
TEST(DisplayPalette, ThreeThreeTwoEntriesWithTheSystemColours) {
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

// Index 173 is 10101101 in bits. With red on top it reads red 5, green 3, blue 1, hence 182, 109,
// 85, where the 3-3-2 layout has the system grey.
TEST(DisplayPalette, OtherLayoutsKeepEveryComputedEntry) {
  // Blue in the low bits: index 3 is full blue, not the system colour of the 3-3-2 layout.
  ExpectEntries(package::DisplayPaletteEntries(EightBitFormat(3, 5, 3, 2, 2, 0)),
                {{3, 0, 0, 255}, {24, 0, 219, 0}, {173, 182, 109, 85}, {255, 255, 255, 255}}, "blue low");
  const auto fourBitRed = package::DisplayPaletteEntries(EightBitFormat(4, 0, 2, 4, 2, 6));
  // Four bits are more than the component scaling handles, so red is 0 throughout while green and
  // blue are still computed.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(fourBitRed[i].peRed, 0) << i;
  ExpectEntries(fourBitRed, {{0xF0, 0, 255, 255}}, "4-bit red");
}

// The component is shifted down, masked and scaled to 0..255 with rounding: 0x28 shifted by 3 is
// 5, and 5 x 255 / 7 gives 182. Widths of 0 and 4 bits give 0.
TEST(DisplayPalette, ExpandComponentScalesOneToThreeBits) {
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
  // A fatal failure in SetUp keeps the test's body from running, so the tests can rely on a
  // current context.
  void SetUp() override { ASSERT_TRUE(gl_.IsCurrent()) << "no OpenGL context on the test display"; }

  // An 8 x 4 picture of vertical stripes two pixels wide; row y (from the bottom) of
  // stripe s has blue s, green y, red 200.
  package::PackedDib StripedPicture() {
    // A row of 8 pixels is 24 bytes, already a multiple of four, so the pixels need no padding
    // between rows.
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
    // The mean side of 8 x 4 is 6, which gives an edge of 4. The height is kept and the width
    // halved; as both columns of a stripe have the same colour, it does not matter which of them
    // the stretch drops.
    ASSERT_EQ(texture_.edge(), 4);
    ASSERT_NE(texture_.texels(), nullptr);
    for (int y = 0; y < 4; ++y) {
      for (int s = 0; s < 4; ++s) {
        // Texels are four bytes in the picture's own order of blue, green, red; the fourth byte is
        // not compared.
        const std::uint8_t* t = texture_.texels() + (y * 4 + s) * 4;
        EXPECT_EQ((std::array<int, 3>{t[0], t[1], t[2]}), (std::array<int, 3>{s * 40, y * 50, 200}))
            << "texel " << s << "," << y;
      }
    }
  }

  ScratchFolder folder_;
  // Declared before the texture, so the texture is destroyed while the window still exists.
  GlWindow gl_;
  package::FaceTexture texture_;
};

TEST_F(FaceTextureInGl, EdgeIsClampedByTheContextsLimit) {
  const std::int32_t max = package::MaxTextureSize();
  ASSERT_GT(max, 0);
  ASSERT_LT(max, 32768) << "the limit must be below the largest edge for the clamp to show";
  // The mean side of 1 x 65535 is 32768, above the context's limit, so the limit itself must come
  // back. 640 x 480 stays at 512, which shows that smaller edges are left alone.
  const struct {
    LONG width, height;
    std::int32_t edge;
  } cases[] = {{1, 65535, max}, {max, max, max}, {640, 480, 512}};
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
  // The call takes the picture over and leaves the caller's slot null.
  EXPECT_EQ(dib, nullptr);
  ExpectStripesFillTheSquare();
}

// Pictures stretched in bands give the texels of one stretch, whether their rows are
// enlarged or shrunk, and with heights that share no factor with the edge.
TEST_F(FaceTextureInGl, BandsGiveTheTexelsOfOneStretch) {
  constexpr std::int32_t kEdge = 2048;
  // Mean sides of 2249 and 2099 both give edge 2048. The first picture's 1499 rows are enlarged to
  // it, the second's 2999 are shrunk.
  const struct { int width, height; } pictures[] = {{3000, 1499}, {1200, 2999}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height));
    picture_fixtures::BitmapFile file{.width = p.width, .height = p.height};
    // Bitmap rows are padded to a multiple of four bytes.
    const std::size_t rowBytes = (std::size_t{static_cast<unsigned>(p.width)} * 3 + 3) & ~std::size_t{3};
    file.pixels.resize(rowBytes * static_cast<unsigned>(p.height));
    // Noise makes neighbouring rows differ, so a band that starts one row off shows up as
    // differing texels. The generator's top byte is used because its low bits repeat in short
    // cycles.
    std::uint32_t noise = 1;
    for (auto& byte : file.pixels)
      byte = static_cast<std::uint8_t>((noise = noise * 1664525u + 1013904223u) >> 24);
    const std::string path = folder_.File("large.bmp");
    testing_support::WriteBytes(path, BitmapBytes(file));
    package::PackedDib dib = package::LoadPackedDib(path.c_str());
    ASSERT_NE(dib, nullptr);
    // For 3000 x 1499 the result is 23 rows, far below 2048. If the whole square fitted one band,
    // the comparison would prove nothing about the joins.
    ASSERT_LT(package::StretchBandRows(p.width, p.height, kEdge, 256 * 1024), kEdge)
        << "the picture must take bands";

    const picture_fixtures::MemorySection reference(kEdge);
    ASSERT_TRUE(reference.IsValid());
    // This mode drops rows and columns instead of blending them, so each texel is one source pixel
    // and can be compared exactly.
    SetStretchBltMode(reference.dc(), COLORONCOLOR);
    package::DrawPackedDib(reference.dc(), 0, 0, kEdge, kEdge, dib.get(), 0, 0, p.width, p.height, SRCCOPY);
    // GDI may still hold the drawing in its batch; the section's memory may be read only after the
    // flush.
    GdiFlush();

    ASSERT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, nullptr), 1);
    ASSERT_EQ(texture_.edge(), kEdge);
    const std::uint32_t* expected = reference.texels();
    const auto* texels = reinterpret_cast<const std::uint32_t*>(texture_.texels());
    int differing = 0;
    // The mask leaves out the fourth byte, which carries no colour. Differences are counted, as a
    // separate check for each of some four million texels could flood the output.
    for (int i = 0; i < kEdge * kEdge; ++i) differing += (texels[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
  }
}

SIZE_T WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

// A 24-bit picture in memory, black.
package::PackedDib BlackPicture(int width, int height) {
  // A row of 3750 pixels is 11250 bytes, rounded up to 11252.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  package::PackedDib dib =
      package::AllocatePackedDib(sizeof(BITMAPINFOHEADER) + rowBytes * static_cast<std::uint32_t>(height));
  if (!dib) return dib;
  dib->biSize = sizeof(BITMAPINFOHEADER);
  dib->biWidth = width;
  dib->biHeight = height;
  dib->biPlanes = 1;
  dib->biBitCount = 24;
  dib->biCompression = BI_RGB;
  return dib;
}

// Six pictures made textures side by side, as the scene's workers make them: what GDI
// copied for them goes back. Their size is what a damaged header's 30000 x 4097 decodes
// to at 1/8, whose stretches in one piece each kept tens of megabytes.
TEST_F(FaceTextureInGl, SideBySideTexturesGiveTheirMemoryBack) {
  constexpr int kPictures = 6, kRounds = 3;
  // One picture of 3750 x 513 takes about 5.8 million bytes, so of the 18 made in the measured
  // rounds, two left in memory would already exceed these 8 MiB.
  constexpr SIZE_T kAllowedGrowth = 8u << 20;
  const auto sideBySide = [](int width, int height) {
    // The threads join when the vector goes out of scope, so on return from the lambda the workers
    // have ended and released what they own.
    std::vector<std::jthread> workers;
    for (int k = 0; k < kPictures; ++k) {
      workers.emplace_back([width, height] {
        package::PackedDib dib = BlackPicture(width, height);
        package::FaceTexture texture;
        package::MakeFaceTexture(nullptr, dib, texture, nullptr, 1024);
      });
    }
  };
  sideBySide(64, 48);  // threads, GDI and the texture path set themselves up
  const SIZE_T before = WorkingSet();
  // An eighth of 30000 x 4097, rounded up, is 3750 x 513.
  for (int r = 0; r < kRounds; ++r) sideBySide(3750, 513);
  const SIZE_T after = WorkingSet();
  // The message is built only on failure, when `after` is the larger, so the unsigned difference
  // cannot wrap.
  EXPECT_LT(after, before + kAllowedGrowth) << "grew by " << (after - before) / 1024 << " KiB";
}

TEST_F(FaceTextureInGl, SecondTextureReplacesTheFirstSection) {
  package::PackedDib dib = StripedPicture();
  ASSERT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, nullptr), 1);
  const HBITMAP first = texture_.section();
  const auto entries = package::DisplayPaletteEntries(EightBitFormat(3, 0, 3, 3, 2, 6));
  // Laid out like LOGPALETTE, whose declaration ends in a single entry, but with room for the full
  // 256 that the count announces.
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
  // GetObjectA returns 0 for a handle that no longer names an object, which shows that the
  // replaced section was freed and not just forgotten.
  EXPECT_EQ(GetObjectA(first, sizeof(info), &info), 0) << "the first section is deleted";
  // The second texture was made with a palette, and its texels must still be the picture's full
  // colours.
  ExpectStripesFillTheSquare();
  DeleteObject(palette);
}

TEST_F(FaceTextureInGl, EmptySlotChangesNothing) {
  package::PackedDib dib = StripedPicture();
  ASSERT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, nullptr), 1);
  const std::int32_t edge = texture_.edge();
  const HBITMAP section = texture_.section();
  const std::uint8_t* texels = texture_.texels();
  // The first call has emptied the slot, so this one gets no picture. It returns 0 and must leave
  // the finished texture in place, down to the same section and texel address.
  EXPECT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture_, nullptr), 0);
  EXPECT_EQ(texture_.edge(), edge);
  EXPECT_EQ(texture_.section(), section);
  EXPECT_EQ(texture_.texels(), texels);
}

TEST_F(FaceTextureInGl, TrueColourFormatNeedsNoPalette) {
  // The palette entries tested above belong to 8-bit formats; for the test window's format the
  // result is null.
  EXPECT_EQ(package::CreateDisplayPalette(gl_.dc()), nullptr);
}

}  // namespace
