#include "scene/WineHiddenGlChild.h"

#include <GL/gl.h>

#include <optional>

namespace scene {

namespace {

constexpr char kPopUpClass[] = "3DOpenGLPopUp";
constexpr UINT_PTR kFollowTimer = 1;
// How often the pop-up looks where the scene window is: a preview's host window can
// move at any time, also while a slideshow rests and draws nothing.
constexpr UINT kFollowMs = 50;

std::optional<ScenePresentation> measuredPresentation;

HWND SceneOf(HWND popUp) { return reinterpret_cast<HWND>(GetWindowLongPtrA(popUp, GWLP_USERDATA)); }

// Where a window lies on the screen, and whether it shows at all.
struct Placement {
  RECT screen;
  bool visible;
  bool operator==(const Placement& other) const {
    return EqualRect(&screen, &other.screen) && visible == other.visible;
  }
};

Placement PlacementOf(HWND window) {
  Placement placement{{}, IsWindowVisible(window) != FALSE};
  GetWindowRect(window, &placement.screen);
  return placement;
}

// The pop-up takes the scene window's place, size and visibility, and never the focus.
void PlaceOverScene(HWND popUp) {
  const HWND scene = SceneOf(popUp);
  if (!IsWindow(scene)) return;
  const Placement wanted = PlacementOf(scene);
  if (PlacementOf(popUp) == wanted) return;
  const RECT& r = wanted.screen;
  SetWindowPos(
      popUp, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
      SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER | (wanted.visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// The pop-up is no target of the mouse: a hit test passes through it to the saver
// window beneath, whose rules end the saver. Whatever uncovers it asks the scene window
// for a frame; the palette messages that reach it as a top-level window go to the scene.
LRESULT CALLBACK PopUpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      ValidateRect(window, nullptr);
      InvalidateRect(SceneOf(window), nullptr, FALSE);
      return 0;
    case WM_TIMER:
      PlaceOverScene(window);
      return 0;
    case WM_QUERYNEWPALETTE:
      return SendMessageA(SceneOf(window), message, wParam, lParam);
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wParam) == window) break;
      return SendMessageA(SceneOf(window), message, wParam, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The scene's module, with the stand-ins' class registered in it.
HINSTANCE StandInModule(HWND scene) {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(scene, GWLP_HINSTANCE));
  WNDCLASSA popUpClass = {};
  if (GetClassInfoA(instance, kPopUpClass, &popUpClass)) return instance;
  // A device context of its own: every frame takes it, and finds it as the last one left it.
  popUpClass.style = CS_OWNDC;
  popUpClass.lpfnWndProc = PopUpProc;
  popUpClass.hInstance = instance;
  popUpClass.lpszClassName = kPopUpClass;
  RegisterClassA(&popUpClass);
  return instance;
}

// No WS_POPUP once made: this Wine's X11 driver hands a pop-up that covers the main
// monitor (a full-screen saver's main scene without a banner) to the window manager, and
// hiding a managed window waits up to 2 s for a window manager to confirm, which a bare X
// server never does: the scene's last frame stayed on the screen 2 s after the saver
// window had gone. A top-level window with neither WS_POPUP nor a caption is never
// managed, whatever its size; made without WS_POPUP it would get a caption, and a window
// made with one is managed for good.
constexpr DWORD kPopUpStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

void KeepOutOfWindowManagersHands(HWND popUp) {
  SetWindowLongA(popUp, GWL_STYLE, kPopUpStyle);
  SetWindowPos(popUp, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Owned by the scene's top-level window, so that it stays just above it, and top-most
// with a top-most one; a tool window, out of the task bar.
HWND CreatePopUp(HWND scene) {
  const HINSTANCE instance = StandInModule(scene);
  const HWND owner = GetAncestor(scene, GA_ROOT);
  const DWORD topMost = GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST;
  const HWND popUp = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | topMost, kPopUpClass, "",
                                     WS_POPUP | kPopUpStyle, 0, 0, 1, 1, owner, nullptr, instance, nullptr);
  if (!popUp) return nullptr;
  KeepOutOfWindowManagersHands(popUp);
  SetWindowLongPtrA(popUp, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(scene));
  PlaceOverScene(popUp);
  SetTimer(popUp, kFollowTimer, kFollowMs, nullptr);
  return popUp;
}

// A hidden top-level window of the scene's client size, which carries the context of a
// scene that reads its frames back.
HWND CreateHiddenWindow(HWND scene) {
  const HINSTANCE instance = StandInModule(scene);
  RECT client{};
  GetClientRect(scene, &client);
  const HWND hidden =
      CreateWindowExA(WS_EX_TOOLWINDOW, kPopUpClass, "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                      client.right, client.bottom, nullptr, nullptr, instance, nullptr);
  if (hidden) SetWindowLongPtrA(hidden, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(scene));
  return hidden;
}

// Whether a pop-up of this process lies over a scene of `owner` already.
bool HasPopUp(HWND owner) {
  for (HWND window = FindWindowExA(nullptr, nullptr, kPopUpClass, nullptr); window;
       window = FindWindowExA(nullptr, window, kPopUpClass, nullptr)) {
    if (GetWindow(window, GW_OWNER) == owner) return true;
  }
  return false;
}

// Only a child window hides its frames; a top-level scene window (the scene viewer's)
// draws on itself everywhere. A second pop-up over one top-level window would take its
// input (see the header).
ScenePresentation PresentationFor(HWND scene) {
  const bool child = (GetWindowLongA(scene, GWL_STYLE) & WS_CHILD) != 0;
  if (!child) return ScenePresentation::kOnItself;
  const ScenePresentation chosen = ChosenPresentation();
  if (chosen == ScenePresentation::kOnPopUp && HasPopUp(GetAncestor(scene, GA_ROOT)))
    return ScenePresentation::kReadBack;
  return chosen;
}

HWND CreateStandIn(HWND scene, ScenePresentation presentation) {
  switch (presentation) {
    case ScenePresentation::kOnPopUp:
      return CreatePopUp(scene);
    case ScenePresentation::kReadBack:
      return CreateHiddenWindow(scene);
    case ScenePresentation::kOnItself:
      break;
  }
  return nullptr;
}

}  // namespace

bool WineHidesGlChildren() {
  static const bool underWine = [] {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return underWine;
}

ScenePresentation ChosenPresentation() {
  if (measuredPresentation) return *measuredPresentation;
  return WineHidesGlChildren() ? ScenePresentation::kOnPopUp : ScenePresentation::kOnItself;
}

void ChoosePresentationForMeasuring(ScenePresentation presentation) { measuredPresentation = presentation; }

SceneSurface::SceneSurface(HWND scene) : scene_(scene), presentation_(PresentationFor(scene)) {
  const HWND standIn = CreateStandIn(scene, presentation_);
  // Without its pop-up the scene draws on itself, as on Windows: better than nothing.
  glWindow_ = standIn ? standIn : scene;
  if (!standIn) presentation_ = ScenePresentation::kOnItself;
}

SceneSurface::~SceneSurface() {
  if (glWindow_ != scene_) DestroyWindow(glWindow_);
}

void SceneSurface::FollowScene() {
  if (presentation_ == ScenePresentation::kOnPopUp) PlaceOverScene(glWindow_);
  if (presentation_ != ScenePresentation::kReadBack) return;
  RECT client{};
  GetClientRect(scene_, &client);
  frameInfo_ = {};
  frameInfo_.biSize = sizeof frameInfo_;
  frameInfo_.biWidth = client.right;
  frameInfo_.biHeight = client.bottom;  // bottom row first, as OpenGL reads
  frameInfo_.biPlanes = 1;
  frameInfo_.biBitCount = 32;
  frameInfo_.biCompression = BI_RGB;
  SetWindowPos(glWindow_, nullptr, 0, 0, client.right, client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  frame_.assign(static_cast<std::size_t>(client.right) * static_cast<std::size_t>(client.bottom), 0);
}

void SceneSurface::Present(HDC glDc, HDC sceneDc) {
  if (presentation_ != ScenePresentation::kReadBack) {
    SwapBuffers(glDc);
    return;
  }
  if (frame_.empty()) return;
  const LONG width = frameInfo_.biWidth, height = frameInfo_.biHeight;
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, frame_.data());
  SetDIBitsToDevice(sceneDc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), frame_.data(),
                    reinterpret_cast<const BITMAPINFO*>(&frameInfo_), DIB_RGB_COLORS);
}

void SceneSurface::Rest(bool resting) const {
  if (presentation_ != ScenePresentation::kOnPopUp) return;
  if (resting) {
    KillTimer(glWindow_, kFollowTimer);
    return;
  }
  PlaceOverScene(glWindow_);
  SetTimer(glWindow_, kFollowTimer, kFollowMs, nullptr);
}

}  // namespace scene
