#include "scene/WineHiddenGlChild.h"

#include <GL/gl.h>

#include <optional>

namespace scene {

namespace {

constexpr char kStandInClass[] = "3DOpenGLStandIn";
constexpr UINT_PTR kFollowTimer = 1;
// How often the pop-up looks where the scene window is: a preview's parent can move at
// any time, also while a slideshow rests and draws nothing.
constexpr UINT kFollowMs = 50;

std::optional<ScenePresentation> measuredPresentation;

HWND SceneOf(HWND standIn) { return reinterpret_cast<HWND>(GetWindowLongPtrA(standIn, GWLP_USERDATA)); }

// Where the scene window lies on the screen, and whether it shows at all.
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
void FollowScene(HWND popUp) {
  const HWND scene = SceneOf(popUp);
  if (!IsWindow(scene)) return;
  const Placement wanted = PlacementOf(scene);
  if (PlacementOf(popUp) == wanted) return;
  const RECT& r = wanted.screen;
  SetWindowPos(
      popUp, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
      SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER | (wanted.visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// The pop-up is no target of input: the mouse and the keys reach the saver window
// beneath it, by whose rules they end the saver. What exposes it asks the scene window
// for a frame.
LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
      FollowScene(window);
      return 0;
    case WM_QUERYNEWPALETTE:
      return SendMessageA(SceneOf(window), message, wParam, lParam);
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wParam) == window) break;
      return SendMessageA(SceneOf(window), message, wParam, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterStandInClass(HINSTANCE instance) {
  WNDCLASSA standInClass = {};
  if (GetClassInfoA(instance, kStandInClass, &standInClass)) return;
  standInClass.lpfnWndProc = StandInProc;
  standInClass.hInstance = instance;
  standInClass.lpszClassName = kStandInClass;
  RegisterClassA(&standInClass);
}

// A pop-up owned by the scene's top-level window, so that it stays just above it, and
// top-most with it.
HWND CreatePopUp(HWND scene, HINSTANCE instance) {
  const HWND owner = GetAncestor(scene, GA_ROOT);
  const DWORD topMost = GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST;
  const HWND popUp = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | topMost, kStandInClass, "",
                                     WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1, 1, owner, nullptr,
                                     instance, nullptr);
  if (!popUp) return nullptr;
  SetWindowLongPtrA(popUp, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(scene));
  FollowScene(popUp);
  SetTimer(popUp, kFollowTimer, kFollowMs, nullptr);
  return popUp;
}

HWND CreateHiddenWindow(HWND scene, HINSTANCE instance) {
  RECT client{};
  GetClientRect(scene, &client);
  const HWND hidden =
      CreateWindowExA(WS_EX_TOOLWINDOW, kStandInClass, "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                      client.right, client.bottom, nullptr, nullptr, instance, nullptr);
  if (hidden) SetWindowLongPtrA(hidden, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(scene));
  return hidden;
}

HWND CreateStandIn(HWND scene, ScenePresentation presentation) {
  if (presentation == ScenePresentation::kOnItself) return nullptr;
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(scene, GWLP_HINSTANCE));
  RegisterStandInClass(instance);
  return presentation == ScenePresentation::kOnPopUp ? CreatePopUp(scene, instance)
                                                     : CreateHiddenWindow(scene, instance);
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

namespace {

// Whether a stand-in pop-up of this process is owned by `owner` already.
bool HasPopUp(HWND owner) {
  for (HWND window = FindWindowExA(nullptr, nullptr, kStandInClass, nullptr); window;
       window = FindWindowExA(nullptr, window, kStandInClass, nullptr)) {
    if (GetWindow(window, GW_OWNER) == owner) return true;
  }
  return false;
}

// Only a child window hides its frames; a top-level scene window (the scene viewer's)
// draws on itself everywhere. A second pop-up over one saver window would take the
// saver's input (see the header).
ScenePresentation PresentationFor(HWND scene) {
  const bool child = (GetWindowLongA(scene, GWL_STYLE) & WS_CHILD) != 0;
  if (!child) return ScenePresentation::kOnItself;
  const ScenePresentation chosen = ChosenPresentation();
  if (chosen == ScenePresentation::kOnPopUp && HasPopUp(GetAncestor(scene, GA_ROOT)))
    return ScenePresentation::kReadBack;
  return chosen;
}

}  // namespace

SceneSurface::SceneSurface(HWND scene) : scene_(scene), presentation_(PresentationFor(scene)) {
  const HWND standIn = CreateStandIn(scene, presentation_);
  // Without a stand-in the scene draws on itself, as on Windows: better than nothing.
  glWindow_ = standIn ? standIn : scene;
  if (!standIn) presentation_ = ScenePresentation::kOnItself;
}

SceneSurface::~SceneSurface() {
  if (glWindow_ != scene_) DestroyWindow(glWindow_);
}

void SceneSurface::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  if (presentation_ == ScenePresentation::kOnPopUp) FollowScene(glWindow_);
  if (presentation_ != ScenePresentation::kReadBack) return;
  SetWindowPos(glWindow_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  frame_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void SceneSurface::Present(HDC glDc, HDC sceneDc) {
  if (presentation_ != ScenePresentation::kReadBack) {
    SwapBuffers(glDc);
    return;
  }
  if (frame_.empty()) return;
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width_, height_, GL_BGRA_EXT, GL_UNSIGNED_BYTE, frame_.data());
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = height_;  // bottom row first, as OpenGL reads
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(sceneDc, 0, 0, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0, 0,
                    static_cast<UINT>(height_), frame_.data(), &info, DIB_RGB_COLORS);
}

}  // namespace scene
