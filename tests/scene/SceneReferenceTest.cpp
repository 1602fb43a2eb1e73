// The saver's frames against the drawing they replaced, pixel for pixel: every shape and
// its clones drawn in one fixed order into a depth buffer, the slideshow's pages the same
// way. The reference below is that drawing, kept here so that the saver's own way of
// drawing (shapes far to near without a depth test) can be held to it.
#include <windows.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "scene/SceneGl.h"
#include "scene/SceneRules.h"
#include "tests/scene/SceneRender.h"

namespace {

using scene_fixtures::Frame;
using scene_fixtures::SceneRender;

void ReferenceSpin(const scene::SceneAngles& angles) {
  glRotated(angles.spinX, 1, 0, 0);
  glRotated(angles.spinY, 0, 1, 0);
  glRotated(angles.spinZ, 0, 0, 1);
}

void ReferenceLight() {
  constexpr GLfloat kLightPosition[] = {0, 0, 10, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
}

struct ReferenceClone {
  scene::Vec3 orbitAxis, start, turnAxis;
};
constexpr double kR = scene::kOrbitRadius;
constexpr std::array<ReferenceClone, 2> kReferenceClones = {{
    {{0, 1, 0}, {0, 0, -kR}, {0, 1, 0}},
    {{0, 0, 1}, {-kR, 0, 0}, {1, 1, 1}},
}};

// The frame as it was drawn: cleared with its depth, the main shape and then each clone
// depth-tested, or the resting pages and then the turning page.
void DrawReferenceFrame(const scene::SceneLists& lists, const package::SceneSettings& settings,
                        const scene::SceneAngles& angles) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glLoadIdentity();
  if (settings.shape == package::kSlideshow) {
    glTranslated(0, 0, scene::PageDistance(settings.distanceIndex));
    ReferenceLight();
    glRotated(-settings.tiltAngle, 1, 0, 0);
    glCallList(lists.restingPage);
    glRotated(angles.spinY, 0, 1, 0);
    glRotated(angles.spinZ, 0, 0, 1);
    glCallList(lists.shape);
    return;
  }
  const double distance = scene::ShapeDistance(settings.distanceIndex);
  glTranslated(0, 0, distance);
  if (settings.orbitEnabled) {
    glRotated(angles.orbitTilt, 0, 0, 1);
    glRotated(angles.orbit, 1, 0, 0);
    glTranslated(0, -kR, 0);
  }
  ReferenceLight();
  ReferenceSpin(angles);
  glCallList(lists.shape);
  for (int k = 0; k < scene::DrawnCloneCount(settings.cloneCount); ++k) {
    const ReferenceClone& clone = kReferenceClones[static_cast<std::size_t>(k)];
    glLoadIdentity();
    glTranslated(0, 0, distance);
    glRotated(angles.orbitTilt, 0, 0, 1);
    glRotated(angles.orbit, clone.orbitAxis.x, clone.orbitAxis.y, clone.orbitAxis.z);
    glTranslated(clone.start.x, clone.start.y, clone.start.z);
    ReferenceLight();
    glRotated(180, clone.turnAxis.x, clone.turnAxis.y, clone.turnAxis.z);
    ReferenceSpin(angles);
    glCallList(lists.shape);
  }
}

// The saver's window and the reference's, filled and built alike.
struct RenderPair {
  SceneRender saver, reference;
  RenderPair(int width, int height) : saver(width, height), reference(width, height) {}

  void Build(std::uint8_t shape, const package::SceneSettings& settings) {
    for (SceneRender* render : {&saver, &reference}) {
      render->FillWithNoise(64);
      render->EmptySlot(3);
      render->Build(shape, 3);
      render->settings = settings;
      render->settings.shape = shape;
    }
  }
  void BuildPagesAfterPause() {
    saver.BuildPagesAfterPause();
    reference.BuildPagesAfterPause();
  }
  // The number of pixels in which the saver's frame differs from the reference's.
  long Differences(const scene::SceneAngles& angles) {
    const Frame drawn = saver.Draw(angles);
    const Frame expected = reference.DrawBy(
        [&](const scene::SceneLists& lists) { DrawReferenceFrame(lists, reference.settings, angles); });
    long differing = 0;
    const auto a = drawn.Pixels(), b = expected.Pixels();
    for (std::size_t i = 0; i < a.size(); i += 3)
      differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return differing;
  }
};

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{1024, 768}, {400, 300}, {300, 400}};

scene::SceneAngles Pose(int n) {
  scene::SceneAngles angles;
  angles.spinX = static_cast<std::uint32_t>(n * 37 % 360);
  angles.spinY = static_cast<std::uint32_t>(n * 53 % 360);
  angles.spinZ = static_cast<std::uint32_t>(n * 71 % 360);
  angles.orbit = static_cast<std::uint32_t>(n * 29 % 360);
  angles.orbitTilt = static_cast<std::uint32_t>(n * 13 % 360);
  return angles;
}

TEST(SceneReference, ShapesShowTheDepthTestedPixels) {
  // Every shape still and circling, alone and with clones, at every distance; the orbit
  // steps 29 degrees a pose, so clones pass before and behind the main shape and each
  // other (clone 1 right before the eye at orbit 180).
  struct Placement {
    bool orbitEnabled;
    std::uint8_t cloneCount;
  };
  constexpr Placement kPlacements[] = {{false, 0}, {true, 0}, {false, 2}, {true, 1}, {true, 2}};
  constexpr int kPoses = 13;
  for (const std::uint8_t shape : {package::kPanel, package::kPyramid, package::kCube}) {
    for (const Size size : kSizes) {
      RenderPair pair(size.width, size.height);
      for (const Placement placement : kPlacements) {
        package::SceneSettings settings;
        settings.orbitEnabled = placement.orbitEnabled;
        settings.cloneCount = placement.cloneCount;
        pair.Build(shape, settings);
        for (int n = 0; n < kPoses; ++n) {
          pair.saver.settings.distanceIndex = pair.reference.settings.distanceIndex = n % 4;
          scene::SceneAngles angles = Pose(n);
          if (n == 0) angles.orbit = 180;
          EXPECT_EQ(pair.Differences(angles), 0)
              << "shape " << int{shape} << " " << size.width << "x" << size.height << " orbit "
              << placement.orbitEnabled << " clones " << int{placement.cloneCount} << " pose " << n;
        }
      }
    }
  }
}

TEST(SceneReference, SlideshowShowsTheDepthTestedPixels) {
  // Turning either way under several tilts, at creation (the right page resting) and after
  // a pause (both resting): a page turning up from 0 passes behind the resting pages.
  constexpr int kTilts[] = {0, 10, -20, 35};
  constexpr std::uint32_t kTurns[] = {0, 1, 10, 45, 90, 135, 179, 180, 181, 225, 269, 271, 315, 359};
  for (const Size size : kSizes) {
    RenderPair pair(size.width, size.height);
    for (const bool afterPause : {false, true}) {
      for (const int tilt : kTilts) {
        package::SceneSettings settings;
        settings.tiltAngle = tilt;
        settings.distanceIndex = tilt == 0 ? 0 : 1;
        pair.Build(package::kSlideshow, settings);
        if (afterPause) pair.BuildPagesAfterPause();
        for (const std::uint32_t turn : kTurns) {
          scene::SceneAngles angles;
          angles.spinY = turn;
          EXPECT_EQ(pair.Differences(angles), 0) << size.width << "x" << size.height << " after pause "
                                                 << afterPause << " tilt " << tilt << " turn " << turn;
        }
      }
    }
  }
}

}  // namespace
