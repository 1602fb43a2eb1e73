// MakeFaceTexture: a loaded picture resampled by GDI into a square 32-bit DIB section
// whose memory the scene hands to OpenGL. COLORONCOLOR drops or repeats rows and
// columns instead of averaging them, so a large picture shrinks in one step. For one
// stretch GDI makes two copies: the picture rows it reads, converted to the section's 32
// bits, and the texture rows it writes. Under Wine both come from the C library's heap
// of its Unix side, which, once it has freed a block of some size, serves blocks up to
// that size from memory it keeps for the process: six pictures stretched side by side in
// one piece each left up to 30 MB resident for good. Every stretch is therefore clipped
// to a band of texture rows. Each maps the whole picture onto the whole square, so
// together they pick exactly the texels one stretch picks, while GDI copies only what
// one band reads and writes.
#include "package/FaceTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <utility>

#include "package/ScopedWin.h"

namespace package {

namespace {

constexpr int kMaxEdgeBits = 16;  // edges up to 2^15 = 32768
constexpr WORD kTexelBits = 32;
constexpr std::uint64_t kTexelBytes = 4;
// What GDI may copy for one band, each of its two copies.
constexpr std::uint64_t kStretchBandBytes = 256 * 1024;
// Picture rows that a clipped stretch reads beyond those its band maps onto: GDI widens
// the clip by a row each way, in the texture and again in the picture, against rounding.
constexpr std::uint64_t kClipRoundingRows = 4;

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

// The whole picture over the whole square, its proportions not kept, one band of
// texture rows at a time.
void StretchOverSquare(HDC dc, const BITMAPINFOHEADER* dib, std::int32_t edge) {
  const int bandRows = StretchBandRows(dib->biWidth, dib->biHeight, edge, kStretchBandBytes);
  for (int top = 0; top < edge; top += bandRows) {
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, 0, top, edge, std::min(edge, top + bandRows));
    DrawPackedDib(dc, 0, 0, edge, edge, dib, 0, 0, dib->biWidth, dib->biHeight, SRCCOPY);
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

int StretchBandRows(int width, int height, std::int32_t edge, std::uint64_t budget) {
  if (width <= 0 || height <= 0 || edge <= 0) return std::max(edge, 1);
  const std::uint64_t pictureRowBytes = std::uint64_t{static_cast<unsigned>(width)} * kTexelBytes;
  const std::uint64_t textureRowBytes = std::uint64_t{static_cast<unsigned>(edge)} * kTexelBytes;
  const std::uint64_t pictureRows = budget / pictureRowBytes;
  // Band rows r read r x height / edge picture rows, and the rounding rows beyond.
  const std::uint64_t byPicture =
      pictureRows > kClipRoundingRows ? (pictureRows - kClipRoundingRows) * edge / height : 0;
  const std::uint64_t rows = std::min(byPicture, budget / textureRowBytes);
  return static_cast<int>(std::clamp<std::uint64_t>(rows, 1, static_cast<std::uint64_t>(edge)));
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
