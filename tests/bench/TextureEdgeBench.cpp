// The face texture edge against what the pictures look like: each frame of the scene
// drawn with nearest-sampled face textures at the edge the former bound chose (the
// nearest approach of the shape's farthest corner) and at the edge of the largest face
// (ScreenTextureEdge), against the reference frame of the same scene state drawn from
// the same pictures at full resolution, mipmapped and filtered
// (tests/scene/TextureReference.h). Baseline: the former edge's frames. Target: no case
// farther from the reference than before. For comparison, textures of half the new edge.
#include <cstdio>

#include "tests/scene/TextureReference.h"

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
  return 0;
}
