/*
 * Checks how bitmap files become packed DIBs, one memory block holding a 40-byte info header, the
 * colour table or masks, and the pixels. A test describes a file with BitmapFile, BitmapBytes
 * turns it into bytes, and LoadPackedDib reads it back from a scratch folder; the resulting block
 * is then compared byte by byte. Refused files must give null, and both outcomes must leave the
 * file closed. The last test draws without a bitmap into a memory section.
 */
#include "package/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "package/ImageExtract.h"
#include "tests/package/PictureFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

using picture_fixtures::BitmapBytes;
using picture_fixtures::BitmapFile;
using picture_fixtures::BlockSize;
using picture_fixtures::OpenExclusively;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

using Bytes = std::vector<std::uint8_t>;

// Copies the whole block, header included, taking its length from the global heap and not from the
// header fields under test.
Bytes BlockBytes(const package::PackedDib& dib) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(dib.get());
  return Bytes(first, first + BlockSize(dib.get()));
}

// Counts up from `first`, so a lost, doubled or shifted byte shows in a comparison. Values wrap
// after 255; the counts used here stay below that, which keeps zero free to mean a missing byte.
Bytes Sequence(std::size_t count, int first = 1) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

Bytes Truncated(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LoadPackedDib, ExtractedOnePixelFileLoadsIntoAFortyFourByteBlock) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat"), bmp = folder.File("p.bmp"),
                    bare = folder.File("bare.bmp");
  const auto offset =
      picture_fixtures::WritePackage(package, packwriter::EncodeJpeg(picture_fixtures::Gradient(1, 1)));
  ASSERT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(), offset), 1);
  const Bytes file = ReadBytes(bmp);
  // Dropping the 14-byte file header leaves a file that begins with the info header, a form the
  // loader accepts too.
  WriteBytes(bare, Bytes(file.begin() + 14, file.end()));

  const package::PackedDib withHeader = package::LoadPackedDib(bmp.c_str());
  ASSERT_NE(withHeader, nullptr);
  // One 24-bit pixel takes 3 bytes, padded to a 4-byte row, so the block is 40 + 4 = 44 bytes.
  EXPECT_EQ(BlockSize(withHeader.get()), 44u);
  EXPECT_EQ(withHeader->biSizeImage, 4u);
  // In the file the pixels start at 14 + 40 = 54, there being no colour table at 24 bits.
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()),
            Bytes(package::DibPixels(withHeader.get()), package::DibPixels(withHeader.get()) + 4));

  const package::PackedDib withoutHeader = package::LoadPackedDib(bare.c_str());
  ASSERT_NE(withoutHeader, nullptr);
  EXPECT_EQ(BlockBytes(withoutHeader), BlockBytes(withHeader));
}

// The block after its info header: the colour table (with masks) and the pixels.
struct HeaderCase {
  const char* name;
  BitmapFile file;
  // Expected after loading, not what the file states: a file with biSizeImage 0 and a 5x2 picture
  // of 24 bits must come back with 32, since 15 bytes a row pad to 16.
  std::uint32_t sizeImage, clrUsed, clrImportant;
  Bytes tableAndPixels;
};

// OS/2 tables hold three bytes a colour, 768 in all. The three channels run differently, so a swap
// would show.
Bytes Os2Table() {
  Bytes table;
  for (int i = 0; i < 256; ++i)
    table.insert(table.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
  return table;
}

// The same colours as a packed DIB holds them, with a zero fourth byte: 1024 bytes instead of 768.
// The pixels therefore lie further from the header than they do in the file.
Bytes WidenedOs2Table() {
  Bytes table;
  for (int i = 0; i < 256; ++i)
    table.insert(table.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 0});
  return table;
}

// Red 0xF800, green 0x07E0 and blue 0x001F, as three little-endian 32-bit masks.
const Bytes kMasks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};

