// Decoding one picture of the package: the JPEG stream at a package offset becomes an
// uncompressed 24-bit bitmap file (bottom-up rows, blue-green-red, rows padded to 4
// bytes) at a path the caller chooses, ready for LoadPackedDib.
#pragma once

#include <cstdint>

namespace package {

// 1 when the BMP file at `bmpPath` is complete and closed, 0 on any failure (a write
// error included). The package is opened anew on every call, so the caller may hold its
// own handle on it meanwhile. An existing BMP file is overwritten and cut to length;
// after a failure its content is undefined. Grayscale streams become gray BGR; streams
// of four components, and pictures beyond kMaxPixelBytes (PackedDib.h), give 0.
int ExtractImage(const char* packagePath, const char* bmpPath, std::int32_t streamOffset);

}  // namespace package
