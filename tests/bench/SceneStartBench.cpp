// Start-up of the scene: from the scene window's WM_CREATE to its first SwapBuffers, for
// a cube with six 1920x1080 pictures. Baseline: six plain libjpeg decodes of the same
// streams into memory, measured in the same run. Target: at most 1.5x.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "tests/bench/SceneBenchHost.h"
#include "tests/scene/SceneFixtures.h"
#include "tools/packwriter/DemoPictures.h"

namespace {

constexpr int kRuns = 9;
constexpr int kWidth = 1920, kHeight = 1080;

}  // namespace

int main() {
  packwriter::Package pkg;
  pkg.title = "Scene start benchmark";
  pkg.settings.shape = package::kCube;
  for (int k = 0; k < 6; ++k)
    pkg.pictures.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, kWidth, kHeight)));
  const scene_fixtures::InstalledPackage installed(pkg);

  scene_fixtures::SceneHost host(1024, 768);
  std::vector<double> decodes, starts;
  for (int run = 0; run < kRuns; ++run) {
    const double decodeStart = scene_bench::NowMs();
    for (const auto& stream : pkg.pictures) scene_bench::DecodeToMemory(stream);
    decodes.push_back(scene_bench::NowMs() - decodeStart);

    const double sceneStart = scene_bench::NowMs();
    if (!host.CreateScene()) {
      std::printf("the scene window could not be created\n");
      return 1;
    }
    starts.push_back(scene_bench::NowMs() - sceneStart);
    host.DestroyScene();
  }
  const double decode = scene_bench::Median(decodes), start = scene_bench::Median(starts);
  std::printf("cube, six %dx%d pictures, median of %d runs\n", kWidth, kHeight, kRuns);
  std::printf("| measure | ms | ratio |\n|---|---|---|\n");
  std::printf("| six plain libjpeg decodes (baseline) | %.1f | 1.00 |\n", decode);
  std::printf("| scene WM_CREATE to first SwapBuffers | %.1f | %.2f |\n", start, start / decode);
  std::printf("target: at most 1.50x\n");
  return 0;
}
