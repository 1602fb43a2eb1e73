// PNG, BMP, GIF and TIFF files decoded by Windows' own imaging component (WIC), so the
// package writer takes them without a codec of its own; of a GIF animation or a TIFF of
// several pages, the first frame. Transparent pixels are laid over black, the saver's
// background.
#pragma once

#include <optional>
#include <string>

#include "writer/JpegEncoder.h"
#include "writer/JpegHeader.h"

namespace packwriter {

enum class FileKind { kJpeg, kPng, kBmp, kGif, kTiff, kHeif, kWebp, kOther };

// What the first bytes of a file say it is.
FileKind KindOfFile(const Stream& bytes);

// What a file of the kind kOther is not.
inline constexpr char kNotAPicture[] = "not a JPEG, PNG, BMP, GIF, TIFF, HEIF or WebP picture";

// Why the PNG, BMP, GIF or TIFF file `bytes` does not decode, or nothing with `image` filled.
std::optional<std::string> DecodeWithImagingComponent(const Stream& bytes, RgbImage& image);

}  // namespace packwriter
