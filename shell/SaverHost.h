// The screen-saver host: process entry, the command-line modes, the saver window of
// class "WindowsScreenSaverClass" and its message routing, and DefScreenSaverProc with
// the rules that close a full-screen saver.
//
//   S            full-screen: top-most pop-up "Screen Saver" over every monitor (the whole
//                virtual screen, following its changes), cursor hidden
//   P|L handle   preview: child "Preview" filling that window's client area, ending when
//                that window goes, however it went (its program killed included)
//   C[:handle]   configuration dialog owned by that window, else by the foreground window
//   (empty)      configuration dialog without owner
//   A handle     password change (Windows 95/98/Me only)
// A bad preview handle, an unknown mode, or a password change on NT exit with -1.
// A full-screen saver ends on a key, a mouse button, mouse travel beyond the slack, loss
// of activation, and every power broadcast but the change of a power setting that the
// saver asked to follow (the display switched off or on). Mouse travel that comes with a
// change of the monitors, before or after it, is the system's: the saver follows the
// change instead, announced or not.
#pragma once

#include <windows.h>

#include <string_view>

extern "C" {
// Supplied by the saver: the saver window's procedure.
__declspec(dllexport) LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// What every message the saver passes on ends in.
LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}

namespace shell {

inline constexpr char kSaverWindowClass[] = "WindowsScreenSaverClass";
inline constexpr char kFullScreenTitle[] = "Screen Saver";
inline constexpr char kPreviewTitle[] = "Preview";
inline constexpr char kSaverIconName[] = "SSAVERICON";
inline constexpr int kExitBadCommand = -1;
// Mouse travel (horizontal plus vertical pixels) that still counts as resting.
inline constexpr int kMouseSlackPixels = 4;

enum class HostMode { kFullScreen, kPreview, kConfigure, kConfigureNoOwner, kChangePassword, kInvalid };

struct HostCommand {
  HostMode mode = HostMode::kInvalid;
  HWND window = nullptr;  // preview parent, dialog owner or password owner; null when none given
};

// The mode of a command line (the arguments after the program's name).
HostCommand ParseHostCommand(std::string_view arguments);

// True when the mouse moved from `last` to `now` by more than the slack.
bool MouseMovedFar(POINT last, POINT now);

// Runs the saver in the mode of `arguments`; returns the process exit code.
int RunSaverHost(HINSTANCE instance, std::string_view arguments);

}  // namespace shell
