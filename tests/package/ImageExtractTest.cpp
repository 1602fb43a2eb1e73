/*
 * Drives package::ExtractImage and package::ExtractPackedDib with JPEG streams that are mostly
 * encoded on the spot. A test writes a stream into a package in its own scratch folder, then
 * passes the offset WritePackage returned to the extraction, so an offset belongs to the package
 * written last. Results are judged as raw bytes: against a reference decoding, against sizes
 * worked out by hand, or against another extraction of the same stream. Failure cases also check
 * that the files can be opened exclusively afterwards, which shows that no handle was left behind.
 */
#include "package/ImageExtract.h"

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stop_token>
#include <thread>

#include "package/FaceTexture.h"
#include "package/JpegSlices.h"
#include "package/PackedDib.h"

#include "tests/package/PictureFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

using packwriter::EncodeJpeg;
using packwriter::JpegColour;
using packwriter::JpegOptions;
using picture_fixtures::Gradient;
using picture_fixtures::OpenExclusively;
using picture_fixtures::WritePackage;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian 32-bit field, as BMP headers store them. There is no bounds check, so the
// caller must know that at + 3 lies inside the vector.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // The top byte is cast before its shift because a byte promoted to int and shifted by 24 could
  // reach the sign bit.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A package holding `stream`, extracted; the BMP bytes, or nothing when ExtractImage failed.
struct Extraction {
  int result = 0;
  std::vector<std::uint8_t> bmp;
};

// The file names are fixed, so a second call in the same folder overwrites the first one's files.
// The bytes are read into memory before returning, so earlier results stay valid.
Extraction Extract(const ScratchFolder& folder, const std::vector<std::uint8_t>& stream) {
  const std::string package = folder.File("p.dat"), bmp = folder.File("p.bmp");
  const std::int32_t offset = WritePackage(package, stream);
  Extraction e;
  e.result = package::ExtractImage(package.c_str(), bmp.c_str(), offset);
  if (e.result) e.bmp = ReadBytes(bmp);
  return e;
}

