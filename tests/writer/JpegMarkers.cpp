/*
 * Walks a JPEG stream from marker to marker, gathers its frame, components and scans into a
 * layout, and judges from that whether the picture restarts its entropy coding after each row of
 * MCUs. A small cursor does the reading; copies of it look into a segment while the main one moves
 * on to the next. Trouble in the walk ends it and is left as text in the layout's fault, which has
 * to be empty before the rest is relied on.
 */
#include "tests/writer/JpegMarkers.h"

#include <algorithm>

namespace photo_fixtures {

namespace {

constexpr int kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDri = 0xDD;
constexpr int kRst0 = 0xD0, kRst7 = 0xD7;
constexpr int kDht = 0xC4, kJpg = 0xC8, kDac = 0xCC;
constexpr int kBaseline = 0xC0, kExtendedHuffman = 0xC1;
constexpr int kBlockSide = 8;
constexpr int kRestartCycle = 8;

// The three excluded codes lie inside the range 0xC0 to 0xCF but start other segments, so a range
// test alone would read a Huffman table as a frame.
bool IsFrame(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != kJpg && marker != kDac;
}

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Holds a reference to the bytes, which must outlive it, and a position of its own, so a copy
// reads ahead without moving the original. Reading past the end still advances the position, after
// which Has fails.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool Has(std::size_t count) const { return at_ + count <= bytes_.size(); }
  int U8() { return at_ < bytes_.size() ? bytes_[at_++] : (++at_, 0); }  // 0 past the end
  int U16() { return U8() << 8 | U8(); }
  std::size_t at() const { return at_; }
  void Seek(std::size_t at) { at_ = at; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

void ReadFrame(Reader segment, JpegLayout& layout) {
  segment.U8();  // precision
  layout.height = segment.U16();
  layout.width = segment.U16();
  const int count = segment.U8();
  for (int i = 0; i < count; ++i) {
    const int id = segment.U8(), factors = segment.U8();
    segment.U8();  // quantisation table
    // One byte holds both sampling factors: 0x21 gives 2 across and 1 down.
    layout.components.push_back({id, factors >> 4, factors & 15});
  }
}

// The entropy-coded data up to the first byte pair that is neither stuffing nor a
// restart marker; the reader is left on that pair's 0xFF.
void ReadEntropyData(Reader& data, JpegLayout::Scan& scan) {
  // For 12 FF 00 FF D0 34 FF D9 this records restart 0 and stops on the FF before D9. If the data
  // runs out instead, fewer than two bytes remain and the caller reports the missing marker.
  while (data.Has(2)) {
    if (data.U8() != 0xFF) continue;
    const int next = data.U8();
    if (next == 0) continue;
    if (next >= kRst0 && next <= kRst7) {
      scan.restarts.push_back(next - kRst0);
      continue;
    }
    data.Seek(data.at() - 2);
    return;
  }
}

struct McuGrid {
  int perRow, rows;
};

// A scan of several components has MCUs of 8 times the largest factors; in a scan of one, each MCU
// is a single block of that component. At width 97 and a largest factor of 2, the first gives 7
// per row, and a lone component with factor 2 gives 13.
McuGrid McusOf(const JpegLayout& layout, const JpegLayout::Scan& scan) {
  int hMax = 1, vMax = 1;
  for (const auto& c : layout.components) hMax = std::max(hMax, c.h), vMax = std::max(vMax, c.v);
  if (scan.componentIds.size() != 1)
    return {CeilDiv(layout.width, kBlockSide * hMax), CeilDiv(layout.height, kBlockSide * vMax)};
  const auto c = std::find_if(layout.components.begin(), layout.components.end(),
                              [&](const auto& c) { return c.id == scan.componentIds[0]; });
  if (c == layout.components.end()) return {0, 0};
  return {CeilDiv(CeilDiv(layout.width * c->h, hMax), kBlockSide),
          CeilDiv(CeilDiv(layout.height * c->v, vMax), kBlockSide)};
}

}  // namespace

JpegLayout ReadJpegLayout(const std::vector<std::uint8_t>& stream) {
  JpegLayout layout;
  Reader reader(stream);
  if (!reader.Has(2) || reader.U8() != 0xFF || reader.U8() != kSoi) {
    layout.fault = "no start-of-image marker";
    return layout;
  }
  // Kept outside the loop because an interval holds for later scans until another replaces it.
  int restartInterval = 0;
  while (true) {
    if (!reader.Has(2) || reader.U8() != 0xFF) {
      layout.fault = "no marker at byte " + std::to_string(reader.at());
      return layout;
    }
    int marker = reader.U8();
    while (marker == 0xFF && reader.Has(1)) marker = reader.U8();  // fill bytes
    if (marker == kEoi) return layout;
    if (!reader.Has(2)) break;
    const std::size_t segmentAt = reader.at();
    const int length = reader.U16();
    // The length counts its own two bytes, so a smaller value is malformed.
    if (length < 2 || !reader.Has(length - 2)) break;
    // Copied before the jump, so that it stays on the segment's content. After a scan header the
    // jump lands on the entropy-coded data.
    const Reader segment = reader;
    reader.Seek(segmentAt + length);
    if (IsFrame(marker)) {
      layout.frameMarker = marker;
      ReadFrame(segment, layout);
    } else if (marker == kDri) {
      restartInterval = Reader(segment).U16();
    } else if (marker == kSos) {
      JpegLayout::Scan scan;
      scan.restartInterval = restartInterval;
      Reader header = segment;
      const int count = header.U8();
      for (int i = 0; i < count; ++i) {
        scan.componentIds.push_back(header.U8());
        header.U8();  // Huffman tables
      }
      ReadEntropyData(reader, scan);
      layout.scans.push_back(std::move(scan));
    }
  }
  layout.fault = "the stream ends inside a segment or before its end-of-image marker";
  return layout;
}

testing::AssertionResult RestartsAtEveryMcuRow(const std::vector<std::uint8_t>& stream) {
  const JpegLayout layout = ReadJpegLayout(stream);
  if (!layout.fault.empty()) return testing::AssertionFailure() << layout.fault;
  if (layout.frameMarker != kBaseline && layout.frameMarker != kExtendedHuffman)
    return testing::AssertionFailure()
           << "not a sequential Huffman frame: SOF marker 0x" << std::hex << layout.frameMarker;
  if (layout.scans.size() != 1 || layout.scans[0].componentIds.size() != layout.components.size())
    return testing::AssertionFailure() << layout.scans.size() << " scans, not one of every component";
  const JpegLayout::Scan& scan = layout.scans[0];
  const McuGrid mcus = McusOf(layout, scan);
  if (scan.restartInterval != mcus.perRow)
    return testing::AssertionFailure()
           << "restart interval " << scan.restartInterval << ", not the " << mcus.perRow << " MCUs of a row";
  // No marker follows the last row: 640 by 480 with 16-pixel MCUs has 30 rows and 29 restarts. An
  // unknown component's grid of zero rows would need -1 and so fails.
  if (static_cast<int>(scan.restarts.size()) != mcus.rows - 1)
    return testing::AssertionFailure()
           << scan.restarts.size() << " restart markers for " << mcus.rows << " rows of MCUs";
  for (std::size_t i = 0; i < scan.restarts.size(); ++i) {
    if (scan.restarts[i] != static_cast<int>(i % kRestartCycle))
      return testing::AssertionFailure() << "restart marker " << i << " is RST" << scan.restarts[i];
  }
  return testing::AssertionSuccess() << mcus.rows << " rows of " << mcus.perRow << " MCUs";
}

}  // namespace photo_fixtures
