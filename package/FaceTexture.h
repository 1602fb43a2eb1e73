// Square power-of-two face textures made from loaded pictures, and the 3-3-2 palette
// of 256-colour displays.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

#include "package/PackedDib.h"

namespace package {

struct FaceTexture {
  std::int32_t edge = 0;           // side in texels, a power of two; 0: no texture
  HBITMAP section = nullptr;       // owns the texels; DeleteObject releases it
  std::uint8_t* texels = nullptr;  // edge x edge texels of B, G, R, A; bottom row first
};

// The largest power of two not above (width + height) / 2, at most 32768, and at most
// `maxTextureSize` (GL_MAX_TEXTURE_SIZE); 0 for an empty picture.
std::int32_t TextureEdge(int width, int height, int maxTextureSize);
// GL_MAX_TEXTURE_SIZE of the context current on this thread; 0 without one.
std::int32_t MaxTextureSize();
// The edge MakeFaceTexture gives `picture` under the current GL context.
std::int32_t FaceTextureEdge(const BITMAPINFOHEADER& picture);

// Resamples `dib` into `texture` (an existing section is replaced), releases the
// picture and clears `dib`. Needs a current GL context (reads GL_MAX_TEXTURE_SIZE).
// 0 when `dib` is null; `edge` stays 0 when no section could be made.
int MakeFaceTexture(HWND window, PackedDib& dib, FaceTexture& texture, HPALETTE displayPalette);

// Palette entry component: index >> shift, scaled from `bits` bits to 0..255; 0 for
// component sizes other than 1, 2 and 3 bits.
std::uint8_t ExpandComponent(int index, int bits, int shift);
// The 256 entries for an 8-bit pixel format: every index expanded by the format's
// component bits and shifts; on the 3-3-2 layout the twelve system colours replace
// the entries nearest to them.
std::array<PALETTEENTRY, 256> DisplayPaletteEntries(const PIXELFORMATDESCRIPTOR& format);
// The logical palette for a device context whose pixel format needs one, else null.
HPALETTE CreateDisplayPalette(HDC dc);

}  // namespace package
