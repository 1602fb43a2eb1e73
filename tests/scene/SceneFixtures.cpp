/*
 * Builds test pictures whose flat colours carry their own identity, packs them into a package
 * beside the test program, hosts a scene window and reads its pixels back to see which picture
 * shows where. Marked pictures encode a slot and a quadrant, numbered ones a single number, and
 * each encoder has a decoder that must use the same constants. A test installs a package before it
 * creates the scene, waits for the pictures to load, and then samples a Frame. Frame coordinates
 * count from the top left.
 */
#include "tests/scene/SceneFixtures.h"

#include <GL/gl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "scene/SceneWindow.h"
#include "tests/support/TestFiles.h"

namespace scene_fixtures {

namespace {

constexpr int kMarkerBlue = 128;
constexpr int kNumberBase = 70, kNumberStep = 36, kNumberBlue = 20, kNumbersPerRow = 6;
constexpr char kHostClass[] = "SceneTestHost";
// Neighbouring marks differ by 40 in red or 60 in green, and numbered colours by 36, so a sample
// within 12 of one colour cannot match another.
constexpr int kJpegTolerance = 12;
constexpr int kUprightOffset = 30;

bool Near(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

// The static initialiser runs once, so every SceneHost may call this without registering a class
// name twice.
void RegisterClasses() {
  static const bool registered = [] {
    WNDCLASSA host{};
    host.lpfnWndProc = DefWindowProcA;
    host.hInstance = GetModuleHandleA(nullptr);
    host.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    host.lpszClassName = kHostClass;
    RegisterClassA(&host);
    WNDCLASSA sceneClass = host;
    sceneClass.lpfnWndProc = scene::SceneWindowProc;
    sceneClass.lpszClassName = scene::kSceneWindowClass;
    RegisterClassA(&sceneClass);
    return true;
  }();
  (void)registered;
}

}  // namespace

// Slots 0 to 5 give red 40 to 240 and quadrants 0 to 3 give green 30 to 210, so every channel fits
// a byte.
Rgb MarkedColour(int slot, int quadrant) { return {40 + 40 * slot, 30 + 60 * quadrant, kMarkerBlue}; }

std::optional<Mark> Recognise(Rgb c, int tolerance) {
  if (!Near(c.b, kMarkerBlue, tolerance)) return std::nullopt;
  // Each colour sits in the middle of its division step, so small errors either way give the same
  // result: red 123 and green 88 give slot 103 / 40 = 2 and quadrant 88 / 60 = 1, whose exact
  // colour is 120, 90.
  const int slot = (c.r - 20) / 40, quadrant = c.g / 60;
  const Rgb expected = MarkedColour(slot, quadrant);
  // Division finds a slot for blended colours too; the distance check turns them away. Red 140
  // gives slot 3, whose red is 160, too far off at a tolerance of 12.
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

// Numbers 0 to 35 fit: the sixth column or row reaches 70 + 36 * 5 = 250, while number 36 would
// need green 286.
packwriter::RgbImage NumberedPicture(int number, int size) {
  packwriter::RgbImage image(size, size);
  const std::uint8_t colour[] = {
      static_cast<std::uint8_t>(kNumberBase + kNumberStep * (number % kNumbersPerRow)),
      static_cast<std::uint8_t>(kNumberBase + kNumberStep * (number / kNumbersPerRow)), kNumberBlue};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) std::copy(std::begin(colour), std::end(colour), image.at(x, y));
  }
  return image;
}

std::optional<int> PictureNumber(Rgb c, int tolerance) {
  if (!Near(c.b, kNumberBlue, tolerance)) return std::nullopt;
  // Adding half a step rounds to the nearest column. Number 8 is drawn with red 142 and green 106;
  // a sample of 145, 104 still gives column 2 and row 1, and 1 * 6 + 2 = 8.
  const int column = (c.r - kNumberBase + kNumberStep / 2) / kNumberStep;
  const int row = (c.g - kNumberBase + kNumberStep / 2) / kNumberStep;
  if (c.r < kNumberBase - tolerance || c.g < kNumberBase - tolerance || column >= kNumbersPerRow ||
      row >= kNumbersPerRow || !Near(c.r, kNumberBase + kNumberStep * column, tolerance) ||
      !Near(c.g, kNumberBase + kNumberStep * row, tolerance)) {
    return std::nullopt;
  }
  return row * kNumbersPerRow + column;
}

std::vector<std::uint8_t> DamagedStream() {
  std::vector<std::uint8_t> bytes = packwriter::EncodeJpeg(MarkedPicture(0, 128));
  bytes.resize(bytes.size() / 3);  // a truncated stream: the decoder gives up
  // In a JPEG stream 0xFF introduces a marker, so these bytes also break up the data that is left;
  // the first 200 bytes stay intact.
  for (std::size_t i = 200; i < bytes.size(); i += 7) bytes[i] = 0xFF;
  return bytes;
}

Frame::Frame(int width, int height, int tolerance)
    : width_(width),
      height_(height),
      tolerance_(tolerance),
      pixels_(static_cast<std::size_t>(width) * height * 3) {
  // Rows must be packed without padding, as the buffer and At expect. With the default alignment
  // of 4, a width of 101 would take 304 bytes a row instead of 303 and run past the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
}

Rgb Frame::At(int x, int y) const {
  // OpenGL delivers the bottom row first, so the row is flipped: at height 100, y = 0 reads row
  // 99. The point must lie inside the frame.
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 3];
  return {p[0], p[1], p[2]};
}

