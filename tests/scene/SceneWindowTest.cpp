// The scene window as the saver window runs it: a disabled child created from the
// package beside the program, its frames read back from the screen's front buffer.
#include "scene/SceneWindow.h"

#include <windows.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/WineHiddenGlChild.h"
#include "tests/package/PictureFixtures.h"
#include "tests/scene/SceneFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

using scene_fixtures::Frame;
using scene_fixtures::InstalledPackage;
using scene_fixtures::kUntextured;
using scene_fixtures::MarkedPackage;
using scene_fixtures::PumpMessages;
using scene_fixtures::SceneHost;

TEST(SceneWindow, FacesShowThePackagesPictures) {
  struct Case {
    const char* name;
    packwriter::Package pkg;
    int x, y;   // where to look, from the centre
    int shows;  // slot, upright and unmirrored, or kUntextured
  };
  // The slideshows tick slowly so that their pages still rest where they start.
  auto fixedFirst = MarkedPackage(0, {0, 1, 2});
  fixedFirst.settings.fixedFirst = true;
  fixedFirst.settings.slowTicks = true;
  auto keepOrder = MarkedPackage(0, {0, 1, 2});
  keepOrder.settings.keepOrder = true;
  keepOrder.settings.slowTicks = true;
  auto damaged = MarkedPackage(6, {1, 2, 3, 4, 5});
  damaged.pictures[0] = scene_fixtures::DamagedStream();
  // At page distance 8 the right page's centre lies 184 pixels right of the centre.
  const Case cases[] = {
      {"cube", MarkedPackage(6, {0, 1, 2, 3, 4, 5}), 0, 0, 0},
      {"panel", MarkedPackage(2, {0, 1}), 0, 0, 0},
      {"pyramid", MarkedPackage(5, {0, 1, 2, 3, 4}), 0, 0, 0},
      {"cube, entry 0 without picture", MarkedPackage(6, {1, 2, 3, 4, 5}), 0, 0, kUntextured},
      {"cube, entry 0 damaged", damaged, 0, 0, kUntextured},
      {"slideshow in directory order", keepOrder, 184, 0, 0},
      {"slideshow, first picture fixed", fixedFirst, 184, 0, 0},
  };
  SceneHost host(1024, 768);
  for (const Case& c : cases) {
    InstalledPackage installed(c.pkg);
    ASSERT_TRUE(host.CreateScene()) << c.name;
    PumpMessages(100);
    const Frame frame = host.Read();
    const int x = host.CentreX() + c.x, y = host.CentreY() + c.y;
    if (c.shows == kUntextured) {
      EXPECT_EQ(frame.SlotAt(x, y), kUntextured) << c.name;
    } else {
      EXPECT_EQ(scene_fixtures::UprightMismatch(frame, x, y, 30, c.shows), "") << c.name;
    }
    host.DestroyScene();
  }
}

// A package whose six faces carry the same marked picture of slot `slot` at `size`.
packwriter::Package CubeOfOnePicture(int slot, int size) {
  packwriter::Package pkg = MarkedPackage(6, {});
  const auto stream = packwriter::EncodeJpeg(scene_fixtures::MarkedPicture(slot, size));
  for (auto& picture : pkg.pictures) picture = stream;
  return pkg;
}

// A picture far larger than the screen makes a texture of what the face can show, from a
// picture decoded at a fraction of its size; the face still shows all of it, upright:
// near its centre and near its corners each quadrant lies where it belongs.
TEST(SceneWindow, LargePicturesShowUprightAndWhole) {
  InstalledPackage installed(CubeOfOnePicture(3, 4096));
  SceneHost host(1024, 768);
  ASSERT_TRUE(host.CreateScene());
  const Frame frame = host.Read();
  // The front face spans 295 pixels at distance 10.
  for (const int offset : {30, 120})
    EXPECT_EQ(scene_fixtures::UprightMismatch(frame, host.CentreX(), host.CentreY(), offset, 3), "")
        << offset;
}

// Creation returns while the pictures are still being decoded, and a scene that goes
// away then stops its workers at once: nothing is shown, nothing is left.
TEST(SceneWindow, DestroyedWhilePicturesDecodeItEndsAtOnceAndLeavesNoFile) {
  const testing_support::ScopedTempFolder temp("teardown");
  packwriter::Package pkg = MarkedPackage(6, {});
  const auto photo = picture_fixtures::EncodeQuadrantPhoto(6000, 4000, 40);
  for (auto& picture : pkg.pictures) picture = photo;
  InstalledPackage installed(pkg);
  SceneHost host(1024, 768);
  ASSERT_TRUE(host.StartScene());
  EXPECT_TRUE(scene::IsLoadingPictures(host.scene())) << "the photos were decoded before creation returned";
  const DWORD start = GetTickCount();
  host.DestroyScene();
  EXPECT_LT(GetTickCount() - start, 500u);
  EXPECT_EQ(testing_support::FolderEntries(temp.path()), std::vector<std::string>{});
}

