// The scene window: the OpenGL child of the saver window that shows the spinning
// shape or the slideshow. The main scene hosts the background music while it lives; a
// full-screen saver may show one more scene on each other monitor, each window with a
// state of its own.
#pragma once

#include <windows.h>

namespace scene {

inline constexpr char kSceneWindowClass[] = "3DOpenGLWnd";

// Which of a saver's scenes a window is, given as CreateWindowEx's lpParam; a window
// made without one is the saver's only scene. A shape looks the same on every monitor,
// each scene at another point of its spin; a slideshow's scenes share one shuffled
// order, each taking its pages from its own place in it, so that the monitors show
// other pictures while the package has enough.
struct SceneRole {
  int place = 0;           // 0: the main scene, which plays the music
  int places = 1;          // scenes the saver shows at once
  unsigned orderSeed = 0;  // the same for every scene of one saver; 0: one drawn at creation
  // A shape's scene whose textures and lists this one shares instead of decoding the
  // pictures again, when the two rendering contexts can share them; null for none.
  HWND leader = nullptr;
  // Another client area that this scene's textures serve besides its own, the one that
  // needs the largest textures: the main scene's textures are the ones its followers
  // show. {0, 0}: none.
  SIZE textureArea = {0, 0};
};

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sent to a scene window when the display it draws on is switched off (wParam TRUE) or
// on again (FALSE). While it is off the scene rests: no timer of its own runs and no
// frame is drawn, its music plays on. Back on, it goes on from where it stood, at once.
// (WM_APP + 1 is the picture batch's message.)
inline constexpr UINT kDisplayOffMessage = WM_APP + 2;

// True while the scene window's pictures are being decoded: after its creation until
// its first frame can show them, and during a slideshow's reload; for a scene that
// shares its leader's pictures, until the leader's first frame can show them. The
// window answers its messages meanwhile; the pictures arrive through them.
bool IsLoadingPictures(HWND window);

// The window whose device context carries the scene window's OpenGL context: the scene
// window itself, or under Wine its stand-in (scene/WineHiddenGlChild.h).
HWND SceneGlWindow(HWND window);

}  // namespace scene
