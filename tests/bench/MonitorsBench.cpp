// A scene on every monitor against one scene alone, side by side in one run: a saver on
// a main monitor of 1024x768 (its scene 1024x752 above the banner strip) and a second
// monitor of 800x600 right of it, for a cube with two clones of six 1920x1080 pictures
// and for a slideshow of eight. Three layouts, each in a Wine process of its own: the
// main scene alone, the second monitor's scene alone, and both as the saver makes them
// (the second sharing the cube's lists and textures, the slideshow's taking its own
// pages). Under Wine the second scene of a saver reads its frames back (see
// scene/WineHiddenGlChild.h), so the second scene alone is measured reading back too.
// Targets: CPU a second with both at most 1.05x (main alone + second alone); resident
// memory with both at most the main alone + the second scene's frame buffers and
// textures; start-up to the first frame on every monitor at most 1.2x the main alone.
//
// The layouts take turns over the rounds and each figure is the median of its rounds.
// "monitors_bench --run SHAPE LAYOUT" is one process: it prints its start-up in ms, its
// CPU ms over 8 s after 2 s of settling, and its resident MiB at the end.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/SceneRules.h"
#include "scene/SceneWindow.h"
#include "scene/WineHiddenGlChild.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/scene/SceneFixtures.h"
#include "writer/DemoPictures.h"

namespace {

constexpr DWORD kSettleMs = 2000, kMeasureMs = 8000, kFirstFrameTimeoutMs = 60000;
constexpr SIZE kMainMonitor = {1024, 768}, kSecondMonitor = {800, 600};
constexpr int kBannerStrip = 16;
constexpr int kRounds = 5;
constexpr double kCpuTarget = 1.05, kStartTarget = 1.2;
constexpr double kMiB = 1024.0 * 1024.0;
// A frame's bytes a pixel: front and back colour buffers of 4 bytes and a 16-bit depth
// buffer, and the read-back copy of 4 more.
constexpr double kFrameBytesPerPixel = 4 + 4 + 2 + 4;
constexpr double kTexelBytes = 4;
constexpr int kSlideshowSlots = 5, kSlideshowPictures = 8;
constexpr const char* kLayouts[] = {"main", "second", "both"};

packwriter::Package PackageOf(const std::string& shape) {
  packwriter::Package pkg;
  pkg.title = "Monitors benchmark";
  const bool slideshow = shape == "slideshow";
  pkg.settings.shape = slideshow ? package::kSlideshow : package::kCube;
  pkg.settings.cloneCount = slideshow ? 0 : 2;
  pkg.settings.imageCount = slideshow ? kSlideshowPictures : 0;
  for (int k = 0; k < (slideshow ? kSlideshowPictures : 6); ++k)
    pkg.pictures.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, 1920, 1080)));
  return pkg;
}

HWND CreateScene(HWND host, const RECT& area, const scene::SceneRole& role) {
  return CreateWindowExA(0, scene::kSceneWindowClass, "",
                         WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, area.left,
                         area.top, area.right - area.left, area.bottom - area.top, host, nullptr,
                         GetModuleHandleA(nullptr), const_cast<scene::SceneRole*>(&role));
}

// Every monitor shows its scene once all the scenes' pictures are in (a shape's scene
// beside the main one is asked to draw when the main one's are) and each scene has since
// done the paint it was asked for. No frame is forced: one forced after the last scene's
// pictures would count another frame of every scene that was already showing.
bool DrawnFirstFrame(HWND scene, bool everySceneLoaded) {
  return everySceneLoaded && !GetUpdateRect(scene, nullptr, FALSE);
}

bool WaitForFirstFrames(const std::vector<HWND>& scenes) {
  const double start = bench::NowMs();
  std::vector<bool> drawn(scenes.size(), false);
  while (std::find(drawn.begin(), drawn.end(), false) != drawn.end()) {
    if (bench::NowMs() - start > kFirstFrameTimeoutMs) return false;
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    const bool everySceneLoaded = std::none_of(scenes.begin(), scenes.end(), scene::IsLoadingPictures);
    for (std::size_t k = 0; k < scenes.size(); ++k)
      drawn[k] = drawn[k] || DrawnFirstFrame(scenes[k], everySceneLoaded);
  }
  return true;
}