TEST(SceneWindow, TimerTicksSpinTheShape) {
  auto pkg = MarkedPackage(6, {0, 1, 2, 3, 4, 5});
  pkg.settings.slowTicks = true;  // 1200 ms a tick: long enough to look at each face
  pkg.settings.spinStepY = 90;
  InstalledPackage installed(pkg);
  SceneHost host(640, 480);
  ASSERT_TRUE(host.CreateScene());
  PumpMessages(200);
  EXPECT_EQ(host.CentreMismatch(0), "");
  PumpMessages(1300);
  EXPECT_EQ(host.CentreMismatch(2), "");
}

TEST(SceneWindow, MissingPackageFailsCreation) {
  DeleteFileA(InstalledPackage::Path().c_str());
  SceneHost host(320, 240);
  EXPECT_EQ(host.CreateScene(), nullptr);
}

TEST(SceneWindow, ErasingIsLeftToTheFrames) {
  InstalledPackage installed(MarkedPackage(2, {0, 1}));
  SceneHost host(320, 240);
  const HWND scene = host.CreateScene();
  ASSERT_TRUE(scene);
  EXPECT_EQ(SendMessageA(scene, WM_ERASEBKGND, 0, 0), 1);
}

// Whether the pop-up that draws the scene under Wine lies where the scene window lies,
// and shows when it shows, within a few of its looks (it looks every 50 ms).
bool PopUpFollows(HWND scene, HWND popUp) {
  constexpr int kLooks = 60;
  for (int look = 0; look < kLooks; ++look) {
    RECT sceneRect, popUpRect;
    GetWindowRect(scene, &sceneRect);
    GetWindowRect(popUp, &popUpRect);
    if (EqualRect(&sceneRect, &popUpRect) && IsWindowVisible(scene) == IsWindowVisible(popUp)) return true;
    PumpMessages(50);
  }
  return false;
}

