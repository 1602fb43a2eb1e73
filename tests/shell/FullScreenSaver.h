// The saver as `Trivolux.scr /s` runs it, in the program's own process: the host runs it
// full-screen on a thread of its own, with the package installed beside the program, and
// the program tells it of the display's power state as the system does. For the display
// tests and the display benchmark.
#pragma once

#include <windows.h>

#include <array>

#include "shell/DisplayPower.h"
#include "tests/scene/SceneFixtures.h"

namespace saver_fixtures {

// A WM_POWERBROADCAST's POWERBROADCAST_SETTING whose data is one DWORD.
class SettingBroadcast {
 public:
  SettingBroadcast(const GUID& setting, DWORD length, DWORD value);
  LPARAM lParam() const { return reinterpret_cast<LPARAM>(bytes_.data()); }

 private:
  alignas(POWERBROADCAST_SETTING) std::array<BYTE, sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD)> bytes_{};
};

// A cube of six marked pictures of `pictureSize` pixels square, spinning and orbiting
// with two clones.
packwriter::Package SpinningCubeWithClones(int pictureSize);

class FullScreenSaver {
 public:
  // `messageHook`, when given, watches the saver thread's messages as its loop takes them
  // (a WH_GETMESSAGE hook set before the saver starts).
  explicit FullScreenSaver(const packwriter::Package& pkg, HOOKPROC messageHook = nullptr);
  // Closes the saver if it still runs.
  ~FullScreenSaver();
  FullScreenSaver(const FullScreenSaver&) = delete;
  FullScreenSaver& operator=(const FullScreenSaver&) = delete;

  // The saver window; null when it never came.
  HWND window() const { return window_; }
  bool IsRunning() const;
  // True when the saver ended, with exit code 0, within the timeout.
  bool Ended(DWORD timeoutMs) const;
  void TellDisplay(shell::DisplayState state) const;
  // The saver's scene window, wherever the saver placed it; null when it has none.
  HWND SceneWindow() const;

 private:
  scene_fixtures::InstalledPackage installed_;
  HOOKPROC messageHook_;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
};

}  // namespace saver_fixtures
