#include "writer/Exif.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "package/LittleEndian.h"

namespace packwriter {

namespace {

constexpr std::uint8_t kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::size_t kTiffHeaderSize = 8;
constexpr std::uint32_t kTiffMagic = 42;
constexpr std::size_t kFirstIfdOffsetAt = 4;
constexpr std::size_t kEntryCountSize = 2;
constexpr std::size_t kIfdEntrySize = 12;
// An entry: its tag, its type, its count of values, then the values themselves when they
// take at most four bytes, else their offset.
constexpr std::size_t kEntryTypeAt = 2, kEntryCountAt = 4, kEntryValueAt = 8;
constexpr std::size_t kInlineValueBytes = 4;

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kExifIfdTag = 0x8769;
constexpr std::uint16_t kDateTimeOriginalTag = 0x9003;
constexpr std::uint16_t kDateTimeDigitizedTag = 0x9004;
// The dates taken in the order they count.
constexpr std::uint16_t kDateTags[] = {kDateTimeOriginalTag, kDateTimeDigitizedTag};

enum TiffType : std::uint32_t { kAscii = 2, kShort = 3, kLong = 4, kIfd = 13 };

// Reads the TIFF structure's integers in the byte order its first two bytes name.
class TiffReader {
 public:
  TiffReader(const std::uint8_t* tiff, std::size_t size) : tiff_(tiff), size_(size) {
    littleEndian_ = size >= 2 && tiff[0] == 'I' && tiff[1] == 'I';
    const bool bigEndian = size >= 2 && tiff[0] == 'M' && tiff[1] == 'M';
    valid_ = size >= kTiffHeaderSize && (littleEndian_ || bigEndian) && U16(2) == kTiffMagic;
  }
  bool valid() const { return valid_; }
  bool Holds(std::size_t at, std::size_t count) const { return at <= size_ && count <= size_ - at; }
  std::uint32_t U16(std::size_t at) const {
    return littleEndian_ ? package::LittleEndian16(tiff_ + at) : tiff_[at] << 8 | tiff_[at + 1];
  }
  std::uint32_t U32(std::size_t at) const {
    return littleEndian_ ? package::LittleEndian32(tiff_ + at) : U16(at) << 16 | U16(at + 2);
  }
  std::string_view Text(std::size_t at, std::size_t count) const {
    return {reinterpret_cast<const char*>(tiff_ + at), count};
  }

 private:
  const std::uint8_t* tiff_;
  std::size_t size_;
  bool littleEndian_ = false;
  bool valid_ = false;
};

// One image file directory: its entries lie within the block, or it reads as damaged.
class Ifd {
 public:
  Ifd(const TiffReader& tiff, std::uint32_t at) : tiff_(tiff), at_(at) {
    readable_ = tiff.Holds(at, kEntryCountSize);
    if (readable_) count_ = tiff.U16(at);
  }
  bool readable() const { return readable_; }
  // Where the entry of `tag` starts; nothing when the directory has none. A directory
  // cut off by the end of the block ends there.
  std::optional<std::size_t> Find(std::uint16_t tag) const {
    for (std::uint32_t k = 0; k < count_; ++k) {
      const std::size_t entry = at_ + kEntryCountSize + k * kIfdEntrySize;
      if (!tiff_.Holds(entry, kIfdEntrySize)) return std::nullopt;
      if (tiff_.U16(entry) == tag) return entry;
    }
    return std::nullopt;
  }

 private:
  const TiffReader& tiff_;
  std::size_t at_;
  bool readable_ = false;
  std::uint32_t count_ = 0;
};

int OrientationOf(const TiffReader& tiff, const Ifd& ifd0) {
  const auto entry = ifd0.Find(kOrientationTag);
  if (!entry || tiff.U16(*entry + kEntryTypeAt) != kShort) return kUpright;
  const std::uint32_t value = tiff.U16(*entry + kEntryValueAt);
  return value >= kUpright && value <= kLastOrientation ? static_cast<int>(value) : kUpright;
}

// The text of an ASCII entry, wherever it lies; nothing when it does not lie in the block.
std::optional<std::string_view> AsciiValue(const TiffReader& tiff, std::size_t entry) {
  if (tiff.U16(entry + kEntryTypeAt) != kAscii) return std::nullopt;
  const std::uint32_t count = tiff.U32(entry + kEntryCountAt);
  const std::size_t at = count <= kInlineValueBytes ? entry + kEntryValueAt : tiff.U32(entry + kEntryValueAt);
  if (!tiff.Holds(at, count)) return std::nullopt;
  return tiff.Text(at, count);
}

DateTaken Dated(CalendarDate date) { return {date, {}}; }
DateTaken Undated(const char* why) { return {std::nullopt, why}; }

// The first of the dates taken that reads as a day; a damaged one gives way to the next.
DateTaken DateTakenOf(const TiffReader& tiff, const Ifd& ifd0) {
  const auto pointer = ifd0.Find(kExifIfdTag);
  if (!pointer) return Undated(kNoExifDate);
  const std::uint32_t type = tiff.U16(*pointer + kEntryTypeAt);
  if (type != kLong && type != kIfd) return Undated(kDamagedExifBlock);
  // Only this one step is taken from the first directory, so a pointer back to it (or
  // to itself) cannot lead round in a loop.
  const Ifd exif(tiff, tiff.U32(*pointer + kEntryValueAt));
  if (!exif.readable()) return Undated(kDamagedExifBlock);
  bool damaged = false;
  for (const std::uint16_t tag : kDateTags) {
    const auto entry = exif.Find(tag);
    if (!entry) continue;
    const auto text = AsciiValue(tiff, *entry);
    bool unknown = false;
    const auto date = text ? ParseExifDate(*text, unknown) : std::nullopt;
    if (date) return Dated(*date);
    damaged = damaged || !unknown;
  }
  return Undated(damaged ? kDamagedExifDate : kNoExifDate);
}

}  // namespace

bool HasExifSignature(const std::uint8_t* block, std::size_t size) {
  return size >= sizeof kExifSignature && std::memcmp(block, kExifSignature, sizeof kExifSignature) == 0;
}

ExifFacts ReadExif(const std::uint8_t* block, std::size_t size) {
  if (HasExifSignature(block, size)) {
    block += sizeof kExifSignature;
    size -= sizeof kExifSignature;
  }
  ExifFacts facts;
  const TiffReader tiff(block, size);
  const Ifd ifd0(tiff, tiff.valid() ? tiff.U32(kFirstIfdOffsetAt) : 0);
  if (!tiff.valid() || !ifd0.readable()) {
    facts.dateTaken = Undated(kDamagedExifBlock);
    return facts;
  }
  facts.orientation = OrientationOf(tiff, ifd0);
  facts.dateTaken = DateTakenOf(tiff, ifd0);
  return facts;
}

}  // namespace packwriter
