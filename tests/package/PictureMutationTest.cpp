// A bounded, seeded run of damaged input through the whole picture chain: damaged JPEG
// streams through extraction, damaged bitmap files through loading, and whatever loads
// through texture making in a real GL context. It stops after a fixed number of cases;
// the seed makes every run the same, so a failure names a case that can be replayed.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "package/FaceTexture.h"
#include "package/ImageExtract.h"
#include "package/PackedDib.h"
#include "tests/package/PictureFixtures.h"
#include "tests/support/Damage.h"
#include "tests/support/TestFiles.h"

namespace {

using picture_fixtures::BitmapBytes;
using picture_fixtures::BitmapFile;
using picture_fixtures::OpenExclusively;
using testing_support::Damage;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSeed = 20240611;
constexpr int kDamagedStreams = 2500;
constexpr int kDamagedBitmaps = 2500;
// Giant claims take the same code path as small ones, only slower: textures beyond this
// edge are left out so that the run stays short.
constexpr std::int32_t kLargestTextureMade = 1024;
// A picture large enough to be cut into slices, damaged fewer times: each case decodes
// a few megapixels on several threads.
constexpr int kDamagedSlicedStreams = 150;
// At 1/4 scale, where no row of 4:2:0 depends on its neighbours, so it is cut.
constexpr std::int32_t kSlicedEdgeLimit = 512;
constexpr int kDecoders = 4;

std::vector<Bytes> SeedStreams() {
  using packwriter::EncodeJpeg;
  using picture_fixtures::Gradient;
  return {EncodeJpeg(Gradient(48, 32)), EncodeJpeg(Gradient(40, 24), {.progressive = true}),
          EncodeJpeg(Gradient(33, 17), {.colour = packwriter::JpegColour::kGrayscale}),
          EncodeJpeg(Gradient(24, 16), {.quality = 50, .densityUnit = 2, .xDensity = 28, .yDensity = 30})};
}

Bytes Filled(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37);
  return bytes;
}

std::vector<Bytes> SeedBitmaps(const Bytes& extracted) {
  const Bytes masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  const Bytes rle8 = {4, 1, 4, 2, 0, 0, 0, 3, 9, 8, 7, 0, 0, 0, 1};
  return {
      extracted,
      BitmapBytes({.width = 16, .height = 8, .bitCount = 8, .table = Filled(1024), .pixels = Filled(128)}),
      BitmapBytes({.fileHeader = false,
                   .width = 16,
                   .height = 8,
                   .bitCount = 4,
                   .table = Filled(64),
                   .pixels = Filled(64)}),
      BitmapBytes({.headerSize = 12,
                   .width = 16,
                   .height = 8,
                   .bitCount = 8,
                   .table = Filled(768),
                   .pixels = Filled(128)}),
      BitmapBytes({.width = 8,
                   .height = 8,
                   .bitCount = 16,
                   .compression = BI_BITFIELDS,
                   .table = masks,
                   .pixels = Filled(128)}),
      BitmapBytes({.fileHeader = false, .width = 8, .height = 4, .bitCount = 32, .pixels = Filled(128)}),
      BitmapBytes({.width = 8,
                   .height = 2,
                   .bitCount = 8,
                   .compression = BI_RLE8,
                   .sizeImage = static_cast<std::uint32_t>(rle8.size()),
                   .table = Filled(1024),
                   .pixels = rle8}),
  };
}

// Bytes in use on all heaps of the process: a failure that leaves memory behind shows
// here after a few thousand cases.
std::size_t BusyHeapBytes() {
  std::array<HANDLE, 64> heaps{};
  const DWORD count = std::min<DWORD>(GetProcessHeaps(heaps.size(), heaps.data()), heaps.size());
  std::size_t busy = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return busy;
}