// A stream whose frame header claims `width` x `height`.
std::vector<std::uint8_t> WithFrameSize(std::vector<std::uint8_t> stream, std::uint16_t width,
                                        std::uint16_t height) {
  // The bound i + 8 keeps the four writes below inside the stream. A stream without the marker
  // comes back unchanged.
  for (std::size_t i = 0; i + 8 < stream.size(); ++i) {
    // FF C0 is the marker of a baseline frame header, so progressive or arithmetic streams are not
    // altered. Two length bytes and one precision byte follow it, which puts the height at i + 5
    // and the width at i + 7.
    if (stream[i] == 0xFF && stream[i + 1] == 0xC0) {
      // JPEG stores these fields high byte first: 65500 is 0xFFDC and becomes FF, DC.
      stream[i + 5] = static_cast<std::uint8_t>(height >> 8);
      stream[i + 6] = static_cast<std::uint8_t>(height);
      stream[i + 7] = static_cast<std::uint8_t>(width >> 8);
      stream[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return stream;
}

// The peak belongs to the whole process and never falls. The difference of two readings therefore
// shows only growth beyond the highest use so far, not what a single call allocated.
SIZE_T PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

// The texel at the centre of quadrant q (0 top left, 1 top right, 2 bottom left,
// 3 bottom right of the upright picture) of a bottom-up texture, as R, G, B.
std::array<int, 3> QuadrantTexel(const package::FaceTexture& texture, int q) {
  const int edge = texture.edge();
  // With an edge of 1024, x is 256 or 768. The upper quadrants take row 768, because rows count
  // from the bottom.
  const int x = q % 2 == 0 ? edge / 4 : edge * 3 / 4, rowFromBottom = q < 2 ? edge * 3 / 4 : edge / 4;
  const std::uint8_t* t = texture.texels() + (static_cast<std::size_t>(rowFromBottom) * edge + x) * 4;
  // Texels are stored blue first, so the bytes are turned round to match the R, G, B order of the
  // expected colours.
  return {t[2], t[1], t[0]};
}

// Photos far larger than the texture they make are decoded at a fraction of their size:
// neither the memory of the call nor the file grows with the photo, and the texture
// shows the whole picture upright. Pictures that are needed whole stay whole.
TEST(ExtractImage, PhotosDecodeOnlyAsLargeAsTheirTextureNeeds) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat");
  constexpr std::int32_t kEdgeLimit = 1024;
  // 48 MiB. The 12000 x 9000 photo held whole at 3 bytes a pixel would take 324,000,000 bytes, far
  // beyond this.
  constexpr SIZE_T kAllowedPeakGrowth = 48u << 20;
  struct Case {
    int width, height;
    // At 1/8, 12000 x 9000 gives 1500 x 1125 and 30000 x 200 gives 3750 x 25. 1920 x 1080 stays
    // whole, as half of it would be 960 wide, less than the edge limit of 1024.
    int decodedWidth, decodedHeight;
  };
  for (const Case c :
       {Case{12000, 9000, 1500, 1125}, Case{30000, 200, 3750, 25}, Case{1920, 1080, 1920, 1080}}) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    // Read before the photo is encoded, so encoding and writing the package count towards the
    // allowed growth too.
    const SIZE_T peakBefore = PeakWorkingSet();
    const std::int32_t offset =
        WritePackage(package, picture_fixtures::EncodeQuadrantPhoto(c.width, c.height));
    package::PackedDib dib = package::ExtractPackedDib(package.c_str(), offset, {.edgeLimit = kEdgeLimit});
    ASSERT_NE(dib, nullptr) << name;
    EXPECT_EQ(dib->biWidth, c.decodedWidth) << name;
    EXPECT_EQ(dib->biHeight, c.decodedHeight) << name;
    package::FaceTexture texture;
    ASSERT_EQ(package::MakeFaceTexture(nullptr, dib, texture, nullptr, kEdgeLimit), 1) << name;
    ASSERT_EQ(texture.edge(), kEdgeLimit) << name;
    // Checking the four quadrants separately shows orientation as well as completeness: a picture
    // stored upside down would show quadrant 2's colour in quadrant 0. The tolerance of 8 levels
    // leaves room for JPEG loss and scaling.
    for (int q = 0; q < 4; ++q) {
      const auto& colour = picture_fixtures::kQuadrantColours[q];
      const std::array<int, 3> texel = QuadrantTexel(texture, q);
      for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(texel[channel], colour[channel], 8)
            << name << " quadrant " << q << " channel " << channel;
    }
    // The subtraction is unsigned but cannot wrap, since a later peak is never below an earlier
    // one.
    EXPECT_LT(PeakWorkingSet() - peakBefore, kAllowedPeakGrowth) << name;
  }
}

// A picture cut into slices that decode side by side gives the very file one decoder
// gives, at every scale and sampling at which it is cut, with as many decoders as
// slices or fewer, which then share the slices out; and where a row's colour depends on
// its neighbours (4:2:0 at full size) it is not cut at all.
TEST(ExtractImage, SlicedDecodingWritesTheFileOneDecoderWrites) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat"), bmp = folder.File("p.bmp");
  // These options choose how chroma is stored: full keeps it at full resolution (4:4:4), while
  // across halves it only along a row (4:2:2), so no row needs its neighbours' chroma.
  const JpegOptions full{.subsampleChroma = false}, across{.subsampleChromaRows = false},
      gray{.colour = JpegColour::kGrayscale};
  struct Case {
    std::string name;
    int width, height;
    JpegOptions options;
    std::int32_t edgeLimit;
  };
  // The edge limit selects the scale. For a width of 4000, a limit of 1024 gives 1/2, since 1/4
  // would leave 1000, below the limit; 512 gives 1/4 and 256 gives 1/8. A limit of 0 keeps the
  // full size.
  const Case cases[] = {
      {"4:2:0 at 1/8", 4000, 2400, {}, 256},         {"4:2:0 at 1/4", 4000, 2400, {}, 512},
      {"4:2:0 at 1/2", 4000, 2400, {}, 1024},        {"4:2:0 at full size", 4000, 2400, {}, 0},
      {"odd size at 1/4", 4001, 2333, {}, 512},      {"4:4:4 at full size", 2048, 1040, full, 0},
      {"4:2:2 at full size", 2048, 1040, across, 0}, {"grayscale at full size", 2048, 1040, gray, 0},
  };
  constexpr int kDecoderCounts[] = {2, 4};
  for (const Case& c : cases) {
    const Bytes stream = EncodeJpeg(Gradient(c.width, c.height), c.options);
    // Without this check the test could pass for nothing: a stream that cannot be cut would be
    // decoded whole each time and match itself.
    ASSERT_GE(package::CutIntoSlices(stream, 4, package::kLeastMcusPerSlice).slices.size(), 2u) << c.name;
    const std::int32_t offset = WritePackage(package, stream);
    ASSERT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(), offset, {.edgeLimit = c.edgeLimit}), 1)
        << c.name;
    // Must be read now, because the runs below write to the same BMP path.
    const Bytes whole = ReadBytes(bmp);
    for (const int decoders : kDecoderCounts) {
      ASSERT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(), offset,
                                      {.edgeLimit = c.edgeLimit, .decoders = decoders}),
                1)
          << c.name << ", " << decoders << " decoders";
      EXPECT_TRUE(ReadBytes(bmp) == whole) << c.name << ", " << decoders << " decoders";
    }
  }
}

