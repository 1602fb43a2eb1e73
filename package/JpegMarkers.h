// The marker codes of a JPEG stream that the saver and the package writer read the
// stream's layout by, without a decoder: every marker is kMarkerPrefix and a code; in
// entropy-coded data a prefix is followed by kStuffedZero unless a marker stands there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace package {

inline constexpr std::uint8_t kMarkerPrefix = 0xFF;
inline constexpr std::uint8_t kStuffedZero = 0x00;
inline constexpr std::uint8_t kTemporaryMarker = 0x01;
inline constexpr std::uint8_t kStartOfImage = 0xD8;
inline constexpr std::uint8_t kEndOfImage = 0xD9;
inline constexpr std::uint8_t kStartOfScan = 0xDA;
inline constexpr std::uint8_t kRestartIntervalMarker = 0xDD;
// RST0..RST7, which count on cyclically through a scan's restart intervals.
inline constexpr std::uint8_t kFirstRestart = 0xD0;
inline constexpr std::uint8_t kLastRestart = 0xD7;
inline constexpr std::uint32_t kRestartNumbers = kLastRestart - kFirstRestart + 1;
// The length of a marker segment: the two bytes after its code, counting themselves.
inline constexpr std::size_t kSegmentLengthSize = 2;

constexpr bool IsRestartMarker(std::uint8_t code) { return code >= kFirstRestart && code <= kLastRestart; }

// A marker segment's two-byte fields (its length, a frame's height and width, a restart
// interval) are big-endian.
constexpr std::uint32_t BigEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace package
