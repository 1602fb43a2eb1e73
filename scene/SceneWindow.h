// The scene window: the OpenGL child of the saver window that shows the spinning
// shape or the slideshow, and hosts the background music while it lives.
#pragma once

#include <windows.h>

namespace scene {

inline constexpr char kSceneWindowClass[] = "3DOpenGLWnd";

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace scene
