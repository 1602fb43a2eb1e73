// The logical palette of 256-colour displays: the scene selects it for its frames, and
// face textures are made under it, so pictures keep their colours on such a display.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

namespace package {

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