// Decoding in memory gives, byte for byte, the block that loading the file gives: padded
// rows, gray pictures, scaled and sliced decoding, and a stream that ends early.
TEST(ExtractImage, InMemoryDecodingGivesTheBlockTheLoadedFileGives) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat"), bmp = folder.File("p.bmp");
  // A row of 301 pixels is 903 bytes, padded to 904, so this picture has one pad byte per row.
  const Bytes colour = EncodeJpeg(Gradient(301, 203));
  struct Case {
    std::string name;
    Bytes stream;
    package::ExtractOptions options;
  };
  const Case cases[] = {
      {"padded rows", colour, {}},
      {"grayscale", EncodeJpeg(Gradient(64, 48), {.colour = JpegColour::kGrayscale}), {}},
      {"sliced at 1/4", EncodeJpeg(Gradient(4001, 2333)), {.edgeLimit = 512, .decoders = 4}},
      {"ending early", Bytes(colour.begin(), colour.begin() + colour.size() / 2), {}},
  };
  for (const Case& c : cases) {
    const std::int32_t offset = WritePackage(package, c.stream);
    ASSERT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(), offset, c.options), 1) << c.name;
    // Loads the file that the call just above wrote; the next case overwrites it.
    const package::PackedDib loaded = package::LoadPackedDib(bmp.c_str());
    const package::PackedDib decoded = package::ExtractPackedDib(package.c_str(), offset, c.options);
    ASSERT_NE(decoded, nullptr) << c.name;
    // The span compared is the 40-byte info header plus the pixel bytes as the loaded block counts
    // them.
    const std::size_t bytes = 40 + loaded->biSizeImage;
    // This has to hold before memcmp, which would otherwise read past the end of the decoded
    // block.
    ASSERT_GE(picture_fixtures::BlockSize(decoded.get()), bytes) << c.name;
    EXPECT_EQ(std::memcmp(decoded.get(), loaded.get(), bytes), 0) << c.name;
  }
}

TEST(ExtractImage, GiantClaimsAreRefusedUnderAnEdgeLimit) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat"), bmp = folder.File("p.bmp");
  // Only 16 x 16 pixels of data stand behind the claimed sizes, so the accepted cases also show
  // that running out of data is not a failure.
  const auto good = EncodeJpeg(Gradient(16, 16));
  struct Case {
    std::uint16_t width, height;
    std::int32_t edgeLimit;
    int result;
  };
  // At 1/8: 8188 x 8188, 8188 x 512 and 3750 x 513 against 4 x 1024 x 1024 pixels; under
  // a small limit a camera photo still decodes, to 750 x 500.
  for (const Case c : {Case{65500, 65500, 1024, 0}, Case{65500, 4096, 1024, 1}, Case{30000, 4097, 1024, 1},
                       Case{6000, 4000, 256, 1}}) {
    const std::int32_t offset = WritePackage(package, WithFrameSize(good, c.width, c.height));
    EXPECT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(), offset, {.edgeLimit = c.edgeLimit}),
              c.result)
        << c.width << "x" << c.height << " limit " << c.edgeLimit;
    EXPECT_EQ(package::ExtractPackedDib(package.c_str(), offset, {.edgeLimit = c.edgeLimit}) != nullptr,
              c.result == 1)
        << c.width << "x" << c.height << " limit " << c.edgeLimit << " in memory";
  }
}

