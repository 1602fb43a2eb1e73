// The full-screen saver while the display is switched off and on: a real saver run by the
// host on a thread of the test's own, told of the display's state as the system tells it
// (WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE), its frames counted at SwapBuffers and
// its scene's timer ticks as its message loop takes them.
#include "shell/DisplayPower.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>

#include "scene/SceneWindow.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/scene/SceneFixtures.h"
#include "tests/shell/FullScreenSaver.h"

namespace {

using shell::DisplayState;

constexpr DWORD kFirstFramesTimeoutMs = 60000;
constexpr DWORD kDarkMs = 5000;
constexpr DWORD kFrameAfterWakeMs = 50;
constexpr DWORD kCloseTimeoutMs = 10000;
constexpr UINT_PTR kAnimationTimer = 1, kPauseTimer = 2;
constexpr DWORD kSlowTickMs = 1200;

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
    const saver_fixtures::SettingBroadcast broadcast(c.setting, c.length, c.value);
    EXPECT_EQ(shell::DisplayStateOf(c.event, broadcast.lParam()), c.state) << c.name;
  }
  EXPECT_EQ(shell::DisplayStateOf(PBT_POWERSETTINGCHANGE, 0), std::nullopt);
}

// Timer ticks of any scene window, by timer id, as the saver's message loop takes them;
// counted from 0 for each saver.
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

class SaverDisplayPower : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& ticks : sceneTicks) ticks = 0;
  }
};

packwriter::Package SpinningCube() { return saver_fixtures::SpinningCubeWithClones(64); }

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

TEST_F(SaverDisplayPower, RestsWhileTheDisplayIsOffAndGoesOnAtOnceWhenItComesBack) {
  const scene_bench::SwapWatch swaps;
  ASSERT_TRUE(swaps.IsSet());
  saver_fixtures::FullScreenSaver saver(SpinningCube(), CountSceneTicks);
  ASSERT_TRUE(saver.window());
  ASSERT_TRUE(swaps.WaitBeyond(10, kFirstFramesTimeoutMs)) << "the saver never drew";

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

// Ticks 1.2 s apart leave time to read the first frame after the display came back: it
// shows the scene as it stood when the display went off, though a tick's time has passed.
TEST_F(SaverDisplayPower, TheSceneGoesOnFromWhereItStood) {
  packwriter::Package pkg = SpinningCube();
  pkg.settings.slowTicks = true;
  const scene_bench::SwapWatch swaps;
  saver_fixtures::FullScreenSaver saver(pkg, CountSceneTicks);
  ASSERT_TRUE(saver.window());
  ASSERT_TRUE(swaps.WaitBeyond(0, kFirstFramesTimeoutMs));
  const double firstTick = bench::NowMs() + kSlowTickMs + 500;
  while (sceneTicks[kAnimationTimer] == 0 && bench::NowMs() < firstTick) Sleep(10);
  ASSERT_GT(sceneTicks[kAnimationTimer], 0) << "the scene never ticked";
  Sleep(200);  // the tick's frame is drawn
  saver.TellDisplay(DisplayState::kOff);
  const HWND scene = saver.SceneWindow();
  ASSERT_TRUE(scene);
  const scene_fixtures::Frame before = scene_fixtures::ReadSceneFrame(scene);
  Sleep(kSlowTickMs + 300);
  const int swapsBefore = swaps.Count();
  saver.TellDisplay(DisplayState::kOn);
  ASSERT_TRUE(swaps.WaitBeyond(swapsBefore, 1000));
  EXPECT_TRUE(scene_fixtures::ReadSceneFrame(scene).HasSamePixelsAs(before));
  Sleep(kSlowTickMs + 300);
  EXPECT_FALSE(scene_fixtures::ReadSceneFrame(scene).HasSamePixelsAs(before)) << "the scene no longer spins";
}

// The saver makes its scene again a second after it regains the focus; made while the
// display is off, the new scene rests from the start.
TEST_F(SaverDisplayPower, ASceneMadeWhileTheDisplayIsOffRests) {
  const scene_bench::SwapWatch swaps;
  saver_fixtures::FullScreenSaver saver(SpinningCube(), CountSceneTicks);
  ASSERT_TRUE(saver.window());
  ASSERT_TRUE(swaps.WaitBeyond(0, kFirstFramesTimeoutMs));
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
TEST_F(SaverDisplayPower, TheSlideshowsPauseWaitsForTheDisplay) {
  constexpr int kPauseSeconds = 2;
  packwriter::Package pkg = scene_fixtures::MarkedPackage(0, {0, 1, 2}, 64);
  pkg.settings.turnStep = 0;
  pkg.settings.pauseSeconds = kPauseSeconds;
  const scene_bench::SwapWatch swaps;
  saver_fixtures::FullScreenSaver saver(pkg, CountSceneTicks);
  ASSERT_TRUE(saver.window());
  ASSERT_TRUE(swaps.WaitBeyond(0, kFirstFramesTimeoutMs));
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
