// How far the frames the scene draws lie from what its pictures really look like. Each
// case's scene state is drawn three times by the scene's own lists, texture state and
// transforms: with face textures made by the saver's own path (decoded from the package
// and stretched into a texture) at the edge the former bound chose and at the edge
// ScreenTextureEdge chooses, nearest-sampled as the saver samples them, and, as the
// reference, with the same pictures at their full 2048 texels, mipmapped and filtered
// (GL_LINEAR_MIPMAP_LINEAR). The pictures are photo-like and full of fine detail: thin
// lines at many angles and spacings, rings that close in to single pixels, rows of
// letter-like marks. For the benchmark's table and the test that the difference never
// rises; the saver itself never mipmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace texture_reference {

// Over the pixels that a face covers in either frame, every channel counted.
struct Difference {
  double psnr = 0;       // dB against a peak of 255
  double meanError = 0;  // mean absolute difference, 0..255
};

struct ReferenceCase {
  std::string name;
  int width = 0, height = 0;
  std::int32_t formerEdge = 0, edge = 0;  // of the face textures drawn
  Difference former, now;                 // each frame against the reference
  // For comparison, the frame with textures of half the new edge: the power of two below
  // the largest face, which nearest sampling magnifies there.
  Difference halfEdge;
};

// The frame benchmark's cube with two clones at several spin and orbit positions, and
// the slideshow's pages at rest and mid-turn at the nearest distance under the writer's
// default tilt, each at 1024x768 and 1920x1080. Needs the test display.
std::vector<ReferenceCase> MeasureReferenceCases();

}  // namespace texture_reference
