// HEIF files (HEIC, as phones store their photos) decoded with libheif and its built-in
// HEVC decoder, libde265. The picture is the file's primary image as it is meant to be
// seen: its rotation and mirroring (the irot and imir properties) applied, its EXIF
// orientation not applied again (it describes the same turn, and the HEIF format says the
// properties win), samples of more than 8 bits brought down to 8, an alpha channel laid
// over black. Colour profiles are not applied.
#pragma once

#include <optional>
#include <string>

#include "writer/JpegEncoder.h"
#include "writer/JpegHeader.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

// Whether the bytes begin like a HEIF file: an ISO media file whose brands name a HEIF
// image (heic, heix, mif1 and the like).
bool LooksLikeHeif(const Stream& bytes);

// The primary image's size with its rotation applied, read without decoding a pixel;
// nothing when the file does not read (decoding then says why).
std::optional<PictureSize> HeifSize(const Stream& bytes);

// Why the HEIF file `bytes` does not decode, or nothing with `image` filled.
std::optional<std::string> DecodeHeif(const Stream& bytes, RgbImage& image);

// The EXIF block of the primary image's Exif item, from its TIFF structure on; empty when
// the file has none or does not read.
Stream HeifExif(const Stream& bytes);

}  // namespace packwriter