bool Frame::IsBlack(int x, int y) const {
  const Rgb c = At(x, y);
  return c.r + c.g + c.b == 0;
}

// Three outcomes: nothing for black, kUntextured for a lit pixel that carries no mark, otherwise
// the slot.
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

// Counts the start pixel without testing it, then walks both ways to the first black pixel or the
// frame's edge. With pixels 10 to 19 lit, a horizontal run from 12 is 1 + 2 + 7 = 10. dx and dy
// must not both be zero, or a lit start pixel never ends the walk.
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
  // The points follow MarkedPicture's quadrant order, top left, top right, bottom left, bottom
  // right, so a mirrored or turned picture fails even when its slot is right.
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

// The path is the same for every instance, so only one may live at a time: a second would
// overwrite the file, and the first to go would delete it.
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
  // Shape 0 takes three pictures, any other shape as many as its number. Slots not listed keep an
  // empty stream, and a listed slot must be below this count.
  const int faces = shape == 0 ? 3 : shape;
  pkg.pictures.resize(static_cast<std::size_t>(faces));
  for (int k : slots)
    pkg.pictures[static_cast<std::size_t>(k)] = packwriter::EncodeJpeg(MarkedPicture(k, pictureSize));
  return pkg;
}

void PumpMessages(DWORD milliseconds) {
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps. The queue is
  // emptied at least once, even for 0 milliseconds.
  const DWORD start = GetTickCount();
  MSG message;
  do {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(1);
  } while (GetTickCount() - start < milliseconds);
}

SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

SceneHost::SceneHost(int width, int height) : width_(width), height_(height) {
  RegisterClasses();
  // A popup without a border has a client area of exactly width by height, so the scene fills it.
  host_ = CreateWindowExA(0, kHostClass, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                          nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

SceneHost::~SceneHost() {
  DestroyScene();
  DestroyWindow(host_);
}

HWND SceneHost::CreateScene() {
  if (StartScene()) WaitForPictures();
  return scene_;
}

// Returns without waiting for the pictures, so a test can look at a scene that is still loading;
// CreateScene adds the wait.
HWND SceneHost::StartScene() {
  // The styles the saver window gives its scene.
  scene_ = CreateWindowExA(0, scene::kSceneWindowClass, "",
                           WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                           width_, height_, host_, nullptr, GetModuleHandleA(nullptr), nullptr);
  return scene_;
}

void SceneHost::WaitForPictures() const {
  constexpr DWORD kPatienceMs = 60000;
  const DWORD start = GetTickCount();
  MSG message;
  while (scene::IsLoadingPictures(scene_) && GetTickCount() - start < kPatienceMs) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    // Checked again because the messages just handled may have ended the loading. The 1 ms timeout
    // keeps the state polled even when no message arrives.
    if (scene::IsLoadingPictures(scene_)) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  // Carries out a pending paint now, so that a following read does not see an older frame.
  UpdateWindow(scene_);
}

void SceneHost::DestroyScene() {
  if (scene_) DestroyWindow(scene_);
  // Cleared so that the destructor can call this again after a test has already destroyed the
  // scene.
  scene_ = nullptr;
}

Frame ReadSceneFrame(HWND scene) {
  RECT client{};
  GetClientRect(scene, &client);
  const HWND drawable = scene::SceneGlWindow(scene);
  const HDC dc = GetDC(drawable);
  // The pixels belong to the window, not to a context, so a temporary context can read what the
  // scene drew. The window must already have its pixel format.
  const HGLRC reader = wglCreateContext(dc);
  wglMakeCurrent(dc, reader);
  glReadBuffer(GL_BACK);
  Frame frame(client.right, client.bottom, kJpegTolerance);
  // The thread is left with no current context; code that had one must make it current again.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(reader);
  ReleaseDC(drawable, dc);
  return frame;
}

Frame SceneHost::Read() const { return ReadSceneFrame(scene_); }

// The picture must be centred in the window and reach more than 30 pixels from the centre both
// ways, or the sample points miss it.
std::string SceneHost::CentreMismatch(int slot) const {
  return UprightMismatch(Read(), CentreX(), CentreY(), kUprightOffset, slot);
}

}  // namespace scene_fixtures
