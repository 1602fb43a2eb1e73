#include "tests/scene/TextureReference.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "package/FaceTexture.h"
#include "package/ImageExtract.h"
#include "scene/FaceSlots.h"
#include "scene/SceneRules.h"
#include "tests/scene/SceneRender.h"
#include "tests/support/TestFiles.h"
#include "writer/JpegEncoder.h"
#include "writer/PackageWriter.h"

namespace texture_reference {

namespace {

constexpr int kPictureSize = 2048;  // a power of two: the reference takes it as it is
constexpr int kPictures = 6;
constexpr double kPeak = 255;
constexpr int kSlideshowSlots = scene::kSlideshowCreationSlots;
constexpr int kWriterTilt = 10;  // TrivoluxPack's default tiltAngle

struct Screen {
  int width, height;
};
constexpr Screen kScreens[] = {{1024, 768}, {1920, 1080}};

struct Pose {
  const char* name;
  scene::SceneAngles angles;
};
// Spin X, Y, Z, orbit, orbit tilt. At orbit 180 clone 1 passes right before the eye.
constexpr Pose kCubePoses[] = {
    {"spin 0 0 0, orbit 0", {0, 0, 0, 0, 30}},
    {"spin 35 50 10, orbit 90", {35, 50, 10, 90, 30}},
    {"spin 120 200 75, orbit 180", {120, 200, 75, 180, 30}},
    {"spin 250 310 160, orbit 270", {250, 310, 160, 270, 30}},
};
// The turning page's angle: at 180 it has turned and rests on the left page.
constexpr Pose kPagePoses[] = {
    {"pages at rest", {0, 180, 0, 0, 0}},
    {"page mid-turn at 315", {0, 315, 0, 0, 0}},
    {"page mid-turn at 290", {0, 290, 0, 0, 0}},
};

std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

// A dark stroke of a letter-like mark: cells of 6 x 9 pixels (twice that in every other
// row of lines), each a pattern of 5 x 7 dots drawn from `seed`.
bool InLetter(int x, int y, std::uint32_t seed) {
  const int scale = (y / 40) % 2 + 1;
  const int cellX = x / (6 * scale), cellY = y / (9 * scale);
  const int dotX = x % (6 * scale) / scale, dotY = y % (9 * scale) / scale;
  if (dotX >= 5 || dotY >= 7 || (cellY % 4) == 3) return false;  // spacing, and a blank line
  const std::uint32_t glyph = Hash(seed + static_cast<std::uint32_t>(cellX * 131 + cellY * 7919)) % 26;
  return (Hash(glyph * 35 + static_cast<std::uint32_t>(dotY * 5 + dotX)) & 3) == 0;
}

// Thin dark lines one pixel wide, at angles and spacings that change across the picture.
bool OnThinLine(int x, int y, int size) {
  const double angle = std::numbers::pi * (x + 3 * y) / (4.0 * size);
  const double spacing = 3 + 6.0 * y / size;
  const double across = x * std::cos(angle) + y * std::sin(angle);
  return std::fmod(std::abs(across), spacing) < 1;
}

// Rings about the centre that close in until they are three pixels apart at the corners.
double Rings(int x, int y, int size) {
  const double dx = x - size / 2.0, dy = y - size / 2.0;
  return 0.5 + 0.5 * std::cos(std::numbers::pi * (dx * dx + dy * dy) / (2.0 * size));
}

// A photo-like picture: smooth fields of colour, with fine detail in each quarter of it
// (which detail lies where turns with `variant`, so the faces differ).
packwriter::RgbImage DetailedPicture(int variant) {
  packwriter::RgbImage picture(kPictureSize, kPictureSize);
  const int half = kPictureSize / 2;
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize; ++x) {
      const double u = static_cast<double>(x) / kPictureSize, v = static_cast<double>(y) / kPictureSize;
      double r = 140 + 70 * std::sin(5 * u + variant), g = 120 + 60 * std::sin(4 * v + 2 * variant),
             b = 110 + 60 * std::cos(3 * (u + v) + variant);
      const int quarter = ((y >= half) * 2 + (x >= half) + variant) % 4;
      double shade = 1;
      if (quarter == 0) shade = InLetter(x, y, static_cast<std::uint32_t>(variant)) ? 0.15 : 1.1;
      if (quarter == 1) shade = OnThinLine(x, y, kPictureSize) ? 0.2 : 1;
      if (quarter == 2) shade = 0.3 + 0.8 * Rings(x, y, kPictureSize);
      if (quarter == 3) shade = (OnThinLine(y, x, kPictureSize) || InLetter(y, x, 7)) ? 0.25 : 1;
      std::uint8_t* pixel = picture.at(x, y);
      pixel[0] = static_cast<std::uint8_t>(std::clamp(r * shade, 0.0, kPeak));
      pixel[1] = static_cast<std::uint8_t>(std::clamp(g * shade, 0.0, kPeak));
      pixel[2] = static_cast<std::uint8_t>(std::clamp(b * shade, 0.0, kPeak));
    }
  }
  return picture;
}

