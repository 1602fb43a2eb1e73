// What the end-to-end tests of a desk with several monitors ask of the system:
//   desk_probe places    prints, in screen coordinates (left,top,right,bottom), the monitors
//                        (the main one first), the virtual screen, and the running full-screen
//                        saver and its scene: monitor=..., virtual=..., saver=..., scene=...
//                        ("none" for a window that is not there)
//   desk_probe announce  tells every top-level window that the displays changed, as the
//                        system does after a monitor came, went or moved (Debian's Wine 8
//                        takes an X server's monitor change without announcing it)
//   desk_probe stay      stays on the desktop until it is ended, so that Wine's desktop
//                        process lives on and follows the X server's monitor changes
//   desk_probe above L T R B  shows a white window at L,T-R,B (screen coordinates) above
//                        every other, the saver's too, without taking the focus, until
//                        it is ended
//   desk_probe pointer X Y  puts the pointer at X,Y through the system, which then knows
//                        where it rests (Wine learns of a pointer that the X server moved
//                        outside its windows only when it next passes over one)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr UINT kAnswerTimeoutMs = 5000;

void PrintRect(const char* key, const RECT& rect) {
  std::printf("%s=%ld,%ld,%ld,%ld\n", key, rect.left, rect.top, rect.right, rect.bottom);
}

void PrintWindowRect(const char* key, HWND window) {
  RECT rect;
  if (window && GetWindowRect(window, &rect)) {
    PrintRect(key, rect);
  } else {
    std::printf("%s=none\n", key);
  }
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoA(monitor, &info);
  auto& monitors = *reinterpret_cast<std::vector<RECT>*>(list);
  if (info.dwFlags & MONITORINFOF_PRIMARY) {
    monitors.insert(monitors.begin(), info.rcMonitor);
  } else {
    monitors.push_back(info.rcMonitor);
  }
  return TRUE;
}

void PrintPlaces() {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  for (const RECT& monitor : monitors) PrintRect("monitor", monitor);
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  PrintRect("virtual", {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                        top + GetSystemMetrics(SM_CYVIRTUALSCREEN)});
  HWND saver = FindWindowA("WindowsScreenSaverClass", "Screen Saver");
  PrintWindowRect("saver", saver);
  PrintWindowRect("scene", saver ? FindWindowExA(saver, nullptr, "3DOpenGLWnd", nullptr) : nullptr);
}

void AnnounceDisplayChange() {
  HDC screen = GetDC(nullptr);
  const int bitsPerPixel = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  const LPARAM size = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  SendMessageTimeoutA(HWND_BROADCAST, WM_DISPLAYCHANGE, bitsPerPixel, size, SMTO_ABORTIFHUNG,
                      kAnswerTimeoutMs, nullptr);
}

void Stay() {
  GetDesktopWindow();
  Sleep(INFINITE);
}

constexpr char kAboveClass[] = "TrivoluxDeskProbeAbove";
constexpr DWORD kAboveExStyle = WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;

bool ShowWindowAbove(int argc, char** argv) {
  if (argc != 6) return false;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kAboveClass;
  RegisterClassA(&windowClass);
  const int left = std::atoi(argv[2]), top = std::atoi(argv[3]);
  HWND window =
      CreateWindowExA(kAboveExStyle, kAboveClass, "above", WS_POPUP, left, top, std::atoi(argv[4]) - left,
                      std::atoi(argv[5]) - top, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) return false;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return true;
}

bool PutPointer(int argc, char** argv) {
  if (argc != 4) return false;
  return SetCursorPos(std::atoi(argv[2]), std::atoi(argv[3])) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "places") {
    PrintPlaces();
  } else if (command == "announce") {
    AnnounceDisplayChange();
  } else if (command == "stay") {
    Stay();
  } else if (command == "above") {
    if (!ShowWindowAbove(argc, argv)) return 1;
  } else if (command == "pointer") {
    if (!PutPointer(argc, argv)) return 1;
  } else {
    std::fprintf(stderr, "usage: desk_probe places|announce|stay|above L T R B|pointer X Y\n");
    return 2;
  }
  return 0;
}
