#include "scene/SceneWindow.h"

namespace scene {

// Until the scene is drawn, the window only keeps the class background: black.
LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace scene
