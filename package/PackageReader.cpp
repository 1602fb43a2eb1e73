/*
 * Decodes settings, texts and picture offsets from absolute positions in a package. The field
 * readers pass ReadAt a zeroed buffer, so bytes that a short or unopened file lacks decode as 0.
 * Each read seeks first, so calls need no particular order. Title and description vary in length,
 * so whatever follows them is found by walking their length prefixes.
 */
#include "package/PackageReader.h"

#include <cstring>
#include <vector>

#include "package/LittleEndian.h"

namespace package {

namespace {

// The cast restores the sign: 0xFF becomes -1, not 255.
int SignedByte(std::uint8_t value) { return static_cast<std::int8_t>(value); }

}  // namespace

SceneSettings DecodeSceneSettings(const std::array<std::uint8_t, kSceneSettingsSize>& record) {
  SceneSettings s;
  s.shape = record[kShapeAt];
  // The count starts at odd byte 1, so it is assembled bytewise, not read through an int pointer.
  s.imageCount = static_cast<std::int32_t>(LittleEndian32(&record[kImageCountAt]));
  s.cloneCount = record[kCloneCountAt];
  s.distanceIndex = SignedByte(record[kDistanceIndexAt]);
  s.orbitEnabled = record[kOrbitEnabledAt] != 0;
  s.orbitStep = SignedByte(record[kOrbitStepAt]);
  s.spinStepX = SignedByte(record[kSpinStepXAt]);
  s.spinStepY = SignedByte(record[kSpinStepYAt]);
  s.spinStepZ = SignedByte(record[kSpinStepZAt]);
  s.slowTicks = record[kSlowTicksAt] != 0;
  s.keepOrder = record[kKeepOrderAt] != 0;
  s.tiltAngle = SignedByte(record[kTiltAngleAt]);
  s.pauseSeconds = record[kPauseSecondsAt];
  s.turnStep = SignedByte(record[kTurnStepAt]);
  s.fixedFirst = record[kFixedFirstAt] != 0;
  return s;
}

std::string TextOfFixedField(const char* field, std::size_t size) {
  const void* nul = std::memchr(field, '\0', size);
  // Passing the length explicitly keeps a field without a NUL from being read past its end.
  return std::string(field, nul ? static_cast<const char*>(nul) - field : size);
}

PackageFile::PackageFile(const char* path) : file_(_lopen(path, OF_READ | OF_SHARE_DENY_NONE)) {}

void PackageFile::ReadAt(std::uint32_t offset, void* buffer, std::uint32_t size) {
  if (!IsOpen()) return;
  _llseek(file_.get(), static_cast<LONG>(offset), FILE_BEGIN);
  _lread(file_.get(), buffer, size);
}

std::string PackageFile::ReadFixedText(FixedTextField field) {
  std::vector<char> buffer(field.size, '\0');
  ReadAt(field.offset, buffer.data(), field.size);
  return TextOfFixedField(buffer.data(), buffer.size());
}

SceneSettings PackageFile::ReadSceneSettings() {
  std::array<std::uint8_t, kSceneSettingsSize> record{};
  ReadAt(kSceneSettingsOffset, record.data(), kSceneSettingsSize);
  return DecodeSceneSettings(record);
}

std::uint16_t PackageFile::ReadLength(std::uint32_t at) {
  std::uint8_t bytes[kCountedTextLengthSize] = {};
  ReadAt(at, bytes, sizeof bytes);
  return LittleEndian16(bytes);
}

CountedText PackageFile::ReadCountedText(std::uint32_t at) {
  const std::uint16_t length = ReadLength(at);
  CountedText result;
  // `end` follows the stored length, not the bytes actually read: a 5-byte title at 5650 ends at
  // 5657.
  result.end = at + kCountedTextLengthSize + length;
  std::vector<char> buffer(length, '\0');
  if (length > 0) ReadAt(at + kCountedTextLengthSize, buffer.data(), length);
  result.text.assign(buffer.data(), length);
  return result;
}

CountedText PackageFile::ReadDescription() { return ReadCountedText(ReadTitle().end); }

// Reads only the two lengths, not the texts. With lengths 5 and 10 the description starts at 5657
// and the directory at 5669.
std::uint32_t PackageFile::DirectoryPosition() {
  const std::uint32_t descriptionAt = kTitleOffset + kCountedTextLengthSize + ReadLength(kTitleOffset);
  return descriptionAt + kCountedTextLengthSize + ReadLength(descriptionAt);
}

// Entry 2 lies 16 bytes into the directory; an entry past the file's end reads as 0, no picture.
std::uint32_t PackageFile::ReadImageOffset(std::uint32_t directory, std::uint32_t entry) {
  std::uint8_t bytes[4] = {};
  ReadAt(directory + entry * kDirectoryEntrySize, bytes, sizeof bytes);
  return LittleEndian32(bytes);
}

}  // namespace package
