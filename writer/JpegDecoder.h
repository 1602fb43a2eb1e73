// Decoding JPEG streams to pixels for the package writer, with libjpeg: whole pictures
// to RGB (CMYK and YCCK ones through their inks, so that the saver gets a colour
// picture), or a quick pass over every scan that only tells whether a stream decodes.
#pragma once

#include <optional>
#include <string>

#include "writer/JpegEncoder.h"
#include "writer/JpegHeader.h"

namespace packwriter {

// Why the stream does not decode, or nothing with `image` filled (top row first, RGB).
// A stream that ends before its picture does, or loses any of its coded data on the
// way, counts as damaged. A `scaleDenominator` of 2, 4 or 8 decodes the picture at that
// fraction of its size, in the coded blocks' own frequencies: much faster, and a proper
// reduction.
std::optional<std::string> DecodeJpeg(const Stream& stream, RgbImage& image, int scaleDenominator = 1);

struct JpegCheck {
  std::optional<std::string> failure;  // why the stream does not decode
  bool flawless = false;               // it decodes without the library stepping over a flaw
};

// The same verdict without keeping the pixels: the stream is decoded at an eighth of its
// size, which still reads all of its coded data.
JpegCheck CheckJpegDecodes(const Stream& stream);

}  // namespace packwriter
