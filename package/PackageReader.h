// Positioned reads of a SaverPackage (layout: PackageLayout.h). There is no parsing
// layer: each reader opens the file, reads the fields it needs and closes it again.
// The file is opened read-only and shared (others may read and write it meanwhile),
// so the scene can hold it open while image extraction opens it again.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "package/PackageLayout.h"
#include "package/ScopedWin.h"

namespace package {

// The 18-byte record at 5632, signed fields widened with their sign.
struct SceneSettings {
  std::uint8_t shape = 0;
  std::int32_t imageCount = 0;
  std::uint8_t cloneCount = 0;  // the scene compares it as a signed byte
  int distanceIndex = 0;
  bool orbitEnabled = false;
  int orbitStep = 0;  // degrees per tick
  int spinStepX = 0;
  int spinStepY = 0;
  int spinStepZ = 0;
  bool slowTicks = false;
  bool keepOrder = false;
  int tiltAngle = 0;     // degrees
  int pauseSeconds = 0;  // 0..255 seconds
  int turnStep = 0;      // degrees per tick
  bool fixedFirst = false;
};

SceneSettings DecodeSceneSettings(const std::array<std::uint8_t, kSceneSettingsSize>& record);

// Text of a fixed field: up to its first NUL, or the whole field when it has none.
std::string TextOfFixedField(const char* field, std::size_t size);

struct CountedText {
  std::string text;
  std::uint32_t end = 0;  // file position just after the text
};

class PackageFile {
 public:
  explicit PackageFile(const char* path);

  bool IsOpen() const { return file_.IsOpen(); }

  // Reads up to `size` bytes at `offset`. The count is not checked: on a short file
  // the rest of `buffer` keeps what it held, as every field reader expects.
  void ReadAt(std::uint32_t offset, void* buffer, std::uint32_t size);

  std::string ReadFixedText(FixedTextField field);
  SceneSettings ReadSceneSettings();
  CountedText ReadCountedText(std::uint32_t at);
  CountedText ReadTitle() { return ReadCountedText(kTitleOffset); }
  CountedText ReadDescription();
  // Position of ImageDirectory entry 0: 5654 + title length + description length.
  std::uint32_t DirectoryPosition();
  // The `offset` field of directory entry `entry` (0 means no picture).
  std::uint32_t ReadImageOffset(std::uint32_t directory, std::uint32_t entry);

 private:
  std::uint16_t ReadLength(std::uint32_t at);

  HFileHandle file_;
};

}  // namespace package
