// Start-up of the scene: from the scene window's WM_CREATE to its first SwapBuffers, for
// a cube with six 1920x1080 pictures. Baseline: six plain libjpeg decodes of the same
// streams into memory, measured in the same run. Target: at most 1.5x.
//
// Hooks on the window procedure's calls mark the span itself: from the moment WM_CREATE
// reaches the scene window to the return of its first WM_PAINT, whose last call but
// releasing its device context is SwapBuffers. The window's creation around it (the
// frame, the X window) is timed as well, for comparison. The decodes and the start take
// turns in every round and the ratio is the median of the rounds' ratios, so a change in
// the machine's load falls on both alike.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "scene/SceneWindow.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/package/PictureFixtures.h"
#include "tests/scene/SceneFixtures.h"
#include "tools/packwriter/DemoPictures.h"

namespace {

constexpr int kRuns = 15;
constexpr int kWidth = 1920, kHeight = 1080;

struct StartMarks {
  double created = 0;  // WM_CREATE reached the scene window
  double painted = 0;  // its first WM_PAINT returned
};
StartMarks marks;

bool IsSceneWindow(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return lstrcmpA(name, scene::kSceneWindowClass) == 0;
}

LRESULT CALLBACK BeforeProcedure(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_CREATE && IsSceneWindow(call->hwnd)) {
    marks = {bench::NowMs(), 0};
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK AfterProcedure(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_PAINT && marks.painted == 0 && IsSceneWindow(call->hwnd)) {
    marks.painted = bench::NowMs();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class ScopedHook {
 public:
  ScopedHook(int kind, HOOKPROC procedure)
      : hook_(SetWindowsHookExA(kind, procedure, nullptr, GetCurrentThreadId())) {}
  ~ScopedHook() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;
  bool IsSet() const { return hook_ != nullptr; }

 private:
  HHOOK hook_;
};

}  // namespace

int main() {
  packwriter::Package pkg;
  pkg.title = "Scene start benchmark";
  pkg.settings.shape = package::kCube;
  for (int k = 0; k < 6; ++k)
    pkg.pictures.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, kWidth, kHeight)));
  const scene_fixtures::InstalledPackage installed(pkg);

  scene_fixtures::SceneHost host(1024, 768);
  const ScopedHook before(WH_CALLWNDPROC, BeforeProcedure), after(WH_CALLWNDPROCRET, AfterProcedure);
  if (!before.IsSet() || !after.IsSet()) {
    std::printf("the window procedure's calls cannot be hooked\n");
    return 1;
  }
  std::vector<double> decodes, starts, creations, ratios;
  for (int run = 0; run < kRuns; ++run) {
    const double decodeStart = bench::NowMs();
    for (const auto& stream : pkg.pictures) picture_fixtures::DefaultDecoding(stream);
    decodes.push_back(bench::NowMs() - decodeStart);

    const double creationStart = bench::NowMs();
    if (!host.CreateScene() || marks.painted == 0) {
      std::printf("the scene window could not be created and drawn\n");
      return 1;
    }
    creations.push_back(bench::NowMs() - creationStart);
    starts.push_back(marks.painted - marks.created);
    ratios.push_back(starts.back() / decodes.back());
    host.DestroyScene();
  }
  const double decode = bench::Median(decodes), start = bench::Median(starts),
               creation = bench::Median(creations), ratio = bench::Median(ratios);
  std::printf("cube, six %dx%d pictures, median of %d runs\n", kWidth, kHeight, kRuns);
  std::printf("| measure | ms | ratio |\n|---|---|---|\n");
  std::printf("| six plain libjpeg decodes (baseline) | %.1f | 1.00 |\n", decode);
  std::printf("| scene WM_CREATE to first SwapBuffers | %.1f | %.2f |\n", start, ratio);
  std::printf("| for comparison: CreateWindowEx and UpdateWindow | %.1f | %.2f |\n", creation,
              creation / decode);
  std::printf("ratio: the median of the rounds' own ratios; target: at most 1.50x: %s\n",
              ratio <= 1.5 ? "met" : "MISSED");
  return 0;
}
