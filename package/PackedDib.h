// PackedDib: a device-independent bitmap in one global memory block (info header,
// colour table, pixel rows), the form the Windows DIB functions take directly.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace package {

// Releases a PackedDib's block (GlobalFree); the deleter of its one owner.
struct FreePackedDib {
  void operator()(BITMAPINFOHEADER* dib) const { GlobalFree(dib); }
};
// The block's one owner; its address is the block's first byte, the 40-byte info header.
using PackedDib = std::unique_ptr<BITMAPINFOHEADER, FreePackedDib>;

// The largest pixel area of a picture: 512 MiB, a 24-bit picture of about 170
// megapixels. Larger claims are refused by the decoder and the loader alike, so a
// damaged header never makes the saver reserve or touch gigabytes.
inline constexpr std::uint32_t kMaxPixelBytes = 512u << 20;

// Entries of the colour table: biClrUsed when set, else 2 to the biBitCount for up to
// 8 bits per pixel, else none.
std::uint32_t DibColorCount(const BITMAPINFOHEADER& header);
// Bytes between the info header and the pixels: 4 per colour entry, and the three
// 32-bit masks when biCompression is BI_BITFIELDS.
std::uint32_t DibTableBytes(const BITMAPINFOHEADER& header);
// The first pixel byte of a PackedDib: its address + biSize + DibTableBytes.
const std::uint8_t* DibPixels(const BITMAPINFOHEADER* dib);

// A zero-filled block of `bytes` for a PackedDib; null when there is no memory for it.
PackedDib AllocatePackedDib(std::uint32_t bytes);

// Reads a Windows (40-byte header, with or without file header) or OS/2 1.x bitmap
// file. Null on any failure, with the file closed and nothing left allocated; top-down
// bitmaps (negative biHeight) and sizes beyond kMaxPixelBytes are refused. Pixel bytes
// that a short file lacks are 0, so such a picture shows black where it ends.
PackedDib LoadPackedDib(const char* path);
// Stretches `dib` into `dc` (StretchDIBits); with a null `dib` fills the destination
// with `rasterOperation` (PatBlt). The caller sets the stretch mode beforehand.
void DrawPackedDib(HDC dc, int x, int y, int width, int height, const BITMAPINFOHEADER* dib, int sourceX,
                   int sourceY, int sourceWidth, int sourceHeight, DWORD rasterOperation);

}  // namespace package
