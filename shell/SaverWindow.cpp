#include "shell/SaverWindow.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/DataFolder.h"
#include "package/LittleEndian.h"
#include "package/PackageReader.h"
#include "package/RegistryValue.h"
#include "package/ScopedWin.h"
#include "package/SettingsKey.h"
#include "scene/SceneWindow.h"
#include "shell/DisplayPower.h"
#include "shell/SaverHost.h"
#include "shell/WebLink.h"

namespace shell {

namespace {

// Differs from the drawing format only by DT_CALCRECT; the two must stay alike otherwise, or the
// measured size no longer fits the drawn text. DT_NOPREFIX keeps an ampersand in the text as a
// plain character.
constexpr UINT kBannerMeasureFormat =
    DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING | DT_CALCRECT | DT_NOPREFIX;
constexpr UINT kBannerDrawFormat = DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING | DT_NOPREFIX;
constexpr COLORREF kBannerBackground = RGB(0, 0, 0);
constexpr COLORREF kBannerTextColour = RGB(255, 255, 255);
// WS_DISABLED keeps the scene from taking input, so mouse messages over it reach the saver window,
// its parent.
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
  // The main scene first, then one for each other monitor while every monitor shows one.
  std::vector<HWND> sceneWindows;
  bool everyMonitor = false;  // full-screen and the user's choice
  unsigned orderSeed = 0;     // the slideshow order that every scene of this saver shares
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

// Where the main scene starts in the saver window: a full-screen window covers every
// monitor, and the main scene stays on the main one, whose top-left corner is the
// screen's (0, 0).
POINT SceneOrigin(HWND window) {
  // With a 1920-pixel-wide monitor to the left of the main one, a window over both starts at x =
  // -1920, and the screen's (0, 0) becomes (1920, 0) in its client area. A preview keeps (0, 0).
  POINT origin = {0, 0};
  if (!saver.preview) ScreenToClient(window, &origin);
  return origin;
}

// The main scene's area in the saver window's client coordinates.
RECT MainSceneArea(HWND window) {
  const POINT origin = SceneOrigin(window);
  return {origin.x, origin.y, origin.x + saver.saverRect.right, origin.y + saver.saverRect.bottom};
}

// Every monitor but the main one, in the order the system lists them (screen coordinates).
std::vector<RECT> OtherMonitors() {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM list) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoA(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY))
          reinterpret_cast<std::vector<RECT>*>(list)->push_back(info.rcMonitor);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

// The other monitor that needs the largest textures: the one whose shorter side is the
// longest, across which the scene's field of view lies. The main scene's textures serve it.
SIZE NeediestMonitor(const std::vector<RECT>& others) {
  SIZE neediest = {0, 0};
  for (const RECT& monitor : others) {
    const SIZE size = {monitor.right - monitor.left, monitor.bottom - monitor.top};
    if (std::min(size.cx, size.cy) > std::min(neediest.cx, neediest.cy)) neediest = size;
  }
  return neediest;
}

RECT ToClient(HWND window, RECT screen) {
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&screen), 2);
  return screen;
}

void TellSceneOfDisplay(HWND sceneWindow) {
  SendMessageA(sceneWindow, scene::kDisplayOffMessage, saver.displayOff, 0);
}

// `area` in the saver window's client coordinates. A scene made while the display is off
// (the focus came back meanwhile) rests from the start.
HWND CreateSceneWindow(HWND window, const RECT& area, const scene::SceneRole& role) {
  const HWND sceneWindow = CreateWindowExA(0, scene::kSceneWindowClass, "", kSceneStyle, area.left, area.top,
                                           area.right - area.left, area.bottom - area.top, window, nullptr,
                                           InstanceOf(window), const_cast<scene::SceneRole*>(&role));
  if (sceneWindow && saver.displayOff) TellSceneOfDisplay(sceneWindow);
  return sceneWindow;
}

// The scene of the monitor at `place` (1 on) of `places`, sharing the main scene's pictures.
void AddMonitorScene(HWND window, const RECT& monitor, int place, int places) {
  const scene::SceneRole role{place, places, saver.orderSeed, saver.sceneWindows.front(), {0, 0}};
  if (const HWND sceneWindow = CreateSceneWindow(window, ToClient(window, monitor), role))
    saver.sceneWindows.push_back(sceneWindow);
}

