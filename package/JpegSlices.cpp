#include "package/JpegSlices.h"

#include <emmintrin.h>

#include <algorithm>
#include <optional>

#include "package/JpegMarkers.h"

namespace package {

namespace {

// Huffman-coded single-scan frames: baseline and extended sequential. Every other
// frame marker (progressive, lossless, arithmetic, hierarchical) has more than one
// scan or another coding, and is never cut.
constexpr std::uint8_t kBaselineFrame = 0xC0;
constexpr std::uint8_t kExtendedFrame = 0xC1;
constexpr std::uint8_t kOtherFrames[] = {0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF};
constexpr std::uint32_t kBlockSide = 8;
constexpr std::uint8_t kSamplePrecision = 8;

// Offsets within a frame header segment (from its marker) and a scan header's.
constexpr std::size_t kSegmentLengthAt = 2;
constexpr std::size_t kFramePrecisionAt = 4;
constexpr std::size_t kFrameHeightAt = 5;
constexpr std::size_t kFrameWidthAt = 7;
constexpr std::size_t kFrameComponentsAt = 9;
constexpr std::size_t kFrameFirstComponentAt = 10;
constexpr std::size_t kFrameComponentBytes = 3;
constexpr std::size_t kFrameSamplingOffset = 1;  // within a component's three bytes
constexpr std::size_t kRestartIntervalAt = 4;
constexpr std::size_t kScanComponentsAt = 4;
constexpr std::size_t kScanComponentBytes = 2;
constexpr std::size_t kScanFixedBytes = 6;  // length, count and the three spectral bytes
constexpr std::size_t kFrameFixedBytes = 8;
constexpr std::size_t kRestartIntervalBytes = 4;

bool IsOtherFrame(std::uint8_t marker) {
  return std::find(std::begin(kOtherFrames), std::end(kOtherFrames), marker) != std::end(kOtherFrames);
}

std::uint32_t DivideRoundingUp(std::uint32_t value, std::uint32_t divisor) {
  return (value + divisor - 1) / divisor;
}

// What the header says about the picture's MCUs, and where it ends.
struct CodedLayout {
  std::uint32_t width = 0, height = 0;
  std::uint32_t mcusPerRow = 0, mcuRows = 0, mcuRowHeight = 0;
  std::uint32_t restartInterval = 0;  // MCUs between two restart markers
  std::size_t heightField = 0;
  std::size_t headerEnd = 0;
};

// Reads the frame header segment at `at` into `layout`; false when it is not one that can be cut.
bool ReadFrame(std::span<const std::uint8_t> stream, std::size_t at, std::size_t length, CodedLayout& layout,
               std::uint32_t& components) {
  if (length < kFrameFixedBytes || stream[at + kFramePrecisionAt] != kSamplePrecision) return false;
  components = stream[at + kFrameComponentsAt];
  if (components == 0 || length != kFrameFixedBytes + kFrameComponentBytes * components) return false;
  std::uint32_t maxH = 1, maxV = 1;
  for (std::uint32_t c = 0; c < components; ++c) {
    const std::uint8_t sampling =
        stream[at + kFrameFirstComponentAt + kFrameComponentBytes * c + kFrameSamplingOffset];
    if ((sampling >> 4) == 0 || (sampling & 0x0F) == 0) return false;
    maxH = std::max<std::uint32_t>(maxH, sampling >> 4);
    maxV = std::max<std::uint32_t>(maxV, sampling & 0x0F);
  }
  // A scan of one component codes block by block, whatever its sampling factors.
  if (components == 1) maxH = maxV = 1;
  layout.heightField = at + kFrameHeightAt;
  layout.height = BigEndian16(&stream[at + kFrameHeightAt]);
  layout.width = BigEndian16(&stream[at + kFrameWidthAt]);
  layout.mcuRowHeight = kBlockSide * maxV;
  layout.mcusPerRow = DivideRoundingUp(layout.width, kBlockSide * maxH);
  layout.mcuRows = DivideRoundingUp(layout.height, layout.mcuRowHeight);
  return layout.width > 0 && layout.height > 0;
}

// The header's segments from the start of image to the end of the first scan header.
std::optional<CodedLayout> ReadHeader(std::span<const std::uint8_t> stream) {
  if (stream.size() < 2 || stream[0] != kMarkerPrefix || stream[1] != kStartOfImage) return std::nullopt;
  CodedLayout layout;
  std::uint32_t frameComponents = 0;
  std::size_t at = 2;
  while (at + kSegmentLengthAt + kSegmentLengthSize <= stream.size()) {
    if (stream[at] != kMarkerPrefix) return std::nullopt;
    const std::uint8_t marker = stream[at + 1];
    if (marker == kMarkerPrefix) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == kTemporaryMarker || marker == kStuffedZero || IsRestartMarker(marker) ||
        marker == kStartOfImage || marker == kEndOfImage || IsOtherFrame(marker))
      return std::nullopt;
    const std::size_t length = BigEndian16(&stream[at + kSegmentLengthAt]);
    if (length < 2 || at + 2 + length > stream.size()) return std::nullopt;
    if (marker == kBaselineFrame || marker == kExtendedFrame) {
      if (frameComponents != 0 || !ReadFrame(stream, at, length, layout, frameComponents))
        return std::nullopt;
    } else if (marker == kRestartIntervalMarker) {
      if (length != kRestartIntervalBytes) return std::nullopt;
      layout.restartInterval = BigEndian16(&stream[at + kRestartIntervalAt]);
    } else if (marker == kStartOfScan) {
      if (length < kScanFixedBytes) return std::nullopt;
      const std::uint32_t scanComponents = stream[at + kScanComponentsAt];
      if (frameComponents == 0 || scanComponents != frameComponents ||
          length != kScanFixedBytes + kScanComponentBytes * scanComponents || layout.restartInterval == 0)
        return std::nullopt;
      layout.headerEnd = at + 2 + length;
      return layout;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// The first marker prefix in [from, end), or end. Entropy-coded data is megabytes of
// bytes of which few are prefixes, so it is searched sixteen bytes at a time.
const std::uint8_t* NextPrefix(const std::uint8_t* from, const std::uint8_t* end) {
  constexpr std::size_t kVectorBytes = sizeof(__m128i);
  const __m128i prefixes = _mm_set1_epi8(static_cast<char>(kMarkerPrefix));
  for (; static_cast<std::size_t>(end - from) >= kVectorBytes; from += kVectorBytes) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, prefixes));
    if (found != 0) return from + __builtin_ctz(static_cast<unsigned>(found));
  }
  return std::find(from, end, kMarkerPrefix);
}

// Where each restart marker of the scan that begins at `from` stands, when they count
// RST0..RST7 on in order and the scan ends at a marker before the stream does.
std::optional<std::vector<std::size_t>> FindRestarts(std::span<const std::uint8_t> stream, std::size_t from) {
  std::vector<std::size_t> restarts;
  const std::uint8_t* const begin = stream.data();
  const std::uint8_t* const end = begin + stream.size();
  for (const std::uint8_t* p = begin + from;;) {
    p = NextPrefix(p, end);
    if (p >= end - 1) return std::nullopt;  // the data runs out before its end
    const std::uint8_t next = p[1];
    if (next == kStuffedZero) {
      p += 2;
    } else if (IsRestartMarker(next) &&
               std::size_t{next} - kFirstRestart == restarts.size() % kRestartNumbers) {
      restarts.push_back(static_cast<std::size_t>(p - begin));
      p += 2;
    } else if (IsRestartMarker(next)) {
      return std::nullopt;
    } else {
      restarts.push_back(static_cast<std::size_t>(p - begin));  // the scan's end, as a last entry
      return restarts;
    }
  }
}

// A row of MCUs at which a slice may begin, and where its data then begins.
struct Cut {
  std::uint32_t mcuRow;
  std::size_t dataBegin;
};

std::vector<Cut> PossibleCuts(const CodedLayout& layout, const std::vector<std::size_t>& restarts) {
  std::vector<Cut> cuts;
  // Restart k (counting from 1) begins interval k; an interval that follows an RST7 and
  // begins a row of MCUs is a possible start.
  for (std::size_t k = kRestartNumbers; k < restarts.size(); k += kRestartNumbers) {
    const std::uint64_t firstMcu = std::uint64_t{k} * layout.restartInterval;
    if (firstMcu % layout.mcusPerRow == 0)
      cuts.push_back({static_cast<std::uint32_t>(firstMcu / layout.mcusPerRow), restarts[k - 1] + 2});
  }
  return cuts;
}

// The possible cuts nearest to equal shares of the rows, at most `count - 1` of them.
std::vector<Cut> ChooseCuts(const std::vector<Cut>& possible, std::uint32_t mcuRows, std::uint32_t count) {
  std::vector<Cut> chosen;
  for (std::uint32_t k = 1; k < count; ++k) {
    const std::uint64_t target = std::uint64_t{mcuRows} * k / count;
    const Cut* best = nullptr;
    for (const Cut& cut : possible) {
      if (!chosen.empty() && cut.mcuRow <= chosen.back().mcuRow) continue;
      const auto distance = [target](const Cut& c) {
        return c.mcuRow > target ? c.mcuRow - target : target - c.mcuRow;
      };
      if (best == nullptr || distance(cut) < distance(*best)) best = &cut;
    }
    if (best != nullptr) chosen.push_back(*best);
  }
  return chosen;
}

}  // namespace

