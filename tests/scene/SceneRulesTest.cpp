#include "scene/SceneRules.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "scene/ShapeGeometry.h"

namespace {

using scene::kKeepBinding;

std::vector<std::uint32_t> StepAngles(std::uint32_t start, int step, int ticks) {
  std::vector<std::uint32_t> seen;
  for (std::uint32_t angle = start; ticks-- > 0;)
    seen.push_back(angle = scene::AdvanceSpinAngle(angle, step));
  return seen;
}

TEST(AdvanceSpinAngle, StepSequences) {
  const auto down = StepAngles(0, -3, 121);
  EXPECT_EQ(down.front(), 357u);
  EXPECT_EQ(down[1], 354u);
  EXPECT_EQ(down[118], 3u);
  EXPECT_EQ(down[119], 0u);
  EXPECT_EQ(down[120], 357u);
  EXPECT_EQ(StepAngles(357, 7, 1), std::vector<std::uint32_t>{4});
  EXPECT_EQ(StepAngles(0, 0, 3), (std::vector<std::uint32_t>{0, 0, 0}));
  EXPECT_EQ(StepAngles(300, 127, 2), (std::vector<std::uint32_t>{67, 194}));
  EXPECT_EQ(StepAngles(100, -128, 2), (std::vector<std::uint32_t>{332, 204}));
}

TEST(AdvanceSpinAngle, EveryStepFromEveryAngleStaysAWholeTurn) {
  for (int step = -128; step <= 127; ++step) {
    for (std::uint32_t angle = 0; angle < 360; ++angle) {
      const std::uint32_t next = scene::AdvanceSpinAngle(angle, step);
      ASSERT_LT(next, 360u) << angle << " + " << step;
      ASSERT_EQ((static_cast<int>(next) - static_cast<int>(angle) - step + 720) % 360, 0)
          << angle << " + " << step;
    }
  }
}

TEST(AdvanceShapeAngles, OrbitMovesWithTheSpins) {
  scene::SceneAngles angles;
  angles.orbitTilt = 33;
  scene::AdvanceShapeAngles(angles, -3, 0, 7, 2);
  EXPECT_EQ(angles.spinX, 357u);
  EXPECT_EQ(angles.spinY, 0u);
  EXPECT_EQ(angles.spinZ, 7u);
  EXPECT_EQ(angles.orbit, 2u);
  EXPECT_EQ(angles.orbitTilt, 33u);
}

struct ShuffleCase {
  const char* name;
  std::vector<std::uint32_t> order;
  bool fixedFirst;
  std::vector<int> draws;
  std::vector<std::uint32_t> expected;
};

// Each monitor's shape starts a share of a full turn further on, on the axes that move.
TEST(StartSpinAtPlace, MovingAnglesMoveOnByTheirPlacesShare) {
  struct Case {
    int place, places;
    int stepX, stepY, stepZ, orbitStep;
    scene::SceneAngles expected;
  };
  const Case cases[] = {
      {0, 2, 1, 2, 3, 4, {10, 20, 30, 40, 7}},      // the main scene keeps its start
      {1, 2, 1, 2, 3, 4, {190, 200, 210, 220, 7}},  // half a turn on; the tilt never moves
      {1, 3, 0, -2, 0, 0, {10, 140, 30, 40, 7}},    // only the Y spin moves: only it moves on
      {2, 3, 1, 1, 1, 1, {250, 260, 270, 280, 7}},  // two thirds, wrapping past 360
      {0, 1, 1, 1, 1, 1, {10, 20, 30, 40, 7}},      // a lone scene
      {1, 2, 0, 0, 0, 0, {10, 20, 30, 40, 7}},      // a shape at rest stays at rest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.place << " of " << c.places);
    scene::SceneAngles angles{10, 20, 30, 40, 7};
    scene::StartSpinAtPlace(angles, c.place, c.places, c.stepX, c.stepY, c.stepZ, c.orbitStep);
    EXPECT_EQ(angles.spinX, c.expected.spinX);
    EXPECT_EQ(angles.spinY, c.expected.spinY);
    EXPECT_EQ(angles.spinZ, c.expected.spinZ);
    EXPECT_EQ(angles.orbit, c.expected.orbit);
    EXPECT_EQ(angles.orbitTilt, c.expected.orbitTilt);
  }
}

TEST(ShuffleImageOrder, ExchangesWithPartnersFromTheWholeRange) {
  const ShuffleCase cases[] = {
      // 2 % 3 = 2, 0, 4 % 3 = 1: the last position pairs with one before it.
      {"free", {10, 20, 30}, false, {2, 0, 4}, {20, 10, 30}},
      // Partners are draw % 3 + 1: 3, 1, 2.
      {"fixed first", {10, 20, 30, 40}, true, {5, 3, 7}, {10, 30, 20, 40}},
      {"fixed first, one picture", {10}, true, {}, {10}},
      {"no pictures", {}, false, {}, {}},
      {"one picture", {10}, false, {9}, {10}},
  };
  for (const ShuffleCase& c : cases) {
    std::vector<std::uint32_t> order = c.order;
    std::size_t drawn = 0;
    scene::ShuffleImageOrder(order, c.fixedFirst, [&] { return c.draws.at(drawn++); });
    EXPECT_EQ(order, c.expected) << c.name;
    EXPECT_EQ(drawn, c.draws.size()) << c.name;
  }
}

TEST(ShuffleImageOrder, KeepsEveryPictureWithRuntimeDraws) {
  std::vector<std::uint32_t> order(1024);
  std::iota(order.begin(), order.end(), 0u);
  srand(7);
  scene::ShuffleImageOrder(order, true, [] { return rand(); });
  EXPECT_EQ(order[0], 0u);
  std::vector<std::uint32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (std::uint32_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i);
  EXPECT_NE(order, sorted);
}

TEST(TextureBindings, FirstFaceAlwaysBindsLaterFacesOnlyWhenFilled) {
  struct Case {
    const char* name;
    std::vector<scene::FaceSource> faces;
    std::array<bool, 6> filled;
    std::vector<int> expected;
  };
  const std::vector<scene::FaceSource> cube = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
  const Case cases[] = {
      {"cube full", cube, {1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5}},
      {"cube slot 3 empty", cube, {1, 1, 1, 0, 1, 1}, {0, 1, 2, kKeepBinding, 4, 5}},
      {"cube slot 0 empty", cube, {0, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5}},
      {"cube all empty", cube, {}, {0, kKeepBinding, kKeepBinding, kKeepBinding, kKeepBinding, kKeepBinding}},
      {"panel back empty", {{0, 0}, {1, 1}}, {1, 0}, {0, kKeepBinding}},
      // The slideshow's back side with one picture takes slot 0 but asks slot 1.
      {"page back asks another slot", {{0, 0}, {0, 1}}, {1, 1, 1}, {0, 0}},
      {"page back, slot 1 empty", {{0, 0}, {0, 1}}, {1, 0, 1}, {0, kKeepBinding}},
  };
  for (const Case& c : cases) {
    std::vector<int> bindings(c.faces.size(), 99);
    scene::ChooseTextureBindings(c.faces, c.filled, bindings);
    EXPECT_EQ(bindings, c.expected) << c.name;
  }
}

TEST(PackageValueGuards, StayInsideTheTables) {
  struct ByteCase {
    std::uint8_t value;
    int slots, clones;
  };
  for (const ByteCase c : {ByteCase{0, 0, 0},
                           {1, 1, 1},
                           {2, 2, 2},
                           {3, 3, 2},
                           {5, 5, 2},
                           {6, 6, 2},
                           {7, 6, 2},
                           {127, 6, 2},
                           {128, 0, 0},
                           {255, 0, 0}}) {
    EXPECT_EQ(scene::ShapeSlotCount(c.value), c.slots) << int{c.value};
    EXPECT_EQ(scene::DrawnCloneCount(c.value), c.clones) << int{c.value};
  }
  struct DistanceCase {
    int index;
    double shape, page;
  };
  for (const DistanceCase c : {DistanceCase{-128, -12, -8},
                               {-1, -12, -8},
                               {0, -12, -8},
                               {1, -22, -10},
                               {2, -26, -14},
                               {3, -32, -18},
                               {4, -32, -18},
                               {127, -32, -18}}) {
    EXPECT_EQ(scene::ShapeDistance(c.index), c.shape) << c.index;
    EXPECT_EQ(scene::PageDistance(c.index), c.page) << c.index;
  }
  for (const auto& [count, used] : std::vector<std::pair<int, int>>{
           {-5, 0}, {0, 0}, {1, 1}, {1024, 1024}, {1025, 1024}, {0x7FFFFFFF, 1024}}) {
    EXPECT_EQ(scene::SlideshowImageCount(count), used) << count;
  }
}

TEST(PackageValueGuards, CreationPagesTakePositionsModuloThePictureCount) {
  struct Case {
    int imageCount;
    std::array<int, 3> slots;
  };
  for (const Case c :
       {Case{0, {0, 1, 2}}, {1, {0, 0, 0}}, {2, {0, 1, 0}}, {3, {0, 1, 2}}, {500, {0, 1, 2}}}) {
    for (int position = 0; position < 3; ++position) {
      EXPECT_EQ(scene::CreationPageSlot(position, c.imageCount), c.slots[position]) << c.imageCount;
    }
  }
}

TEST(ProjectionAspect, WidthOverHeightWithoutDividingByZero) {
  EXPECT_DOUBLE_EQ(scene::ProjectionAspect(1024, 768), 1024.0 / 768.0);
  EXPECT_DOUBLE_EQ(scene::ProjectionAspect(152, 112), 152.0 / 112.0);
  EXPECT_DOUBLE_EQ(scene::ProjectionAspect(640, 0), 640.0);
}

// A portrait area sees across its width what a landscape one sees across its height.
TEST(VerticalFieldOfView, SpansTheShorterSide) {
  const auto widthSlope = [](int width, int height) {
    return std::tan(scene::VerticalFieldOfView(width, height) / 2 * std::numbers::pi / 180) *
           scene::ProjectionAspect(width, height);
  };
  const double landscapeHeightSlope = std::tan(scene::kFieldOfView / 2 * std::numbers::pi / 180);
  EXPECT_DOUBLE_EQ(scene::VerticalFieldOfView(1024, 768), scene::kFieldOfView);
  EXPECT_DOUBLE_EQ(scene::VerticalFieldOfView(600, 600), scene::kFieldOfView);
  EXPECT_NEAR(widthSlope(600, 1024), landscapeHeightSlope, 1e-12);
  EXPECT_NEAR(widthSlope(112, 152), landscapeHeightSlope, 1e-12);
  EXPECT_GT(scene::VerticalFieldOfView(600, 1024), scene::kFieldOfView);
  EXPECT_LT(scene::VerticalFieldOfView(0, 768), 180.0) << "a zero width still gives a projection";
}

TEST(VersionHasEdgeClamp, FromOnePointTwoOn) {
  const struct {
    const char* version;
    bool edgeClamp;
  } cases[] = {
      {"1.1.0", false},  // Windows' own software implementation
      {"1.2", true},    {"1.5.0 - Build 8.15.10", true}, {"4.5 (Compatibility Profile) Mesa 22.3.6", true},
      {"10.0", true},   {"OpenGL ES 3.2", false},        {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scene::VersionHasEdgeClamp(c.version), c.edgeClamp) << (c.version ? c.version : "(none)");
}

// The geometry tables: every face counter-clockwise seen from where its normal points,
// every corner inside the model's box, every shape face on its own slot.
void ExpectWoundTowardsNormal(const scene::Face& face, double limit, const char* what) {
  const auto c = face.Corners();
  for (std::size_t i = 0; i < c.size(); ++i) {
    const scene::Vec3 a = c[i].at, b = c[(i + 1) % c.size()].at, d = c[(i + 2) % c.size()].at;
    const scene::Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{d.x - b.x, d.y - b.y, d.z - b.z};
    const scene::Vec3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    EXPECT_GT(cross.x * face.normal.x + cross.y * face.normal.y + cross.z * face.normal.z, 0)
        << what << " " << i;
    EXPECT_LE(std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z)}), limit) << what << " " << i;
  }
}

