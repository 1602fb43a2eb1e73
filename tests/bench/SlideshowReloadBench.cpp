// The slideshow's reload at the end of a pause: from the scene window's timer 2 message,
// after which the next four pictures are in textures and the page lists compiled, to the
// first SwapBuffers that follows, for 1920x1080 pictures and for 6000x4000 camera photos.
// The scene decodes those pictures while the pause runs, so the reload is timed at the
// end of a pause of 1 s (the shortest but none) and, for comparison, of none at all,
// where it waits for all of the decoding. Baseline: four plain libjpeg decodes of the
// four 1920x1080 streams into memory, measured in the same run. Targets, after 1 s: the
// 1920x1080 reload at most 1.5x the baseline, the 6000x4000 reload at most 1.2x the
// 1920x1080 reload.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/package/PictureFixtures.h"
#include "tests/scene/SceneFixtures.h"
#include "writer/DemoPictures.h"

namespace {

constexpr int kRuns = 9;
constexpr int kPictures = 8;
constexpr int kReloadedPerPause = 4;
constexpr int kTicksPastAnyTurn = 400;
constexpr DWORD kFrameTimeoutMs = 60000;
constexpr DWORD kPauseMs = 1000;
constexpr double kTarget = 1.5, kCameraTarget = 1.2;

packwriter::Package SlideshowOf(int width, int height) {
  packwriter::Package pkg;
  pkg.title = "Slideshow reload benchmark";
  pkg.settings.shape = package::kSlideshow;
  pkg.settings.keepOrder = true;
  pkg.settings.pauseSeconds = 100;  // only the benchmark's own messages move the pages
  pkg.settings.slowTicks = true;
  pkg.settings.turnStep = -45;
  pkg.settings.distanceIndex = 0;
  for (int k = 0; k < kPictures; ++k)
    pkg.pictures.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, width, height)));
  return pkg;
}

void Turn(HWND scene) {
  for (int tick = 0; tick < kTicksPastAnyTurn; ++tick) SendMessageA(scene, WM_TIMER, 1, 0);
  UpdateWindow(scene);
}

// A slideshow created from `pkg` whose reloads are timed one pause after another.
class Reloads {
 public:
  explicit Reloads(const packwriter::Package& pkg) : installed_(pkg), host_(1024, 768) {
    scene_ = host_.CreateScene();
    if (scene_) swaps_.WaitBeyond(0, kFrameTimeoutMs);
  }
  bool IsReady() const { return scene_ != nullptr && swaps_.IsSet(); }

  // Turns the page, rests for `pauseMs`, ends the pause and times the reload; -1 when no
  // frame followed it.
  double Next(DWORD pauseMs) {
    Turn(scene_);
    scene_bench::RunMessageLoop(pauseMs);
    const int before = swaps_.Count();
    const double start = bench::NowMs();
    SendMessageA(scene_, WM_TIMER, 2, 0);
    UpdateWindow(scene_);
    return swaps_.WaitBeyond(before, kFrameTimeoutMs) ? swaps_.LastMs() - start : -1;
  }

 private:
  scene_fixtures::InstalledPackage installed_;
  scene_fixtures::SceneHost host_;
  scene_bench::SwapWatch swaps_;
  HWND scene_ = nullptr;
};

}  // namespace

int main() {
  const packwriter::Package screenSized = SlideshowOf(1920, 1080), camera = SlideshowOf(6000, 4000);
  std::vector<double> decodes, reloads, cameraReloads, unpausedReloads, unpausedCameraReloads;
  {
    Reloads slideshow(screenSized);
    if (!slideshow.IsReady()) {
      std::printf("the slideshow could not be created\n");
      return 1;
    }
    for (int run = 0; run < kRuns; ++run) {
      // The reload after turn run + 1 takes order positions 2 run + 1 to 2 run + 4.
      const double decodeStart = bench::NowMs();
      for (int k = 1; k <= kReloadedPerPause; ++k)
        picture_fixtures::DefaultDecoding(screenSized.pictures[(2 * run + k) % kPictures]);
      decodes.push_back(bench::NowMs() - decodeStart);
      reloads.push_back(slideshow.Next(kPauseMs));
      unpausedReloads.push_back(slideshow.Next(0));
    }
  }
  {
    Reloads slideshow(camera);
    if (!slideshow.IsReady()) {
      std::printf("the slideshow could not be created\n");
      return 1;
    }
    for (int run = 0; run < kRuns; ++run) {
      cameraReloads.push_back(slideshow.Next(kPauseMs));
      unpausedCameraReloads.push_back(slideshow.Next(0));
    }
  }
  const double decode = bench::Median(decodes), reload = bench::Median(reloads),
               cameraReload = bench::Median(cameraReloads), unpaused = bench::Median(unpausedReloads),
               unpausedCamera = bench::Median(unpausedCameraReloads);
  std::printf("slideshow reload at 1024x768, median of %d pauses of each kind\n", kRuns);
  std::printf("| measure | ms | ratio |\n|---|---|---|\n");
  std::printf("| four plain libjpeg decodes of 1920x1080 (baseline) | %.1f | 1.00 |\n", decode);
  std::printf("| four 1920x1080, after a pause of 1 s: timer 2 to the next SwapBuffers | %.1f | %.2f |\n",
              reload, reload / decode);
  std::printf("| four 6000x4000, after a pause of 1 s | %.1f | %.2f of 1920x1080 |\n", cameraReload,
              cameraReload / reload);
  std::printf("| for comparison, no pause: four 1920x1080 | %.1f | %.2f |\n", unpaused, unpaused / decode);
  std::printf("| for comparison, no pause: four 6000x4000 | %.1f | %.2f of 1920x1080 |\n", unpausedCamera,
              unpausedCamera / unpaused);
  std::printf("targets, after a pause of 1 s: 1920x1080 at most %.2fx the decodes: %s\n", kTarget,
              reload / decode <= kTarget ? "met" : "MISSED");
  std::printf("target 6000x4000 at most %.2fx the 1920x1080 reload: %s\n", kCameraTarget,
              cameraReload / reload <= kCameraTarget ? "met" : "MISSED");
  return 0;
}
