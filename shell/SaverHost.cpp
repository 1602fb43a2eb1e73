#include "shell/SaverHost.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "package/ScopedWin.h"
#include "shell/ConfigDialog.h"
#include "shell/ResourceIds.h"

namespace shell {

namespace {

// How often a preview looks whether its host's window is still there.
constexpr UINT kHostWatchMs = 250;
// How far apart a change of the desk and the pointer move that comes with it may lie. The
// X server moves the pointer off a monitor that goes at once, and this Wine has the new
// desk some 20 to 80 ms later (measured), and announces it later still, if at all.
constexpr UINT kDeskChangeMoveMs = 400;

// The monitors a full-screen saver covers: the virtual screen and each monitor's place.
struct Desk {
  RECT virtualScreen = {};
  std::vector<RECT> monitors;  // in the order the system lists them
};

// Host state: one saver window per process.
struct HostState {
  HostMode mode = HostMode::kInvalid;
  bool closing = false;
  POINT lastMouse = {};  // where the mouse rested when the saver started
  // The desk the full-screen saver last laid itself out on, and when it did so after a
  // change (the tick count).
  Desk laidOut;
  std::optional<DWORD> laidOutAt;
  UINT_PTR moveTimer = 0;        // while a far move waits to be judged
  HWND window = nullptr;         // the saver window, once made
  HWND previewParent = nullptr;  // the host's window that a preview lies in
};
HostState host;

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// A decimal window handle at the start of `text` (after blanks), or null.
HWND ParseHandle(std::string_view text) {
  text = SkipBlanks(text);
  std::uintptr_t value = 0;
  bool any = false;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uintptr_t>(c - '0');
    any = true;
  }
  // Parsing stops at the first character that is no digit: " 1234" and "1234x" both give 1234,
  // while "x" gives null. A plain "0" also ends up as null.
  return any ? reinterpret_cast<HWND>(value) : nullptr;
}

bool IsWindows9x() {
  OSVERSIONINFOA version = {};
  // GetVersionExA requires the size to be filled in before the call and fails without it.
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool IsKeyOrMouseMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// The close is posted, not sent, so the handler that noticed the input finishes before the window
// goes. The flag keeps further input from posting a second WM_CLOSE.
void BeginClosing(HWND window) {
  if (host.closing) return;
  host.closing = true;
  PostMessageA(window, WM_CLOSE, 0, 0);
}

// Every monitor, those left of or above the main one included (negative coordinates).
RECT VirtualScreenRect() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  // The metrics give a size, so the origin is added to get the far edges: with a second 1920-pixel
  // monitor on the left, left is -1920, the width 3840 and right 1920.
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

Desk CurrentDesk() {
  Desk desk{VirtualScreenRect(), {}};
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT area, LPARAM monitors) {
        reinterpret_cast<std::vector<RECT>*>(monitors)->push_back(*area);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&desk.monitors));
  return desk;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

bool SameDesk(const Desk& a, const Desk& b) {
  return SameRect(a.virtualScreen, b.virtualScreen) &&
         std::equal(a.monitors.begin(), a.monitors.end(), b.monitors.begin(), b.monitors.end(), SameRect);
}

// Tells the saver window of a desk change that the system has not announced (yet), as the
// system announces one.
void AnnounceDeskChange(HWND window) {
  const package::WindowDC screen(nullptr);
  SendMessageA(window, WM_DISPLAYCHANGE, static_cast<WPARAM>(GetDeviceCaps(screen.get(), BITSPIXEL)),
               MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

bool DeskChanged() { return !SameDesk(CurrentDesk(), host.laidOut); }

bool JustLaidOut() { return host.laidOutAt && GetTickCount() - *host.laidOutAt < kDeskChangeMoveMs; }

void StopJudgingMove() {
  if (host.moveTimer != 0) KillTimer(nullptr, host.moveTimer);
  host.moveTimer = 0;
}

// The far move was the user's unless the desk has changed since.
void CALLBACK CloseUnlessDeskChanged(HWND, UINT, UINT_PTR, DWORD) {
  StopJudgingMove();
  if (DeskChanged()) {
    AnnounceDeskChange(host.window);
  } else {
    BeginClosing(host.window);
  }
}

// Full-screen: any key, button, real mouse travel or loss of activation ends the saver.
// A move that comes with a change of the desk is the system's, whether it comes before the
// change or after: the X server moves the pointer off a monitor that goes before this Wine
// knows of the change, and Debian's Wine 8 announces none. So a far move ends the saver
// only when no change is seen within kDeskChangeMoveMs of it, either side; a move that
// shows a change makes the saver take the new desk, as an announcement would, and the
// pointer rests where it is then.
void CloseOnMouseMove(HWND window) {
  if (DeskChanged()) {
    AnnounceDeskChange(window);
    return;
  }
  POINT now;
  GetCursorPos(&now);
  const bool movedFar = MouseMovedFar(host.lastMouse, now);
  host.lastMouse = now;
  if (!movedFar || JustLaidOut() || host.moveTimer != 0) return;
  host.moveTimer = SetTimer(nullptr, 0, kDeskChangeMoveMs, CloseUnlessDeskChanged);
  if (host.moveTimer == 0) BeginClosing(window);
}

// Messages the host answers itself instead of passing them to the saver.
bool RouteWithoutSaver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  // Swallowed in every mode, so the window keeps the title it was created with.
  if (message == WM_SETTEXT) return true;
  if (host.mode == HostMode::kPreview && (message == WM_HELP || message == WM_CONTEXTMENU)) {
    PostMessageA(GetParent(window), message, wParam, lParam);
    return true;
  }
  if (host.mode == HostMode::kFullScreen && message == WM_SYSCOMMAND) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing: 0xF142 becomes 0xF140, which is SC_SCREENSAVE.
    const WPARAM command = wParam & 0xFFF0;
    if (command == SC_NEXTWINDOW || command == SC_PREVWINDOW || command == SC_SCREENSAVE) return true;
  }
  if (host.closing) {
    if (message == WM_TIMER) return true;
    // Default processing validates the window on WM_PAINT; if the message were just dropped,
    // Windows would keep sending it. Messages not listed here, WM_CLOSE and WM_DESTROY among them,
    // still reach the saver.
    if (message == WM_PAINT || IsKeyOrMouseMessage(message)) {
      result = DefWindowProcA(window, message, wParam, lParam);
      return true;
    }
  }
  return false;
}

// A monitor came, went or moved: the window covers the new virtual screen, so none stays
// lit, and is painted anew instead of carrying its old picture (the banner) along onto
// another monitor. The system may have moved the cursor off a monitor that went; that is
// no user's move.
void CoverNewVirtualScreen(HWND window) {
  StopJudgingMove();
  host.laidOut = CurrentDesk();
  host.laidOutAt = GetTickCount();
  const RECT& screen = host.laidOut.virtualScreen;
  SetWindowPos(window, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left,
               screen.bottom - screen.top, SWP_NOACTIVATE | SWP_NOCOPYBITS);
  GetCursorPos(&host.lastMouse);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (RouteWithoutSaver(window, message, wParam, lParam, result)) return result;
  // Ends RunMessageLoop with exit code 0. The saver still gets WM_DESTROY afterwards.
  if (message == WM_DESTROY) PostQuitMessage(0);
  // Before the saver hears of it, so that it places its scene in the window's new place.
  // WM_DPICHANGED, by contrast, goes on to DefWindowProc, which does not take the rectangle
  // it suggests (the window scaled to a monitor's new scale): the window keeps covering the
  // virtual screen, whose pixels a scale does not change for a program aware of it.
  if (message == WM_DISPLAYCHANGE && host.mode == HostMode::kFullScreen) CoverNewVirtualScreen(window);
  return ScreenSaverProc(window, message, wParam, lParam);
}

bool RegisterSaverClass(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = HostWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, kSaverIconName);
  windowClass.hCursor = nullptr;  // the full-screen saver hides the cursor
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kSaverWindowClass;
  return RegisterClassA(&windowClass) != 0;
}

int RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The loop ends at WM_QUIT, whose wParam carries the code given to PostQuitMessage.
  return static_cast<int>(message.wParam);
}

int RunFullScreen(HINSTANCE instance) {
  if (HWND running = FindWindowA(kSaverWindowClass, nullptr)) {
    SetForegroundWindow(running);
    return 0;
  }
  if (!RegisterSaverClass(instance)) return kExitBadCommand;
  GetCursorPos(&host.lastMouse);
  ShowCursor(FALSE);
  host.laidOut = CurrentDesk();
  const RECT& screen = host.laidOut.virtualScreen;
  host.window = CreateWindowExA(WS_EX_TOPMOST, kSaverWindowClass, kFullScreenTitle, WS_POPUP | WS_VISIBLE,
                                screen.left, screen.top, screen.right - screen.left,
                                screen.bottom - screen.top, nullptr, nullptr, instance, nullptr);
  if (!host.window) return kExitBadCommand;  // the saver refused to start: nothing is shown
  SetForegroundWindow(host.window);
  SetFocus(host.window);
  return RunMessageLoop();
}

// A host that ends without destroying its window (killed, or exiting) takes the preview's
// window with it under Wine, and the preview hears nothing of it: no WM_DESTROY comes, the
// process would wait for messages for good and screen saving would stay switched off. So
// the preview looks for the host's window itself; once that is gone it goes as when the
// host destroys it, and when its own window has gone already, the host hands the saver the
// WM_DESTROY that never came.
void CALLBACK EndPreviewWithoutHost(HWND, UINT, UINT_PTR, DWORD) {
  if (IsWindow(host.previewParent)) return;
  if (!DestroyWindow(host.window)) HostWindowProc(host.window, WM_DESTROY, 0, 0);
}