TEST(LoadPackedDib, HeaderRulesAndWhereTablesAndPixelsLand) {
  // Without a file header there is no stored pixel offset, so the loader must work out the table's
  // length from the header. With biClrUsed 0, 4 bits give 16 colours, or 64 table bytes. The short
  // file holds 10 of its 4 * 12 = 48 pixel bytes, and the other 38 must read as zero.
  const HeaderCase cases[] = {
      {"24-bit 5x2 with biSizeImage 0",
       {.width = 5, .height = 2, .pixels = Sequence(32)},
       32,
       0,
       0,
       Sequence(32)},
      {"OS/2 8-bit",
       {.headerSize = 12,
        .width = 1,
        .height = 1,
        .bitCount = 8,
        .table = Os2Table(),
        .pixels = {7, 0, 0, 0}},
       4,
       256,
       256,
       Concat(WidenedOs2Table(), {7, 0, 0, 0})},
      {"OS/2 8-bit without file header",
       {.fileHeader = false,
        .headerSize = 12,
        .width = 1,
        .height = 1,
        .bitCount = 8,
        .table = Os2Table(),
        .pixels = {7, 0, 0, 0}},
       4,
       256,
       256,
       Concat(WidenedOs2Table(), {7, 0, 0, 0})},
      {"OS/2 24-bit without file header: pixels right after the 12 bytes",
       {.fileHeader = false, .headerSize = 12, .width = 4, .height = 3, .pixels = Sequence(36)},
       36,
       0,
       0,
       Sequence(36)},
      {"4-bit with biClrUsed 0",
       {.width = 2, .height = 1, .bitCount = 4, .table = Sequence(64), .pixels = {0x12, 0, 0, 0}},
       4,
       16,
       0,
       Concat(Sequence(64), {0x12, 0, 0, 0})},
      {"32-bit BI_RGB without file header reads no masks",
       {.fileHeader = false, .width = 1, .height = 1, .bitCount = 32, .pixels = {1, 2, 3, 4}},
       4,
       0,
       0,
       {1, 2, 3, 4}},
      {"16-bit BI_BITFIELDS without file header",
       {.fileHeader = false,
        .width = 2,
        .height = 1,
        .bitCount = 16,
        .compression = BI_BITFIELDS,
        .table = kMasks565,
        .pixels = {1, 2, 3, 4}},
       4,
       0,
       0,
       Concat(kMasks565, {1, 2, 3, 4})},
      {"16-bit BI_BITFIELDS with masks and two colours",
       {.width = 2,
        .height = 1,
        .bitCount = 16,
        .compression = BI_BITFIELDS,
        .clrUsed = 2,
        .table = Concat(kMasks565, Sequence(8, 100)),
        .pixels = {1, 2, 3, 4}},
       4,
       2,
       0,
       Concat(Concat(kMasks565, Sequence(8, 100)), {1, 2, 3, 4})},
      {"short file: the missing pixels are zero",
       {.width = 4, .height = 4, .pixels = Sequence(10)},
       48,
       0,
       0,
       Concat(Sequence(10), Bytes(38, 0))},
      {"stated biSizeImage too small for the rows",
       {.width = 4, .height = 4, .sizeImage = 4, .pixels = Sequence(48)},
       48,
       0,
       0,
       Sequence(48)},
  };
  ScratchFolder folder;
  const std::string path = folder.File("t.bmp");
  for (const HeaderCase& c : cases) {
    WriteBytes(path, BitmapBytes(c.file));
    const package::PackedDib loaded = package::LoadPackedDib(path.c_str());
    ASSERT_NE(loaded, nullptr) << c.name;
    // Tried while the block is still held, so the loader must have closed the file before it
    // returned.
    EXPECT_TRUE(OpenExclusively(path)) << c.name;
    const BITMAPINFOHEADER& h = *loaded;
    EXPECT_EQ(h.biSize, 40u) << c.name;
    EXPECT_EQ(h.biWidth, c.file.width) << c.name;
    EXPECT_EQ(h.biHeight, c.file.height) << c.name;
    EXPECT_EQ(h.biBitCount, c.file.bitCount) << c.name;
    EXPECT_EQ(h.biSizeImage, c.sizeImage) << c.name;
    EXPECT_EQ(h.biClrUsed, c.clrUsed) << c.name;
    EXPECT_EQ(h.biClrImportant, c.clrImportant) << c.name;
    const Bytes block = BlockBytes(loaded);
    EXPECT_EQ(Bytes(block.begin() + 40, block.end()), c.tableAndPixels) << c.name;
    // Pixels end the block. For the OS/2 8-bit case that is 40 + 1024 + 4 = 1068 bytes, with the
    // pixels at 1064.
    EXPECT_EQ(package::DibPixels(loaded.get()) - reinterpret_cast<const std::uint8_t*>(loaded.get()),
              static_cast<std::ptrdiff_t>(block.size() - c.sizeImage))
        << c.name;
  }
}

