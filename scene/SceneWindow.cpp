#include "scene/SceneWindow.h"

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "music/Songs.h"
#include "package/DataFolder.h"
#include "package/FaceTexture.h"
#include "package/ImageExtract.h"
#include "package/PackageReader.h"
#include "package/PackedDib.h"
#include "scene/FaceSlots.h"
#include "scene/ImageTempPath.h"
#include "scene/SceneGl.h"
#include "scene/SceneRules.h"

namespace scene {

namespace {

constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT_PTR kPauseTimer = 2;
constexpr UINT kFastTickMs = 25;
constexpr UINT kSlowTickMs = 1200;
constexpr int kFullTurn = 360;
constexpr UINT kMciNotify = 953;  // MM_MCINOTIFY

// Everything one scene window owns; there is one scene window at a time.
struct SceneState {
  package::SceneSettings settings;
  FaceSlots slots;
  SlotTextures textures;
  std::array<std::uint32_t, package::kMaxSlideshowImages> imageOrder{};
  int imageCount = 0;  // slideshow pictures in imageOrder
  int orderIndex = 0;
  SceneAngles angles;
  HGLRC context = nullptr;
  HPALETTE displayPalette = nullptr;
  UINT_PTR animationTimer = 0;  // 0 while the slideshow's pause timer runs
  UINT songDevice = 0;
  package::PathBuffer packagePath = {};
  package::PathBuffer imageTempPath = {};
};

SceneState scene;

bool IsSlideshow() { return scene.settings.shape == package::kSlideshow; }

int SlotsInUse() { return IsSlideshow() ? kSlideshowCreationSlots : ShapeSlotCount(scene.settings.shape); }

void ResetScene() {
  scene = SceneState{};
  srand(GetTickCount());
  scene.angles.orbitTilt = static_cast<std::uint32_t>(rand() % kFullTurn);
}

void ReadImageOrder(package::PackageFile& file, std::uint32_t directory) {
  scene.orderIndex = 0;
  scene.imageCount = SlideshowImageCount(scene.settings.imageCount);
  for (int i = 0; i < scene.imageCount; ++i) {
    scene.imageOrder[static_cast<std::size_t>(i)] =
        file.ReadImageOffset(directory, static_cast<std::uint32_t>(i));
  }
  if (!scene.settings.keepOrder) {
    ShuffleImageOrder(std::span(scene.imageOrder).first(static_cast<std::size_t>(scene.imageCount)),
                      scene.settings.fixedFirst, [] { return rand(); });
  }
}

void LoadPicture(int slot, std::uint32_t offset) {
  if (package::ExtractImage(scene.packagePath, scene.imageTempPath, static_cast<std::int32_t>(offset))) {
    scene.slots[static_cast<std::size_t>(slot)].dib = package::LoadPackedDib(scene.imageTempPath);
  }
}

void LoadPictures(package::PackageFile& file, std::uint32_t directory) {
  if (IsSlideshow()) {
    if (scene.imageCount == 0) return;
    for (int k = 0; k < kSlideshowCreationSlots; ++k) {
      LoadPicture(k, scene.imageOrder[static_cast<std::size_t>(k % scene.imageCount)]);
    }
    return;
  }
  for (int k = 0; k < SlotsInUse(); ++k) {
    const std::uint32_t offset = file.ReadImageOffset(directory, static_cast<std::uint32_t>(k));
    if (offset != 0) LoadPicture(k, offset);
  }
}

int ClientWidth(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return client.right - client.left;
}

// Settings, image order, music and pictures: everything read from the package, which
// is closed again when this returns.
bool ReadPackage(HWND window) {
  const auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
  if (!package::FormPackagePath(module, scene.packagePath)) return false;
  package::PackageFile file(scene.packagePath);
  if (!file.IsOpen()) return false;

  scene.settings = file.ReadSceneSettings();
  const std::string title = file.ReadTitle().text;
  const std::uint32_t directory = file.DirectoryPosition();
  if (IsSlideshow()) ReadImageOrder(file, directory);
  music::StartSongs(window, scene.packagePath, title.c_str(), scene.songDevice);

  ChooseImageTempPath(ClientWidth(window), scene.imageTempPath);
  LoadPictures(file, directory);
  DeleteFileA(scene.imageTempPath);
  return true;
}

void CreateRenderingContext(HDC dc) {
  SetScenePixelFormat(dc);
  scene.displayPalette = package::CreateDisplayPalette(dc);
  scene.context = wglCreateContext(dc);
  SelectPalette(dc, scene.displayPalette, FALSE);
  RealizePalette(dc);
}

void BuildScene(HWND window) {
  {
    WindowDC dc(window);
    CreateRenderingContext(dc.get());
    CurrentContext current(dc.get(), scene.context);
    PrepareFaceTextures(window, scene.slots, 0, SlotsInUse(), scene.displayPalette);
    glEnable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    BuildSceneLists(scene.settings.shape, scene.imageCount, scene.slots, scene.textures);
  }
  WindowDC dc(window);
  CurrentContext current(dc.get(), scene.context);
  ApplyTextureState(scene.textures);
}

void StartAnimationTimer(HWND window) {
  scene.animationTimer =
      SetTimer(window, kAnimationTimer, scene.settings.slowTicks ? kSlowTickMs : kFastTickMs, nullptr);
}

LRESULT OnCreate(HWND window) {
  ResetScene();
  if (!ReadPackage(window)) return -1;
  BuildScene(window);
  StartAnimationTimer(window);
  return 0;
}

LRESULT OnDestroy(HWND window) {
  music::StopSongs(scene.songDevice);
  KillTimer(window, scene.animationTimer != 0 ? kAnimationTimer : kPauseTimer);
  wglMakeCurrent(nullptr, nullptr);
  if (scene.context) wglDeleteContext(scene.context);
  if (scene.displayPalette) DeleteObject(scene.displayPalette);
  // The lists and texture objects went with the context.
  scene.textures.Forget();
  ReleaseFaceSlots(scene.slots);
  scene.context = nullptr;
  scene.displayPalette = nullptr;
  return 0;
}

LRESULT OnSize(HWND window, int width, int height) {
  {
    WindowDC dc(window);
    CurrentContext current(dc.get(), scene.context);
    ApplyProjection(width, height);
  }
  InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  const HPALETTE previous = SelectPalette(dc, scene.displayPalette, FALSE);
  RealizePalette(dc);
  wglMakeCurrent(dc, scene.context);
  DrawFrame(scene.settings, scene.angles);
  glFlush();
  SwapBuffers(dc);
  SelectPalette(dc, previous, TRUE);
  wglMakeCurrent(nullptr, nullptr);
  EndPaint(window, &paint);
  return 0;
}

LRESULT OnTimer(HWND window) {
  if (!IsSlideshow()) {
    const auto& s = scene.settings;
    AdvanceShapeAngles(scene.angles, s.spinStepX, s.spinStepY, s.spinStepZ, s.orbitStep);
  }
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}

LRESULT RealizeScenePalette(HWND window) {
  WindowDC dc(window);
  const HPALETTE previous = SelectPalette(dc.get(), scene.displayPalette, FALSE);
  const UINT realized = RealizePalette(dc.get());
  wglMakeCurrent(dc.get(), scene.context);
  wglMakeCurrent(nullptr, nullptr);
  SelectPalette(dc.get(), previous, TRUE);
  if (realized != 0) InvalidateRect(window, nullptr, TRUE);
  return static_cast<LRESULT>(realized);
}

LRESULT OnPaletteChanged(HWND window, WPARAM changer, LPARAM lParam) {
  if (reinterpret_cast<HWND>(changer) == window)
    return DefWindowProcA(window, WM_PALETTECHANGED, changer, lParam);
  return RealizeScenePalette(window);
}

LRESULT OnSongNotify(WPARAM notifyCode) {
  music::SongFinished(notifyCode, scene.songDevice);
  return 0;
}

}  // namespace

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_DESTROY:
      return OnDestroy(window);
    case WM_SIZE:
      return OnSize(window, LOWORD(lParam), HIWORD(lParam));
    case WM_PAINT:
      return OnPaint(window);
    case WM_ERASEBKGND:
      return 1;  // every frame covers the whole window
    case WM_TIMER:
      return OnTimer(window);
    case WM_QUERYNEWPALETTE:
      return RealizeScenePalette(window);
    case WM_PALETTECHANGED:
      return OnPaletteChanged(window, wParam, lParam);
    case kMciNotify:
      return OnSongNotify(wParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace scene
