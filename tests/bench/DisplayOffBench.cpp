// What the full-screen saver costs while nobody can see it: CPU a second, whole process,
// of the saver's cube with two clones (six 1024x1024 pictures) drawing on its 25 ms
// timer, of the same saver after the system has said that the display is off, and of an
// idle Wine window of the same size (the scene tests' stand-in saver window, a
// full-screen pop-up, with no scene: its thread only waits for messages), each in a Wine
// process of its own. The saver runs as `Trivolux.scr /s` runs it
// (tests/shell/FullScreenSaver.h), told of the display as the system tells it.
// Targets: with the display off at most 0.05x the drawing saver's CPU, and no more than
// the idle window's.
//
// The three take turns over a few rounds, and each figure is the median of its rounds.
// "display_off_bench --run drawing|off|idle" is one such process: it prints its frames
// and CPU milliseconds a second over 8 s, measured from 2 s after the saver's first frame
// (after the display went off) or after the idle window showed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/shell/FullScreenSaver.h"

namespace {

constexpr DWORD kFirstFrameTimeoutMs = 60000;
constexpr DWORD kSettleMs = 2000, kMeasureMs = 8000;
constexpr int kRounds = 3;
constexpr double kDrawingShareTarget = 0.05;
constexpr double kCpuStepMs = 10;
constexpr int kPictureSize = 1024;

struct Measured {
  int frames = 0;
  double cpuMsPerSecond = 0;
};

Measured MeasureAfterSettling(const scene_bench::SwapWatch* swaps) {
  scene_bench::RunMessageLoop(kSettleMs);
  const int frames = swaps ? swaps->Count() : 0;
  const double cpu = scene_bench::ProcessCpuMs(), start = bench::NowMs();
  scene_bench::RunMessageLoop(kMeasureMs);
  const double seconds = (bench::NowMs() - start) / 1000;
  return {swaps ? swaps->Count() - frames : 0, (scene_bench::ProcessCpuMs() - cpu) / seconds};
}

void Print(const Measured& measured) { std::printf("%d %.3f\n", measured.frames, measured.cpuMsPerSecond); }

int RunSaver(bool displayOff) {
  const scene_bench::SwapWatch swaps;
  const saver_fixtures::FullScreenSaver saver(saver_fixtures::SpinningCubeWithClones(kPictureSize));
  if (!swaps.IsSet() || !saver.window() || !swaps.WaitBeyond(0, kFirstFrameTimeoutMs)) return 1;
  if (displayOff) saver.TellDisplay(shell::DisplayState::kOff);
  Print(MeasureAfterSettling(&swaps));
  return saver.IsRunning() ? 0 : 1;
}

int RunIdle() {
  const scene_fixtures::SceneHost window(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  Print(MeasureAfterSettling(nullptr));
  return 0;
}

int RunOne(const char* what) {
  if (std::strcmp(what, "idle") == 0) return RunIdle();
  return RunSaver(std::strcmp(what, "off") == 0);
}

struct Case {
  const char* name;
  const char* run;
  std::vector<double> frames = {}, cpu = {};
};

bool RunRound(std::vector<Case>& cases) {
  for (Case& c : cases) {
    Measured measured;
    if (std::sscanf(bench::RunSelf(std::string("--run ") + c.run).c_str(), "%d %lf", &measured.frames,
                    &measured.cpuMsPerSecond) != 2)
      return false;
    c.frames.push_back(measured.frames);
    c.cpu.push_back(measured.cpuMsPerSecond);
  }
  return true;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--run") == 0) return RunOne(argv[2]);

  std::vector<Case> cases = {
      {"saver drawing: cube, two clones, six 1024x1024 (baseline)", "drawing"},
      {"saver, display off", "off"},
      {"idle window of the same size (baseline)", "idle"},
  };
  for (int round = 0; round < kRounds; ++round) {
    if (!RunRound(cases)) {
      std::printf("the saver or the idle window could not run\n");
      return 1;
    }
  }
  const double drawing = bench::Median(cases[0].cpu), off = bench::Median(cases[1].cpu),
               idle = bench::Median(cases[2].cpu);
  std::printf(
      "%dx%d full screen, CPU of the whole process over %lu s, from %lu s after the first frame; "
      "medians of %d rounds\n",
      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), kMeasureMs / 1000, kSettleMs / 1000,
      kRounds);
  std::printf("| process | frames drawn | CPU ms a second | ratio to the drawing saver |\n");
  std::printf("|---|---|---|---|\n");
  for (const Case& c : cases) {
    const double cpu = bench::Median(c.cpu);
    std::printf("| %s | %.0f | %.2f | %.3f |\n", c.name, bench::Median(c.frames), cpu, cpu / drawing);
  }
  std::printf(
      "(this Wine counts a process's CPU in steps of 10 ms: 0.00 is no step in %lu s, below %.2f ms a "
      "second)\n",
      kMeasureMs / 1000, kCpuStepMs * 1000 / kMeasureMs);
  std::printf("target display off at most %.2fx the drawing saver: %s\n", kDrawingShareTarget,
              Verdict(off <= kDrawingShareTarget * drawing));
  std::printf("target display off at most the idle window: %s\n", Verdict(off <= idle));
  return 0;
}