// The main scene comes first: the others share its pictures. Without it there is none.
void CreateSceneWindows(HWND window) {
  const std::vector<RECT> others = saver.everyMonitor ? OtherMonitors() : std::vector<RECT>{};
  const int places = static_cast<int>(others.size()) + 1;
  const scene::SceneRole mainRole{0, places, saver.orderSeed, nullptr, NeediestMonitor(others)};
  const HWND mainScene = CreateSceneWindow(window, MainSceneArea(window), mainRole);
  if (!mainScene) return;
  saver.sceneWindows.push_back(mainScene);
  for (int k = 0; k < static_cast<int>(others.size()); ++k) AddMonitorScene(window, others[k], k + 1, places);
}

// The other monitors' scenes go first, the main one, which plays the music, last; each
// tears itself down as a lone scene does.
void DestroySceneWindows() {
  for (auto scene = saver.sceneWindows.rbegin(); scene != saver.sceneWindows.rend(); ++scene)
    DestroyWindow(*scene);
  saver.sceneWindows.clear();
}

// Each scene keeps its own state, so every scene the saver holds is told.
void OnPowerBroadcast(WPARAM event, LPARAM setting) {
  const std::optional<DisplayState> state = DisplayStateOf(event, setting);
  if (!state) return;
  saver.displayOff = *state == DisplayState::kOff;
  for (const HWND sceneWindow : saver.sceneWindows) TellSceneOfDisplay(sceneWindow);
}

// The other monitors' scenes, in the order of the monitors: those that stay follow their
// monitor's new place and size, those of monitors gone go, new monitors get one.
void FollowOtherMonitors(HWND window) {
  const std::vector<RECT> others = OtherMonitors();
  const std::size_t kept = std::min(others.size() + 1, saver.sceneWindows.size());
  while (saver.sceneWindows.size() > kept) {
    DestroyWindow(saver.sceneWindows.back());
    saver.sceneWindows.pop_back();
  }
  for (std::size_t k = 1; k < kept; ++k) {
    const RECT area = ToClient(window, others[k - 1]);
    SetWindowPos(saver.sceneWindows[k], nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const int places = static_cast<int>(others.size()) + 1;
  for (std::size_t k = kept; k <= others.size(); ++k)
    AddMonitorScene(window, others[k - 1], static_cast<int>(k), places);
}

void MeasureBanner() {
  package::WindowDC desktop(GetDesktopWindow());
  RECT extent = {};
  saver.bannerHeight = DrawTextA(desktop.get(), saver.bannerText.c_str(),
                                 static_cast<int>(saver.bannerText.size()), &extent, kBannerMeasureFormat);
  saver.bannerWidth = extent.right - extent.left;
}

// Full-screen: the main monitor, less the banner strip along its bottom (none without a
// banner), whichever monitor is the main one now.
void TakeMainMonitor() {
  saver.saverRect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - saver.bannerHeight};
  if (!saver.bannerText.empty()) saver.scrollSpan = saver.saverRect.right + saver.bannerWidth;
}

LRESULT OnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  saver = SaverState{};
  if (HWND parent = GetParent(window)) {
    saver.preview = true;
    GetClientRect(parent, &saver.saverRect);
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
  }
  RegisterSceneClass(InstanceOf(window));
  if (!package::FormPackagePath(InstanceOf(window), saver.packagePath)) return -1;
  {
    package::PackageFile file(saver.packagePath);
    if (!file.IsOpen()) return -1;
    saver.bannerText = file.ReadFixedText(package::kBannerText);
    saver.everyMonitor = !saver.preview && package::EveryMonitorEnabled(file.ReadTitle().text);
  }
  saver.orderSeed = GetTickCount() | 1;  // never 0, which would let each scene draw its own
  if (!saver.preview && !saver.bannerText.empty()) MeasureBanner();
  if (!saver.preview) TakeMainMonitor();
  if (!saver.preview) saver.displayRegistration = RegisterForDisplayState(window);
  CreateSceneWindows(window);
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
  DestroySceneWindows();
  if (!saver.rememberedLink.empty() && PlatformAllowsLink())
    OpenWebLink(saver.rememberedLink, window, nullptr);
}

void OnFunctionKey(WPARAM key) {
  const int virtualKey = static_cast<int>(key);
  if (virtualKey < package::kFirstFunctionKey || virtualKey > package::kLastFunctionKey) return;
  package::PackageFile file(saver.packagePath);
  // If the package cannot be opened, the link of an earlier key stays. An empty field replaces
  // that link, and then nothing is opened on focus loss.
  if (file.IsOpen()) saver.rememberedLink = file.ReadFixedText(package::FunctionKeyLinkField(virtualKey));
}

