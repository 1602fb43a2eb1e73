// The face texture edge against what the pictures look like: each frame of the scene
// drawn with nearest-sampled face textures at the edge the former bound chose (the
// nearest approach of the shape's farthest corner) and at the edge of the largest face
// (ScreenTextureEdge), against the reference frame of the same scene state drawn from
// the same pictures at full resolution, mipmapped and filtered
// (tests/scene/TextureReference.h). Baseline: the former edge's frames. Target: no case
// farther from the reference than before. For comparison, textures of half the new edge.
#include <cstdio>
#include <vector>

#include "scene/SceneRules.h"
#include "tests/bench/BenchClock.h"
#include "tests/scene/TextureReference.h"

namespace {

constexpr int kCalls = 21;

// What choosing the edge costs the scene's creation (and the package writer): the median
// of single calls.
double CallMs(const scene::FacePlacement& placement) {
  std::vector<double> times;
  for (int k = 0; k < kCalls; ++k) {
    const double start = bench::NowMs();
    volatile std::int32_t edge = scene::ScreenTextureEdge(placement, 3840, 2160);
    (void)edge;
    times.push_back(bench::NowMs() - start);
  }
  return bench::Median(times);
}

}  // namespace

int main() {
  const auto cases = texture_reference::MeasureReferenceCases();
  if (cases.empty()) {
    std::printf("no GL context\n");
    return 1;
  }
  std::printf(
      "six 2048x2048 photo-like pictures of fine lines, rings and letter-like marks; the difference\n"
      "from the reference over the pixels the faces cover: PSNR (dB) and mean absolute error (0..255)\n");
  std::printf(
      "| case | screen | edge before | PSNR before | error before | edge now | PSNR now | error now "
      "| PSNR at half the edge | error at half the edge |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  bool met = true;
  for (const texture_reference::ReferenceCase& c : cases) {
    std::printf("| %s | %dx%d | %d | %.2f | %.2f | %d | %.2f | %.2f | %.2f | %.2f |\n", c.name.c_str(),
                c.width, c.height, c.formerEdge, c.former.psnr, c.former.meanError, c.edge, c.now.psnr,
                c.now.meanError, c.halfEdge.psnr, c.halfEdge.meanError);
    met = met && c.now.meanError <= c.former.meanError;
  }
  std::printf("target no case farther from the reference than before: %s\n", met ? "met" : "MISSED");
  std::printf(
      "ScreenTextureEdge at 3840x2160, median of %d calls: cube with two clones %.2f ms, still pyramid "
      "%.2f ms, pages %.3f ms\n",
      kCalls, CallMs({package::kCube, 0, true, 2}), CallMs({package::kPyramid, 1, false, 0}),
      CallMs({package::kSlideshow, 0, false, 0, 10}));
  return 0;
}
