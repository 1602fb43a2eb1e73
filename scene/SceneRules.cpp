#include "scene/SceneRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numbers>

#include "scene/Degrees.h"

namespace scene {

namespace {

constexpr std::array<double, 4> kShapeDistances = {-12, -22, -26, -32};
constexpr std::array<double, 4> kPageDistances = {-8, -10, -14, -18};

constexpr int kEdgeClampMajor = 1, kEdgeClampMinor = 2;
constexpr int kMaxClones = 2;

// How far a shape reaches: the farthest any of its corners lies from the point it turns
// about, and the longest side of a face's picture (the pyramid's sides run from the
// base to the apex, sqrt(20)), both squared, so that the table stays exact. The
// slideshow's turning page is hinged on the spine, its far corners sqrt(20) away.
struct ShapeReach {
  double squaredRadius;
  double squaredPictureSide;
};
constexpr ShapeReach kPanelReach = {8, 16};
constexpr ShapeReach kPyramidReach = {12, 20};
constexpr ShapeReach kCubeReach = {12, 16};
constexpr ShapeReach kPagesReach = {20, 16};

ShapeReach ReachOf(std::uint8_t shape) {
  switch (shape) {
    case package::kSlideshow:
      return kPagesReach;
    case package::kPanel:
      return kPanelReach;
    case package::kPyramid:
      return kPyramidReach;
    default:
      return kCubeReach;
  }
}

std::int32_t PowerOfTwoAtOrAbove(double size) {
  std::int32_t edge = 1;
  while (edge < size && edge < (std::int32_t{1} << 30)) edge *= 2;
  return edge;
}

double DistanceFrom(const std::array<double, 4>& distances, int index) {
  return distances[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(distances.size()) - 1))];
}

}  // namespace

std::uint32_t AdvanceSpinAngle(std::uint32_t angle, int step) {
  return step >= 0 ? (angle + static_cast<std::uint32_t>(step)) % kFullTurn : AddDegrees(angle, step);
}

void AdvanceShapeAngles(SceneAngles& angles, int spinStepX, int spinStepY, int spinStepZ, int orbitStep) {
  angles.spinX = AdvanceSpinAngle(angles.spinX, spinStepX);
  angles.spinY = AdvanceSpinAngle(angles.spinY, spinStepY);
  angles.spinZ = AdvanceSpinAngle(angles.spinZ, spinStepZ);
  angles.orbit = AdvanceSpinAngle(angles.orbit, orbitStep);
}

void StartSpinAtPlace(SceneAngles& angles, int place, int places, int spinStepX, int spinStepY, int spinStepZ,
                      int orbitStep) {
  if (places <= 1) return;
  const std::uint32_t share =
      static_cast<std::uint32_t>(place % places) * kFullTurn / static_cast<std::uint32_t>(places);
  const auto moveOn = [share](std::uint32_t& angle, int step) {
    if (step != 0) angle = (angle + share) % kFullTurn;
  };
  moveOn(angles.spinX, spinStepX);
  moveOn(angles.spinY, spinStepY);
  moveOn(angles.spinZ, spinStepZ);
  moveOn(angles.orbit, orbitStep);
}

void ShuffleImageOrder(std::span<std::uint32_t> order, bool fixedFirst,
                       const std::function<int()>& nextRandom) {
  const int count = static_cast<int>(order.size());
  const int first = fixedFirst ? 1 : 0;
  for (int i = first; i < count; ++i) {
    const int j = fixedFirst ? nextRandom() % (count - 1) + 1 : nextRandom() % count;
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
  }
}

int SlideshowImageCount(std::int32_t imageCount) {
  return std::clamp(imageCount, 0, package::kMaxSlideshowImages);
}

int ShapeSlotCount(std::uint8_t shape) {
  return std::clamp(static_cast<int>(static_cast<std::int8_t>(shape)), 0, package::kFaceSlotCount);
}

int CreationPageSlot(int position, int imageCount) {
  return imageCount > 0 ? position % imageCount : position;
}

int DrawnCloneCount(std::uint8_t cloneCount) {
  return std::clamp(static_cast<int>(static_cast<std::int8_t>(cloneCount)), 0, kMaxClones);
}

double ShapeDistance(int distanceIndex) { return DistanceFrom(kShapeDistances, distanceIndex); }
double PageDistance(int distanceIndex) { return DistanceFrom(kPageDistances, distanceIndex); }

double ProjectionAspect(int width, int height) {
  return static_cast<double>(width) / static_cast<double>(std::max(height, 1));
}

double VerticalFieldOfView(int width, int height) {
  if (width >= height) return kFieldOfView;
  constexpr double kRadiansPerDegree = std::numbers::pi / 180;
  const double halfWidthSlope = std::tan(kFieldOfView / 2 * kRadiansPerDegree);
  const double heightOverWidth = static_cast<double>(height) / static_cast<double>(std::max(width, 1));
  return 2 * std::atan(halfWidthSlope * heightOverWidth) / kRadiansPerDegree;
}

std::int32_t ScreenTextureEdge(const FacePlacement& placement, int width, int height) {
  const bool slideshow = placement.shape == package::kSlideshow;
  const bool circles = !slideshow && (placement.orbitEnabled || DrawnCloneCount(placement.cloneCount) > 0);
  const double centre =
      -(slideshow ? PageDistance(placement.distanceIndex) : ShapeDistance(placement.distanceIndex));
  const ShapeReach reach = ReachOf(placement.shape);
  const double nearest =
      std::max(centre - (circles ? kOrbitRadius : 0) - std::sqrt(reach.squaredRadius), kNearPlane);
  // The field of view spans the shorter side.
  const double pixelsPerUnitAtOne =
      std::max(std::min(width, height), 1) / 2.0 / std::tan(kFieldOfView / 2 * std::numbers::pi / 180);
  const double spanned = std::sqrt(reach.squaredPictureSide) * pixelsPerUnitAtOne / nearest;
  return PowerOfTwoAtOrAbove(std::min(spanned, static_cast<double>(std::max(width, height))));
}

bool VersionHasEdgeClamp(const char* version) {
  int major = 0, minor = 0;
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  return major > kEdgeClampMajor || (major == kEdgeClampMajor && minor >= kEdgeClampMinor);
}

void ChooseTextureBindings(std::span<const FaceSource> faces,
                           std::span<const bool, package::kFaceSlotCount> filled, std::span<int> bindings) {
  for (std::size_t i = 0; i < faces.size() && i < bindings.size(); ++i) {
    const bool binds = i == 0 || filled[static_cast<std::size_t>(faces[i].filledSlot)];
    bindings[i] = binds ? faces[i].imageSlot : kKeepBinding;
  }
}

}  // namespace scene
