// WebP files, lossy or lossless, still or animated, decoded with libwebp: an animation
// gives its first frame as it appears on the canvas, an alpha channel is laid over black.
#pragma once

#include <optional>
#include <string>

#include "writer/JpegEncoder.h"
#include "writer/JpegHeader.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

// Whether the bytes begin like a WebP file: a RIFF container of the WEBP form.
bool LooksLikeWebp(const Stream& bytes);

// The canvas's size as the header says, read without decoding a pixel; nothing when the
// header does not read (decoding then says why).
std::optional<PictureSize> WebpSize(const Stream& bytes);

// Why the WebP file `bytes` does not decode, or nothing with `image` filled.
std::optional<std::string> DecodeWebp(const Stream& bytes, RgbImage& image);

// The payload of the file's EXIF chunk; empty when it has none or does not read.
Stream WebpExif(const Stream& bytes);

}  // namespace packwriter
