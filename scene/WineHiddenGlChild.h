// Wine's hidden OpenGL child windows, and the scene's way round them.
//
// Debian's Wine 8 shows no OpenGL child window on the X screen: its X11 driver gives a
// real on-screen GL window only to a top-level window, and a child's frames stay in an
// X window of Wine's own off the screen (the scene area shows what lay beneath). On
// Windows, and on any platform that is not Wine, the scene draws on its own window.
// A saver window takes one stand-in pop-up only: with a second one (a scene on another
// monitor) Wine delivers no key or mouse message to the saver any more, so that nothing
// would end it. Its further scenes have their frames read back instead.
#pragma once

#include <windows.h>

#include <vector>

namespace scene {

// True under Wine (ntdll exports wine_get_version); asked of the system once a process.
bool WineHidesGlChildren();

// How a scene window's frames reach the screen.
enum class ScenePresentation {
  kOnItself,  // the context on the scene window itself (Windows)
  kOnPopUp,   // the context on an owned pop-up laid over the scene window (Wine)
  kReadBack,  // the context on a hidden window, each frame copied into the scene window
              // (Wine: a scene whose top-level window has a pop-up already)
};

// The way this process's scene windows present their frames: from WineHidesGlChildren()
// unless the frame benchmark has chosen one to compare the ways.
ScenePresentation ChosenPresentation();
void ChoosePresentationForMeasuring(ScenePresentation presentation);

// The window whose device context takes the scene's pixel format and rendering context,
// for one scene window's life: the scene window itself, or the stand-in that
// ChosenPresentation() asks for, made and destroyed with this object.
class SceneSurface {
 public:
  explicit SceneSurface(HWND scene);
  ~SceneSurface();
  SceneSurface(const SceneSurface&) = delete;
  SceneSurface& operator=(const SceneSurface&) = delete;

  HWND GlWindow() const { return glWindow_; }
  // The scene window's client area is now `width` x `height`.
  void Resize(int width, int height);
  // Shows the frame that the current context drew on GlWindow()'s `glDc`; `sceneDc` is
  // the scene window's paint device context.
  void Present(HDC glDc, HDC sceneDc);

 private:
  HWND scene_;
  HWND glWindow_;
  ScenePresentation presentation_;
  int width_ = 0, height_ = 0;
  std::vector<DWORD> frame_;  // read back: one frame's pixels, bottom row first
};

}  // namespace scene