// Under Wine the frames are drawn on an owned pop-up over the scene window, which must
// keep to the scene window wherever it goes, never be what the mouse is over (the saver
// window beneath takes it) and go with the scene. Elsewhere the scene draws on itself.
TEST(SceneWindow, UnderWineItsPopUpKeepsToItAndLetsTheMouseThrough) {
  InstalledPackage installed(MarkedPackage(2, {0, 1}));
  SceneHost host(320, 240);
  const HWND scene = host.CreateScene();
  ASSERT_TRUE(scene);
  const HWND popUp = scene::SceneGlWindow(scene);
  if (!scene::WineHidesGlChildren()) {
    EXPECT_EQ(popUp, scene);
    return;
  }
  ASSERT_NE(popUp, scene);
  EXPECT_EQ(GetWindow(popUp, GW_OWNER), host.window());
  EXPECT_TRUE(PopUpFollows(scene, popUp));
  RECT place;
  GetWindowRect(scene, &place);
  const HWND under = WindowFromPoint({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
  EXPECT_NE(under, popUp);
  EXPECT_NE(under, scene);  // a disabled child: the mouse goes to its parent

  constexpr UINT kQuietly = SWP_NOZORDER | SWP_NOACTIVATE;
  struct Change {
    const char* what;
    HWND window;
    int x, y, width, height;
    UINT flags;
  };
  const Change changes[] = {
      {"the host moves", host.window(), 40, 30, 0, 0, SWP_NOSIZE | kQuietly},
      {"the scene moves and shrinks", scene, 10, 20, 200, 100, kQuietly},
      {"the host hides", host.window(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | kQuietly | SWP_HIDEWINDOW},
      {"the host shows again", host.window(), 0, 0, 0, 0,
       SWP_NOMOVE | SWP_NOSIZE | kQuietly | SWP_SHOWWINDOW},
  };
  for (const Change& c : changes) {
    SetWindowPos(c.window, nullptr, c.x, c.y, c.width, c.height, c.flags);
    EXPECT_TRUE(PopUpFollows(scene, popUp)) << c.what;
  }
  host.DestroyScene();
  EXPECT_FALSE(IsWindow(popUp));
}

// On a true-colour display RealizePalette maps no entry, so realising answers 0 just as
// DefWindowProc does, and nothing needs repainting. What tells the two answers apart is
// the rendering context: realising makes the scene's context current for a moment and
// then leaves the thread with none, while DefWindowProc leaves the thread's context be.
TEST(SceneWindow, PaletteChangedByItsOwnRealisationIsNotRealisedAgain) {
  InstalledPackage installed(MarkedPackage(2, {0, 1}));
  SceneHost host(320, 240);
  const HWND scene = host.CreateScene();
  ASSERT_TRUE(scene);
  // A context of the test's own, on the window that carries the scene's pixel format.
  const HWND drawable = scene::SceneGlWindow(scene);
  const HDC dc = GetDC(drawable);
  const HGLRC ours = wglCreateContext(dc);
  ASSERT_TRUE(ours);
  struct Case {
    const char* what;
    HWND changer;
    HGLRC currentAfter;
  };
  const Case cases[] = {
      {"its own realisation", scene, ours},
      {"another window's realisation", host.window(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(wglMakeCurrent(dc, ours));
    EXPECT_EQ(SendMessageA(scene, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(c.changer), 0), 0);
    EXPECT_EQ(wglGetCurrentContext(), c.currentAfter);
  }
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(ours);
  ReleaseDC(drawable, dc);
}

// Pictures are decoded in memory: neither a creation nor a teardown amid the decoding
// leaves anything in the temp folder.
TEST(SceneWindow, CreationLeavesTheTempFolderAsItWas) {
  const testing_support::ScopedTempFolder temp("creation");
  InstalledPackage installed(MarkedPackage(6, {0, 1, 2, 3, 4, 5}));
  SceneHost host(1024, 768);
  ASSERT_TRUE(host.CreateScene());
  EXPECT_EQ(host.CentreMismatch(0), "");
  EXPECT_EQ(testing_support::FolderEntries(temp.path()), std::vector<std::string>{});
}

// Focus loss and the delay timer destroy and create the scene again and again within
// one run: every creation must start afresh and every teardown give everything back.
TEST(SceneSoak, RepeatedCreationAndLongRunsKeepMemoryAndPictures) {
  constexpr int kWarmUp = 20, kCycles = 300, kCheckEvery = 25, kFrames = 3000;
  constexpr SIZE_T kAllowedGrowth = 16u << 20;  // a leaked set of textures is 6 x 256 KiB a cycle
  auto pkg = MarkedPackage(6, {0, 1, 2, 3, 4, 5}, 256);
  pkg.settings.cloneCount = 2;
  InstalledPackage installed(pkg);
  SceneHost host(320, 240);
  SIZE_T baseline = 0;
  for (int cycle = 0; cycle < kWarmUp + kCycles; ++cycle) {
    ASSERT_TRUE(host.CreateScene()) << cycle;
    if (cycle % kCheckEvery == 0) {
      ASSERT_EQ(host.CentreMismatch(0), "") << "creation " << cycle;
    }
    host.DestroyScene();
    if (cycle + 1 == kWarmUp) baseline = scene_fixtures::PrivateBytes();
  }
  EXPECT_LT(scene_fixtures::PrivateBytes(), baseline + kAllowedGrowth);

  pkg.settings.spinStepX = 3;
  pkg.settings.spinStepY = -6;
  pkg.settings.orbitStep = 6;
  InstalledPackage spinning(pkg);
  const HWND scene = host.CreateScene();
  ASSERT_TRUE(scene);
  const SIZE_T running = scene_fixtures::PrivateBytes();
  for (int frame = 0; frame < kFrames; ++frame) {
    SendMessageA(scene, WM_TIMER, 1, 0);
    UpdateWindow(scene);
  }
  EXPECT_LT(scene_fixtures::PrivateBytes(), running + kAllowedGrowth);
  // 3000 ticks bring every angle back to where it started (3000 x 3 and 3000 x 6 are whole turns).
  EXPECT_EQ(host.CentreMismatch(0), "");
}

// Creations of a cube of camera-sized pictures give back what they take: the workers'
// bitmaps and texels go as soon as each texture is uploaded.
TEST(SceneSoak, RepeatedCreationWithLargePicturesKeepsMemory) {
  constexpr int kWarmUp = 10, kCycles = 100;
  constexpr SIZE_T kAllowedGrowth = 16u << 20;
  InstalledPackage installed(CubeOfOnePicture(2, 4096));
  SceneHost host(1024, 768);
  SIZE_T baseline = 0;
  for (int cycle = 0; cycle < kWarmUp + kCycles; ++cycle) {
    ASSERT_TRUE(host.CreateScene()) << cycle;
    if (cycle % 25 == 0) {
      ASSERT_EQ(host.CentreMismatch(2), "") << "creation " << cycle;
    }
    host.DestroyScene();
    if (cycle + 1 == kWarmUp) baseline = scene_fixtures::PrivateBytes();
  }
  EXPECT_LT(scene_fixtures::PrivateBytes(), baseline + kAllowedGrowth);
}

}  // namespace
