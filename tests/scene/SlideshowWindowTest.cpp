// The slideshow as the scene window runs it: turns and pauses driven tick by tick
// through WM_TIMER, or by the window's own timers, with the pages read back from the
// scene's drawable after each step.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/scene/SceneFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

using scene_fixtures::Frame;
using scene_fixtures::InstalledPackage;
using scene_fixtures::kUntextured;
using scene_fixtures::SceneHost;

constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT_PTR kPauseTimer = 2;
// More ticks than any turn takes; ticks that come while the page rests change nothing.
constexpr int kTicksPastAnyTurn = 400;
constexpr int kUprightOffset = 60;

// A slideshow of pictures that name themselves: marked pictures (0..5, upright checks)
// or numbered ones. Directory order, slow ticks and a long pause, so that only the
// test's own timer messages move it.
packwriter::Package Slideshow(int pictures, bool numbered = false, int pictureSize = 128) {
  packwriter::Package pkg = scene_fixtures::MarkedPackage(0, {}, pictureSize);
  pkg.pictures.clear();
  for (int k = 0; k < pictures; ++k) {
    pkg.pictures.push_back(packwriter::EncodeJpeg(numbered ? scene_fixtures::NumberedPicture(k, pictureSize)
                                                           : scene_fixtures::MarkedPicture(k, pictureSize)));
  }
  pkg.settings.keepOrder = true;
  pkg.settings.slowTicks = true;
  pkg.settings.pauseSeconds = 100;
  pkg.settings.turnStep = -5;
  return pkg;
}

void Repaint(HWND scene) { UpdateWindow(scene); }

void Turn(HWND scene) {
  for (int tick = 0; tick < kTicksPastAnyTurn; ++tick) SendMessageA(scene, WM_TIMER, kAnimationTimer, 0);
  Repaint(scene);
}

void EndPause(const SceneHost& host) {
  SendMessageA(host.scene(), WM_TIMER, kPauseTimer, 0);
  host.WaitForPictures();
}

// The pictures on the two halves of the book; nothing for black, kUntextured for the
// lit material.
struct View {
  std::optional<int> right, left;
  bool operator==(const View&) const = default;
};

std::ostream& operator<<(std::ostream& out, const std::optional<int>& picture) {
  return picture ? out << *picture : out << "none";
}

std::ostream& operator<<(std::ostream& out, const View& view) {
  return out << "{right " << view.right << ", left " << view.left << "}";
}

// At page distance 8 a page's centre lies 184 pixels from the spine on a 1024 x 768
// window (2 units at 92 pixels a unit).
struct Book {
  explicit Book(int width, int height) : host(width, height), pageOffset(width * 184 / 1024) {}
  int RightX() const { return host.CentreX() + pageOffset; }
  int LeftX() const { return host.CentreX() - pageOffset; }
  SceneHost host;
  int pageOffset;
};

// Looked at inside the top left quadrant of each page: at the centre the JPEG blurs
// the four quadrants' colours into each other.
View MarkedView(const Book& book) {
  const Frame frame = book.host.Read();
  const int y = book.host.CentreY() - kUprightOffset;
  return {frame.SlotAt(book.RightX() - kUprightOffset, y), frame.SlotAt(book.LeftX() - kUprightOffset, y)};
}

// The pictures of `view` show upright and unmirrored on both halves.
std::string UprightMismatch(const Book& book, const View& view) {
  const Frame frame = book.host.Read();
  std::string mismatch;
  if (view.right && *view.right >= 0)
    mismatch += scene_fixtures::UprightMismatch(frame, book.RightX(), book.host.CentreY(), kUprightOffset,
                                                *view.right);
  if (view.left && *view.left >= 0)
    mismatch +=
        scene_fixtures::UprightMismatch(frame, book.LeftX(), book.host.CentreY(), kUprightOffset, *view.left);
  return mismatch;
}

constexpr std::optional<int> kNothing = std::nullopt;

