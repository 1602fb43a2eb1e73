// What the scene tests share: marked pictures whose colours say which face slot and
// which quadrant a pixel shows, numbered pictures for long slideshows, frames read back
// from GL, packages for the scene window where it looks for them (the test program's
// own folder and name), and a stand-in saver window with the scene as its child.
//
// Slot k's quadrant q has red 40 + 40k, green 30 + 60q and blue 128 (q: 0 top left,
// 1 top right, 2 bottom left, 3 bottom right of the upright picture).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "writer/JpegEncoder.h"
#include "writer/PackageWriter.h"

namespace scene_fixtures {

inline constexpr int kUntextured = -1;

struct Rgb {
  int r, g, b;
};

struct Mark {
  int slot;
  int quadrant;
};

Rgb MarkedColour(int slot, int quadrant);
// The mark a colour carries, within `tolerance` per channel (JPEG moves colours a little).
std::optional<Mark> Recognise(Rgb colour, int tolerance = 2);

// An upright picture of `size` x `size` pixels in slot `slot`'s colours.
packwriter::RgbImage MarkedPicture(int slot, int size);

// Picture number n (0..35) in one flat colour: red 70 + 36 (n mod 6), green
// 70 + 36 (n div 6), blue 20, so that no number looks grey like the lit material.
inline constexpr int kNumberedPictures = 36;
packwriter::RgbImage NumberedPicture(int number, int size);
// The number of a numbered picture's colour, within `tolerance` per channel.
std::optional<int> PictureNumber(Rgb colour, int tolerance = 12);

// A stream the decoder gives up on: a truncated picture with bytes overwritten.
std::vector<std::uint8_t> DamagedStream();

// The pixels of the current context's read buffer.
class Frame {
 public:
  Frame(int width, int height, int tolerance = 2);
  // x from the left, y from the top.
  Rgb At(int x, int y) const;
  bool IsBlack(int x, int y) const;
  std::optional<Mark> MarkAt(int x, int y) const { return Recognise(At(x, y), tolerance_); }
  // The slot of the picture at (x, y); kUntextured for the lit material; none for black.
  std::optional<int> SlotAt(int x, int y) const;
  std::optional<int> NumberAt(int x, int y) const { return PictureNumber(At(x, y), tolerance_); }
  // The length of the lit run through (x, y) along the row and along the column.
  int RunAcross(int x, int y) const { return Run(x, y, 1, 0); }
  int RunDown(int x, int y) const { return Run(x, y, 0, 1); }
  std::set<int> SlotsSeen() const;
  bool HasSamePixelsAs(const Frame& other) const { return pixels_ == other.pixels_; }
  // Red, green and blue of every pixel, the bottom row first.
  std::span<const std::uint8_t> Pixels() const { return pixels_; }

 private:
  int Run(int x, int y, int dx, int dy) const;
  int width_, height_, tolerance_;
  std::vector<std::uint8_t> pixels_;
};

// Four samples at +-`offset` pixels around (x, y) show slot `slot` upright and
// unmirrored; the text of the first sample that does not, empty when all do.
std::string UprightMismatch(const Frame& frame, int x, int y, int offset, int slot);

// A package at the place the scene window looks first that exists: the program's own
// folder, named after the program. Removed again when the object goes away.
class InstalledPackage {
 public:
  explicit InstalledPackage(const packwriter::Package& pkg,
                            const packwriter::DirectoryOverrides& overrides = {});
  ~InstalledPackage();
  InstalledPackage(const InstalledPackage&) = delete;
  InstalledPackage& operator=(const InstalledPackage&) = delete;
  static std::string Path();
};

// A package of `shape` with one marked picture per listed slot, in slot order; slots
// left out get a directory entry with offset 0.
packwriter::Package MarkedPackage(int shape, std::initializer_list<int> slots, int pictureSize = 128);

// Dispatches the thread's messages for `milliseconds`, sleeping in between.
void PumpMessages(DWORD milliseconds);

// The process's private bytes (Wine's pagefile usage).
SIZE_T PrivateBytes();

// The last frame of a scene window, read through a context of the caller's own from the
// back buffer of the window that carries the scene's context (scene::SceneGlWindow),
// which keeps the frame after the swap.
Frame ReadSceneFrame(HWND scene);

// A visible top-level window standing in for the saver window, with the scene as its
// disabled child over the whole client area.
class SceneHost {
 public:
  SceneHost(int width, int height);
  ~SceneHost();
  SceneHost(const SceneHost&) = delete;
  SceneHost& operator=(const SceneHost&) = delete;
  // The scene window with its first frame drawn, or null when creation failed.
  HWND CreateScene();
  // The scene window as creation leaves it, its pictures perhaps still being decoded.
  HWND StartScene();
  // Dispatches messages until the scene has all the pictures it is decoding (after its
  // creation or a slideshow's reload), then draws the frame that shows them.
  void WaitForPictures() const;
  void DestroyScene();
  HWND scene() const { return scene_; }
  HWND window() const { return host_; }
  // The scene's last frame (ReadSceneFrame).
  Frame Read() const;
  // Empty when the centre shows slot `slot`'s picture upright and unmirrored.
  std::string CentreMismatch(int slot) const;
  int CentreX() const { return width_ / 2; }
  int CentreY() const { return height_ / 2; }

 private:
  int width_, height_;
  HWND host_ = nullptr;
  HWND scene_ = nullptr;
};

}  // namespace scene_fixtures