template <std::size_t N>
void ExpectShapeTable(const std::array<scene::ShapeFace, N>& faces, const char* what) {
  for (std::size_t k = 0; k < N; ++k) {
    EXPECT_EQ(faces[k].slot, static_cast<int>(k)) << what;
    ExpectWoundTowardsNormal(faces[k].face, 2, what);
  }
}

TEST(ShapeGeometry, FacesWindTowardsTheirNormalsInsideTheModel) {
  ExpectShapeTable(scene::kPanelFaces, "panel");
  ExpectShapeTable(scene::kPyramidFaces, "pyramid");
  ExpectShapeTable(scene::kCubeFaces, "cube");
  for (const scene::Face* page : {&scene::kPageFrontSide, &scene::kPageBackSide, &scene::kLeftPage}) {
    ExpectWoundTowardsNormal(*page, 4, "page");
  }
}

// Worked by hand at 1024 x 768, where a unit at distance d spans 737.7 / d pixels (384
// pixels over tan 27.5 degrees): the cube's corners lie sqrt(12) from its centre, so at
// distance 12 a face comes as near as 8.54 and a side of 4 spans 346 pixels: 512. On its
// orbit, or with a clone circling 7 nearer, it comes to 1.54 and would span 1921 pixels,
// more than the window's 1024: 1024.
TEST(ScreenTextureEdge, PowerOfTwoAtOrAboveTheMostAFaceSideSpans) {
  using scene::FacePlacement;
  const struct {
    const char* name;
    FacePlacement placement;
    int width, height;
    std::int32_t edge;
  } cases[] = {
      {"cube at 12, still", {package::kCube, 0, false, 0}, 1024, 768, 512},
      {"cube at 12, two clones", {package::kCube, 0, false, 2}, 1024, 768, 1024},
      {"cube at 12, on its orbit", {package::kCube, 0, true, 0}, 1024, 768, 1024},
      {"cube at 12, clone count -56 draws none", {package::kCube, 0, false, 200}, 1024, 768, 512},
      {"cube at 32, still: 103 pixels", {package::kCube, 3, false, 0}, 1024, 768, 128},
      {"cube at 32, two clones: 137 pixels", {package::kCube, 3, false, 2}, 1024, 768, 256},
      {"panel at 12, still: 322 pixels", {package::kPanel, 0, false, 0}, 1024, 768, 512},
      {"cube at 32 on 1200 x 900: 121 pixels", {package::kCube, 3, false, 0}, 1200, 900, 128},
      {"pyramid at 32 on 1200 x 900: sides of sqrt(20), 136 pixels",
       {package::kPyramid, 3, false, 0},
       1200,
       900,
       256},
      {"pages at 8: corners sqrt(20) from the spine, 836 pixels",
       {package::kSlideshow, 0, false, 0},
       1024,
       768,
       1024},
      {"pages at 18 ignore clones: 218 pixels", {package::kSlideshow, 3, true, 2}, 1024, 768, 256},
      {"cube at 32 on a portrait 600 x 1024: its width counts, 80 pixels",
       {package::kCube, 3, false, 0},
       600,
       1024,
       128},
      {"preview, cube still: 50 pixels", {package::kCube, 0, false, 0}, 152, 112, 64},
      {"preview, two clones: at most the window's 152", {package::kCube, 0, false, 2}, 152, 112, 256},
      {"no window", {package::kCube, 0, false, 2}, 0, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scene::ScreenTextureEdge(c.placement, c.width, c.height), c.edge) << c.name;
}

}  // namespace