TEST(SlideshowWindow, PagesTurnRestAndReloadInOrder) {
  struct Case {
    const char* name;
    packwriter::Package pkg;
    // Created, then turned, reloaded, turned, reloaded, turned.
    std::vector<View> views;
  };
  auto fixedFirst = Slideshow(5);
  fixedFirst.settings.fixedFirst = true;
  auto onlyFixedFirst = Slideshow(1);
  onlyFixedFirst.settings.fixedFirst = true;
  auto thirdMissing = Slideshow(5);
  thirdMissing.pictures[3] = scene_fixtures::DamagedStream();
  auto firstMissing = Slideshow(5);
  firstMissing.pictures[1] = scene_fixtures::DamagedStream();
  auto neverLands = Slideshow(5);
  neverLands.settings.turnStep = -7;
  auto standsStill = Slideshow(5);
  standsStill.settings.turnStep = 0;
  const std::vector<View> inOrder = {{0, kNothing}, {2, 1}, {2, 1}, {4, 3}, {4, 3}, {1, 0}};
  const Case cases[] = {
      // The first turn keeps the right page of the creation: picture 2, not slot 4's.
      {"five in directory order", Slideshow(5), inOrder},
      // After picture 4 the order goes on with 1: picture 0 never comes back.
      {"five, first fixed", fixedFirst, {{0, kNothing}, {2, 1}, {2, 1}, {4, 3}, {4, 3}, {2, 1}}},
      {"two: front 0, back 1", Slideshow(2), {{0, kNothing}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}},
      {"one, first fixed: it stays", onlyFixedFirst, {{0, kNothing}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      // Slot 3 empty after the first pause: the back shows the front's picture. After
      // the second, slot 1 is empty and the left page shows the right page's picture.
      {"picture 3 damaged", thirdMissing, {{0, kNothing}, {2, 1}, {2, 1}, {4, 2}, {4, 1}, {1, 0}}},
      // Slot 1 empty at creation and after the first pause; slot 4 empty after the
      // second, which leaves the right page untextured once the third turn has ended.
      {"picture 1 damaged", firstMissing, {{0, kNothing}, {2, 0}, {2, 4}, {4, 3}, {4, 3}, {kUntextured, 0}}},
      {"step -7 never lands on 180", neverLands, inOrder},
      {"step 0 turns at once", standsStill, inOrder},
  };
  Book book(1024, 768);
  for (const Case& c : cases) {
    InstalledPackage installed(c.pkg);
    const HWND scene = book.host.CreateScene();
    ASSERT_TRUE(scene) << c.name;
    for (std::size_t step = 0; step < c.views.size(); ++step) {
      if (step > 0) step % 2 == 1 ? Turn(scene) : EndPause(book.host);
      EXPECT_EQ(MarkedView(book), c.views[step]) << c.name << ", step " << step;
      EXPECT_EQ(UprightMismatch(book, c.views[step]), "") << c.name << ", step " << step;
    }
    book.host.DestroyScene();
  }
}

// Which of the two timers run, found by killing each and starting again the one that ran.
std::vector<UINT_PTR> RunningTimers(HWND scene) {
  std::vector<UINT_PTR> running;
  for (const UINT_PTR timer : {kAnimationTimer, kPauseTimer}) {
    if (KillTimer(scene, timer)) {
      running.push_back(timer);
      SetTimer(scene, timer, USER_TIMER_MAXIMUM, nullptr);
    }
  }
  return running;
}

TEST(SlideshowWindow, TeardownKillsTheTimerThatRuns) {
  InstalledPackage installed(Slideshow(5));
  Book book(320, 240);
  for (const bool resting : {false, true}) {
    const HWND scene = book.host.CreateScene();
    ASSERT_TRUE(scene);
    if (resting) Turn(scene);
    EXPECT_EQ(RunningTimers(scene), std::vector<UINT_PTR>{resting ? kPauseTimer : kAnimationTimer})
        << resting;
    SendMessageA(scene, WM_DESTROY, 0, 0);
    EXPECT_EQ(RunningTimers(scene), std::vector<UINT_PTR>{}) << resting;
    book.host.DestroyScene();
  }
}

// The pictures on the two halves, when both show a numbered picture.
std::optional<std::pair<int, int>> NumberedView(const Book& book) {
  const Frame frame = book.host.Read();
  const auto left = frame.NumberAt(book.LeftX(), book.host.CentreY());
  const auto right = frame.NumberAt(book.RightX(), book.host.CentreY());
  if (!left || !right) return std::nullopt;
  return std::pair{*left, *right};
}

// Resting after turn t (from 1): picture 2t - 1 on the left, 2t on the right.
std::pair<int, int> RestAfterTurn(int turn, int pictures) {
  return {(2 * turn - 1) % pictures, 2 * turn % pictures};
}

TEST(SlideshowWindow, ItsOwnTimersTurnThePagesInOrder) {
  constexpr int kPictures = 8, kSampleMs = 40, kRunMs = 6000;
  // A rest lasts the pause of 1 s; within a turn of 6 ticks no view of its own lasts more
  // than two ticks (50 ms).
  constexpr int kRestSamples = 4;
  auto pkg = Slideshow(kPictures, true);
  pkg.settings.slowTicks = false;
  pkg.settings.pauseSeconds = 1;
  pkg.settings.turnStep = -30;
  InstalledPackage installed(pkg);
  Book book(640, 480);
  ASSERT_TRUE(book.host.CreateScene());

  std::vector<std::pair<std::pair<int, int>, int>> runs;  // views seen in a row, and for how many samples
  for (DWORD start = GetTickCount(); GetTickCount() - start < kRunMs;) {
    scene_fixtures::PumpMessages(kSampleMs);
    const auto view = NumberedView(book);
    if (!view) continue;
    if (runs.empty() || runs.back().first != *view) runs.push_back({*view, 0});
    ++runs.back().second;
  }
  std::vector<std::pair<int, int>> rests;
  for (const auto& [view, samples] : runs) {
    if (samples >= kRestSamples) rests.push_back(view);
  }
  ASSERT_GE(rests.size(), 3u);
  for (std::size_t i = 0; i < rests.size(); ++i) {
    EXPECT_EQ(rests[i], RestAfterTurn(static_cast<int>(i) + 1, kPictures)) << "rest " << i;
  }
}

// Hundreds of reloads of small pictures, and a hundred of camera-sized ones (decoded
// while the pause runs): every page shows its picture and memory comes back.
TEST(SlideshowSoak, HundredsOfReloadsKeepMemoryAndShowEveryPage) {
  constexpr SIZE_T kAllowedGrowth = 16u << 20;  // a leaked set of pages is 4 x 256 KiB a cycle
  const struct { int pictures, size, warmUp, cycles; } cases[] = {{30, 256, 20, 300}, {6, 4096, 10, 100}};
  for (const auto& c : cases) {
    const testing_support::ScopedTempFolder temp("soak" + std::to_string(c.size));
    auto pkg = Slideshow(c.pictures, true, c.size);
    pkg.settings.turnStep = -45;
    InstalledPackage installed(pkg);
    Book book(640, 480);
    const HWND scene = book.host.CreateScene();
    ASSERT_TRUE(scene);
    Turn(scene);
    SIZE_T baseline = 0;
    for (int cycle = 1; cycle <= c.warmUp + c.cycles; ++cycle) {
      EndPause(book.host);
      // The turning page's front now shows the picture that rested on the right, the left
      // page the one its back showed.
      ASSERT_EQ(NumberedView(book), RestAfterTurn(cycle, c.pictures)) << c.size << ", reload " << cycle;
      Turn(scene);
      ASSERT_EQ(NumberedView(book), RestAfterTurn(cycle + 1, c.pictures)) << c.size << ", turn " << cycle + 1;
      if (cycle == c.warmUp) baseline = scene_fixtures::PrivateBytes();
    }
    const SIZE_T after = scene_fixtures::PrivateBytes();
    std::printf("%d-pixel pictures: private bytes after %d reloads: %zu KiB, after %d more: %zu KiB\n",
                c.size, c.warmUp, baseline >> 10, c.cycles, after >> 10);
    EXPECT_LT(after, baseline + kAllowedGrowth) << c.size;
    book.host.DestroyScene();
    EXPECT_EQ(testing_support::FolderEntries(temp.path()), std::vector<std::string>{}) << c.size;
  }
}

}  // namespace
