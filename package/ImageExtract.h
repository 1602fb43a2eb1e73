// Decoding one picture of the package: the JPEG stream at a package offset becomes an
// uncompressed 24-bit bitmap (bottom-up rows, blue-green-red, rows padded to 4 bytes),
// as a file at a path the caller chooses, ready for LoadPackedDib, or straight in memory
// as the PackedDib that LoadPackedDib would make of that file.
#pragma once

#include <cstdint>
#include <stop_token>

#include "package/PackedDib.h"

namespace package {

struct ExtractOptions {
  // Decode only as large as a face texture of at most this edge needs: at the smallest
  // of the decoder's scales (1/8, 1/4, 1/2) that gives the same texture edge as the full
  // picture (DecodeScaleDenominator); a picture that even then holds more than four
  // pixels for every texel of such a texture, or of one of 1024 x 1024 when that is more
  // (a damaged header's giant claim), gives 0.
  // 0: the full picture.
  std::int32_t edgeLimit = 0;
  // A stop request ends the decoding at its next band of rows, as a failure.
  std::stop_token stop;
  // At most this many decoders work on the picture at once, each but the first on a
  // thread of its own, taking its slices in turn. Only a stream that restarts at rows
  // of blocks can be cut (JpegSlices.h), and only at a scale at which no component is
  // upsampled across rows, so that the bitmap is the same as the one a single decoder
  // makes; any other decodes whole, on the caller's thread.
  int decoders = 1;
};

// 1 when the BMP file at `bmpPath` is complete and closed, 0 on any failure (a write
// error included). The package is opened anew on every call, so the caller may hold its
// own handle on it meanwhile. An existing BMP file is overwritten and cut to length;
// after a failure its content is undefined. Grayscale streams become gray BGR; streams
// of four components, and pictures beyond kMaxPixelBytes (PackedDib.h) at the size
// decoded, give 0.
int ExtractImage(const char* packagePath, const char* bmpPath, std::int32_t streamOffset,
                 const ExtractOptions& options = {});

// The same picture without the file: its info header and rows in one block, biSizeImage
// filled in, with no temporary file written, read back or left behind. Null on any
// failure for which ExtractImage gives 0.
PackedDib ExtractPackedDib(const char* packagePath, std::int32_t streamOffset, const ExtractOptions& options = {});

}  // namespace package