// The pictures as a package stores them, in a file of the temp folder.
class StoredPictures {
 public:
  StoredPictures() {
    packwriter::Package pkg;
    for (int k = 0; k < kPictures; ++k) pkg.pictures.push_back(packwriter::EncodeJpeg(DetailedPicture(k)));
    const packwriter::ComposedPackage composed = packwriter::ComposePackage(pkg);
    for (const packwriter::DirectoryEntry& entry : composed.directory) offsets_.push_back(entry.offset);
    testing_support::WriteBytes(path_, composed.bytes);
  }
  ~StoredPictures() { DeleteFileA(path_.c_str()); }
  StoredPictures(const StoredPictures&) = delete;
  StoredPictures& operator=(const StoredPictures&) = delete;

  // Picture k as the saver makes its face texture under `edgeLimit`: decoded at the
  // scale that limit allows, stretched into the square, made opaque.
  package::FaceTexture Texture(int k, std::int32_t edgeLimit) const {
    package::ExtractOptions options;
    options.edgeLimit = edgeLimit;
    package::PackedDib dib =
        package::ExtractPackedDib(path_.c_str(), static_cast<std::int32_t>(offsets_[k]), options);
    package::FaceTexture texture;
    scene::MakeOpaqueFaceTexture({nullptr, nullptr, edgeLimit}, dib, texture);
    return texture;
  }

 private:
  std::string path_ = TempFolder() + "texture-reference.dat";

  static std::string TempFolder() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return folder;
  }
  std::vector<std::uint32_t> offsets_;
};

// Every slot's texture object gets its mipmaps, built from the image it holds, and is
// sampled through them.
void MipmapAndFilter(const scene::SlotTextures& textures) {
  std::vector<std::uint8_t> texels;
  for (const GLuint name : textures.Names()) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint edge = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &edge);
    if (edge == 0) continue;
    texels.resize(static_cast<std::size_t>(edge) * edge * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, texels.data());
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, edge, edge, GL_BGRA_EXT, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

bool IsBlack(const std::uint8_t* pixel) { return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0; }

Difference Compare(const scene_fixtures::Frame& frame, const scene_fixtures::Frame& reference) {
  const auto a = frame.Pixels(), b = reference.Pixels();
  double squares = 0, sum = 0;
  std::size_t counted = 0;
  for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    if (IsBlack(&a[i]) && IsBlack(&b[i])) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      const double d = static_cast<double>(a[i + c]) - b[i + c];
      squares += d * d;
      sum += std::abs(d);
    }
    counted += 3;
  }
  if (counted == 0) return {};
  const double meanSquare = std::max(squares / counted, 1e-12);
  return {10 * std::log10(kPeak * kPeak / meanSquare), sum / counted};
}

// The bound's reach: the farthest corner from the point the shape turns about, and the
// side a picture spans.
double Reach(std::uint8_t shape) { return shape == package::kSlideshow ? std::sqrt(20.0) : std::sqrt(12.0); }
constexpr double kPictureSide = 4;

std::int32_t PowerOfTwoAtOrAbove(double size) {
  std::int32_t edge = 1;
  while (edge < size) edge *= 2;
  return edge;
}

