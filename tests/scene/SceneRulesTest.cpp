#include "scene/SceneRules.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <span>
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

// The scene's transforms as OpenGL composes them, for placing faces by brute force.
using Matrix = std::array<std::array<double, 4>, 4>;

Matrix Identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

Matrix Times(const Matrix& a, const Matrix& b) {
  Matrix product{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) product[r][c] += a[r][k] * b[k][c];
  return product;
}

void Translate(Matrix& m, double x, double y, double z) {
  Matrix t = Identity();
  t[0][3] = x, t[1][3] = y, t[2][3] = z;
  m = Times(m, t);
}

// glRotated: `degrees` about the axis (x, y, z), which need not be of unit length.
void Rotate(Matrix& m, double degrees, double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  x /= length, y /= length, z /= length;
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a), d = 1 - c;
  const Matrix r = {{{x * x * d + c, x * y * d - z * s, x * z * d + y * s, 0},
                     {y * x * d + z * s, y * y * d + c, y * z * d - x * s, 0},
                     {z * x * d - y * s, z * y * d + x * s, z * z * d + c, 0},
                     {0, 0, 0, 1}}};
  m = Times(m, r);
}

struct Pose {
  double spinX, spinY, spinZ, orbit, orbitTilt;
};

void Spin(Matrix& m, const Pose& pose) {
  Rotate(m, pose.spinX, 1, 0, 0);
  Rotate(m, pose.spinY, 0, 1, 0);
  Rotate(m, pose.spinZ, 0, 0, 1);
}

// The model matrices of every object a shape's scene draws at `pose`.
std::vector<Matrix> ShapeObjects(const scene::FacePlacement& placement, const Pose& pose) {
  const double distance = scene::ShapeDistance(placement.distanceIndex);
  std::vector<Matrix> objects;
  Matrix main = Identity();
  Translate(main, 0, 0, distance);
  if (placement.orbitEnabled) {
    Rotate(main, pose.orbitTilt, 0, 0, 1);
    Rotate(main, pose.orbit, 1, 0, 0);
    Translate(main, 0, -scene::kOrbitRadius, 0);
  }
  Spin(main, pose);
  objects.push_back(main);
  const int clones = scene::DrawnCloneCount(placement.cloneCount);
  if (clones >= 1) {
    Matrix clone = Identity();
    Translate(clone, 0, 0, distance);
    Rotate(clone, pose.orbitTilt, 0, 0, 1);
    Rotate(clone, pose.orbit, 0, 1, 0);
    Translate(clone, 0, 0, -scene::kOrbitRadius);
    Rotate(clone, 180, 0, 1, 0);
    Spin(clone, pose);
    objects.push_back(clone);
  }
  if (clones >= 2) {
    Matrix clone = Identity();
    Translate(clone, 0, 0, distance);
    Rotate(clone, pose.orbitTilt, 0, 0, 1);
    Rotate(clone, pose.orbit, 0, 0, 1);
    Translate(clone, -scene::kOrbitRadius, 0, 0);
    Rotate(clone, 180, 1, 1, 1);
    Spin(clone, pose);
    objects.push_back(clone);
  }
  return objects;
}

// The pixels a face covers in a `width` x `height` window under the scene's projection,
// counted only from the side it shows (back faces are culled) and as far as it reaches,
// on the window or beyond; the square root of that area.
double FacePixels(const scene::Face& face, const Matrix& model, int width, int height, bool bothSides) {
  const double slope = std::tan(scene::VerticalFieldOfView(width, height) / 2 * std::numbers::pi / 180);
  const double aspect = scene::ProjectionAspect(width, height);
  std::vector<double> x, y;
  for (const scene::Corner& corner : face.Corners()) {
    const auto& m = model;
    const scene::Vec3 v = corner.at;
    const double ex = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3];
    const double ey = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3];
    const double ez = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3];
    x.push_back((ex / -ez / (slope * aspect) + 1) / 2 * width);
    y.push_back((ey / -ez / slope + 1) / 2 * height);
  }
  double twice = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const std::size_t next = (k + 1) % x.size();
    twice += x[k] * y[next] - x[next] * y[k];
  }
  const double area = bothSides ? std::abs(twice / 2) : std::max(twice / 2, 0.0);
  return std::sqrt(area);
}

template <std::size_t N>
std::span<const scene::ShapeFace> FacesOf(const std::array<scene::ShapeFace, N>& faces) {
  return faces;
}

std::span<const scene::ShapeFace> ShapeFaces(std::uint8_t shape) {
  switch (shape) {
    case package::kPanel:
      return FacesOf(scene::kPanelFaces);
    case package::kPyramid:
      return FacesOf(scene::kPyramidFaces);
    default:
      return FacesOf(scene::kCubeFaces);
  }
}

