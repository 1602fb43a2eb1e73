// Turning a JPEG stream upright and cropping it without decoding it, with TurboJPEG's
// lossless transforms: the coded blocks are moved or dropped, not re-encoded, so nothing
// of the picture's quality is lost. The result carries no EXIF block (and so no
// orientation tag).
#pragma once

#include <optional>

#include "writer/JpegHeader.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

// The stream turned by EXIF `orientation` (2..8), or nothing when the transform cannot be
// exact: a picture whose width or height is not a whole number of coded blocks in the
// direction that moves would lose or garble its edge, and a stream the library reads with
// any warning (decoding it then tells whether it is damaged).
std::optional<Stream> TransformLosslessly(const Stream& stream, int orientation);

// The pixels of the stream's coded block (its MCU, 8 or 16 wide and high), or nothing for
// a stream whose sampling TurboJPEG does not name.
std::optional<PictureSize> CodedBlockSize(const Stream& stream);

// The stream cut to `part`, or nothing when the part's left and top do not fall on the
// stream's coded blocks (its right and bottom may fall anywhere) or the stream does not
// transform.
std::optional<Stream> CropLosslessly(const Stream& stream, PixelRect part);

}  // namespace packwriter
