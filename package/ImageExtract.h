// Decoding one picture of the package: the JPEG stream at a package offset becomes an
// uncompressed 24-bit bitmap file (bottom-up rows, blue-green-red, rows padded to 4
// bytes) at a path the caller chooses, ready for LoadPackedDib.
#pragma once

#include <cstdint>

namespace package {

// 1 when the BMP file at `bmpPath` is complete and closed, 0 on any failure. The package
// is opened anew on every call, so the caller may hold its own handle on it meanwhile.
int ExtractImage(const char* packagePath, const char* bmpPath, std::int32_t streamOffset);

}  // namespace package
