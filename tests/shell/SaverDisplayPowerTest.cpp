// The full-screen saver while the display is switched off and on: a real saver run by the
// host on a thread of the test's own, told of the display's state as the system tells it
// (WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE), its frames counted at SwapBuffers and
// its scene's timer ticks as its message loop takes them.
#include "shell/DisplayPower.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <optional>

#include "scene/SceneWindow.h"
#include "shell/SaverHost.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/scene/SceneFixtures.h"

namespace {

using shell::DisplayState;

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kDarkMs = 5000;
constexpr DWORD kFrameAfterWakeMs = 50;
constexpr DWORD kCloseTimeoutMs = 10000;
constexpr UINT_PTR kAnimationTimer = 1, kPauseTimer = 2;

// A POWERBROADCAST_SETTING whose data is one DWORD.
struct SettingBroadcast {
  alignas(POWERBROADCAST_SETTING) std::array<BYTE, sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD)> bytes{};

  SettingBroadcast(const GUID& setting, DWORD length, DWORD value) {
    auto* broadcast = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes.data());
    broadcast->PowerSetting = setting;
    broadcast->DataLength = length;
    std::memcpy(broadcast->Data, &value, sizeof value);
  }
  LPARAM lParam() const { return reinterpret_cast<LPARAM>(bytes.data()); }
};

