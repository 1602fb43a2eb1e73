// Start-up of the scene: from the scene window's WM_CREATE to its first SwapBuffers, for
// a cube of six 1920x1080 pictures and for one of six 6000x4000 camera photos, stored as
// the package writer stores them (a restart marker at every row of blocks, so that a
// photo decodes in slices side by side) and, for comparison, as a stream without restart
// markers, which one decoder must read from start to end. Baseline:
// six plain libjpeg decodes of the 1920x1080 streams into memory, measured in the same
// run. Targets: the 1920x1080 start at most 1.3x the baseline, the 6000x4000 start at
// most 1.2x the 1920x1080 start.
//
// A hook on the window procedure's calls marks WM_CREATE reaching the scene window; the
// program's own import of SwapBuffers marks the first frame. The window's creation
// around it (the frame, the X window) is timed as well, for comparison. The decodes and
// the starts take turns in every round and each ratio is the median of the rounds' own
// ratios, so a change in the machine's load falls on all of them alike.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "scene/SceneWindow.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/package/PictureFixtures.h"
#include "tests/scene/SceneFixtures.h"
#include "writer/DemoPictures.h"

namespace {

// The ratios of single rounds spread by a fifth either way on a shared machine: enough
// rounds that their median stays within a few hundredths from run to run.
constexpr int kRuns = 31;
constexpr DWORD kFirstFrameTimeoutMs = 60000;
constexpr double kScreenSizedTarget = 1.3, kCameraTarget = 1.2;

double createdMs = 0;  // WM_CREATE reached the scene window

bool IsSceneWindow(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return lstrcmpA(name, scene::kSceneWindowClass) == 0;
}

LRESULT CALLBACK BeforeProcedure(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_CREATE && IsSceneWindow(call->hwnd))
    createdMs = bench::NowMs();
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

packwriter::Package CubeOf(int width, int height, const packwriter::JpegOptions& options = {}) {
  packwriter::Package pkg;
  pkg.title = "Scene start benchmark";
  pkg.settings.shape = package::kCube;
  for (int k = 0; k < 6; ++k)
    pkg.pictures.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, width, height), options));
  return pkg;
}

struct Start {
  double firstFrame = -1;  // WM_CREATE to the first SwapBuffers; -1: none came
  double creation = 0;     // CreateWindowEx and UpdateWindow
};

Start StartScene(const packwriter::Package& pkg, scene_fixtures::SceneHost& host,
                 const scene_bench::SwapWatch& swaps) {
  const scene_fixtures::InstalledPackage installed(pkg);
  const int before = swaps.Count();
  Start start;
  const double creationStart = bench::NowMs();
  const bool created = host.CreateScene() != nullptr;
  start.creation = bench::NowMs() - creationStart;
  if (created && swaps.WaitBeyond(before, kFirstFrameTimeoutMs))
    start.firstFrame = swaps.LastMs() - createdMs;
  host.DestroyScene();
  return start;
}

}  // namespace

int main() {
  const packwriter::Package screenSized = CubeOf(1920, 1080), camera = CubeOf(6000, 4000),
                            unsliced = CubeOf(6000, 4000, {.restartEveryRow = false});
  scene_fixtures::SceneHost host(1024, 768);
  const ScopedHook before(WH_CALLWNDPROC, BeforeProcedure);
  const scene_bench::SwapWatch swaps;
  if (!before.IsSet() || !swaps.IsSet()) {
    std::printf("the window procedure's calls or SwapBuffers cannot be hooked\n");
    return 1;
  }
  // A process's first scene loads the GL driver and fills its caches: timed, it would
  // tell only how the first saver of a session starts.
  for (const packwriter::Package* pkg : {&screenSized, &camera, &unsliced}) StartScene(*pkg, host, swaps);
  std::vector<double> decodes, starts, creations, cameraStarts, ratios, cameraRatios, unslicedStarts,
      unslicedRatios;
  for (int run = 0; run < kRuns; ++run) {
    const double decodeStart = bench::NowMs();
    for (const auto& stream : screenSized.pictures) picture_fixtures::DefaultDecoding(stream);
    decodes.push_back(bench::NowMs() - decodeStart);
    const Start start = StartScene(screenSized, host, swaps), cameraStart = StartScene(camera, host, swaps),
                unslicedStart = StartScene(unsliced, host, swaps);
    if (start.firstFrame < 0 || cameraStart.firstFrame < 0 || unslicedStart.firstFrame < 0) {
      std::printf("the scene window could not be created and drawn\n");
      return 1;
    }
    starts.push_back(start.firstFrame);
    creations.push_back(start.creation);
    cameraStarts.push_back(cameraStart.firstFrame);
    ratios.push_back(start.firstFrame / decodes.back());
    cameraRatios.push_back(cameraStart.firstFrame / start.firstFrame);
    unslicedStarts.push_back(unslicedStart.firstFrame);
    unslicedRatios.push_back(unslicedStart.firstFrame / start.firstFrame);
  }
  const double decode = bench::Median(decodes), start = bench::Median(starts),
               creation = bench::Median(creations), cameraStart = bench::Median(cameraStarts),
               ratio = bench::Median(ratios), cameraRatio = bench::Median(cameraRatios),
               unslicedStart = bench::Median(unslicedStarts), unslicedRatio = bench::Median(unslicedRatios);
  std::printf("cube at 1024x768, median of %d runs\n", kRuns);
  std::printf("| measure | ms | ratio |\n|---|---|---|\n");
  std::printf("| six plain libjpeg decodes of 1920x1080 (baseline) | %.1f | 1.00 |\n", decode);
  std::printf("| six 1920x1080: WM_CREATE to first SwapBuffers | %.1f | %.2f |\n", start, ratio);
  std::printf(
      "| six 6000x4000, as the package writer stores them: WM_CREATE to first SwapBuffers | %.1f | %.2f "
      "of 1920x1080 |\n",
      cameraStart, cameraRatio);
  std::printf("| for comparison: six 6000x4000 without restart markers | %.1f | %.2f of 1920x1080 |\n",
              unslicedStart, unslicedRatio);
  std::printf("| for comparison: 1920x1080 CreateWindowEx and UpdateWindow | %.1f | %.2f |\n", creation,
              creation / decode);
  std::printf("ratios: the median of the rounds' own ratios\n");
  std::printf("target 1920x1080 at most %.2fx the decodes: %s\n", kScreenSizedTarget,
              ratio <= kScreenSizedTarget ? "met" : "MISSED");
  std::printf("target 6000x4000 at most %.2fx the 1920x1080 start: %s\n", kCameraTarget,
              cameraRatio <= kCameraTarget ? "met" : "MISSED");
  return 0;
}
