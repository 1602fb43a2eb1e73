/*
 * Runs the saver host on a second thread and lets the calling thread steer and question it. The
 * constructor starts the thread and polls until a window of the host's class appears; the other
 * methods work through that window, the thread handle and the thread id. The destructor asks the
 * window to close, then waits for the thread before it releases the handle and the class.
 */
#include "tests/shell/FullScreenSaver.h"

#include <cstring>

#include "scene/SceneWindow.h"
#include "shell/SaverHost.h"

namespace saver_fixtures {

namespace {

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kCloseTimeoutMs = 10000;

DWORD WINAPI RunSaverThread(void* parameter) {
  const auto messageHook = reinterpret_cast<HOOKPROC>(parameter);
  // Set here because the hook is bound to the calling thread, and before RunSaverHost, which holds
  // this thread until the saver ends.
  const HHOOK hook =
      messageHook ? SetWindowsHookExA(WH_GETMESSAGE, messageHook, nullptr, GetCurrentThreadId()) : nullptr;
  const int exitCode = shell::RunSaverHost(GetModuleHandleA(nullptr), "/s");
  if (hook) UnhookWindowsHookEx(hook);
  return static_cast<DWORD>(exitCode);
}

BOOL CALLBACK FindScene(HWND window, LPARAM found) {
  auto& scene = *reinterpret_cast<HWND*>(found);
  char name[32] = {};
  if (GetClassNameA(window, name, sizeof name) && lstrcmpA(name, scene::kSceneWindowClass) == 0)
    scene = window;
  if (!scene) EnumChildWindows(window, FindScene, found);
  // FALSE ends the enumeration, so a find in a nested call stops the outer ones too.
  return !scene;
}

}  // namespace

SettingBroadcast::SettingBroadcast(const GUID& setting, DWORD length, DWORD value) {
  auto* broadcast = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes_.data());
  broadcast->PowerSetting = setting;
  broadcast->DataLength = length;
  // Four bytes are copied whatever `length` declares.
  std::memcpy(broadcast->Data, &value, sizeof value);
}

packwriter::Package SpinningCubeWithClones(int pictureSize) {
  packwriter::Package pkg = scene_fixtures::MarkedPackage(6, {0, 1, 2, 3, 4, 5}, pictureSize);
  pkg.settings.cloneCount = 2;
  pkg.settings.orbitEnabled = true;
  pkg.settings.spinStepX = 2;
  pkg.settings.spinStepY = 3;
  pkg.settings.orbitStep = 1;
  return pkg;
}

FullScreenSaver::FullScreenSaver(const packwriter::Package& pkg, HOOKPROC messageHook)
    : installed_(pkg), messageHook_(messageHook) {
  thread_ = CreateThread(nullptr, 0, RunSaverThread, reinterpret_cast<void*>(messageHook_), 0, &threadId_);
  const DWORD start = GetTickCount();
  // The 10 ms wait paces the polling and also ends it early if the thread exits. Unsigned
  // subtraction survives a tick wrap: 0x10 - 0xFFFFFFF0 is 32 ms.
  while (!(window_ = FindWindowA(shell::kSaverWindowClass, nullptr)) &&
         GetTickCount() - start < kStartTimeoutMs && WaitForSingleObject(thread_, 10) == WAIT_TIMEOUT) {
  }
}

FullScreenSaver::~FullScreenSaver() {
  if (IsRunning()) PostMessageA(window_, WM_CLOSE, 0, 0);
  WaitForSingleObject(thread_, kCloseTimeoutMs);
  CloseHandle(thread_);
  // The next saver of this process registers the host's class again.
  UnregisterClassA(shell::kSaverWindowClass, GetModuleHandleA(nullptr));
}

bool FullScreenSaver::IsRunning() const {
  return WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT && IsWindow(window_);
}

bool FullScreenSaver::Ended(DWORD timeoutMs) const {
  DWORD exitCode = 1;
  return WaitForSingleObject(thread_, timeoutMs) == WAIT_OBJECT_0 && GetExitCodeThread(thread_, &exitCode) &&
         exitCode == 0;
}

void FullScreenSaver::TellDisplay(shell::DisplayState state) const {
  const SettingBroadcast broadcast(shell::kConsoleDisplayState, sizeof(DWORD), static_cast<DWORD>(state));
  // Sending blocks until the window has handled the message, so the local broadcast outlives its
  // use.
  SendMessageA(window_, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, broadcast.lParam());
}

HWND FullScreenSaver::SceneWindow() const {
  HWND scene = nullptr;
  EnumThreadWindows(threadId_, FindScene, reinterpret_cast<LPARAM>(&scene));
  return scene;
}

}  // namespace saver_fixtures
