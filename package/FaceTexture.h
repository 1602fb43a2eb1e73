// Square power-of-two face textures made from loaded pictures.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

#include "package/PackedDib.h"

namespace package {

// A square 32-bit texture image in a DIB section, the section's one owner: moving hands
// it on, and it is deleted with the last owner. Empty (edge 0, no texels) when it holds
// nothing.
class FaceTexture {
 public:
  FaceTexture() = default;
  // A new section of `edge` x `edge` texels, bottom row first; empty when none could be made.
  explicit FaceTexture(std::int32_t edge);
  ~FaceTexture();
  FaceTexture(FaceTexture&& other) noexcept;
  FaceTexture& operator=(FaceTexture&& other) noexcept;
  FaceTexture(const FaceTexture&) = delete;
  FaceTexture& operator=(const FaceTexture&) = delete;

  std::int32_t edge() const { return edge_; }  // side in texels, a power of two; 0: empty
  HBITMAP section() const { return section_; }
  std::uint8_t* texels() const { return texels_; }  // edge x edge texels of B, G, R, A

 private:
  std::int32_t edge_ = 0;
  HBITMAP section_ = nullptr;
  std::uint8_t* texels_ = nullptr;
};

// The largest power of two not above (width + height) / 2, at most 32768, and at most
// `edgeLimit`; 0 for an empty picture.
std::int32_t TextureEdge(int width, int height, int edgeLimit);
// GL_MAX_TEXTURE_SIZE of the context current on this thread; 0 without one.
std::int32_t MaxTextureSize();
// The edge MakeFaceTexture gives `picture` under the current GL context.
std::int32_t FaceTextureEdge(const BITMAPINFOHEADER& picture);

// Rows of a texture `edge` texels high that one clipped stretch of a picture `width` x
// `height` fills (MakeFaceTexture): as many as keep what GDI copies for them within
// `budget` bytes, the picture rows they read converted to 32 bits and the texture rows
// they write; at least 1, at most `edge`.
int StretchBandRows(int width, int height, std::int32_t edge, std::uint64_t budget);

// Resamples `dib` into `texture` (replacing what it held), releases the picture and
// clears `dib`. Needs a current GL context (reads GL_MAX_TEXTURE_SIZE). 0 when `dib` is
// null; the texture stays empty when no section could be made.
int MakeFaceTexture(HWND window, PackedDib& dib, FaceTexture& texture, HPALETTE displayPalette);
// The same for a thread without the context: `edgeLimit` is at most the context's
// GL_MAX_TEXTURE_SIZE, read beforehand on the thread that has it current, and may be
// lower still (a face on a small screen needs no more texels than it shows).
int MakeFaceTexture(HWND window, PackedDib& dib, FaceTexture& texture, HPALETTE displayPalette,
                    std::int32_t edgeLimit);

// The denominator of the smallest decoding scale (1/8, 1/4, 1/2 or 1/1, as the JPEG
// decoder scales) at which a picture of `width` x `height` still gives the texture edge
// it gives at full size under `edgeLimit`; 1 for a limit of 0 or below (no limit known).
int DecodeScaleDenominator(int width, int height, std::int32_t edgeLimit);

}  // namespace package
