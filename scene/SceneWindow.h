// The scene window: the OpenGL child of the saver window that shows the spinning
// shape or the slideshow, and hosts the background music while it lives.
#pragma once

#include <windows.h>

namespace scene {

inline constexpr char kSceneWindowClass[] = "3DOpenGLWnd";

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sent to a scene window when the display it draws on is switched off (wParam TRUE) or
// on again (FALSE). While it is off the scene rests: no timer of its own runs and no
// frame is drawn, its music plays on. Back on, it goes on from where it stood, at once.
// (WM_APP + 1 is the picture batch's message.)
inline constexpr UINT kDisplayOffMessage = WM_APP + 2;

// True while the scene window's pictures are being decoded: after its creation until
// its first frame can show them, and during a slideshow's reload. The window answers
// its messages meanwhile; the pictures arrive through them.
bool IsLoadingPictures();

// The window whose device context carries the scene window's OpenGL context: the scene
// window itself, or under Wine its stand-in (scene/WineHiddenGlChild.h).
HWND SceneGlWindow(HWND window);

}  // namespace scene
