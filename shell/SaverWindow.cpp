#include "shell/SaverWindow.h"

#include <cstdint>
#include <optional>
#include <string>

#include "package/DataFolder.h"
#include "package/LittleEndian.h"
#include "package/PackageReader.h"
#include "package/RegistryValue.h"
#include "package/ScopedWin.h"
#include "scene/SceneWindow.h"
#include "shell/DisplayPower.h"
#include "shell/SaverHost.h"
#include "shell/WebLink.h"

namespace shell {

namespace {

constexpr UINT kBannerMeasureFormat =
    DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING | DT_CALCRECT | DT_NOPREFIX;
constexpr UINT kBannerDrawFormat = DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING | DT_NOPREFIX;
constexpr COLORREF kBannerBackground = RGB(0, 0, 0);
constexpr COLORREF kBannerTextColour = RGB(255, 255, 255);
constexpr DWORD kSceneStyle = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr char kPolicyDesktopKey[] = "Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop";
constexpr char kUserDesktopKey[] = "Control Panel\\Desktop";
constexpr char kSecureValue[] = "ScreenSaverIsSecure";

// One saver window per process.
struct SaverState {
  RECT saverRect = {};
  std::string bannerText;
  int bannerHeight = 0;
  int bannerWidth = 0;
  int scrollSpan = 0;
  int scrollOffset = kBannerStartOffset;
  std::string rememberedLink;
  package::PathBuffer packagePath = {};
  HWND sceneWindow = nullptr;
  bool delayTimerRunning = false;
  bool preview = false;
  DisplayStateRegistration displayRegistration;  // full-screen only
  bool displayOff = false;                       // as the system last reported it
};
SaverState saver;

HINSTANCE InstanceOf(HWND window) {
  return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
}

void RegisterSceneClass(HINSTANCE instance) {
  WNDCLASSA sceneClass = {};
  sceneClass.lpfnWndProc = scene::SceneWindowProc;
  sceneClass.hInstance = instance;
  sceneClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  sceneClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  sceneClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  sceneClass.lpszClassName = scene::kSceneWindowClass;
  RegisterClassA(&sceneClass);
}

// Where the scene starts in the saver window: a full-screen window covers every monitor,
// and the scene stays on the main one, whose top-left corner is the screen's (0, 0).
POINT SceneOrigin(HWND window) {
  POINT origin = {0, 0};
  if (!saver.preview) ScreenToClient(window, &origin);
  return origin;
}

void TellSceneOfDisplay(HWND sceneWindow) {
  SendMessageA(sceneWindow, scene::kDisplayOffMessage, saver.displayOff, 0);
}

void CreateSceneWindow(HWND window) {
  const POINT origin = SceneOrigin(window);
  saver.sceneWindow =
      CreateWindowExA(0, scene::kSceneWindowClass, "", kSceneStyle, origin.x, origin.y, saver.saverRect.right,
                      saver.saverRect.bottom, window, nullptr, InstanceOf(window), nullptr);
  // A scene made while the display is off (the focus came back meanwhile) rests from the start.
  if (saver.sceneWindow && saver.displayOff) TellSceneOfDisplay(saver.sceneWindow);
}

// Each scene keeps its own state, so every scene the saver holds is told.
void OnPowerBroadcast(WPARAM event, LPARAM setting) {
  const std::optional<DisplayState> state = DisplayStateOf(event, setting);
  if (!state) return;
  saver.displayOff = *state == DisplayState::kOff;
  if (saver.sceneWindow) TellSceneOfDisplay(saver.sceneWindow);
}

// The host has moved the window over the new set of monitors; the scene keeps to the main one.
void OnDisplayChange(HWND window) {
  if (!saver.sceneWindow) return;
  const POINT origin = SceneOrigin(window);
  SetWindowPos(saver.sceneWindow, nullptr, origin.x, origin.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MeasureBanner() {
  package::WindowDC desktop(GetDesktopWindow());
  RECT extent = {};
  saver.bannerHeight = DrawTextA(desktop.get(), saver.bannerText.c_str(),
                                 static_cast<int>(saver.bannerText.size()), &extent, kBannerMeasureFormat);
  saver.bannerWidth = extent.right - extent.left;
  saver.scrollSpan = saver.saverRect.right + saver.bannerWidth;
  saver.saverRect.bottom -= saver.bannerHeight;
}

LRESULT OnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  saver = SaverState{};
  if (HWND parent = GetParent(window)) {
    saver.preview = true;
    GetClientRect(parent, &saver.saverRect);
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
  } else {
    saver.saverRect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  RegisterSceneClass(InstanceOf(window));
  if (!package::FormPackagePath(InstanceOf(window), saver.packagePath)) return -1;
  {
    package::PackageFile file(saver.packagePath);
    if (!file.IsOpen()) return -1;
    saver.bannerText = file.ReadFixedText(package::kBannerText);
  }
  if (!saver.preview && !saver.bannerText.empty()) MeasureBanner();
  if (!saver.preview) saver.displayRegistration = RegisterForDisplayState(window);
  CreateSceneWindow(window);
  if (!saver.bannerText.empty()) SetTimer(window, kBannerTimer, kBannerTickMs, nullptr);
  return DefScreenSaverProc(window, message, wParam, lParam);
}

void OnDestroy(HWND window) {
  if (saver.preview) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_SENDCHANGE);
  if (!saver.bannerText.empty()) KillTimer(window, kBannerTimer);
  saver.displayRegistration.reset();
}

void OnSetFocus(HWND window) {
  saver.delayTimerRunning = SetTimer(window, kSceneDelayTimer, kSceneDelayMs, nullptr) != 0;
}

bool PlatformAllowsLink() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) return false;
  // Ask for the secure setting only where it matters: it is a registry read.
  const bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  return LinkMayOpen(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion,
                     nt && IsSaverSecure());
}

void OnKillFocus(HWND window) {
  if (saver.delayTimerRunning) KillTimer(window, kSceneDelayTimer);
  if (saver.sceneWindow) {
    DestroyWindow(saver.sceneWindow);
    saver.sceneWindow = nullptr;
  }
  if (!saver.rememberedLink.empty() && PlatformAllowsLink())
    OpenWebLink(saver.rememberedLink, window, nullptr);
}

void OnFunctionKey(WPARAM key) {
  const int virtualKey = static_cast<int>(key);
  if (virtualKey < package::kFirstFunctionKey || virtualKey > package::kLastFunctionKey) return;
  package::PackageFile file(saver.packagePath);
  if (file.IsOpen()) saver.rememberedLink = file.ReadFixedText(package::FunctionKeyLinkField(virtualKey));
}

// The opaque box behind the text ends where the text ends, 4 pixels short of where the
// previous draw ended: what lies right of the text is blanked, or the edge of the last
// glyph stays behind at every tick.
void BlankRightOfBanner(HDC screen, int textRight) {
  if (textRight >= saver.saverRect.right) return;
  PatBlt(screen, textRight, saver.saverRect.bottom, saver.saverRect.right - textRight, saver.bannerHeight,
         BLACKNESS);
}

void OnBannerTick() {
  package::WindowDC screen(nullptr);
  const BannerStep step = NextBannerOffset(saver.scrollOffset, saver.scrollSpan);
  saver.scrollOffset = step.offset;
  if (step.wrapped) {
    PatBlt(screen.get(), 0, saver.saverRect.bottom, saver.saverRect.right, saver.bannerHeight, BLACKNESS);
  }
  const COLORREF oldBackground = SetBkColor(screen.get(), kBannerBackground);
  const COLORREF oldText = SetTextColor(screen.get(), kBannerTextColour);
  // The text and the screen's font never change, so the extent measured at creation holds.
  const int left = saver.saverRect.right + saver.scrollOffset;
  RECT place = {left, saver.saverRect.bottom, left + saver.bannerWidth,
                saver.saverRect.bottom + saver.bannerHeight};
  DrawTextA(screen.get(), saver.bannerText.c_str(), static_cast<int>(saver.bannerText.size()), &place,
            kBannerDrawFormat);
  BlankRightOfBanner(screen.get(), place.right);
  SetTextColor(screen.get(), oldText);
  SetBkColor(screen.get(), oldBackground);
}

void OnDelayTick(HWND window) {
  KillTimer(window, kSceneDelayTimer);
  saver.delayTimerRunning = false;
  if (!saver.sceneWindow) CreateSceneWindow(window);
}

void OnTimer(HWND window, WPARAM id) {
  if (id == kBannerTimer && !saver.bannerText.empty()) {
    if (saver.scrollSpan != 0) OnBannerTick();
  } else {
    OnDelayTick(window);
  }
}

void OnPaint(HWND window) { package::PaintSession paint(window); }

}  // namespace

