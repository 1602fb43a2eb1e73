// The SaverPackage file: every offset and size of its layout, in one place.
//
// A package is written by the authoring tool (or tools/TrivoluxPack) and only read here.
// Integers are little-endian; texts are 8-bit ANSI. A fixed text field ends at its first
// NUL or fills the whole field; a counted text is a u16 length and that many bytes.
//
//   0     linkCaption        256   fixed text
//   256   linkTarget         256   fixed text
//   512   functionKeyLinks   12 x 256 fixed texts, F1 at 512 ... F12 at 3328
//   3584  bannerText         2048  fixed text
//   5632  SceneSettings      18    bytes, see SceneSettingsField
//   5650  title              counted text (t bytes)
//   5652+t description       counted text (d bytes)
//   5654+t+d ImageDirectory  8 bytes per entry: u32 offset (0 = no picture), u32 size
//   then the JPEG streams, each located by its offset alone
#pragma once

#include <cstdint>

namespace package {

struct FixedTextField {
  std::uint32_t offset;
  std::uint32_t size;
};

inline constexpr FixedTextField kLinkCaption{0, 256};
inline constexpr FixedTextField kLinkTarget{256, 256};
inline constexpr FixedTextField kBannerText{3584, 2048};

inline constexpr std::uint32_t kFunctionKeyLinksOffset = 512;
inline constexpr std::uint32_t kFunctionKeyLinkSize = 256;
inline constexpr int kFunctionKeyCount = 12;
inline constexpr int kFirstFunctionKey = 112;                                       // VK_F1
inline constexpr int kLastFunctionKey = kFirstFunctionKey + kFunctionKeyCount - 1;  // VK_F12

// The link field of function key `virtualKey` (VK_F1..VK_F12): (key - 110) x 256.
constexpr FixedTextField FunctionKeyLinkField(int virtualKey) {
  const auto index = static_cast<std::uint32_t>(virtualKey - kFirstFunctionKey);
  return {kFunctionKeyLinksOffset + index * kFunctionKeyLinkSize, kFunctionKeyLinkSize};
}

inline constexpr std::uint32_t kSceneSettingsOffset = 5632;
inline constexpr std::uint32_t kSceneSettingsSize = 18;

// Byte positions inside the SceneSettings record, in file order.
enum SceneSettingsField : std::uint32_t {
  kShapeAt = 0,          // u8: 0 slideshow, 2 panel, 5 pyramid, 6 cube
  kImageCountAt = 1,     // i32
  kCloneCountAt = 5,     // u8 (compared as a signed byte by the scene)
  kDistanceIndexAt = 6,  // i8
  kOrbitEnabledAt = 7,   // flag
  kOrbitStepAt = 8,      // i8 degrees per tick
  kSpinStepXAt = 9,      // i8
  kSpinStepYAt = 10,     // i8
  kSpinStepZAt = 11,     // i8
  kSlowTicksAt = 12,     // flag
  kKeepOrderAt = 13,     // flag
  kTiltAngleAt = 14,     // i8 degrees
  kPauseSecondsAt = 15,  // u8 seconds, 0..255
  kTurnStepAt = 16,      // i8 degrees per tick
  kFixedFirstAt = 17,    // flag
};

inline constexpr std::uint32_t kTitleOffset = kSceneSettingsOffset + kSceneSettingsSize;  // 5650
inline constexpr std::uint32_t kCountedTextLengthSize = 2;
inline constexpr std::uint32_t kDirectoryEntrySize = 8;
inline constexpr std::uint32_t kDirectoryEntrySizeFieldAt = 4;

enum Shape : std::uint8_t {
  kSlideshow = 0,
  kPanel = 2,
  kPyramid = 5,
  kCube = 6,
};

inline constexpr int kMaxSlideshowImages = 1024;
inline constexpr int kFaceSlotCount = 6;

}  // namespace package