TEST(LoadPackedDib, RefusedFilesGiveNullAndStayClosed) {
  // Several sizes are picked to wrap in 32 bits: 0xFFFFFFF0 pixel bytes plus a 40-byte header come
  // to 24, and 0x40000000 colours of 4 bytes come to 0. A loader that multiplied or added without
  // checking would allocate too little. The first case keeps 40 of 54 bytes, which leaves 26 of
  // the info header.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"fewer than 40 header bytes", Truncated(BitmapBytes({}), 40)},
      {"108-byte header", BitmapBytes({.headerSize = 108})},
      {"124-byte header", BitmapBytes({.headerSize = 124})},
      {"top-down", BitmapBytes({.width = 2, .height = -2, .pixels = Sequence(16)})},
      {"negative width", BitmapBytes({.width = -2, .height = 2, .pixels = Sequence(16)})},
      {"row size overflows", BitmapBytes({.width = 0x7FFFFFFF, .height = 0x7FFFFFFF, .bitCount = 32})},
      {"beyond the largest picture", BitmapBytes({.width = 20000, .height = 20000})},
      {"huge biSizeImage", BitmapBytes({.width = 1, .height = 1, .sizeImage = 0xFFFFFFF0})},
      {"huge biClrUsed", BitmapBytes({.width = 1, .height = 1, .bitCount = 8, .clrUsed = 0x40000000})},
      {"empty file", {}},
  };
  ScratchFolder folder;
  const std::string path = folder.File("bad.bmp");
  for (const auto& c : cases) {
    WriteBytes(path, c.bytes);
    EXPECT_EQ(package::LoadPackedDib(path.c_str()), nullptr) << c.name;
    EXPECT_TRUE(OpenExclusively(path)) << c.name;
  }
  // This path was never written, so it covers a file that is absent instead of malformed.
  EXPECT_EQ(package::LoadPackedDib(folder.File("none.bmp").c_str()), nullptr);
}

TEST(LoadPackedDib, EveryPathThatFitsLoads) {
  ScratchFolder folder;
  const Bytes file = BitmapBytes({.width = 1, .height = 1, .pixels = Sequence(4)});
  // With its NUL, 127 characters just fill a 128-byte buffer and 128 do not; 259 and a NUL make
  // 260, which is MAX_PATH.
  for (const std::size_t length : {std::size_t{127}, std::size_t{128}, std::size_t{259}}) {
    const std::string stem = folder.File("");
    // Keeps the unsigned subtraction below from wrapping when the scratch folder's own path is
    // long.
    ASSERT_LT(stem.size() + 4, length);
    const std::string path = stem + std::string(length - stem.size() - 4, 'p') + ".bmp";
    WriteBytes(path, file);
    EXPECT_NE(package::LoadPackedDib(path.c_str()), nullptr) << length << " characters";
  }
}

TEST(DrawPackedDib, WithoutBitmapFillsWithTheRasterOperation) {
  const picture_fixtures::MemorySection section(4);
  ASSERT_TRUE(section.IsValid());
  // Starts all 16 texels white, so the black fill shows exactly how far it reached.
  std::memset(section.texels(), 0xFF, 4 * 4 * 4);
  package::DrawPackedDib(section.dc(), 0, 0, 2, 4, nullptr, 0, 0, 0, 0, BLACKNESS);
  // GDI may hold drawing calls back in a batch; they must be finished before the section's memory
  // is read directly.
  GdiFlush();
  const std::uint32_t* texels = section.texels();
  for (int y = 0; y < 4; ++y) {
    // Columns 0 and 1 must be black and 2 and 3 untouched. The fill spans the full height, so row
    // order does not matter, and the mask drops the fourth byte, which carries no colour.
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(texels[y * 4 + x] & 0xFFFFFF, x < 2 ? 0u : 0xFFFFFFu) << x << "," << y;
  }
}

}  // namespace
