// Real frames on the test display: the scene's lists and transforms are drawn into a
// GL window, read back with glReadPixels, and the pictures recognised by their colours.
#include <windows.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "scene/SceneGl.h"
#include "tests/scene/SceneFixtures.h"
#include "tests/scene/SceneRender.h"

namespace {

using scene_fixtures::Frame;
using scene_fixtures::kUntextured;
using scene_fixtures::MarkedColour;

using scene_fixtures::SceneRender;

scene::SceneAngles Spin(std::uint32_t x, std::uint32_t y, std::uint32_t z = 0) {
  scene::SceneAngles angles;
  angles.spinX = x;
  angles.spinY = y;
  angles.spinZ = z;
  return angles;
}

void ExpectUpright(const Frame& frame, int x, int y, int offset, int slot, const std::string& what) {
  EXPECT_EQ(scene_fixtures::UprightMismatch(frame, x, y, offset, slot), "") << what;
}

struct FaceView {
  const char* name;
  std::uint8_t shape;
  scene::SceneAngles angles;
  int slot;
  int offset;  // quadrant samples around the centre; 0: only the slot at the centre
};

// A saver making several scenes has their pixel format chosen on a thread of its own
// meanwhile; the first in the file, so that it is the process's first choice, the one that
// loads the driver. Every window then takes that format and draws.
TEST(SceneRender, WindowsTakeTheFormatChosenEarly) {
  scene::StartChoosingScenePixelFormat();
  for (int window = 0; window < 2; ++window) {
    SceneRender render(256, 192);
    ASSERT_TRUE(render.HasContext());
    render.Fill({0});
    render.Build(package::kPanel);
    EXPECT_EQ(render.Draw(Spin(0, 0)).SlotAt(render.CentreX(), render.CentreY()), 0) << "window " << window;
  }
}

TEST(SceneRender, PicturesShowUprightAndUnmirroredFromOutside) {
  SceneRender render(1024, 768);
  ASSERT_TRUE(render.HasContext());
  render.Fill({0, 1, 2, 3, 4, 5});
  const FaceView views[] = {
      {"panel front", package::kPanel, Spin(0, 0), 0, 60},
      {"panel back", package::kPanel, Spin(0, 180), 1, 60},
      {"cube +Z", package::kCube, Spin(0, 0), 0, 70},
      {"cube -Z", package::kCube, Spin(0, 180), 1, 70},
      {"cube -X", package::kCube, Spin(0, 90), 2, 70},
      {"cube +X", package::kCube, Spin(0, 270), 3, 70},
      {"cube +Y", package::kCube, Spin(90, 0), 4, 0},
      {"cube -Y", package::kCube, Spin(270, 0), 5, 0},
      {"pyramid base", package::kPyramid, Spin(270, 0), 4, 0},
  };
  for (const FaceView& v : views) {
    render.Build(v.shape);
    const Frame frame = render.Draw(v.angles);
    if (v.offset > 0) {
      ExpectUpright(frame, render.CentreX(), render.CentreY(), v.offset, v.slot, v.name);
    } else {
      EXPECT_EQ(frame.SlotAt(render.CentreX(), render.CentreY()), v.slot) << v.name;
    }
  }
}

TEST(SceneRender, FacesShowWhatClampedDecalsShow) {
  // Near and far, magnified and minified, turned every way, a face without a texture
  // among them: each frame must stay the same, pixel for pixel, when the textures are
  // clamped as OpenGL 1.1 clamps them and applied as decals.
  SceneRender render(1024, 768);
  render.FillWithNoise(256);
  render.EmptySlot(0);
  render.settings.cloneCount = 2;
  render.settings.orbitEnabled = true;
  render.Build(package::kCube);
  constexpr int kViews = 24;
  const auto view = [&render](int n) {
    render.settings.distanceIndex = n % 4;
    scene::SceneAngles angles = Spin(n * 37 % 360, n * 53 % 360, n * 71 % 360);
    angles.orbit = n * 29 % 360;
    angles.orbitTilt = n * 13 % 360;
    return angles;
  };
  std::vector<Frame> frames;
  for (int n = 0; n < kViews; ++n) frames.push_back(render.Draw(view(n)));
  render.UseClampedDecals();
  for (int n = 0; n < kViews; ++n)
    EXPECT_TRUE(render.Draw(view(n)).HasSamePixelsAs(frames[n])) << "view " << n;
}

TEST(SceneRender, EmptySlotsFollowTheTextureImageRule) {
  struct Case {
    const char* name;
    std::uint8_t shape;
    std::initializer_list<int> filled;
    scene::SceneAngles angles;
    int shows;
  };
  const Case cases[] = {
      {"cube slot 3 empty: +X shows -X", package::kCube, {0, 1, 2, 4, 5}, Spin(0, 270), 2},
      {"cube slot 0 empty: +Z untextured", package::kCube, {1, 2, 3, 4, 5}, Spin(0, 0), kUntextured},
      {"cube slot 0 empty: -Z its own", package::kCube, {1, 2, 3, 4, 5}, Spin(0, 180), 1},
      {"cube slots 1 to 5 empty: -Y shows +Z", package::kCube, {0}, Spin(270, 0), 0},
      {"panel back empty: back shows front", package::kPanel, {0}, Spin(0, 180), 0},
      {"panel empty: front untextured", package::kPanel, {}, Spin(0, 0), kUntextured},
  };
  SceneRender render(320, 240);
  for (const Case& c : cases) {
    render.Fill(c.filled);
    render.Build(c.shape);
    const Frame frame = render.Draw(c.angles);
    EXPECT_EQ(frame.SlotAt(render.CentreX(), render.CentreY()), c.shows) << c.name;
  }
}

TEST(SceneRender, PyramidNeverShowsSlotFive) {
  SceneRender render(256, 192);
  render.Fill({0, 1, 2, 3, 4, 5});
  render.Build(package::kPyramid);
  std::set<int> seen;
  for (std::uint32_t x = 0; x < 360; x += 45) {
    for (std::uint32_t y = 0; y < 360; y += 45) {
      const auto slots = render.Draw(Spin(x, y, 30)).SlotsSeen();
      seen.insert(slots.begin(), slots.end());
    }
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(SceneRender, SquarePictureShowsSquareAtEveryAspect) {
  // 4 units at distance 12 under a 55 degree field of view.
  const double heightShare = 4.0 / 12.0 / (2 * std::tan(27.5 * 3.14159265358979 / 180));
  for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{152, 112}}) {
    SceneRender render(width, height);
    render.Fill({0});
    render.Build(package::kPanel);
    const Frame frame = render.Draw(Spin(0, 0));
    const int across = frame.RunAcross(render.CentreX(), render.CentreY());
    const int down = frame.RunDown(render.CentreX(), render.CentreY());
    EXPECT_NEAR(across, down, 1) << width << "x" << height;
    EXPECT_NEAR(down, heightShare * height, 2) << width << "x" << height;
  }
}

TEST(SceneRender, MainShapeStaysAtTheCentreUnlessOnItsOrbit) {
  SceneRender render(1024, 768);
  render.Fill({0, 1, 2, 3, 4, 5});
  render.settings.cloneCount = 2;
  render.Build(package::kCube);
  struct Case {
    bool orbitEnabled;
    std::uint32_t orbit;
    std::optional<int> centre;
  };
  // With the main shape on its orbit at angle 0 it sits below the centre, and clone 1,
  // straight behind the centre and turned about Y, shows its -Z face there.
  for (const Case c : {Case{false, 0, 0}, {false, 90, 0}, {false, 300, 0}, {true, 0, 1}}) {
    render.settings.orbitEnabled = c.orbitEnabled;
    scene::SceneAngles angles;
    angles.orbit = c.orbit;
    const Frame frame = render.Draw(angles);
    EXPECT_EQ(frame.SlotAt(render.CentreX(), render.CentreY()), c.centre) << c.orbitEnabled << " " << c.orbit;
  }
}

TEST(SceneRender, ClonesFollowTheSignedCloneCount) {
  SceneRender render(1024, 768);
  render.Fill({0, 1, 2, 3, 4, 5});
  render.Build(package::kCube);
  // Untilted, clone 2 lies 7 units left of the centre at orbit angle 0 and clone 1
  // 7 units right at 270: 0.84 of the half-width at this distance.
  const int left = 82, right = 1024 - 82, y = 384;
  struct Case {
    std::uint8_t cloneCount;
    bool firstShown, secondShown;
  };
  for (const Case c : {Case{0, false, false},
                       {1, true, false},
                       {2, true, true},
                       {3, true, true},
                       {127, true, true},
                       {128, false, false},
                       {255, false, false}}) {
    render.settings.cloneCount = c.cloneCount;
    scene::SceneAngles angles;
    angles.orbit = 270;
    EXPECT_EQ(!render.Draw(angles).IsBlack(right, y), c.firstShown) << int{c.cloneCount};
    angles.orbit = 0;
    EXPECT_EQ(!render.Draw(angles).IsBlack(left, y), c.secondShown) << int{c.cloneCount};
  }
}

TEST(SceneRender, SlideshowPagesAtCreation) {
  // At distance 8, 92.3 pixels a unit: the pages' centres lie 2 units either side.
  const int unit = 92, y = 384;
  const int leftPage = 512 - 2 * unit, rightPage = 512 + 2 * unit;
  struct Case {
    const char* name;
    int imageCount;
    std::initializer_list<int> filled;
    int unturnedRight, turnedLeft, turnedRight;
  };
  const Case cases[] = {
      {"three pictures", 3, {0, 1, 2}, 0, 1, 2},
      {"one picture", 1, {0, 1, 2}, 0, 0, 0},
      {"two pictures", 2, {0, 1, 2}, 0, 1, 0},
      {"slot 1 empty: back keeps the front", 3, {0, 2}, 0, 0, 2},
      {"no pictures", 0, {}, kUntextured, kUntextured, kUntextured},
  };
  SceneRender render(1024, 768);
  for (const Case& c : cases) {
    render.Fill(c.filled);
    render.Build(package::kSlideshow, c.imageCount);
    const Frame unturned = render.Draw(Spin(0, 0));
    EXPECT_EQ(unturned.SlotAt(rightPage, y), c.unturnedRight) << c.name;
    EXPECT_TRUE(unturned.IsBlack(leftPage, y)) << c.name;
    const Frame turned = render.Draw(Spin(0, 180));
    EXPECT_EQ(turned.SlotAt(leftPage, y), c.turnedLeft) << c.name;
    EXPECT_EQ(turned.SlotAt(rightPage, y), c.turnedRight) << c.name;
    if (c.turnedLeft >= 0) ExpectUpright(turned, leftPage, y, unit, c.turnedLeft, c.name);
    if (c.turnedRight >= 0) ExpectUpright(turned, rightPage, y, unit, c.turnedRight, c.name);
  }
}

TEST(SceneRender, TiltTurnsThePagesAboutX) {
  // A tilt of -20 turns the pages by +20 degrees about X: the top edge comes forward
  // and the pages' lit area grows above the centre line compared with below it.
  SceneRender render(1024, 768);
  render.Fill({0, 1, 2});
  render.settings.tiltAngle = -20;
  render.Build(package::kSlideshow, 3);
  const Frame frame = render.Draw(Spin(0, 0));
  int above = 0, below = 0;
  for (int d = 1; d < 384; ++d) {
    above += !frame.IsBlack(700, 384 - d);
    below += !frame.IsBlack(700, 384 + d);
  }
  EXPECT_GT(above, below + 10);
}

}  // namespace
