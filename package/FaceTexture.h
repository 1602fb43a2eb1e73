// Square power-of-two face textures made from loaded pictures, and the 3-3-2 palette
// of 256-colour displays.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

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

// A horizontal band of a stretch, rows counted from the bottom.
struct StretchBand {
  int sourceRow, sourceRows;
  int edgeRow, edgeRows;
};
// Splits the stretch of a picture `height` rows high onto `edge` rows into bands whose
// joins fall where the whole-picture mapping lands on whole rows in both, so stretching
// band by band picks exactly the rows one stretch would; each band's source, at
// `convertedRowBytes` per row, stays within `budget` where the joins allow it. A height
// that shares no factor with the edge gives one band.
std::vector<StretchBand> StretchBands(int height, int edge, std::uint64_t convertedRowBytes,
                                      std::uint64_t budget);

// Resamples `dib` into `texture` (an existing section is replaced), releases the
// picture and clears `dib`. Needs a current GL context (reads GL_MAX_TEXTURE_SIZE).
// 0 when `dib` is null; `edge` stays 0 when no section could be made.
int MakeFaceTexture(HWND window, PackedDib& dib, FaceTexture& texture, HPALETTE displayPalette);
// The same for a thread without the context: `maxTextureSize` is the context's
// GL_MAX_TEXTURE_SIZE, read beforehand on the thread that has it current.
int MakeFaceTexture(HWND window, PackedDib& dib, FaceTexture& texture, HPALETTE displayPalette,
                    std::int32_t maxTextureSize);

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
