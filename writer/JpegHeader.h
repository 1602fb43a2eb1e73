// What a JPEG stream's headers say, read without decoding its pixels: the frame's size,
// its coding and colour, and the EXIF orientation and date a camera gave it. The package
// writer decides from these what a picture needs before a package may hold it, and the
// package viewer names each picture's kind with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writer/Exif.h"

namespace packwriter {

using Stream = std::vector<std::uint8_t>;

enum class JpegColourSpace { kYCbCr, kRgb, kGrayscale, kCmyk, kYcck, kOther };

struct JpegHeader {
  bool readable = false;
  std::string failure;  // the library's message when the headers do not read
  int width = 0;
  int height = 0;
  int components = 0;
  JpegColourSpace colourSpace = JpegColourSpace::kOther;
  bool progressive = false;
  bool arithmetic = false;
  int precision = 0;              // bits per sample
  bool chromaSubsampled = false;  // the colour components have fewer samples than the brightness
  int orientation = kUpright;     // from the EXIF block; upright without one
  DateTaken dateTaken{std::nullopt, kNoExifDate};  // from the EXIF block
  // One Huffman-coded scan of every component with a restart marker announced after each
  // row of MCUs: a stream that can be decoded in horizontal slices.
  bool restartsEveryMcuRow = false;
  // The fewest bytes that can hold the coded blocks of every component, without any
  // header: a Huffman code takes at least a bit, and a sequential scan codes at least
  // two for each block (its DC difference and the end of its AC coefficients), a
  // progressive one its DC difference. 0 for arithmetic coding, which has no such floor.
  std::uint64_t leastCodedBytes = 0;
};

JpegHeader InspectJpeg(const Stream& stream);

// Why a stream of `size` bytes cannot hold the picture its header describes (it was cut
// short, or the header lies), or nothing: checked before any buffer of the picture's size
// is made.
std::optional<std::string> CheckHoldsEveryBlock(const JpegHeader& header, std::size_t size);

// Whether the bytes begin like a JPEG stream (its start-of-image marker).
bool LooksLikeJpeg(const Stream& bytes);

// For a person: "baseline JPEG, colour", "progressive JPEG, grayscale", "baseline JPEG,
// CMYK" and the like.
std::string DescribeJpeg(const JpegHeader& header);

}  // namespace packwriter