int RunPreview(HINSTANCE instance, HWND parent) {
  if (!parent || !IsWindow(parent)) return kExitBadCommand;
  if (!RegisterSaverClass(instance)) return kExitBadCommand;
  RECT area;
  GetClientRect(parent, &area);
  host.previewParent = parent;
  host.window = CreateWindowExA(0, kSaverWindowClass, kPreviewTitle, WS_CHILD | WS_VISIBLE, 0, 0, area.right,
                                area.bottom, parent, nullptr, instance, nullptr);
  if (!host.window) return kExitBadCommand;
  SetTimer(nullptr, 0, kHostWatchMs, EndPreviewWithoutHost);
  return RunMessageLoop();
}

// Returns only after the dialog has ended. A null owner matters beyond placement: the dialog's OK
// then opens the Display control panel.
int RunConfigure(HINSTANCE instance, HWND owner) {
  if (!RegisterDialogClasses(instance)) return 0;
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_CONFIGURE), owner, ScreenSaverConfigureDialog, 0);
  return 0;
}

using ChangePasswordProc = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);

int RunChangePassword(HWND owner) {
  if (!IsWindows9x()) return kExitBadCommand;
  HMODULE mpr = LoadLibraryA("MPR.DLL");
  if (!mpr) return kExitBadCommand;
  auto change = reinterpret_cast<ChangePasswordProc>(
      reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
  // A library lacking this function still leads to the result 0; only the wrong platform or a
  // failed load counts as a bad command.
  if (change) change("SCRSAVE", owner, 0, nullptr);
  FreeLibrary(mpr);
  return 0;
}

}  // namespace

// Leading blanks, dashes and slashes are skipped, then a single letter in either case decides:
// "/s" is full screen, "-P 1234" a preview in window 1234, and an empty line configuration without
// an owner. Characters after the letter matter only where a handle is read.
HostCommand ParseHostCommand(std::string_view arguments) {
  while (!arguments.empty() && (arguments.front() == ' ' || arguments.front() == '\t' ||
                                arguments.front() == '-' || arguments.front() == '/')) {
    arguments.remove_prefix(1);
  }
  if (arguments.empty()) return {HostMode::kConfigureNoOwner, nullptr};
  // The cast to unsigned char is required: toupper is undefined for negative values other than
  // EOF, and a plain char can be negative.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(arguments.front())));
  const std::string_view rest = arguments.substr(1);
  switch (letter) {
    case 'S':
      return {HostMode::kFullScreen, nullptr};
    case 'P':
    case 'L':
      return {HostMode::kPreview, ParseHandle(rest)};
    case 'C':
      // The handle may follow a colon or blanks: "c:1234" and "c 1234" give the same window.
      return {HostMode::kConfigure,
              ParseHandle(!rest.empty() && rest.front() == ':' ? rest.substr(1) : rest)};
    case 'A':
      return {HostMode::kChangePassword, ParseHandle(rest)};
    default:
      return {HostMode::kInvalid, nullptr};
  }
}

// Adds the horizontal and vertical distances: from (100, 100) to (103, 98) is 3 + 2 = 5 pixels. A
// sum equal to the slack does not count as far.
bool MouseMovedFar(POINT last, POINT now) {
  return std::abs(now.x - last.x) + std::abs(now.y - last.y) > kMouseSlackPixels;
}

int RunSaverHost(HINSTANCE instance, std::string_view arguments) {
  const HostCommand command = ParseHostCommand(arguments);
  host = HostState{};
  host.mode = command.mode;
  switch (command.mode) {
    case HostMode::kFullScreen:
      return RunFullScreen(instance);
    case HostMode::kPreview:
      return RunPreview(instance, command.window);
    case HostMode::kConfigure:
      // A configure command without a handle borrows the foreground window as owner, unlike an
      // empty command line, which deliberately passes none.
      return RunConfigure(instance, command.window ? command.window : GetForegroundWindow());
    case HostMode::kConfigureNoOwner:
      return RunConfigure(instance, nullptr);
    case HostMode::kChangePassword:
      return RunChangePassword(command.window);
    case HostMode::kInvalid:
      break;
  }
  return kExitBadCommand;
}

}  // namespace shell

extern "C" LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  using shell::host;
  if (host.mode != shell::HostMode::kFullScreen || host.closing)
    return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return TRUE;
    case WM_MOUSEMOVE:
      shell::CloseOnMouseMove(window);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_XBUTTONDOWN:
      shell::BeginClosing(window);
      break;
    case WM_POWERBROADCAST:
      // Suspend and the like end the saver; a power setting that it follows (the
      // display's state) does not.
      if (wParam != PBT_POWERSETTINGCHANGE) shell::BeginClosing(window);
      break;
    case WM_ACTIVATEAPP:
      if (!wParam) shell::BeginClosing(window);
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
