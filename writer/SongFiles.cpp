/*
 * Tells playable songs by their first bytes and builds the numbered names under which they are
 * installed. SongKindOf judges content, and the kind it returns decides the extension SongFileName
 * gives, whatever the source file was called. HasSongExtension looks only at a name, so a file
 * from ListSongFiles still has to pass SongKindOf.
 */
#include "writer/SongFiles.h"

#include <array>
#include <cstdio>

namespace packwriter {

namespace {

constexpr std::string_view kRiff = "RIFF";
constexpr std::string_view kWave = "WAVE";
// Bytes 4 to 7, between the two marks, hold the RIFF chunk's size and are not looked at.
constexpr std::size_t kWaveAt = 8;
constexpr std::string_view kId3 = "ID3";

// An MPEG audio frame header: 11 bits of frame sync, then version (2 bits), layer (2),
// protection (1); bit rate index (4), sample rate index (2), ...
constexpr std::size_t kFrameBytesRead = 3;  // of the four: what the checks below look at
constexpr std::uint8_t kSync = 0xFF;
constexpr std::uint8_t kSyncHigh = 0xE0;
constexpr int kVersionShift = 3;
constexpr int kLayerShift = 1;
constexpr std::uint8_t kTwoBits = 0x3;
constexpr std::uint8_t kReservedVersion = 1;
constexpr std::uint8_t kReservedLayer = 0;
constexpr int kBitRateShift = 4;
constexpr std::uint8_t kBadBitRate = 0xF;
constexpr int kSampleRateShift = 2;
constexpr std::uint8_t kReservedSampleRate = 3;

struct Numbering {
  const char* pattern;  // for snprintf, with the number
  std::size_t last;
};
// Both patterns give eight characters, and the leading zeros make name order equal number order.
// `last` is the largest number that fits the digits, so change the two together.
constexpr Numbering kInOrder = {"juk%05zu", 99999};
constexpr Numbering kShuffled = {"juk_%04zu", 9999};

constexpr std::string_view kMpegExtension = ".mp3";
constexpr std::string_view kWaveExtension = ".wav";
constexpr std::array<std::string_view, 2> kSongExtensions = {kMpegExtension, kWaveExtension};

const Numbering& NumberingFor(bool shuffled) { return shuffled ? kShuffled : kInOrder; }

// False when `bytes` ends before the text does, so a very short or empty file simply matches
// nothing.
bool StartsWith(const std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view text) {
  if (bytes.size() < at + text.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (bytes[at + k] != static_cast<std::uint8_t>(text[k])) return false;
  }
  return true;
}

// FF FB 90 passes: version 3, layer 1, bit rate index 9, sample rate index 0. The sync bits alone
// would not do, as an AAC stream starting FF F1 has them too; its layer bits are 0, which is
// refused here.
bool IsMpegAudioFrame(const std::vector<std::uint8_t>& head) {
  if (head.size() < kFrameBytesRead || head[0] != kSync || (head[1] & kSyncHigh) != kSyncHigh) return false;
  const std::uint8_t version = (head[1] >> kVersionShift) & kTwoBits;
  const std::uint8_t layer = (head[1] >> kLayerShift) & kTwoBits;
  const std::uint8_t bitRate = head[2] >> kBitRateShift;
  const std::uint8_t sampleRate = (head[2] >> kSampleRateShift) & kTwoBits;
  return version != kReservedVersion && layer != kReservedLayer && bitRate != kBadBitRate &&
         sampleRate != kReservedSampleRate;
}

}  // namespace

std::optional<SongKind> SongKindOf(const std::vector<std::uint8_t>& head) {
  if (StartsWith(head, 0, kRiff) && StartsWith(head, kWaveAt, kWave)) return SongKind::kWave;
  // An ID3 tag is enough by itself; the audio behind it is not examined.
  if (StartsWith(head, 0, kId3) || IsMpegAudioFrame(head)) return SongKind::kMpegAudio;
  return std::nullopt;
}

std::size_t MaxSongs(bool shuffled) { return NumberingFor(shuffled).last; }

std::string SongFileName(std::size_t index, bool shuffled, SongKind kind) {
  char name[16];
  std::snprintf(name, sizeof name, NumberingFor(shuffled).pattern, index + 1);
  return std::string(name) + std::string(kind == SongKind::kWave ? kWaveExtension : kMpegExtension);
}

bool HasSongExtension(std::string_view name) { return HasExtensionAmong(name, kSongExtensions); }

FolderListing ListSongFiles(const std::string& folder) { return ListFilesWith(folder, HasSongExtension); }

}  // namespace packwriter