TEST(DisplayStateOf, OnlyTheDisplaysOwnSettingCarriesAState) {
  constexpr GUID kPowerSource = {
      0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
  struct Case {
    const char* name;
    WPARAM event;
    GUID setting;
    DWORD length, value;
    std::optional<DisplayState> state;
  };
  const Case cases[] = {
      {"off", PBT_POWERSETTINGCHANGE, shell::kConsoleDisplayState, 4, 0, DisplayState::kOff},
      {"on", PBT_POWERSETTINGCHANGE, shell::kConsoleDisplayState, 4, 1, DisplayState::kOn},
      {"dimmed", PBT_POWERSETTINGCHANGE, shell::kConsoleDisplayState, 4, 2, DisplayState::kDimmed},
      {"another setting", PBT_POWERSETTINGCHANGE, kPowerSource, 4, 0, std::nullopt},
      {"data too short", PBT_POWERSETTINGCHANGE, shell::kConsoleDisplayState, 1, 0, std::nullopt},
      {"suspend", PBT_APMSUSPEND, shell::kConsoleDisplayState, 4, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const SettingBroadcast broadcast(c.setting, c.length, c.value);
    EXPECT_EQ(shell::DisplayStateOf(c.event, broadcast.lParam()), c.state) << c.name;
  }
  EXPECT_EQ(shell::DisplayStateOf(PBT_POWERSETTINGCHANGE, 0), std::nullopt);
}

// Timer ticks of any scene window, by timer id, as the saver's message loop takes them.
std::array<std::atomic<int>, 3> sceneTicks;

bool IsSceneWindow(HWND window) {
  char name[32] = {};
  return GetClassNameA(window, name, sizeof name) && lstrcmpA(name, scene::kSceneWindowClass) == 0;
}

LRESULT CALLBACK CountSceneTicks(int code, WPARAM removal, LPARAM lParam) {
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && message->message == WM_TIMER &&
      message->wParam < sceneTicks.size() && IsSceneWindow(message->hwnd)) {
    ++sceneTicks[message->wParam];
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}

DWORD WINAPI RunFullScreenSaver(void*) {
  const HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, CountSceneTicks, nullptr, GetCurrentThreadId());
  const int exitCode = shell::RunSaverHost(GetModuleHandleA(nullptr), "/s");
  UnhookWindowsHookEx(hook);
  return static_cast<DWORD>(exitCode);
}

// The saver of the installed package, full-screen, as `Trivolux.scr /s` runs it, on a
// thread of its own; it is closed when the object goes, if it is still running.
class RunningSaver {
 public:
  explicit RunningSaver(const packwriter::Package& pkg) : installed_(pkg) {
    for (auto& ticks : sceneTicks) ticks = 0;
    thread_ = CreateThread(nullptr, 0, RunFullScreenSaver, nullptr, 0, nullptr);
    const double end = bench::NowMs() + kStartTimeoutMs;
    while (!(window_ = FindWindowA(shell::kSaverWindowClass, nullptr)) && bench::NowMs() < end) Sleep(10);
  }
  ~RunningSaver() {
    if (IsRunning()) PostMessageA(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread_, kCloseTimeoutMs);
    CloseHandle(thread_);
    // The next run registers the host's class again.
    UnregisterClassA(shell::kSaverWindowClass, GetModuleHandleA(nullptr));
  }
  RunningSaver(const RunningSaver&) = delete;
  RunningSaver& operator=(const RunningSaver&) = delete;

  HWND window() const { return window_; }
  bool IsRunning() const { return WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT && IsWindow(window_); }
  // True when the saver ended, with exit code 0, within the timeout.
  bool Ended(DWORD timeoutMs) const {
    DWORD exitCode = 1;
    return WaitForSingleObject(thread_, timeoutMs) == WAIT_OBJECT_0 &&
           GetExitCodeThread(thread_, &exitCode) && exitCode == 0;
  }
  void TellDisplay(DisplayState state) const {
    const SettingBroadcast broadcast(shell::kConsoleDisplayState, sizeof(DWORD), static_cast<DWORD>(state));
    SendMessageA(window_, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, broadcast.lParam());
  }

 private:
  scene_fixtures::InstalledPackage installed_;
  HANDLE thread_ = nullptr;
  HWND window_ = nullptr;
};

packwriter::Package SpinningCube() {
  packwriter::Package pkg = scene_fixtures::MarkedPackage(6, {0, 1, 2, 3, 4, 5}, 64);
  pkg.settings.cloneCount = 2;
  pkg.settings.spinStepX = 2;
  pkg.settings.spinStepY = 3;
  pkg.settings.orbitStep = 1;
  return pkg;
}

// What the saver drew and ticked since the counts were taken.
struct Activity {
  int swaps, ticks;
};

class Counts {
 public:
  explicit Counts(const scene_bench::SwapWatch& watch)
      : watch_(watch), swaps_(watch.Count()), ticks_(sceneTicks[kAnimationTimer]) {}
  Activity Since() const { return {watch_.Count() - swaps_, sceneTicks[kAnimationTimer] - ticks_}; }

 private:
  const scene_bench::SwapWatch& watch_;
  int swaps_, ticks_;
};

TEST(SaverDisplayPower, RestsWhileTheDisplayIsOffAndGoesOnAtOnceWhenItComesBack) {
  const scene_bench::SwapWatch swaps;
  ASSERT_TRUE(swaps.IsSet());
  RunningSaver saver(SpinningCube());
  ASSERT_TRUE(saver.window());
  ASSERT_TRUE(swaps.WaitBeyond(10, kStartTimeoutMs)) << "the saver never drew";

  saver.TellDisplay(DisplayState::kDimmed);
  const Counts dimmed(swaps);
  Sleep(1000);
  EXPECT_GT(dimmed.Since().swaps, 10) << "a dimmed display is still seen";

  saver.TellDisplay(DisplayState::kOff);
  const Counts dark(swaps);
  Sleep(kDarkMs);
  EXPECT_EQ(dark.Since().swaps, 0);
  EXPECT_EQ(dark.Since().ticks, 0);
  EXPECT_TRUE(saver.IsRunning()) << "the display's state closed the saver";

  const Counts woken(swaps);
  const double wakeMs = bench::NowMs();
  saver.TellDisplay(DisplayState::kOn);
  ASSERT_TRUE(swaps.WaitBeyond(swaps.Count(), kFrameAfterWakeMs + 1000))
      << "no frame after the display came on";
  EXPECT_LE(swaps.LastMs() - wakeMs, kFrameAfterWakeMs);
  Sleep(500);
  EXPECT_GT(woken.Since().ticks, 5) << "the scene stands still";
  EXPECT_GT(woken.Since().swaps, 5);
  EXPECT_TRUE(saver.IsRunning());

  SendMessageA(saver.window(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  EXPECT_TRUE(saver.Ended(kCloseTimeoutMs)) << "a suspend no longer closes the saver";
}

// The saver makes its scene again a second after it regains the focus; made while the
// display is off, the new scene rests from the start.
TEST(SaverDisplayPower, ASceneMadeWhileTheDisplayIsOffRests) {
  const scene_bench::SwapWatch swaps;
  RunningSaver saver(SpinningCube());
  ASSERT_TRUE(saver.window());
  ASSERT_TRUE(swaps.WaitBeyond(0, kStartTimeoutMs));
  saver.TellDisplay(DisplayState::kOff);
  const Counts dark(swaps);
  SendMessageA(saver.window(), WM_KILLFOCUS, 0, 0);
  SendMessageA(saver.window(), WM_SETFOCUS, 0, 0);
  Sleep(3000);
  EXPECT_EQ(dark.Since().swaps, 0);
  EXPECT_EQ(dark.Since().ticks, 0);
  saver.TellDisplay(DisplayState::kOn);
  EXPECT_TRUE(swaps.WaitBeyond(swaps.Count(), 1000)) << "no scene was made again";
}

// A slideshow that flips its page in one tick and then pauses: the pause stands still
// while the display is off (no reload), and ends, with the reload, once it is back.
TEST(SaverDisplayPower, TheSlideshowsPauseWaitsForTheDisplay) {
  constexpr int kPauseSeconds = 2;
  packwriter::Package pkg = scene_fixtures::MarkedPackage(0, {0, 1, 2}, 64);
  pkg.settings.turnStep = 0;
  pkg.settings.pauseSeconds = kPauseSeconds;
  const scene_bench::SwapWatch swaps;
  RunningSaver saver(pkg);
  ASSERT_TRUE(saver.window());
  ASSERT_TRUE(swaps.WaitBeyond(0, kStartTimeoutMs));
  Sleep(200);  // the page has turned, the pause runs
  ASSERT_EQ(sceneTicks[kPauseTimer], 0);
  saver.TellDisplay(DisplayState::kOff);
  Sleep(kPauseSeconds * 1000 + 1000);
  EXPECT_EQ(sceneTicks[kPauseTimer], 0) << "the pages were reloaded while the display was off";
  saver.TellDisplay(DisplayState::kOn);
  const double end = bench::NowMs() + kPauseSeconds * 1000 + 1000;
  while (sceneTicks[kPauseTimer] == 0 && bench::NowMs() < end) Sleep(10);
  EXPECT_EQ(sceneTicks[kPauseTimer], 1) << "the pause never ended after the display came back";
}

}  // namespace