BannerStep NextBannerOffset(int offset, int scrollSpan) {
  offset -= kBannerStepPixels;
  if (offset < -scrollSpan) return {0, true};
  return {offset, false};
}

bool LinkMayOpen(DWORD platformId, DWORD majorVersion, DWORD minorVersion, bool saverSecure) {
  if (platformId == VER_PLATFORM_WIN32_WINDOWS) return true;
  if (platformId != VER_PLATFORM_WIN32_NT) return false;
  const bool fromXp = majorVersion > 5 || (majorVersion == 5 && minorVersion >= 1);
  return fromXp && !saverSecure;
}

bool IsSaverSecure() {
  std::uint8_t policy[4] = {};
  if (package::ReadRegistryValue(HKEY_CURRENT_USER, kPolicyDesktopKey, kSecureValue, policy, sizeof policy)) {
    return package::LittleEndian32(policy) != 0;
  }
  char user[32] = {};
  if (!package::ReadRegistryValue(HKEY_CURRENT_USER, kUserDesktopKey, kSecureValue, user, sizeof user))
    return true;
  return user[0] == '1';
}

}  // namespace shell

extern "C" LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace shell;
  switch (message) {
    case WM_CREATE:
      return OnCreate(window, message, wParam, lParam);
    case WM_DESTROY:
      OnDestroy(window);
      break;
    case WM_SETFOCUS:
      OnSetFocus(window);
      break;
    case WM_KILLFOCUS:
      OnKillFocus(window);
      break;
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      OnFunctionKey(wParam);
      break;
    case WM_TIMER:
      OnTimer(window, wParam);
      break;
    case WM_DISPLAYCHANGE:
      OnDisplayChange(window);
      break;
    case WM_POWERBROADCAST:
      OnPowerBroadcast(wParam, lParam);
      break;
  }
  return DefScreenSaverProc(window, message, wParam, lParam);
}