JpegSlicing CutIntoSlices(std::span<const std::uint8_t> stream, int count, std::uint32_t leastMcus) {
  JpegSlicing slicing;
  const std::optional<CodedLayout> layout = ReadHeader(stream);
  if (!layout || count < 2) return slicing;
  const std::uint64_t mcus = std::uint64_t{layout->mcusPerRow} * layout->mcuRows;
  const std::uint64_t intervals = (mcus + layout->restartInterval - 1) / layout->restartInterval;
  const auto restarts = FindRestarts(stream, layout->headerEnd);
  if (!restarts || restarts->size() != intervals) return slicing;  // intervals - 1 markers and the end

  const std::uint64_t shares =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(count), mcus / std::max(leastMcus, 1u));
  const std::vector<Cut> cuts =
      ChooseCuts(PossibleCuts(*layout, *restarts), layout->mcuRows, static_cast<std::uint32_t>(shares));
  if (cuts.empty()) return slicing;
  slicing.mcuRowHeight = layout->mcuRowHeight;
  slicing.imageHeight = layout->height;
  slicing.headerEnd = layout->headerEnd;
  slicing.heightField = layout->heightField;
  Cut start{0, layout->headerEnd};
  for (const Cut& cut : cuts) {
    slicing.slices.push_back({start.mcuRow, cut.mcuRow - start.mcuRow, start.dataBegin, cut.dataBegin - 2});
    start = cut;
  }
  slicing.slices.push_back({start.mcuRow, layout->mcuRows - start.mcuRow, start.dataBegin, restarts->back()});
  return slicing;
}

std::vector<std::uint8_t> SliceHeader(std::span<const std::uint8_t> stream, const JpegSlicing& slicing,
                                      const JpegSlice& slice) {
  std::vector<std::uint8_t> header(stream.begin(),
                                   stream.begin() + static_cast<std::ptrdiff_t>(slicing.headerEnd));
  const std::uint32_t top = slice.firstMcuRow * slicing.mcuRowHeight;
  const std::uint32_t bottom =
      std::min(slicing.imageHeight, (slice.firstMcuRow + slice.mcuRows) * slicing.mcuRowHeight);
  const std::uint32_t height = bottom - top;
  header[slicing.heightField] = static_cast<std::uint8_t>(height >> 8);
  header[slicing.heightField + 1] = static_cast<std::uint8_t>(height);
  return header;
}

}  // namespace package
