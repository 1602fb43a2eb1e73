// Plays the part of the Display control panel for the preview: a window of its own
// whose handle goes to the saver on the command line ("/p HANDLE"). Prints what it
// finds as key=value lines, then closes its window and waits for the saver to end.
//   preview_host SAVER.scr [WIDTH HEIGHT [SECONDS]]
//   preview_host SAVER.scr --leave kill|exit
// With SECONDS it first prints where its client area lies on the screen (place=X,Y),
// keeps the preview there for SECONDS, moves its window, prints the new place (moved=X,Y)
// and keeps it there for SECONDS more: time for screenshots of the screen.
// With --leave it ends without destroying its window once the preview shows: killed
// ("kill", as a task manager ends a program) or exiting ("exit"). It prints the saver's
// process id (saver_pid=N) and the tick count as it ends (left_at=MS) first.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr char kHostClass[] = "TrivoluxPreviewHost";
constexpr DWORD kFindTimeoutMs = 15000;
constexpr DWORD kRunMs = 1500;
constexpr DWORD kExitTimeoutMs = 10000;
constexpr int kMoveX = 300, kMoveY = 200;
constexpr UINT kKilledExitCode = 9;

void Pump(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  while (GetTickCount() < end) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(20);
  }
}

HWND CreateHostWindow(int width, int height) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kHostClass;
  RegisterClassA(&windowClass);
  RECT frame = {0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowA(kHostClass, "Preview Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                              40, 40, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
  return window;
}

HWND WaitForChild(HWND host, const char* className) {
  const DWORD end = GetTickCount() + kFindTimeoutMs;
  while (GetTickCount() < end) {
    if (HWND child = FindWindowExA(host, nullptr, className, nullptr)) return child;
    Pump(50);
  }
  return nullptr;
}

void PrintWindow(const char* key, HWND window) {
  RECT area = {};
  char title[64] = {};
  if (window) {
    GetClientRect(window, &area);
    GetWindowTextA(window, title, sizeof title);
  }
  std::printf("%s=%s\n%s_title=%s\n%s_size=%ldx%ld\n", key, window ? "yes" : "no", key, title, key,
              area.right, area.bottom);
}

void PrintPlace(const char* key, HWND window) {
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  std::printf("%s=%ld,%ld\n", key, origin.x, origin.y);
  std::fflush(stdout);
}

// Time for a look at the preview in its first place and in a second one.
void ShowAtTwoPlaces(HWND host, DWORD seconds) {
  PrintPlace("place", host);
  Pump(seconds * 1000);
  RECT frame;
  GetWindowRect(host, &frame);
  SetWindowPos(host, nullptr, frame.left + kMoveX, frame.top + kMoveY, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PrintPlace("moved", host);
  Pump(seconds * 1000);
}

// Ends this process with its window still there, as a host that crashes, is killed or
// forgets its window does.
[[noreturn]] void LeaveWithoutDestroying(std::string_view how, DWORD saver) {
  std::printf("saver_pid=%lu\nleft_at=%lu\n", saver, GetTickCount());
  std::fflush(stdout);
  if (how == "kill") TerminateProcess(GetCurrentProcess(), kKilledExitCode);
  ExitProcess(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_host SAVER.scr [WIDTH HEIGHT [SECONDS]] | --leave kill|exit\n");
    return 2;
  }
  const bool leaving = argc == 4 && std::string_view(argv[2]) == "--leave";
  const int width = argc >= 4 && !leaving ? std::atoi(argv[2]) : 152;
  const int height = argc >= 4 && !leaving ? std::atoi(argv[3]) : 112;
  HWND host = CreateHostWindow(width, height);
  std::string command =
      std::string("\"") + argv[1] + "\" /p " + std::to_string(reinterpret_cast<std::uintptr_t>(host));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::printf("started=no\n");
    return 1;
  }
  std::printf("started=yes\n");
  HWND preview = WaitForChild(host, "WindowsScreenSaverClass");
  if (argc >= 5) ShowAtTwoPlaces(host, static_cast<DWORD>(std::atoi(argv[4])));
  Pump(kRunMs);
  PrintWindow("preview", preview);
  PrintWindow("scene", preview ? FindWindowExA(preview, nullptr, "3DOpenGLWnd", nullptr) : nullptr);
  std::fflush(stdout);
  if (leaving) LeaveWithoutDestroying(argv[3], process.dwProcessId);
  DestroyWindow(host);
  const DWORD waited = WaitForSingleObject(process.hProcess, kExitTimeoutMs);
  DWORD exitCode = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &exitCode);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  std::printf("saver_ended=%s\nsaver_exit=%ld\n", waited == WAIT_OBJECT_0 ? "yes" : "no",
              static_cast<long>(exitCode));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
