// What the end-to-end tests of a desk with several monitors ask of the system:
//   desk_probe places    prints, in screen coordinates (left,top,right,bottom), the monitors
//                        (the main one first), the virtual screen, and the running full-screen
//                        saver and its scenes: monitor=..., virtual=..., saver=..., scene=...
//                        (a line for each scene, the main one, at the screen's 0,0, first;
//                        "none" for a window that is not there)
//   desk_probe resources what the running saver's process holds: threads=..., handles=...
//                        (kernel object handles), windows=... (its own and its children),
//                        memory=... (KiB resident)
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
//   desk_probe screen    prints the screen's dots an inch and the line height of its DC's
//                        default font, the font of the saver's banner: dpi=..., line=...
//   desk_probe wait-end PID SECONDS  waits up to SECONDS for the process PID to end and
//                        prints ended=yes and the tick count then (ended_at=MS), or
//                        ended=no and its resident memory and threads, and ends it
// Every place is in the monitors' own pixels: under Wine each process is aware of every
// monitor's scale, whatever its manifest says, so nothing is scaled down for this one.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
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
  std::vector<RECT> scenes;
  for (HWND scene = saver ? FindWindowExA(saver, nullptr, "3DOpenGLWnd", nullptr) : nullptr; scene;
       scene = FindWindowExA(saver, scene, "3DOpenGLWnd", nullptr)) {
    RECT rect;
    if (GetWindowRect(scene, &rect)) scenes.push_back(rect);
  }
  std::stable_partition(scenes.begin(), scenes.end(),
                        [](const RECT& r) { return r.left == 0 && r.top == 0; });
  if (scenes.empty()) std::printf("scene=none\n");
  for (const RECT& scene : scenes) PrintRect("scene", scene);
}

DWORD SaverProcess() {
  DWORD process = 0;
  if (HWND saver = FindWindowA("WindowsScreenSaverClass", "Screen Saver"))
    GetWindowThreadProcessId(saver, &process);
  return process;
}

int ThreadsOf(DWORD process) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int threads = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    threads += entry.th32OwnerProcessID == process ? 1 : 0;
  CloseHandle(snapshot);
  return threads;
}

// The system's list of every open handle (its extended form, whose process ids and handle
// values are not cut to 16 bits); winternl.h does not declare it.
constexpr auto kSystemExtendedHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(64);
constexpr NTSTATUS kStatusInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
constexpr ULONG kHandleListFirstBytes = 1 << 20;

struct SystemHandleEntry {
  PVOID object;
  ULONG_PTR process;
  ULONG_PTR handle;
  ULONG access;
  USHORT creatorBackTrace;
  USHORT objectType;
  ULONG attributes;
  ULONG reserved;
};

struct SystemHandleList {
  ULONG_PTR count;
  ULONG_PTR reserved;
  SystemHandleEntry entries[1];
};

// Counted in the system's handle list, which is right under Windows and Wine alike: Wine 8
// answers GetProcessHandleCount with 0 for every process, its own too, and gives as the
// process list's handle count the size of the handle table (32, 64, 128, ...), not the
// handles in it.
long HandlesOf(DWORD process) {
  using QuerySystem = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<QuerySystem>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  std::vector<ULONG_PTR> buffer(kHandleListFirstBytes / sizeof(ULONG_PTR));
  NTSTATUS status;
  ULONG needed = 0;
  while ((status = query(kSystemExtendedHandleInformation, buffer.data(),
                         static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR)), &needed)) ==
         kStatusInfoLengthMismatch)
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed / sizeof(ULONG_PTR) + 1));
  if (status < 0) return -1;
  const auto& list = *reinterpret_cast<const SystemHandleList*>(buffer.data());
  return std::count_if(list.entries, list.entries + list.count,
                       [process](const SystemHandleEntry& entry) { return entry.process == process; });
}

struct WindowCount {
  DWORD process;
  int windows;
};

BOOL CALLBACK CountWindow(HWND window, LPARAM counting) {
  auto& count = *reinterpret_cast<WindowCount*>(counting);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != count.process) return TRUE;
  ++count.windows;
  EnumChildWindows(window, CountWindow, counting);
  return TRUE;
}

bool PrintResources() {
  const DWORD process = SaverProcess();
  const HANDLE handle =
      process ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process) : nullptr;
  if (!handle) return false;
  PROCESS_MEMORY_COUNTERS memory = {};
  const bool measured = GetProcessMemoryInfo(handle, &memory, sizeof memory);
  CloseHandle(handle);
  // A figure that could not be had fails the probe: a made-up 0 would pass any leak check.
  const int threads = ThreadsOf(process);
  const long handles = HandlesOf(process);
  if (!measured || threads < 0 || handles < 0) return false;
  WindowCount count{process, 0};
  EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&count));
  std::printf("threads=%d\nhandles=%ld\nwindows=%d\nmemory=%zu\n", threads, handles, count.windows,
              memory.WorkingSetSize / 1024);
  return true;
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

void PrintScreen() {
  HDC screen = GetDC(nullptr);
  TEXTMETRICA font = {};
  GetTextMetricsA(screen, &font);
  std::printf("dpi=%d\nline=%ld\n", GetDeviceCaps(screen, LOGPIXELSY),
              font.tmHeight + font.tmExternalLeading);
  ReleaseDC(nullptr, screen);
}

bool PutPointer(int argc, char** argv) {
  if (argc != 4) return false;
  return SetCursorPos(std::atoi(argv[2]), std::atoi(argv[3])) != 0;
}

// A process that outlives the wait is measured, then ended, so that no test leaves it behind.
bool WaitForEnd(int argc, char** argv) {
  if (argc != 4) return false;
  const auto process = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
  const HANDLE handle = OpenProcess(
      SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process);
  if (!handle) return false;
  const DWORD waited = WaitForSingleObject(handle, static_cast<DWORD>(std::atoi(argv[3])) * 1000);
  if (waited == WAIT_OBJECT_0) {
    std::printf("ended=yes\nended_at=%lu\n", GetTickCount());
  } else {
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(handle, &memory, sizeof memory);
    std::printf("ended=no\nmemory=%zu\nthreads=%d\n", memory.WorkingSetSize / 1024, ThreadsOf(process));
    TerminateProcess(handle, 1);
  }
  CloseHandle(handle);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "places") {
    PrintPlaces();
  } else if (command == "resources") {
    if (!PrintResources()) return 1;
  } else if (command == "announce") {
    AnnounceDisplayChange();
  } else if (command == "stay") {
    Stay();
  } else if (command == "above") {
    if (!ShowWindowAbove(argc, argv)) return 1;
  } else if (command == "pointer") {
    if (!PutPointer(argc, argv)) return 1;
  } else if (command == "screen") {
    PrintScreen();
  } else if (command == "wait-end") {
    if (!WaitForEnd(argc, argv)) return 1;
  } else {
    std::fprintf(stderr,
                 "usage: desk_probe places|resources|announce|stay|above L T R B|pointer X Y|screen|\n"
                 "                  wait-end PID SECONDS\n");
    return 2;
  }
  return 0;
}
