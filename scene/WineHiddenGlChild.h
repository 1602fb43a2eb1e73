// Wine's hidden OpenGL child windows, and the scene's way round them.
//
// Debian's Wine 8 shows no OpenGL child window on the X screen: its X11 driver gives a
// real on-screen GL window only to a top-level window, and a child's frames stay in an
// X window of Wine's own off the screen (the scene area shows what lay beneath). Under
// Wine the scene therefore draws on an owned pop-up laid over its window, which costs no
// copy of the frames (a hidden GL window read back into the scene window would cost one
// a frame: 1.4x the CPU of a frame). On Windows the scene draws on its own window.
//
// A top-level window takes one such pop-up only: with a second one over the saver window
// (a scene on another monitor) Wine delivers no key or mouse message to the saver any
// more, and nothing ends it. The scenes after the first of a top-level window therefore
// draw on a hidden window and copy each frame into their own.
#pragma once

#include <windows.h>

#include <vector>

namespace scene {

// True under Wine (ntdll exports wine_get_version); asked of the system once a process.
bool WineHidesGlChildren();

// Where a scene window's frames are drawn.
enum class ScenePresentation {
  kOnItself,  // the context on the scene window itself (Windows)
  kOnPopUp,   // the context on an owned pop-up laid over the scene window (Wine)
  kReadBack,  // the context on a hidden window, each frame copied into the scene window
              // (Wine: a scene whose top-level window has a pop-up already)
};

// The way this process's scene child windows draw: from WineHidesGlChildren(), unless
// the frame benchmark has chosen one, to measure what showing the frames costs.
ScenePresentation ChosenPresentation();
void ChoosePresentationForMeasuring(ScenePresentation presentation);

// The window whose device context takes the scene's pixel format and rendering context,
// for one scene window's life: the scene window itself, or the pop-up, made with this
// object and destroyed with it. The pop-up keeps the scene window's place, size and
// visibility, is no target of the mouse and never takes the focus, so that input over
// the scene reaches the saver window as on Windows.
class SceneSurface {
 public:
  explicit SceneSurface(HWND scene);
  ~SceneSurface();
  SceneSurface(const SceneSurface&) = delete;
  SceneSurface& operator=(const SceneSurface&) = delete;

  HWND GlWindow() const { return glWindow_; }
  // The scene window has moved or changed its size.
  void FollowScene();
  // While nobody sees the frames (the display is off) the pop-up stops looking where the
  // scene window is; it looks again at once when they are seen again.
  void Rest(bool resting) const;
  // Shows the frame that the current context drew on GlWindow()'s `glDc`; `sceneDc` is
  // the scene window's paint device context.
  void Present(HDC glDc, HDC sceneDc);

 private:
  HWND scene_;
  ScenePresentation presentation_;
  HWND glWindow_;
  BITMAPINFOHEADER frameInfo_ = {};  // read back: the frame's size and layout
  std::vector<DWORD> frame_;         // read back: one frame's pixels, bottom row first
};

}  // namespace scene
