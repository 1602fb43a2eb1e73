// Photo-like pictures made in code for the demo package and for tests that look at the
// screen: a landscape (sky above, sun upper right, hills below) in colours that differ
// from picture to picture, the picture's directory index as a large numeral in the
// middle, and a triangle pointing up in the upper left corner. A viewer thus sees which
// picture a face shows, and whether it is upright and unmirrored.
#pragma once

#include "writer/JpegEncoder.h"

namespace packwriter {

// Picture number `index` (0 and up, drawn as its decimal numeral) at any size from 1 x 1.
RgbImage DemoPicture(int index, int width, int height);

}  // namespace packwriter