int RunLayout(const std::string& layout) {
  const RECT mainArea = {0, 0, kMainMonitor.cx, kMainMonitor.cy - kBannerStrip};
  const RECT secondArea = {kMainMonitor.cx, 0, kMainMonitor.cx + kSecondMonitor.cx, kSecondMonitor.cy};
  scene_fixtures::SceneHost host(kMainMonitor.cx + kSecondMonitor.cx, kMainMonitor.cy);
  std::vector<HWND> scenes;
  const double start = bench::NowMs();
  if (layout == "second") {
    scene::ChoosePresentationForMeasuring(scene::ScenePresentation::kReadBack);
    scenes.push_back(CreateScene(host.window(), secondArea, {}));
  } else if (layout == "main") {
    scenes.push_back(CreateScene(host.window(), mainArea, {}));
  } else {
    const scene::SceneRole main{0, 2, GetTickCount() | 1, nullptr, kSecondMonitor};
    scenes.push_back(CreateScene(host.window(), mainArea, main));
    const scene::SceneRole second{1, 2, main.orderSeed, scenes.front(), {0, 0}};
    scenes.push_back(CreateScene(host.window(), secondArea, second));
  }
  for (const HWND s : scenes) {
    if (!s) return 1;
  }
  if (!WaitForFirstFrames(scenes)) return 1;
  const double startMs = bench::NowMs() - start;
  scene_bench::RunMessageLoop(kSettleMs);
  const double cpu = scene_bench::ProcessCpuMs();
  scene_bench::RunMessageLoop(kMeasureMs);
  std::printf("%.1f %.1f %.1f\n", startMs, (scene_bench::ProcessCpuMs() - cpu) * 1000.0 / kMeasureMs,
              scene_bench::WorkingSetMiB());
  for (auto s = scenes.rbegin(); s != scenes.rend(); ++s) DestroyWindow(*s);
  return 0;
}

struct Run {
  double startMs = 0, cpuMsPerSecond = 0, residentMiB = 0;
};

Run RunProcess(const std::string& shape, const char* layout) {
  Run run;
  const std::string output = bench::RunSelf("--run " + shape + " " + layout);
  std::sscanf(output.c_str(), "%lf %lf %lf", &run.startMs, &run.cpuMsPerSecond, &run.residentMiB);
  return run;
}

// What the second scene may add: its frame buffers and, where it has textures of its own
// (the slideshow's), its five slots at the edge its monitor needs.
double SecondSceneBytes(const std::string& shape) {
  const double frames = kFrameBytesPerPixel * kSecondMonitor.cx * kSecondMonitor.cy;
  if (shape != "slideshow") return frames;
  const packwriter::SceneSettings settings;  // the package keeps the writer's distance and tilt
  const scene::FacePlacement pages{package::kSlideshow, settings.distanceIndex, false, 0, settings.tiltAngle};
  const double edge = scene::ScreenTextureEdge(pages, kSecondMonitor.cx, kSecondMonitor.cy);
  return frames + kSlideshowSlots * edge * edge * kTexelBytes;
}

void Report(const std::string& shape) {
  std::vector<double> start[3], cpu[3], resident[3];
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < 3; ++k) {
      const Run run = RunProcess(shape, kLayouts[k]);
      start[k].push_back(run.startMs);
      cpu[k].push_back(run.cpuMsPerSecond);
      resident[k].push_back(run.residentMiB);
    }
  }
  double s[3], c[3], r[3];
  for (int k = 0; k < 3; ++k) {
    s[k] = bench::Median(start[k]);
    c[k] = bench::Median(cpu[k]);
    r[k] = bench::Median(resident[k]);
  }
  const double budgetMiB = SecondSceneBytes(shape) / kMiB;
  std::printf("\n%s (median of %d rounds)\n", shape.c_str(), kRounds);
  std::printf("| layout | start-up to every first frame (ms) | CPU ms a second | resident MiB |\n");
  std::printf("|---|---|---|---|\n");
  for (int k = 0; k < 3; ++k) std::printf("| %s | %.0f | %.1f | %.1f |\n", kLayouts[k], s[k], c[k], r[k]);
  const double cpuRatio = c[2] / (c[0] + c[1]);
  const double startRatio = s[2] / s[0];
  std::printf("CPU both / (main + second alone): %.3f (target <= %.2f) %s\n", cpuRatio, kCpuTarget,
              cpuRatio <= kCpuTarget ? "ok" : "MISSED");
  std::printf(
      "resident both - main alone: %.1f MiB, second scene's frame buffers and textures: %.1f MiB "
      "(%.0f bytes) %s\n",
      r[2] - r[0], budgetMiB, SecondSceneBytes(shape), r[2] - r[0] <= budgetMiB ? "ok" : "MISSED");
  std::printf("start-up both / main alone: %.3f (target <= %.2f) %s\n", startRatio, kStartTarget,
              startRatio <= kStartTarget ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--run") == 0) {
    const scene_fixtures::InstalledPackage installed(PackageOf(argv[2]));
    return RunLayout(argv[3]);
  }
  std::printf("A scene on every monitor: main 1024x752, second 800x600, one Wine process a layout\n");
  for (const char* shape : {"cube", "slideshow"}) Report(shape);
  return 0;
}
