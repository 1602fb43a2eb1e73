#include "scene/SceneRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numbers>
#include <tuple>
#include <utility>

#include "scene/Degrees.h"
#include "scene/ShapeGeometry.h"

namespace scene {

namespace {

constexpr std::array<double, 4> kShapeDistances = {-12, -22, -26, -32};
constexpr std::array<double, 4> kPageDistances = {-8, -10, -14, -18};

constexpr int kEdgeClampMajor = 1, kEdgeClampMinor = 2;
constexpr int kMaxClones = 2;

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// A turn in space, as the rows of its matrix.
using Turn = std::array<std::array<double, 3>, 3>;

Vec3 Turned(const Turn& turn, const Vec3& v) {
  const auto row = [&v](const std::array<double, 3>& r) { return r[0] * v.x + r[1] * v.y + r[2] * v.z; };
  return {row(turn[0]), row(turn[1]), row(turn[2])};
}

// `first`, then `second`.
Turn Then(const Turn& first, const Turn& second) {
  Turn product{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      for (std::size_t k = 0; k < 3; ++k) product[r][c] += second[r][k] * first[k][c];
    }
  }
  return product;
}

Turn AboutX(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
Turn AboutY(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Turn AboutZ(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// The signed area that `face`, turned by `turn` about its model's centre at `centre`,
// covers on the image plane one unit before the eye: positive when its front faces the
// eye. The eye looks along -Z; nothing the scene draws comes nearer than the near plane.
double ImageArea(const Face& face, const Vec3& centre, const Turn& turn) {
  std::array<double, 4> x{}, y{};
  const auto corners = face.Corners();
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const Vec3 t = Turned(turn, corners[k].at);
    const double depth = std::max(-(centre.z + t.z), kNearPlane);
    x[k] = (centre.x + t.x) / depth;
    y[k] = (centre.y + t.y) / depth;
  }
  double twice = 0;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const std::size_t next = (k + 1) % corners.size();
    twice += x[k] * y[next] - x[next] * y[k];
  }
  return twice / 2;
}

// One parameter of a search over poses: sampled every `step` from `low` to `high`.
struct SearchAxis {
  double low, high, step;
};

// The largest `size` over the poses the axes span: the best points of a grid over all of
// them, each then climbed to its peak with steps halved down to a thousandth of a degree.
// The sizes are smooth in every parameter, and a grid a twelfth of a turn apart holds a
// point on the slope of every peak.
template <std::size_t N, typename Size>
double LargestOver(const std::array<SearchAxis, N>& axes, const Size& size) {
  using Point = std::array<double, N>;
  constexpr std::size_t kClimbs = 4;
  std::array<std::pair<double, Point>, kClimbs> best{};
  best.fill({-1, Point{}});
  std::array<int, N> index{};
  for (bool more = true; more;) {
    Point at{};
    for (std::size_t k = 0; k < N; ++k) at[k] = axes[k].low + index[k] * axes[k].step;
    const double value = size(at);
    if (value > best.back().first) {
      best.back() = {value, at};
      std::sort(best.begin(), best.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    }
    more = false;
    for (std::size_t k = 0; k < N && !more; ++k) {
      more = axes[k].low + (index[k] + 1) * axes[k].step <= axes[k].high + 1e-9;
      index[k] = more ? index[k] + 1 : 0;
    }
  }
  constexpr double kFinestStep = kRadiansPerDegree / 1000;
  double largest = 0;
  for (auto [value, at] : best) {
    Point step{};
    for (std::size_t k = 0; k < N; ++k) step[k] = axes[k].step;
    // Each parameter in turn takes a step either way while that grows the size, and
    // halves its step when neither does, until every step is below the finest.
    for (bool climbing = true; climbing;) {
      climbing = false;
      for (std::size_t k = 0; k < N; ++k) {
        if (step[k] < kFinestStep) continue;
        climbing = true;
        bool moved = false;
        for (const double sign : {1.0, -1.0}) {
          Point tried = at;
          tried[k] += sign * step[k];
          const double triedValue = size(tried);
          if (triedValue > value) {
            std::tie(value, at, moved) = std::tuple(triedValue, tried, true);
            break;
          }
        }
        if (!moved) step[k] /= 2;
      }
    }
    largest = std::max(largest, value);
  }
  return largest;
}

constexpr double kTwelfthTurn = std::numbers::pi / 6;
constexpr SearchAxis kWholeTurn = {0, 2 * std::numbers::pi, kTwelfthTurn};
constexpr SearchAxis kHalfTurn = {0, std::numbers::pi, kTwelfthTurn};

// The faces of each shape that no turn about its centre makes of another: every cube
// face is the first one turned, every side of the pyramid its first side.
std::span<const Face* const> DistinctFaces(std::uint8_t shape) {
  static constexpr const Face* kPanel[] = {&kPanelFaces[0].face};
  static constexpr const Face* kPyramid[] = {&kPyramidFaces[0].face, &kPyramidFaces[4].face};
  static constexpr const Face* kCube[] = {&kCubeFaces[0].face};
  switch (shape) {
    case package::kPanel:
      return kPanel;
    case package::kPyramid:
      return kPyramid;
    default:
      return kCube;
  }
}

// Where the centre of a shape on a circle lies, `angle` on from its nearest point. Every
// circle the scene draws is the orbit's size about the scene's centre, in a plane that
// holds the line of sight (the main shape's orbit, clone 1's) or across it (clone 2's);
// what the tilt turns about that line changes no face's size, so one circle through the
// nearest point covers them all: clone 2's circle meets it at its widest. A still main
// shape beside circling clones sits at the scene's centre, as far from the eye as that
// widest point: that far away a face shows largest turned square-on to the eye, and it
// shows as large square-on at the widest point, so the circle covers the centre too.
Vec3 OnCircle(double distance, double angle) {
  return {kOrbitRadius * std::sin(angle), 0, -distance + kOrbitRadius * std::cos(angle)};
}

// Any orientation, as three turns about Z, Y and Z again.
Turn AnyOrientation(double first, double second, double third) {
  return Then(Then(AboutZ(third), AboutY(second)), AboutZ(first));
}

double LargestShapeFaceSize(const FacePlacement& placement) {
  const double distance = -ShapeDistance(placement.distanceIndex);
  const bool circles = placement.orbitEnabled || DrawnCloneCount(placement.cloneCount) > 0;
  const SearchAxis place = circles ? kHalfTurn : SearchAxis{0, 0, 1};
  double largest = 0;
  for (const Face* face : DistinctFaces(placement.shape)) {
    largest = std::max(
        largest, LargestOver(std::array{place, kWholeTurn, kHalfTurn, kWholeTurn},
                             [&](const std::array<double, 4>& p) {
                               const Vec3 centre = circles ? OnCircle(distance, p[0]) : Vec3{0, 0, -distance};
                               return ImageArea(*face, centre, AnyOrientation(p[1], p[2], p[3]));
                             }));
  }
  return std::sqrt(largest);
}

// The turning page at every angle, seen from either side; at 0 and 180 degrees it lies
// where the resting pages lie.
double LargestPageSize(double distance, int tiltAngle) {
  const Turn tilt = AboutX(-tiltAngle * kRadiansPerDegree);
  const double largest = LargestOver(std::array{kWholeTurn}, [&](const std::array<double, 1>& p) {
    return std::abs(ImageArea(kPageFrontSide, {0, 0, -distance}, Then(AboutY(p[0]), tilt)));
  });
  return std::sqrt(largest);
}

// 486.1 gives 512, 512 stays 512, and sizes up to 1 give 1. The stop at 2^30 keeps the doubling
// from overflowing.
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
  // A negative step can't take the unsigned modulo: 0 - 1 wraps to 4294967295, which leaves 255
  // instead of 359.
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
    // nextRandom must not return a negative number, as j is an index. With fixedFirst and one
    // picture the divisor would be 0, but the loop then never runs.
    const int j = fixedFirst ? nextRandom() % (count - 1) + 1 : nextRandom() % count;
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
  }
}

int SlideshowImageCount(std::int32_t imageCount) {
  return std::clamp(imageCount, 0, package::kMaxSlideshowImages);
}

int ShapeSlotCount(std::uint8_t shape) {
  // The signed reading comes first, so 200 becomes -56 and yields 0 slots, not 6.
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
  const double halfWidthSlope = std::tan(kFieldOfView / 2 * kRadiansPerDegree);
  const double heightOverWidth = static_cast<double>(height) / static_cast<double>(std::max(width, 1));
  return 2 * std::atan(halfWidthSlope * heightOverWidth) / kRadiansPerDegree;
}

std::int32_t ScreenTextureEdge(const FacePlacement& placement, int width, int height) {
  const double largest = placement.shape == package::kSlideshow
                             ? LargestPageSize(-PageDistance(placement.distanceIndex), placement.tiltAngle)
                             : LargestShapeFaceSize(placement);
  // The field of view spans the shorter side.
  const double pixelsPerUnitAtOne =
      std::max(std::min(width, height), 1) / 2.0 / std::tan(kFieldOfView / 2 * kRadiansPerDegree);
  return PowerOfTwoAtOrAbove(
      std::min(largest * pixelsPerUnitAtOne, static_cast<double>(std::max(width, height))));
}

bool VersionHasEdgeClamp(const char* version) {
  int major = 0, minor = 0;
  // Both numbers must parse, so text before the version gives false.
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  return major > kEdgeClampMajor || (major == kEdgeClampMajor && minor >= kEdgeClampMinor);
}

void ChooseTextureBindings(std::span<const FaceSource> faces,
                           std::span<const bool, package::kFaceSlotCount> filled, std::span<int> bindings) {
  for (std::size_t i = 0; i < faces.size() && i < bindings.size(); ++i) {
    // With slots 0 and 2 filled, faces on slots 0, 1, 2 get 0, kKeepBinding, 2.
    const bool binds = i == 0 || filled[static_cast<std::size_t>(faces[i].filledSlot)];
    bindings[i] = binds ? faces[i].imageSlot : kKeepBinding;
  }
}

}  // namespace scene