// The largest face the scene shows over poses drawn at random: every spin, orbit and
// orbit tilt for a shape, every turn angle for the pages (which show both sides).
double LargestSampledFace(const scene::FacePlacement& placement, int width, int height) {
  std::uint32_t state = 2027;
  const auto degrees = [&state] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % 36000 / 100.0;
  };
  double largest = 0;
  if (placement.shape == package::kSlideshow) {
    for (int k = 0; k < 3600; ++k) {
      Matrix page = Identity();
      Translate(page, 0, 0, scene::PageDistance(placement.distanceIndex));
      Rotate(page, -placement.tiltAngle, 1, 0, 0);
      Rotate(page, k / 10.0, 0, 1, 0);
      largest = std::max(largest, FacePixels(scene::kPageFrontSide, page, width, height, true));
    }
    return largest;
  }
  for (int k = 0; k < 20000; ++k) {
    const Pose pose{degrees(), degrees(), degrees(), degrees(), degrees()};
    for (const Matrix& object : ShapeObjects(placement, pose)) {
      for (const scene::ShapeFace& face : ShapeFaces(placement.shape))
        largest = std::max(largest, FacePixels(face.face, object, width, height, false));
    }
  }
  return largest;
}

struct EdgeCase {
  const char* name;
  scene::FacePlacement placement;
};
const EdgeCase kEdgeCases[] = {
    {"cube at 12, still", {package::kCube, 0, false, 0}},
    {"cube at 12, on its orbit", {package::kCube, 0, true, 0}},
    {"cube at 12, two clones", {package::kCube, 0, true, 2}},
    {"cube at 22, one clone", {package::kCube, 1, false, 1}},
    {"cube at 32, still", {package::kCube, 3, false, 0}},
    {"cube at 32, two clones", {package::kCube, 3, true, 2}},
    {"cube at 32, clone count -56 draws none", {package::kCube, 3, false, 200}},
    {"panel at 12, still", {package::kPanel, 0, false, 0}},
    {"panel at 26, on its orbit", {package::kPanel, 2, true, 0}},
    {"pyramid at 22, still", {package::kPyramid, 1, false, 0}},
    {"pyramid at 32, two clones", {package::kPyramid, 3, false, 2}},
    {"pages at 8, flat", {package::kSlideshow, 0, false, 0, 0}},
    {"pages at 10, tilted 10", {package::kSlideshow, 1, false, 0, 10}},
    {"pages at 8, tilted -60", {package::kSlideshow, 0, false, 0, -60}},
    {"pages at 18, ignoring clones", {package::kSlideshow, 3, true, 2, 10}},
};
struct Screen {
  int width, height;
};
constexpr Screen kScreens[] = {{1024, 768}, {1920, 1080}, {3840, 2160}, {1080, 1920}};

// Each case's edge on each screen, in the order of kScreens. Worked by hand at 1024 x 768,
// where a unit at distance d spans 737.7 / d pixels (384 pixels over tan 27.5 degrees):
// the still cube's front face at 10 spans 295 pixels: 512; clone 1 comes 7 nearer, to
// 5, its face to 3: 983 pixels, 1024. The flat pages at 8 span 369 pixels at rest and
// some 436 as the turning page swings towards the eye: 512. A portrait screen's width
// spans the field of view as a landscape screen's height does.
constexpr std::int32_t kEdges[][std::size(kScreens)] = {
    {512, 512, 1024, 512}, {1024, 2048, 4096, 2048}, {1024, 2048, 4096, 2048}, {256, 512, 1024, 512},
    {128, 256, 512, 256},  {256, 256, 512, 256},     {128, 256, 512, 256},     {256, 512, 1024, 512},
    {256, 256, 512, 256},  {256, 256, 512, 256},     {256, 256, 512, 256},     {512, 1024, 2048, 1024},
    {512, 512, 1024, 512}, {512, 512, 1024, 512},    {256, 256, 512, 256},
};

TEST(ScreenTextureEdge, PowerOfTwoAtOrAboveTheLargestFace) {
  for (std::size_t c = 0; c < std::size(kEdgeCases); ++c) {
    for (std::size_t s = 0; s < std::size(kScreens); ++s) {
      const Screen screen = kScreens[s];
      EXPECT_EQ(scene::ScreenTextureEdge(kEdgeCases[c].placement, screen.width, screen.height), kEdges[c][s])
          << kEdgeCases[c].name << " on " << screen.width << "x" << screen.height;
    }
  }
}

// For every case, over poses drawn at random: no face ever takes more than the edge, and
// some face takes more than half of it: the edge is never a power of two too large. A
// face larger than the window is held to the window's larger side.
TEST(ScreenTextureEdge, NoFaceTakesMoreThanTheEdgeAndSomeFaceTakesMoreThanHalf) {
  for (const EdgeCase& c : kEdgeCases) {
    for (const Screen screen : kScreens) {
      const std::int32_t edge = scene::ScreenTextureEdge(c.placement, screen.width, screen.height);
      const double largest = LargestSampledFace(c.placement, screen.width, screen.height);
      const double held = std::min(largest, static_cast<double>(std::max(screen.width, screen.height)));
      EXPECT_LE(held, edge) << c.name << " on " << screen.width << "x" << screen.height;
      EXPECT_GT(held, edge / 2.0) << c.name << " on " << screen.width << "x" << screen.height;
    }
  }
}

TEST(ScreenTextureEdge, SmallAndMissingWindows) {
  EXPECT_EQ(scene::ScreenTextureEdge({package::kCube, 0, false, 0}, 152, 112), 64) << "preview, still";
  EXPECT_EQ(scene::ScreenTextureEdge({package::kCube, 0, true, 2}, 152, 112), 256)
      << "preview: the window's side";
  EXPECT_EQ(scene::ScreenTextureEdge({package::kCube, 0, true, 2}, 0, 0), 1) << "no window";
}

}  // namespace
