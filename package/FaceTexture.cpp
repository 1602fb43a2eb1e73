// MakeFaceTexture: a loaded picture resampled by GDI into a square 32-bit DIB section
// whose memory the scene hands to OpenGL. COLORONCOLOR drops or repeats rows and
// columns instead of averaging them, so a large picture shrinks in one step. GDI may
// convert the source to the section's 32 bits before stretching it, a copy larger than
// the picture itself; stretching in bands of rows keeps that copy to one band.
#include "package/FaceTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <numeric>

#include "package/ScopedWin.h"

namespace package {

namespace {

constexpr int kMaxEdgeBits = 16;  // edges up to 2^15 = 32768
constexpr WORD kTexelBits = 32;
constexpr std::uint64_t kTexelBytes = 4;
constexpr std::uint64_t kStretchBandBytes = 1u << 20;  // source of one band, as 32-bit rows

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

void ReleaseSection(FaceTexture& texture) {
  if (texture.section) DeleteObject(texture.section);
  texture.section = nullptr;
  texture.texels = nullptr;
}

// A texture without a section claims no texels.
void CreateSection(HDC dc, FaceTexture& texture) {
  const BITMAPINFO info = SectionHeader(texture.edge);
  void* bits = nullptr;
  texture.section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  texture.texels = texture.section ? static_cast<std::uint8_t*>(bits) : nullptr;
  if (!texture.section) texture.edge = 0;
}

// The whole picture over the whole square, its proportions not kept.
void StretchOverSquare(HDC dc, PackedDib dib, std::int32_t edge) {
  const std::uint64_t convertedRowBytes =
      static_cast<std::uint64_t>(std::max<LONG>(dib->biWidth, 0)) * kTexelBytes;
  for (const StretchBand& band : StretchBands(dib->biHeight, edge, convertedRowBytes, kStretchBandBytes)) {
    DrawPackedDib(dc, 0, edge - band.edgeRow - band.edgeRows, edge, band.edgeRows, dib, 0, band.sourceRow,
                  dib->biWidth, band.sourceRows, SRCCOPY);
  }
}

}  // namespace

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

std::int32_t TextureEdge(int width, int height, int maxTextureSize) {
  std::int64_t n = (std::int64_t{width} + height) / 2;
  int bits = 0;
  for (; n > 0 && bits < kMaxEdgeBits; n /= 2) ++bits;
  const std::int32_t edge = bits == 0 ? 0 : std::int32_t{1} << (bits - 1);
  return edge >= maxTextureSize ? maxTextureSize : edge;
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
                    std::int32_t maxTextureSize) {
  if (!dib) return 0;
  texture.edge = TextureEdge(dib->biWidth, dib->biHeight, maxTextureSize);
  MemoryDC dc(window);
  ReleaseSection(texture);
  CreateSection(dc.get(), texture);
  if (texture.section) {
    ScopedSelectObject section(dc.get(), texture.section);
    ScopedRealizedPalette palette(dc.get(), displayPalette, true);
    SetStretchBltMode(dc.get(), COLORONCOLOR);
    StretchOverSquare(dc.get(), dib, texture.edge);
    GdiFlush();
  }
  FreePackedDib(dib);
  dib = nullptr;
  return 1;
}

}  // namespace package