// The banner strip in the saver window's client area: the bottom rows of the main monitor,
// below the scene.
RECT BannerStrip(HWND window) {
  const RECT scene = MainSceneArea(window);
  return {scene.left, scene.bottom, scene.right, scene.bottom + saver.bannerHeight};
}

// Blanks the strip from `left` to its right end.
void BlankStripFrom(HDC dc, const RECT& strip, int left) {
  if (left >= strip.right) return;
  PatBlt(dc, left, strip.top, strip.right - left, strip.bottom - strip.top, BLACKNESS);
}

// The text enters past the main monitor's right edge and leaves past its left one; drawn
// on the saver window and clipped to the strip, no part of it reaches another monitor or
// a window that lies above the saver.
void OnBannerTick(HWND window) {
  package::WindowDC dc(window);
  const RECT strip = BannerStrip(window);
  IntersectClipRect(dc.get(), strip.left, strip.top, strip.right, strip.bottom);
  const BannerStep step = NextBannerOffset(saver.scrollOffset, saver.scrollSpan);
  saver.scrollOffset = step.offset;
  if (step.wrapped) BlankStripFrom(dc.get(), strip, strip.left);
  const COLORREF oldBackground = SetBkColor(dc.get(), kBannerBackground);
  const COLORREF oldText = SetTextColor(dc.get(), kBannerTextColour);
  // The text and the screen's font never change, so the extent measured at creation holds.
  const int left = strip.right + saver.scrollOffset;
  RECT place = {left, strip.top, left + saver.bannerWidth, strip.bottom};
  DrawTextA(dc.get(), saver.bannerText.c_str(), static_cast<int>(saver.bannerText.size()), &place,
            kBannerDrawFormat);
  // The opaque box behind the text ends where the text ends, 4 pixels short of where the
  // previous draw ended: what lies right of the text is blanked, or the edge of the last
  // glyph stays behind at every tick.
  BlankStripFrom(dc.get(), strip, place.right);
  SetTextColor(dc.get(), oldText);
  SetBkColor(dc.get(), oldBackground);
}

// The host has moved the window over the new set of monitors. The main scene and the
// banner strip take the main monitor's place and size, which may be another monitor's now;
// the strip's old place is painted black (the window's old picture goes only where the
// window moved).
void OnDisplayChange(HWND window) {
  if (saver.preview) return;
  const RECT oldStrip = BannerStrip(window);
  InvalidateRect(window, &oldStrip, TRUE);
  TakeMainMonitor();
  if (saver.sceneWindows.empty()) return;
  const RECT area = MainSceneArea(window);
  SetWindowPos(saver.sceneWindows.front(), nullptr, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (saver.everyMonitor) FollowOtherMonitors(window);
}

void OnDelayTick(HWND window) {
  KillTimer(window, kSceneDelayTimer);
  saver.delayTimerRunning = false;
  if (saver.sceneWindows.empty()) CreateSceneWindows(window);
}

void OnTimer(HWND window, WPARAM id) {
  if (id == kBannerTimer && !saver.bannerText.empty()) {
    if (saver.scrollSpan != 0) OnBannerTick(window);
  } else {
    OnDelayTick(window);
  }
}

void OnPaint(HWND window) { package::PaintSession paint(window); }

}  // namespace

BannerStep NextBannerOffset(int offset, int scrollSpan) {
  offset -= kBannerStepPixels;
  // With a span of 2720, -2716 goes to -2720 and stays, the text's right end exactly on the left
  // edge; the next tick reaches -2724 and wraps to 0.
  if (offset < -scrollSpan) return {0, true};
  return {offset, false};
}

bool LinkMayOpen(DWORD platformId, DWORD majorVersion, DWORD minorVersion, bool saverSecure) {
  if (platformId == VER_PLATFORM_WIN32_WINDOWS) return true;
  if (platformId != VER_PLATFORM_WIN32_NT) return false;
  // Version 5.0 fails, 5.1 and 6.0 pass; the minor number counts only under major version 5.
  const bool fromXp = majorVersion > 5 || (majorVersion == 5 && minorVersion >= 1);
  return fromXp && !saverSecure;
}

bool IsSaverSecure() {
  std::uint8_t policy[4] = {};
  // A readable policy value settles the answer alone, even when it is 0. It is taken as a
  // four-byte number, the user's value below as text.
  if (package::ReadRegistryValue(HKEY_CURRENT_USER, kPolicyDesktopKey, kSecureValue, policy, sizeof policy)) {
    return package::LittleEndian32(policy) != 0;
  }
  char user[32] = {};
  // With neither value readable the saver counts as secure, which on NT keeps the link closed.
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