TEST(ExtractImage, AStopRequestEndsTheDecodingAsAFailure) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat"), bmp = folder.File("p.bmp");
  const std::int32_t offset = WritePackage(package, picture_fixtures::EncodeQuadrantPhoto(4000, 3000));
  std::stop_source stop;
  // Requested before either call, so the outcome does not depend on timing.
  stop.request_stop();
  EXPECT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(), offset, {.stop = stop.get_token()}), 0);
  EXPECT_EQ(package::ExtractPackedDib(package.c_str(), offset, {.stop = stop.get_token()}), nullptr);
  EXPECT_TRUE(OpenExclusively(package));
  EXPECT_TRUE(OpenExclusively(bmp));
}

TEST(ExtractImage, OnePixelGivesTheWholeHeaderTable) {
  ScratchFolder folder;
  const Extraction e = Extract(folder, EncodeJpeg(Gradient(1, 1)));
  ASSERT_EQ(e.result, 1);
  const std::vector<std::uint8_t> headers = {
      'B', 'M', 58, 0, 0, 0,        // bfSize
      0,   0,   0,  0,              // reserved
      54,  0,   0,  0,              // bfOffBits
      40,  0,   0,  0,              // biSize
      1,   0,   0,  0, 1, 0, 0, 0,  // width, height (bottom-up)
      1,   0,   24, 0,              // planes, bit count
      0,   0,   0,  0, 0, 0, 0, 0,  // BI_RGB, biSizeImage 0
      0,   0,   0,  0, 0, 0, 0, 0,  // no density (the encoder writes dots per inch)
      0,   0,   0,  0, 0, 0, 0, 0,  // biClrUsed, biClrImportant
  };
  // 54 header bytes plus one row: 3 bytes of pixel and 1 of padding.
  ASSERT_EQ(e.bmp.size(), 58u);
  EXPECT_EQ(std::vector<std::uint8_t>(e.bmp.begin(), e.bmp.begin() + 54), headers);
  EXPECT_EQ(e.bmp[57], 0) << "pad byte";
}

TEST(ExtractImage, RowsArePaddedWithZerosToWholeWords) {
  ScratchFolder folder;
  struct Case {
    int width;
    std::uint32_t stride;
  };
  // The stride is width * 3 rounded up to a multiple of 4: 3 to 4, 6 to 8, 9 to 12, 12 stays, 15
  // to 16. Width 4 has no padding, so the innermost loop does not run for it.
  for (const Case c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}}) {
    const int height = 3;
    const Extraction e = Extract(folder, EncodeJpeg(Gradient(c.width, height)));
    ASSERT_EQ(e.result, 1) << c.width;
    ASSERT_EQ(e.bmp.size(), 54 + c.stride * height) << c.width;
    // Offset 2 is bfSize, which has to count the padding as well.
    EXPECT_EQ(U32At(e.bmp, 2), e.bmp.size());
    for (int row = 0; row < height; ++row) {
      for (std::uint32_t pad = c.width * 3; pad < c.stride; ++pad)
        EXPECT_EQ(e.bmp[54 + row * c.stride + pad], 0) << "width " << c.width << " row " << row;
    }
  }
}

