#include "tests/scene/SceneFixtures.h"

#include <GL/gl.h>

#include <cstdlib>

#include "tests/support/TestFiles.h"

namespace scene_fixtures {

namespace {

constexpr int kMarkerBlue = 128;

bool Near(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

}  // namespace

Rgb MarkedColour(int slot, int quadrant) { return {40 + 40 * slot, 30 + 60 * quadrant, kMarkerBlue}; }

std::optional<Mark> Recognise(Rgb c, int tolerance) {
  if (!Near(c.b, kMarkerBlue, tolerance)) return std::nullopt;
  const int slot = (c.r - 20) / 40, quadrant = c.g / 60;
  const Rgb expected = MarkedColour(slot, quadrant);
  if (slot < 0 || slot > 5 || quadrant > 3 || !Near(c.r, expected.r, tolerance) ||
      !Near(c.g, expected.g, tolerance)) {
    return std::nullopt;
  }
  return Mark{slot, quadrant};
}

packwriter::RgbImage MarkedPicture(int slot, int size) {
  packwriter::RgbImage image(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Rgb c = MarkedColour(slot, (y < size / 2 ? 0 : 2) + (x < size / 2 ? 0 : 1));
      std::uint8_t* p = image.at(x, y);
      p[0] = static_cast<std::uint8_t>(c.r);
      p[1] = static_cast<std::uint8_t>(c.g);
      p[2] = static_cast<std::uint8_t>(c.b);
    }
  }
  return image;
}

Frame::Frame(int width, int height, int tolerance)
    : width_(width),
      height_(height),
      tolerance_(tolerance),
      pixels_(static_cast<std::size_t>(width) * height * 3) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
}

Rgb Frame::At(int x, int y) const {
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 3];
  return {p[0], p[1], p[2]};
}

bool Frame::IsBlack(int x, int y) const {
  const Rgb c = At(x, y);
  return c.r + c.g + c.b == 0;
}

std::optional<int> Frame::SlotAt(int x, int y) const {
  if (IsBlack(x, y)) return std::nullopt;
  const auto mark = MarkAt(x, y);
  return mark ? mark->slot : kUntextured;
}

std::set<int> Frame::SlotsSeen() const {
  std::set<int> seen;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (const auto mark = MarkAt(x, y)) seen.insert(mark->slot);
    }
  }
  return seen;
}

int Frame::Run(int x, int y, int dx, int dy) const {
  int length = 1;
  for (int s : {-1, 1}) {
    for (int i = 1;; ++i, ++length) {
      const int px = x + s * i * dx, py = y + s * i * dy;
      if (px < 0 || py < 0 || px >= width_ || py >= height_ || IsBlack(px, py)) break;
    }
  }
  return length;
}

std::string UprightMismatch(const Frame& frame, int x, int y, int offset, int slot) {
  const int dx[] = {-offset, offset, -offset, offset}, dy[] = {-offset, -offset, offset, offset};
  for (int q = 0; q < 4; ++q) {
    const auto mark = frame.MarkAt(x + dx[q], y + dy[q]);
    if (!mark) return "quadrant " + std::to_string(q) + " shows no picture";
    if (mark->slot != slot || mark->quadrant != q) {
      return "quadrant " + std::to_string(q) + " shows slot " + std::to_string(mark->slot) + " quadrant " +
             std::to_string(mark->quadrant);
    }
  }
  return {};
}

InstalledPackage::InstalledPackage(const packwriter::Package& pkg,
                                   const packwriter::DirectoryOverrides& overrides) {
  testing_support::WriteBytes(Path(), packwriter::ComposePackage(pkg, overrides).bytes);
}

InstalledPackage::~InstalledPackage() { DeleteFileA(Path().c_str()); }

std::string InstalledPackage::Path() {
  return testing_support::ProgramFolder() + "\\" + testing_support::ProgramBaseName() + ".dat";
}

packwriter::Package MarkedPackage(int shape, std::initializer_list<int> slots, int pictureSize) {
  packwriter::Package pkg;
  pkg.title = "Scene test";
  pkg.settings.shape = shape;
  pkg.settings.spinStepX = pkg.settings.spinStepY = pkg.settings.spinStepZ = pkg.settings.orbitStep = 0;
  pkg.settings.distanceIndex = 0;
  pkg.settings.tiltAngle = 0;
  const int faces = shape == 0 ? 3 : shape;
  pkg.pictures.resize(static_cast<std::size_t>(faces));
  for (int k : slots)
    pkg.pictures[static_cast<std::size_t>(k)] = packwriter::EncodeJpeg(MarkedPicture(k, pictureSize));
  return pkg;
}

}  // namespace scene_fixtures