std::int32_t NearestCornerEdge(std::uint8_t shape, int distanceIndex, bool circles, int width, int height) {
  const bool pages = shape == package::kSlideshow;
  const double centre = -(pages ? scene::PageDistance(distanceIndex) : scene::ShapeDistance(distanceIndex));
  const double nearest =
      std::max(centre - (circles ? scene::kOrbitRadius : 0) - Reach(shape), scene::kNearPlane);
  const double pixelsPerUnitAtOne =
      std::min(width, height) / 2.0 / std::tan(scene::kFieldOfView / 2 * std::numbers::pi / 180);
  return PowerOfTwoAtOrAbove(
      std::min(kPictureSide * pixelsPerUnitAtOne / nearest, static_cast<double>(std::max(width, height))));
}

// One scene on one screen: the settings it draws with, the slots it fills, its poses.
struct SceneKind {
  const char* name;
  package::SceneSettings settings;
  int slots;
  std::span<const Pose> poses;
};

package::SceneSettings CubeWithClones() {
  package::SceneSettings settings;
  settings.shape = package::kCube;
  settings.cloneCount = 2;
  settings.orbitEnabled = true;
  return settings;
}

package::SceneSettings NearestPages() {
  package::SceneSettings settings;
  settings.shape = package::kSlideshow;
  settings.imageCount = kSlideshowSlots;
  settings.tiltAngle = kWriterTilt;
  return settings;
}

// The frames of every pose with the slots' textures at `edgeLimit`; the reference's with
// the full pictures mipmapped.
std::vector<scene_fixtures::Frame> DrawPoses(scene_fixtures::SceneRender& render,
                                             const StoredPictures& pictures, const SceneKind& kind,
                                             std::int32_t edgeLimit, bool reference) {
  for (int k = 0; k < kind.slots; ++k) render.SetPicture(k, pictures.Texture(k, edgeLimit));
  render.settings = kind.settings;
  render.Build(kind.settings.shape, kind.settings.imageCount);
  if (reference) MipmapAndFilter(render.textures());
  std::vector<scene_fixtures::Frame> frames;
  for (const Pose& pose : kind.poses) frames.push_back(render.Draw(pose.angles));
  return frames;
}

}  // namespace

std::vector<ReferenceCase> MeasureReferenceCases() {
  const StoredPictures pictures;
  const SceneKind kinds[] = {
      {"cube, two clones", CubeWithClones(), kPictures, kCubePoses},
      {"pages at 8, tilt 10", NearestPages(), kSlideshowSlots, kPagePoses},
  };
  std::vector<ReferenceCase> cases;
  for (const Screen screen : kScreens) {
    scene_fixtures::SceneRender render(screen.width, screen.height);
    if (!render.HasContext()) return {};
    for (const SceneKind& kind : kinds) {
      const package::SceneSettings& s = kind.settings;
      const scene::FacePlacement placement{s.shape, s.distanceIndex, s.orbitEnabled, s.cloneCount,
                                           s.tiltAngle};
      const std::int32_t limit = package::MaxTextureSize();
      const std::int32_t former =
          std::min(limit, NearestCornerEdge(s.shape, s.distanceIndex, s.shape != package::kSlideshow,
                                            screen.width, screen.height));
      const std::int32_t now =
          std::min(limit, scene::ScreenTextureEdge(placement, screen.width, screen.height));
      const auto reference = DrawPoses(render, pictures, kind, limit, true);
      const auto formerFrames = DrawPoses(render, pictures, kind, former, false);
      const auto nowFrames = DrawPoses(render, pictures, kind, now, false);
      const auto halfFrames = DrawPoses(render, pictures, kind, now / 2, false);
      for (std::size_t p = 0; p < kind.poses.size(); ++p) {
        cases.push_back({std::string(kind.name) + ", " + kind.poses[p].name, screen.width, screen.height,
                         package::TextureEdge(kPictureSize, kPictureSize, former),
                         package::TextureEdge(kPictureSize, kPictureSize, now),
                         Compare(formerFrames[p], reference[p]), Compare(nowFrames[p], reference[p]),
                         Compare(halfFrames[p], reference[p])});
      }
    }
  }
  return cases;
}

}  // namespace texture_reference