// Every stream kind the decoder takes gives the library's own default pixels, bottom row
// first and blue first; grayscale becomes three equal bytes.
TEST(ExtractImage, PixelsAreTheDefaultDecodingBottomUpInBlueGreenRed) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    JpegOptions options;
    // Neither side is a multiple of 8, so the last blocks are only partly used, and rows of 111
    // bytes need one pad byte.
    int width = 37, height = 23;
  };
  const Case cases[] = {
      {"baseline", {}},
      {"progressive", {.progressive = true}},
      {"arithmetic", {.arithmetic = true}},
      {"grayscale", {.colour = JpegColour::kGrayscale}},
      {"low quality", {.quality = 20}},
      {"tall enough for several bands of rows, the last one shorter", {}, 301, 1000},
  };
  for (const Case& c : cases) {
    const auto stream = EncodeJpeg(Gradient(c.width, c.height), c.options);
    const auto reference = picture_fixtures::DefaultDecoding(stream);
    const Extraction e = Extract(folder, stream);
    ASSERT_EQ(e.result, 1) << c.name;
    const int stride = (reference.width * 3 + 3) & ~3;
    // Also guards the indexing below, which relies on this exact size.
    ASSERT_EQ(e.bmp.size(), 54u + stride * reference.height) << c.name;
    // Counted rather than checked pixel by pixel, so a wrong decoding gives one failure per case
    // instead of thousands.
    int mismatches = 0;
    for (int y = 0; y < reference.height; ++y) {
      // Row 0 of the reference is the top one and stands last in the file. For 37 x 23 it begins
      // at 54 + 22 * 112 = 2518.
      const std::uint8_t* fileRow = &e.bmp[54 + (reference.height - 1 - y) * stride];
      for (int x = 0; x < reference.width; ++x) {
        const std::uint8_t* sample = &reference.samples[(y * reference.width + x) * reference.components];
        const bool gray = reference.components == 1;
        const std::uint8_t red = sample[0], green = gray ? sample[0] : sample[1],
                           blue = gray ? sample[0] : sample[2];
        const std::uint8_t* bgr = fileRow + x * 3;
        mismatches += bgr[0] != blue || bgr[1] != green || bgr[2] != red;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.name;
  }
}

TEST(ExtractImage, PelsPerMeterOnlyForDotsPerCentimetre) {
  ScratchFolder folder;
  struct Case {
    std::uint8_t unit;
    std::uint32_t x, y;
  };
  // Unit 2 is dots per centimetre, so 28 and 30 become 2800 and 3000 per metre. Unit 1 (dots per
  // inch) and unit 0 (no unit) must leave both fields zero.
  for (const Case c : {Case{2, 2800, 3000}, Case{1, 0, 0}, Case{0, 0, 0}}) {
    const Extraction e =
        Extract(folder, EncodeJpeg(Gradient(2, 2), {.densityUnit = c.unit, .xDensity = 28, .yDensity = 30}));
    ASSERT_EQ(e.result, 1);
    // Offsets 38 and 42 are biXPelsPerMeter and biYPelsPerMeter, counted from the start of the
    // file.
    EXPECT_EQ(U32At(e.bmp, 38), c.x) << "unit " << int{c.unit};
    EXPECT_EQ(U32At(e.bmp, 42), c.y) << "unit " << int{c.unit};
  }
}

TEST(ExtractImage, BadStreamsFailAndLeaveNothingOpen) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat"), bmp = folder.File("p.bmp");
  const auto good = EncodeJpeg(Gradient(16, 16));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::int32_t offsetShift;  // added to the stream's offset
  };
  // The first shift gives offset 0 only while WritePackage puts the stream at 5654; a change to
  // the fixture's layout must be followed here. The huge picture has no edge limit and would need
  // 196,500 * 65,500 bytes, about 12.9 billion, more than the 32-bit bfSize can hold.
  const Case cases[] = {
      {"offset 0 reads the package's text", good, -static_cast<std::int32_t>(5654)},
      {"offset past the end", good, 100000},
      {"negative offset", good, -100000},
      {"four components", EncodeJpeg(Gradient(16, 16), {.colour = JpegColour::kCmyk}), 0},
      {"cut inside the headers", std::vector<std::uint8_t>(good.begin(), good.begin() + 120), 0},
      {"huge dimensions", WithFrameSize(good, 65500, 65500), 0},
      {"no stream at all", {}, 0},
  };
  for (const Case& c : cases) {
    const std::int32_t offset = WritePackage(package, c.stream) + c.offsetShift;
    EXPECT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(), offset), 0) << c.name;
    EXPECT_EQ(package::ExtractPackedDib(package.c_str(), offset), nullptr) << c.name;
    EXPECT_TRUE(OpenExclusively(package)) << c.name;
    EXPECT_TRUE(OpenExclusively(bmp)) << c.name;
  }
}

