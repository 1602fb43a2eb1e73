// Re-coding a JPEG stream's entropy layer without decoding its pixels: the DCT
// coefficients are read and written again as one baseline Huffman scan with a restart
// marker after every row of MCUs, so that the saver can decode the picture in horizontal
// slices on several processors. The coefficients stay as they are, and so does every
// decoded sample; a progressive or arithmetic-coded stream comes out baseline. Of the
// metadata only the JFIF density is kept.
#pragma once

#include <optional>
#include <string>

#include "writer/JpegHeader.h"

namespace packwriter {

// Why the stream cannot be re-coded (it does not read, or ends before its picture does or
// loses coded data on the way: then nothing of it is written again),
// or nothing with `recoded` filled.
std::optional<std::string> RecodeWithRestarts(const Stream& stream, Stream& recoded);

}  // namespace packwriter
