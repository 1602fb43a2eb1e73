// Turning a JPEG stream upright without decoding it, with TurboJPEG's lossless
// transforms: the coded blocks are moved, not re-encoded, so nothing of the picture's
// quality is lost. The result carries no EXIF block (and so no orientation tag).
#pragma once

#include <optional>

#include "writer/JpegHeader.h"

namespace packwriter {

// The stream turned by EXIF `orientation` (2..8), or nothing when the transform cannot be
// exact: a picture whose width or height is not a whole number of coded blocks in the
// direction that moves would lose or garble its edge, and a stream the library reads with
// any warning (decoding it then tells whether it is damaged).
std::optional<Stream> TransformLosslessly(const Stream& stream, int orientation);

}  // namespace packwriter