TEST(ExtractImage, UnopenableFilesFail) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat");
  const std::int32_t offset = WritePackage(package, EncodeJpeg(Gradient(4, 4)));
  EXPECT_EQ(package::ExtractImage(folder.File("none.dat").c_str(), folder.File("a.bmp").c_str(), offset), 0);
  EXPECT_EQ(package::ExtractPackedDib(folder.File("none.dat").c_str(), offset), nullptr);
  // Holds only if the package is opened before the BMP is created.
  EXPECT_FALSE(testing_support::FileExists(folder.File("a.bmp"))) << "no BMP without a package";
  // The folder "missing" does not exist, so the output cannot be created. The check below then
  // shows that the package was closed on this path as well.
  EXPECT_EQ(package::ExtractImage(package.c_str(), folder.File("missing\\a.bmp").c_str(), offset), 0);
  EXPECT_TRUE(OpenExclusively(package));
}

TEST(ExtractImage, FullDiskIsAFailure) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat");
  const std::int32_t offset = WritePackage(package, EncodeJpeg(Gradient(64, 64)));
  // Where drive Z: stands for the root of a Linux system, as under Wine by default, this is
  // /dev/full, which opens but refuses writes for lack of space. Without such a drive the open
  // itself fails, which has to give 0 too.
  EXPECT_EQ(package::ExtractImage(package.c_str(), "Z:\\dev\\full", offset), 0);
}

TEST(ExtractImage, StreamEndingEarlyStillGivesTheWholePicture) {
  ScratchFolder folder;
  const auto stream = EncodeJpeg(Gradient(64, 48));
  const Extraction e =
      Extract(folder, std::vector<std::uint8_t>(stream.begin(), stream.begin() + stream.size() / 2));
  ASSERT_EQ(e.result, 1);
  // The size follows the header's dimensions, not the data that arrived: 192 bytes a row, already
  // a multiple of 4, times 48 rows.
  EXPECT_EQ(e.bmp.size(), 54u + 64 * 3 * 48);
}

TEST(ExtractImage, SecondCallReplacesTheFile) {
  ScratchFolder folder;
  const std::string package = folder.File("p.dat"), bmp = folder.File("p.bmp");
  // The larger picture goes first: its file has 54 + 120 * 30 = 3654 bytes, so a second call that
  // did not truncate would leave more than 58.
  std::int32_t offset = WritePackage(package, EncodeJpeg(Gradient(40, 30)));
  ASSERT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(), offset), 1);
  offset = WritePackage(package, EncodeJpeg(Gradient(1, 1)));
  ASSERT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(), offset), 1);
  EXPECT_EQ(ReadBytes(bmp).size(), 58u);
}

// Pictures of several bands each, extracted at once from threads of their own, come
// out as they do one after another.
TEST(ExtractImage, ConcurrentCallsGiveTheFilesOfSeparateCalls) {
  ScratchFolder folder;
  constexpr int kCalls = 4;
  std::vector<std::string> packages, alone, together;
  std::vector<std::int32_t> offsets;
  for (int i = 0; i < kCalls; ++i) {
    const std::string n = std::to_string(i);
    packages.push_back(folder.File("p" + n + ".dat"));
    alone.push_back(folder.File("alone" + n + ".bmp"));
    together.push_back(folder.File("together" + n + ".bmp"));
    // The sizes differ from call to call, from 301 x 900 to 325 x 1020, so output that landed in
    // the wrong file would not match.
    offsets.push_back(WritePackage(packages[i], EncodeJpeg(Gradient(301 + 8 * i, 900 + 40 * i))));
    // The reference files are finished before a thread starts. A failing ASSERT returns from the
    // test, and doing that with unjoined threads would end the process.
    ASSERT_EQ(package::ExtractImage(packages[i].c_str(), alone[i].c_str(), offsets[i]), 1);
  }
  int results[kCalls] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    // i is captured by value because the loop goes on changing it. The rest is shared by reference
    // without a lock: each thread writes only its own element of results, and the vectors it reads
    // do not change until the joins.
    threads.emplace_back(
        [&, i] { results[i] = package::ExtractImage(packages[i].c_str(), together[i].c_str(), offsets[i]); });
  }
  // The results and files may be read only after this, when the threads have finished writing.
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(results[i], 1) << i;
    EXPECT_TRUE(ReadBytes(together[i]) == ReadBytes(alone[i])) << i;
  }
}

}  // namespace
