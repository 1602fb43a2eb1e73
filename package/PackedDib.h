// PackedDib: a device-independent bitmap in one global memory block (info header,
// colour table, pixel rows), the form the Windows DIB functions take directly.
#pragma once

#include <windows.h>

namespace package {

// The address of the block's first byte, its 40-byte info header.
using PackedDib = BITMAPINFOHEADER*;

// Reads a Windows (40-byte header, with or without file header) or OS/2 1.x bitmap
// file. Null on any failure, with the file closed and nothing left allocated.
PackedDib LoadPackedDib(const char* path);
void FreePackedDib(PackedDib dib);
// Stretches `dib` into `dc` (StretchDIBits); with a null `dib` fills the destination
// with `rasterOperation` (PatBlt). The caller sets the stretch mode beforehand.
void DrawPackedDib(HDC dc, int x, int y, int width, int height, PackedDib dib, int sourceX, int sourceY,
                   int sourceWidth, int sourceHeight, DWORD rasterOperation);

}  // namespace package
