// PNG, BMP, GIF and TIFF files decoded by Windows' own imaging component (WIC), so the
// package writer takes them without a codec of its own; of a GIF animation or a TIFF of
// several pages, the first frame. Transparent pixels are laid over black, the saver's
// background.
#pragma once

#include <optional>
#include <string>

#include "writer/JpegEncoder.h"
#include "writer/JpegHeader.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

enum class FileKind { kJpeg, kPng, kBmp, kGif, kTiff, kHeif, kWebp, kOther };

// What the first bytes of a file say it is.
FileKind KindOfFile(const Stream& bytes);

// What a file of the kind kOther is not.
inline constexpr char kNotAPicture[] = "not a JPEG, PNG, BMP, GIF, TIFF, HEIF or WebP picture";

// The size of the PNG, BMP, GIF or TIFF file's first frame as its header says, read
// without decoding a pixel; nothing when the header does not read (decoding then says why).
std::optional<PictureSize> ImagingComponentSize(const Stream& bytes);

// Why the PNG, BMP, GIF or TIFF file `bytes` does not decode, or nothing with `image` filled.
std::optional<std::string> DecodeWithImagingComponent(const Stream& bytes, RgbImage& image);

}  // namespace packwriter
