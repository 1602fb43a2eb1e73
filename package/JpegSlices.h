// Where a JPEG stream can be cut into horizontal slices that decode on their own, so
// that one large photo keeps several processors busy instead of one.
//
// Entropy-coded data can only be entered where it restarts: at a restart marker, where
// the decoder's bit position and its DC predictions begin anew. A slice therefore
// begins at a restart marker that stands at the start of a row of MCUs, and at one whose
// number (RST0..RST7 counts on cyclically) is RST7, so that the slice's own markers count
// from RST0 again just as a stream of its own would. A slice is then a stream of its
// own: the stream's header with the slice's height in its frame header, the slice's
// entropy-coded bytes, and an end-of-image marker.
//
// Only single-scan Huffman streams (baseline or extended sequential) whose scan holds
// every component can be cut, and only when every restart marker is where the restart
// interval puts it: anything else, a damaged stream included, gives no cut at all and
// decodes whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace package {

// One slice: rows of MCUs [firstMcuRow, firstMcuRow + mcuRows) of the picture, whose
// entropy-coded bytes are stream[dataBegin, dataEnd).
struct JpegSlice {
  std::uint32_t firstMcuRow = 0;
  std::uint32_t mcuRows = 0;
  std::size_t dataBegin = 0;
  std::size_t dataEnd = 0;
};

struct JpegSlicing {
  std::uint32_t mcuRowHeight = 0;  // pixel rows of one row of MCUs
  std::uint32_t imageHeight = 0;
  std::size_t headerEnd = 0;    // the header: stream[0, headerEnd), up to the end of the scan header
  std::size_t heightField = 0;  // offset of the frame header's two bytes of picture height
  std::vector<JpegSlice> slices;
};

// A slice must be worth a decoder of its own, and may be the only slice a thread gets:
// at the scales photos decode at, this many MCUs take a couple of milliseconds, more
// than starting a thread costs.
inline constexpr std::uint32_t kLeastMcusPerSlice = 8192;

// Cuts `stream` (which may run on past its end-of-image marker) into at most `count`
// slices of nearly equal height, each of at least `leastMcus` MCUs; fewer than two
// slices (no `slices` at all when the stream cannot be cut) means it decodes whole.
JpegSlicing CutIntoSlices(std::span<const std::uint8_t> stream, int count, std::uint32_t leastMcus);

// The header of the stream of `slice`: the stream's header with the slice's height.
std::vector<std::uint8_t> SliceHeader(std::span<const std::uint8_t> stream, const JpegSlicing& slicing,
                                      const JpegSlice& slice);

}  // namespace package
