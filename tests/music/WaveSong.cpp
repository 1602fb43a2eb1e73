/*
 * Builds a whole WAV file in memory: a 44-byte header, then one byte per sample, all at the silent
 * level.
 */
#include "tests/music/WaveSong.h"

namespace music_testing {

namespace {

constexpr std::uint32_t kSampleRate = 8000;
// 8-bit PCM is unsigned, so silence is the middle value and not 0.
constexpr std::uint8_t kSilence = 128;

void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendTag(std::vector<std::uint8_t>& bytes, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> WaveSongBytes(int milliseconds) {
  const std::uint32_t samples = kSampleRate * static_cast<std::uint32_t>(milliseconds) / 1000;
  std::vector<std::uint8_t> bytes;
  AppendTag(bytes, "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: it is the other 36 of the header plus
  // the samples. 40 ms give 320 samples, a size of 356 and a file of 364 bytes.
  AppendLittleEndian(bytes, 36 + samples, 4);
  AppendTag(bytes, "WAVE");
  AppendTag(bytes, "fmt ");
  AppendLittleEndian(bytes, 16, 4);           // format chunk size
  AppendLittleEndian(bytes, 1, 2);            // PCM
  AppendLittleEndian(bytes, 1, 2);            // mono
  AppendLittleEndian(bytes, kSampleRate, 4);  // samples per second
  AppendLittleEndian(bytes, kSampleRate, 4);  // bytes per second
  AppendLittleEndian(bytes, 1, 2);            // block align
  AppendLittleEndian(bytes, 8, 2);            // bits per sample
  AppendTag(bytes, "data");
  AppendLittleEndian(bytes, samples, 4);
  bytes.insert(bytes.end(), samples, kSilence);
  return bytes;
}

}  // namespace music_testing
