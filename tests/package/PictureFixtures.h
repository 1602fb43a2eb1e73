// Fixtures for the picture tests: packages holding one JPEG stream, the library's own
// default decoding to compare with, bitmap files built field by field, and a window
// with a current OpenGL context.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "writer/JpegEncoder.h"

namespace picture_fixtures {

// A picture whose every pixel differs from its neighbours in all three channels, so
// that a swapped channel, a mirrored row or a shifted column shows.
packwriter::RgbImage Gradient(int width, int height);

// A camera-sized photo made without ever holding it whole: four flat quadrants in the
// colours of kQuadrantColours (top left, top right, bottom left, bottom right), encoded
// row by row, so that a picture of any size shows whether it came out upright and whole.
// `grain` adds noise of up to that much to every sample: such a stream takes about as
// long to decode as a real photograph.
inline constexpr std::uint8_t kQuadrantColours[4][3] = {
    {200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 220, 40}};
std::vector<std::uint8_t> EncodeQuadrantPhoto(int width, int height, int grain = 0);

// Writes a package whose fixed part (text, as the real one begins) is followed by
// `stream`; returns the stream's offset.
std::int32_t WritePackage(const std::string& path, const std::vector<std::uint8_t>& stream);

struct Decoded {
  int width = 0;
  int height = 0;
  int components = 0;
  std::vector<std::uint8_t> samples;  // top row first, as the library delivers them
};
// The library's default decoding (RGB or grayscale output, full size, ISLOW, fancy
// upsampling) of a stream held in memory.
Decoded DefaultDecoding(const std::vector<std::uint8_t>& stream);

// The fields of a bitmap file a test sets; the rest follow from them.
struct BitmapFile {
  bool fileHeader = true;
  std::uint32_t headerSize = 40;  // 12 writes an OS/2 1.x core header
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = BI_RGB;
  std::uint32_t sizeImage = 0;
  std::uint32_t clrUsed = 0;
  std::vector<std::uint8_t> table;   // colour table (and masks) exactly as stored
  std::vector<std::uint8_t> pixels;  // pixel bytes exactly as stored
};
std::vector<std::uint8_t> BitmapBytes(const BitmapFile& file);

// True when nobody else holds the file open: it opens with no sharing at all.
bool OpenExclusively(const std::string& path);

// The size of a global memory block, as GlobalSize reports it.
std::size_t BlockSize(const void* block);

// A square 32-bit DIB section selected into a memory device context, the target that
// MakeFaceTexture stretches into; released in reverse order when the object goes away.
class MemorySection {
 public:
  explicit MemorySection(int edge);
  ~MemorySection();
  MemorySection(const MemorySection&) = delete;
  MemorySection& operator=(const MemorySection&) = delete;

  bool IsValid() const { return section_ != nullptr; }
  HDC dc() const { return dc_; }
  std::uint32_t* texels() const { return static_cast<std::uint32_t*>(bits_); }

 private:
  HDC dc_;
  HBITMAP section_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
};

// A hidden window with a double-buffered RGBA pixel format and a rendering context
// current on this thread for as long as the object lives.
class GlWindow {
 public:
  GlWindow();
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  bool IsCurrent() const { return context_ != nullptr; }
  HWND window() const { return window_; }
  HDC dc() const { return dc_; }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
};

}  // namespace picture_fixtures
