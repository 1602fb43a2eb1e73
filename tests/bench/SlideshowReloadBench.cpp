// The slideshow's reload at the end of a pause: from the scene window's timer 2 message,
// in which the next four pictures are decoded, made into textures and the page lists
// compiled, to the first SwapBuffers that follows, for 1920x1080 pictures and for
// 6000x4000 camera photos. Baseline: four plain libjpeg decodes of the four 1920x1080
// streams into memory, measured in the same run. Targets: the 1920x1080 reload at most
// 1.5x the baseline, the 6000x4000 reload at most 1.2x the 1920x1080 reload.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/package/PictureFixtures.h"
#include "tests/scene/SceneFixtures.h"
#include "tools/packwriter/DemoPictures.h"

namespace {

constexpr int kRuns = 9;
constexpr int kPictures = 8;
constexpr int kReloadedPerPause = 4;
constexpr int kTicksPastAnyTurn = 400;
constexpr DWORD kFrameTimeoutMs = 60000;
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

  // Turns the page, ends the pause and times the reload; -1 when no frame followed it.
  double Next() {
    Turn(scene_);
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
  std::vector<double> decodes, reloads, cameraReloads;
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
      reloads.push_back(slideshow.Next());
    }
  }
  {
    Reloads slideshow(camera);
    if (!slideshow.IsReady()) {
      std::printf("the slideshow could not be created\n");
      return 1;
    }
    for (int run = 0; run < kRuns; ++run) cameraReloads.push_back(slideshow.Next());
  }
  const double decode = bench::Median(decodes), reload = bench::Median(reloads),
               cameraReload = bench::Median(cameraReloads);
  std::printf("slideshow reload at 1024x768, four pictures decoded, median of %d pauses\n", kRuns);
  std::printf("| measure | ms | ratio |\n|---|---|---|\n");
  std::printf("| four plain libjpeg decodes of 1920x1080 (baseline) | %.1f | 1.00 |\n", decode);
  std::printf("| four 1920x1080: timer 2 to the next SwapBuffers | %.1f | %.2f |\n", reload, reload / decode);
  std::printf("| four 6000x4000: timer 2 to the next SwapBuffers | %.1f | %.2f of 1920x1080 |\n",
              cameraReload, cameraReload / reload);
  std::printf("target 1920x1080 at most %.2fx the decodes: %s\n", kTarget,
              reload / decode <= kTarget ? "met" : "MISSED");
  std::printf("target 6000x4000 at most %.2fx the 1920x1080 reload: %s\n", kCameraTarget,
              cameraReload / reload <= kCameraTarget ? "met" : "MISSED");
  return 0;
}