class PictureMutation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.IsCurrent()) << "no OpenGL context on the test display";
    // The decoder reports every damaged stream on the standard error stream.
    std::freopen("NUL", "w", stderr);
  }

  // A damaged stream that extracts gives a complete file that loads and makes a
  // texture; the package and the file are left closed either way.
  void ExtractDamaged(const Bytes& stream, Damage& damage, const package::ExtractOptions& options,
                      const std::string& what) {
    const std::string package = folder_.File("p.dat"), bmp = folder_.File("p.bmp");
    std::int32_t offset = picture_fixtures::WritePackage(package, stream);
    if (damage.Below(50) == 0) offset += static_cast<std::int32_t>(damage.Below(1 << 20));
    if (package::ExtractImage(package.c_str(), bmp.c_str(), offset, options)) {
      ++extracted_;
      const Bytes file = ReadBytes(bmp);
      ASSERT_GE(file.size(), 54u) << what;
      EXPECT_EQ(file[2] | file[3] << 8 | file[4] << 16 | std::uint32_t{file[5]} << 24, file.size()) << what;
      package::PackedDib dib = package::LoadPackedDib(bmp.c_str());
      ASSERT_NE(dib, nullptr) << what << ": an extracted file must load";
      MakeTexture(dib, what);
    }
    ASSERT_TRUE(OpenExclusively(package)) << what;
    if (testing_support::FileExists(bmp)) {
      ASSERT_TRUE(OpenExclusively(bmp)) << what;
    }
  }

  // A picture that loaded makes a texture whose section and edge agree; the picture
  // is released either way.
  void MakeTexture(package::PackedDib& dib, const std::string& what) {
    if (package::FaceTextureEdge(*dib) > kLargestTextureMade) return;
    package::FaceTexture texture;
    ASSERT_EQ(package::MakeFaceTexture(gl_.window(), dib, texture, nullptr), 1) << what;
    EXPECT_EQ(dib, nullptr) << what;
    EXPECT_EQ(texture.section() != nullptr, texture.edge() > 0) << what;
    EXPECT_EQ(texture.texels() != nullptr, texture.edge() > 0) << what;
    ++texturesMade_;
  }

  void ExpectConsistentBlock(const package::PackedDib& dib, const std::string& what) {
    EXPECT_GE(dib->biHeight, 0) << what;
    EXPECT_EQ(picture_fixtures::BlockSize(dib.get()), 40 + package::DibTableBytes(*dib) + dib->biSizeImage)
        << what;
  }

  ScratchFolder folder_;
  picture_fixtures::GlWindow gl_;
  int texturesMade_ = 0;
  int extracted_ = 0;
};

TEST_F(PictureMutation, DamagedStreamsAndBitmapsNeverCrashOrLeaveFilesOpen) {
  const std::string package = folder_.File("p.dat"), bmp = folder_.File("p.bmp");
  Damage damage(kSeed);
  const auto streams = SeedStreams();
  const Bytes sliced = picture_fixtures::EncodeQuadrantPhoto(4096, 2048, 8);
  const std::size_t busyBefore = BusyHeapBytes();

  for (int i = 0; i < kDamagedStreams && !HasFatalFailure(); ++i)
    ExtractDamaged(damage.Apply(streams[i % streams.size()]), damage, {}, "stream case " + std::to_string(i));
  const int extracted = extracted_;
  for (int i = 0; i < kDamagedSlicedStreams && !HasFatalFailure(); ++i)
    ExtractDamaged(damage.Apply(sliced), damage, {.edgeLimit = kSlicedEdgeLimit, .decoders = kDecoders},
                   "sliced stream case " + std::to_string(i));
  ASSERT_FALSE(HasFatalFailure());
  const int slicedExtracted = extracted_ - extracted;

  ASSERT_EQ(package::ExtractImage(package.c_str(), bmp.c_str(),
                                  picture_fixtures::WritePackage(package, streams[0])),
            1);
  const auto bitmaps = SeedBitmaps(ReadBytes(bmp));
  int loaded = 0;
  for (int i = 0; i < kDamagedBitmaps; ++i) {
    const std::string what = "bitmap case " + std::to_string(i);
    WriteBytes(bmp, damage.Apply(bitmaps[i % bitmaps.size()]));
    package::PackedDib dib = package::LoadPackedDib(bmp.c_str());
    ASSERT_TRUE(OpenExclusively(bmp)) << what;
    if (!dib) continue;
    ++loaded;
    ExpectConsistentBlock(dib, what);
    MakeTexture(dib, what);
  }

  const std::size_t busyAfter = BusyHeapBytes();
  std::printf(
      "%d damaged streams: %d extracted; %d damaged sliced streams: %d extracted; %d damaged bitmaps: %d "
      "loaded; "
      "%d textures made; heap %zu -> %zu bytes\n",
      kDamagedStreams, extracted, kDamagedSlicedStreams, slicedExtracted, kDamagedBitmaps, loaded,
      texturesMade_, busyBefore, busyAfter);
  EXPECT_LT(busyAfter, busyBefore + (1u << 20)) << "memory left behind";

  // The run means something only if damage left both outcomes common.
  EXPECT_GT(extracted, kDamagedStreams / 10);
  EXPECT_LT(extracted, kDamagedStreams * 19 / 20);
  // Most damage to a large stream lands in its coded data, which decodes with warnings.
  EXPECT_GT(slicedExtracted, kDamagedSlicedStreams / 10);
  EXPECT_GT(loaded, kDamagedBitmaps / 10);
  EXPECT_LT(loaded, kDamagedBitmaps * 19 / 20);
  EXPECT_GT(texturesMade_, 0);
}

}  // namespace
