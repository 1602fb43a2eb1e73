// MakeFaceTexture: a loaded picture resampled by GDI into a square 32-bit DIB section
// whose memory the scene hands to OpenGL. COLORONCOLOR drops or repeats rows and
// columns instead of averaging them, so a large picture shrinks in one step. GDI may
// convert the source to the section's 32 bits before stretching it, a copy larger than
// the picture itself; stretching in bands of rows keeps that copy to one band.
#include "package/FaceTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "package/ScopedWin.h"

namespace package {

namespace {

constexpr int kMaxEdgeBits = 16;  // edges up to 2^15 = 32768
constexpr WORD kTexelBits = 32;
constexpr std::uint64_t kTexelBytes = 4;
constexpr std::uint64_t kStretchBandBytes = 1u << 20;  // source of one band, as 32-bit rows

constexpr int kDecodeScaleDenominators[] = {8, 4, 2};

BITMAPINFO SectionHeader(std::int32_t edge) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = edge;
  info.bmiHeader.biHeight = edge;  // positive: bottom row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = kTexelBits;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The picture's side after decoding at 1/denominator: rounded up, as the decoder does.
int ScaledSide(int side, int denominator) { return (side + denominator - 1) / denominator; }

// The whole picture over the whole square, its proportions not kept.
void StretchOverSquare(HDC dc, const BITMAPINFOHEADER* dib, std::int32_t edge) {
  const std::uint64_t convertedRowBytes =
      static_cast<std::uint64_t>(std::max<LONG>(dib->biWidth, 0)) * kTexelBytes;
  for (const StretchBand& band : StretchBands(dib->biHeight, edge, convertedRowBytes, kStretchBandBytes)) {
    DrawPackedDib(dc, 0, edge - band.edgeRow - band.edgeRows, edge, band.edgeRows, dib, 0, band.sourceRow,
                  dib->biWidth, band.sourceRows, SRCCOPY);
  }
}

}  // namespace

FaceTexture::FaceTexture(std::int32_t edge) {
  const BITMAPINFO info = SectionHeader(edge);
  void* bits = nullptr;
  section_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section_) return;
  edge_ = edge;
  texels_ = static_cast<std::uint8_t*>(bits);
}

FaceTexture::~FaceTexture() {
  if (section_) DeleteObject(section_);
}

FaceTexture::FaceTexture(FaceTexture&& other) noexcept
    : edge_(std::exchange(other.edge_, 0)),
      section_(std::exchange(other.section_, nullptr)),
      texels_(std::exchange(other.texels_, nullptr)) {}

// The texture held before goes with `taken`: the destructor is the one place a section
// is deleted.
FaceTexture& FaceTexture::operator=(FaceTexture&& other) noexcept {
  FaceTexture taken(std::move(other));
  std::swap(edge_, taken.edge_);
  std::swap(section_, taken.section_);
  std::swap(texels_, taken.texels_);
  return *this;
}

std::vector<StretchBand> StretchBands(int height, int edge, std::uint64_t convertedRowBytes,
                                      std::uint64_t budget) {
  if (height <= 0 || edge <= 0 || convertedRowBytes == 0) return {{0, height, 0, edge}};
  const int joins = std::gcd(height, edge);  // the mapping lands on whole rows this many times
  const int sourceStep = height / joins, edgeStep = edge / joins;
  const auto stepsPerBand =
      static_cast<int>(std::clamp<std::uint64_t>(budget / (convertedRowBytes * sourceStep), 1, joins));
  std::vector<StretchBand> bands;
  for (int first = 0; first < joins; first += stepsPerBand) {
    const int steps = std::min(stepsPerBand, joins - first);
    bands.push_back({first * sourceStep, steps * sourceStep, first * edgeStep, steps * edgeStep});
  }
  return bands;
}

std::int32_t TextureEdge(int width, int height, int edgeLimit) {
  std::int64_t n = (std::int64_t{width} + height) / 2;
  int bits = 0;
  for (; n > 0 && bits < kMaxEdgeBits; n /= 2) ++bits;
  const std::int32_t edge = bits == 0 ? 0 : std::int32_t{1} << (bits - 1);
  return edge >= edgeLimit ? edgeLimit : edge;
}

int DecodeScaleDenominator(int width, int height, std::int32_t edgeLimit) {
  if (edgeLimit <= 0) return 1;
  const std::int32_t edge = TextureEdge(width, height, edgeLimit);
  for (const int denominator : kDecodeScaleDenominators) {
    if (TextureEdge(ScaledSide(width, denominator), ScaledSide(height, denominator), edgeLimit) == edge)
      return denominator;
  }
  return 1;
}

std::int32_t MaxTextureSize() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

std::int32_t FaceTextureEdge(const BITMAPINFOHEADER& picture) {
  return TextureEdge(picture.biWidth, picture.biHeight, MaxTextureSize());
}

int MakeFaceTexture(HWND window, PackedDib& dib, FaceTexture& texture, HPALETTE displayPalette) {
  return MakeFaceTexture(window, dib, texture, displayPalette, MaxTextureSize());
}

int MakeFaceTexture(HWND window, PackedDib& dib, FaceTexture& texture, HPALETTE displayPalette,
                    std::int32_t edgeLimit) {
  if (!dib) return 0;
  texture = FaceTexture();  // the earlier section goes before the new one is made
  texture = FaceTexture(TextureEdge(dib->biWidth, dib->biHeight, edgeLimit));
  if (texture.section()) {
    MemoryDC dc(window);
    ScopedSelectObject section(dc.get(), texture.section());
    ScopedRealizedPalette palette(dc.get(), displayPalette, true);
    SetStretchBltMode(dc.get(), COLORONCOLOR);
    StretchOverSquare(dc.get(), dib.get(), texture.edge());
    GdiFlush();
  }
  dib.reset();
  return 1;
}

}  // namespace package
