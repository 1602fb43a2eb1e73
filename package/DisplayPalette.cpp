// CreateDisplayPalette: the logical palette an OpenGL window needs on a 256-colour
// display, one entry per pixel value of the format's red, green and blue bit fields.
// On the usual 3-3-2 layout twelve entries give way to the system's static colours,
// so the desktop and the scene share them instead of fighting over the palette.
#include "package/DisplayPalette.h"

#include <cstddef>

namespace package {

namespace {

constexpr int kPaletteEntries = 256;
constexpr WORD kPaletteVersion = 0x300;
constexpr BYTE kPaletteBitsPerPixel = 8;

constexpr std::array<std::uint8_t, 2> kOneBitLevels = {0, 255};
constexpr std::array<std::uint8_t, 4> kTwoBitLevels = {0, 85, 170, 255};
constexpr std::array<std::uint8_t, 8> kThreeBitLevels = {0, 36, 73, 109, 146, 182, 219, 255};

struct SystemColour {
  int index;
  std::uint8_t red, green, blue;
};

// Each at the index of the 3-3-2 entry nearest to it.
constexpr std::array<SystemColour, 12> kSystemColours = {{
    {3, 128, 0, 0},
    {24, 0, 128, 0},
    {27, 128, 128, 0},
    {64, 0, 0, 128},
    {67, 128, 0, 128},
    {88, 0, 128, 128},
    {173, 192, 192, 192},
    {181, 192, 220, 192},
    {236, 166, 202, 240},
    {247, 255, 251, 240},
    {164, 160, 160, 164},
    {91, 128, 128, 128},
}};

bool IsThreeThreeTwo(const PIXELFORMATDESCRIPTOR& f) {
  return f.cRedBits == 3 && f.cRedShift == 0 && f.cGreenBits == 3 && f.cGreenShift == 3 && f.cBlueBits == 2 &&
         f.cBlueShift == 6;
}

// A LOGPALETTE with room for all its entries.
struct FullLogPalette {
  WORD palVersion;
  WORD palNumEntries;
  std::array<PALETTEENTRY, kPaletteEntries> palPalEntry;
};
static_assert(offsetof(FullLogPalette, palPalEntry) == offsetof(LOGPALETTE, palPalEntry));

}  // namespace

std::uint8_t ExpandComponent(int index, int bits, int shift) {
  const int value = index >> shift;
  switch (bits) {
    case 1:
      return kOneBitLevels[value & 1];
    case 2:
      return kTwoBitLevels[value & 3];
    case 3:
      return kThreeBitLevels[value & 7];
    default:
      return 0;
  }
}

std::array<PALETTEENTRY, 256> DisplayPaletteEntries(const PIXELFORMATDESCRIPTOR& format) {
  std::array<PALETTEENTRY, kPaletteEntries> entries{};
  for (int i = 0; i < kPaletteEntries; ++i) {
    entries[i].peRed = ExpandComponent(i, format.cRedBits, format.cRedShift);
    entries[i].peGreen = ExpandComponent(i, format.cGreenBits, format.cGreenShift);
    entries[i].peBlue = ExpandComponent(i, format.cBlueBits, format.cBlueShift);
  }
  if (IsThreeThreeTwo(format)) {
    for (const SystemColour& c : kSystemColours) entries[c.index] = {c.red, c.green, c.blue, 0};
  }
  return entries;
}

HPALETTE CreateDisplayPalette(HDC dc) {
  PIXELFORMATDESCRIPTOR format{};
  DescribePixelFormat(dc, GetPixelFormat(dc), sizeof(format), &format);
  if (!(format.dwFlags & PFD_NEED_PALETTE) || format.cColorBits != kPaletteBitsPerPixel) return nullptr;
  FullLogPalette palette{kPaletteVersion, kPaletteEntries, DisplayPaletteEntries(format)};
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette));
}

}  // namespace package
