#include "scene/SceneWindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "music/Songs.h"
#include "package/DataFolder.h"
#include "package/DisplayPalette.h"
#include "package/FaceTexture.h"
#include "package/ImageExtract.h"
#include "package/PackageReader.h"
#include "package/PackedDib.h"
#include "package/ScopedWin.h"
#include "scene/FaceSlots.h"
#include "scene/PageTurn.h"
#include "scene/PictureBatch.h"
#include "scene/SceneGl.h"
#include "scene/SceneRules.h"
#include "scene/WineHiddenGlChild.h"

namespace scene {

namespace {

constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT_PTR kPauseTimer = 2;
constexpr UINT kFastTickMs = 25;
constexpr UINT kSlowTickMs = 1200;
constexpr int kFullTurn = 360;
constexpr UINT kMciNotify = 953;  // MM_MCINOTIFY

// What the pictures being decoded are for: the scene's first build, or the slideshow's
// pages after a pause.
enum class Loading { kNothing, kCreation, kReload };

// Everything one scene window owns; there is one scene window at a time.
struct SceneState {
  package::SceneSettings settings;
  FaceSlots slots;
  SlotTextures textures;
  PageCycle pages;  // the slideshow's picture order and turn phase
  SceneAngles angles;
  HGLRC context = nullptr;
  HPALETTE displayPalette = nullptr;
  // The edge limit is the screen's from creation on, and the context's too once it exists.
  TextureTarget textureTarget;
  UINT_PTR animationTimer = 0;             // 0 while the slideshow's pause timer runs
  std::unique_ptr<PictureBatch> pictures;  // the latest batch, until the next one or the teardown
  Loading loading = Loading::kNothing;
  CarriedTextures carriedFrom = kNothingCarried;  // for the build the loading pictures are for
  // The jobs of the batch started at the beginning of a pause for the reload at its end.
  std::optional<std::vector<PictureJob>> decodedAhead;
  package::PathBuffer packagePath = {};
  bool displayOff = false;        // nobody sees the frames: nothing moves, nothing is drawn
  std::uint32_t pauseEndsAt = 0;  // tick count at which the running pause ends
  std::uint32_t pauseLeftMs = 0;  // what was left of the pause as the display went off
  std::unique_ptr<SceneSurface> surface;  // where the context draws, from creation to the teardown
};

SceneState scene;

// The window whose device context carries the rendering context.
HWND GlWindow(HWND window) { return scene.surface ? scene.surface->GlWindow() : window; }

bool IsSlideshow() { return scene.settings.shape == package::kSlideshow; }

int SlotsInUse() { return IsSlideshow() ? kSlideshowCreationSlots : ShapeSlotCount(scene.settings.shape); }

void ResetScene() {
  scene = SceneState{};
  srand(GetTickCount());
  scene.angles.orbitTilt = static_cast<std::uint32_t>(rand() % kFullTurn);
}

void ReadImageOrder(package::PackageFile& file, std::uint32_t directory) {
  PageCycle& pages = scene.pages;
  pages.orderIndex = 0;
  pages.imageCount = SlideshowImageCount(scene.settings.imageCount);
  for (int i = 0; i < pages.imageCount; ++i) {
    pages.imageOrder[static_cast<std::size_t>(i)] =
        file.ReadImageOffset(directory, static_cast<std::uint32_t>(i));
  }
  if (!scene.settings.keepOrder) {
    ShuffleImageOrder(std::span(pages.imageOrder).first(static_cast<std::size_t>(pages.imageCount)),
                      scene.settings.fixedFirst, [] { return rand(); });
  }
}

std::vector<PictureJob> CreationPictureJobs(package::PackageFile& file, std::uint32_t directory) {
  std::vector<PictureJob> jobs;
  if (IsSlideshow()) {
    for (int k = 0; k < kSlideshowCreationSlots; ++k) {
      if (const auto offset = PictureAt(scene.pages, k)) jobs.push_back({k, *offset});
    }
    return jobs;
  }
  for (int k = 0; k < SlotsInUse(); ++k) {
    const std::uint32_t offset = file.ReadImageOffset(directory, static_cast<std::uint32_t>(k));
    if (offset != 0) jobs.push_back({k, offset});
  }
  return jobs;
}

RECT ClientArea(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return client;
}

struct PackageContents {
  std::string title;
  std::vector<PictureJob> pictures;
};

// Settings, image order, title and where the pictures lie: everything read from the
// package, which is closed again when this returns.
std::optional<PackageContents> ReadPackage(HWND window) {
  const auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
  if (!package::FormPackagePath(module, scene.packagePath)) return std::nullopt;
  package::PackageFile file(scene.packagePath);
  if (!file.IsOpen()) return std::nullopt;

  scene.settings = file.ReadSceneSettings();
  PackageContents contents{file.ReadTitle().text, {}};
  const std::uint32_t directory = file.DirectoryPosition();
  if (IsSlideshow()) ReadImageOrder(file, directory);
  contents.pictures = CreationPictureJobs(file, directory);
  return contents;
}

void CreateRenderingContext(HDC dc) {
  SetScenePixelFormat(dc);
  scene.displayPalette = package::CreateDisplayPalette(dc);
  scene.context = wglCreateContext(dc);
  SelectPalette(dc, scene.displayPalette, FALSE);
  RealizePalette(dc);
}

void EnableTexturing() {
  glEnable(GL_TEXTURE_2D);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void ApplyTextureStateInOwnBracket(HWND window) {
  package::WindowDC dc(GlWindow(window));
  package::CurrentGlContext current(dc.get(), scene.context);
  ApplyTextureState(scene.textures);
}

// Every later build of lists: `build` with the context current, then, in a bracket of
// its own, the texture state.
template <typename Build>
void BuildLists(HWND window, Build build) {
  {
    package::WindowDC dc(GlWindow(window));
    package::CurrentGlContext current(dc.get(), scene.context);
    build();
  }
  ApplyTextureStateInOwnBracket(window);
}

// The earlier batch goes first: its workers stop before the new one's start.
void StartPictureBatch(HWND window, std::vector<PictureJob> jobs) {
  scene.pictures.reset();
  scene.decodedAhead.reset();
  scene.pictures = std::make_unique<PictureBatch>(scene.packagePath, std::move(jobs), scene.textureTarget.edgeLimit,
                                                  window);
}

void BeginLoading(Loading loading, const CarriedTextures& carriedFrom) {
  scene.loading = loading;
  scene.carriedFrom = carriedFrom;
}

FacePlacement PlacementOf(const package::SceneSettings& settings) {
  return {settings.shape, settings.distanceIndex, settings.orbitEnabled, settings.cloneCount};
}

// The rendering context is made, and readied for drawing faces, while the pictures are
// still being decoded; the batch learns what a texture may be.
void ReadyRenderingContext(HWND window) {
  package::WindowDC dc(GlWindow(window));
  CreateRenderingContext(dc.get());
  package::CurrentGlContext current(dc.get(), scene.context);
  // The workers make their textures with the screen's device context, not the scene
  // window's: getting a window's DC from another thread may wait on the window's own
  // thread, which may be waiting for the workers to stop.
  scene.textureTarget = {nullptr, scene.displayPalette,
                         std::min(package::MaxTextureSize(), scene.textureTarget.edgeLimit)};
  scene.pictures->StartTextures(scene.textureTarget);
  const RECT client = ClientArea(window);
  PrepareFaceDrawing(client.right, client.bottom);
  EnableTexturing();
}

void StartAnimationTimer(HWND window);

// Frames show the scene once its first build is done, until the teardown.
bool SceneIsBuilt() { return scene.context != nullptr && scene.loading != Loading::kCreation; }

// The pictures are all in: the lists take their objects, and the scene moves.
void FinishLoading(HWND window) {
  const Loading finished = std::exchange(scene.loading, Loading::kNothing);
  BuildLists(window, [finished] {
    EnableTexturing();
    scene.textures.Renew(scene.carriedFrom);
    glDisable(GL_ALPHA_TEST);
    if (finished == Loading::kCreation) {
      BuildSceneLists(scene.settings.shape, scene.pages.imageCount, scene.slots, scene.textures);
    } else {
      BuildReloadedPageLists(scene.slots, scene.textures);
    }
  });
  if (finished == Loading::kReload) scene.angles.spinY = RestartAngle(scene.settings.turnStep);
  if (!scene.displayOff) StartAnimationTimer(window);
  InvalidateRect(window, nullptr, FALSE);
}

// Uploads each picture that is done into its slot's new texture object, whose texels
// then go; once the batch has no picture left to come, finishes the build it was for.
LRESULT TakeReadyPictures(HWND window) {
  if (scene.loading == Loading::kNothing) return 0;
  std::vector<DonePicture> done = scene.pictures->TakeDone();
  if (!done.empty()) {
    package::WindowDC dc(GlWindow(window));
    package::CurrentGlContext current(dc.get(), scene.context);
    for (const DonePicture& picture : done) {
      scene.slots[static_cast<std::size_t>(picture.job.slot)] = {picture.texture.edge(), picture.job.offset};
      scene.textures.Specify(picture.job.slot, picture.texture);
    }
  }
  if (scene.pictures->IsComplete()) FinishLoading(window);
  return 0;
}

void StartAnimationTimer(HWND window) {
  scene.animationTimer =
      SetTimer(window, kAnimationTimer, scene.settings.slowTicks ? kSlowTickMs : kFastTickMs, nullptr);
}

// Creation returns while the pictures are still being decoded, so that the saver
// answers the user meanwhile; the scene shows nothing until they are in (FinishLoading).
LRESULT OnCreate(HWND window) {
  ResetScene();
  const std::optional<PackageContents> contents = ReadPackage(window);
  if (!contents) return -1;
  const RECT client = ClientArea(window);
  scene.textureTarget.edgeLimit = ScreenTextureEdge(PlacementOf(scene.settings), client.right, client.bottom);
  StartPictureBatch(window, contents->pictures);
  BeginLoading(Loading::kCreation, kNothingCarried);
  scene.surface = std::make_unique<SceneSurface>(window);
  music::StartSongs(window, scene.packagePath, contents->title.c_str());
  ReadyRenderingContext(window);
  return TakeReadyPictures(window);
}

LRESULT OnDestroy(HWND window) {
  music::StopSongs();
  KillTimer(window, scene.animationTimer != 0 ? kAnimationTimer : kPauseTimer);
  // The workers stop before the palette and the window they draw textures with go.
  scene.pictures.reset();
  wglMakeCurrent(nullptr, nullptr);
  if (scene.context) wglDeleteContext(scene.context);
  if (scene.displayPalette) DeleteObject(scene.displayPalette);
  scene.surface.reset();
  // The lists and texture objects went with the context.
  scene.textures.Forget();
  scene.slots = {};
  scene.loading = Loading::kNothing;
  scene.context = nullptr;
  scene.displayPalette = nullptr;
  return 0;
}

LRESULT OnSize(HWND window, int width, int height) {
  if (scene.surface) scene.surface->FollowScene();
  {
    package::WindowDC dc(GlWindow(window));
    package::CurrentGlContext current(dc.get(), scene.context);
    ApplyProjection(width, height);
  }
  InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT OnPaint(HWND window) {
  const package::PaintSession paint(window);
  if (!SceneIsBuilt() || scene.displayOff) return 0;  // the pictures are still coming, or nobody looks
  const HWND glWindow = GlWindow(window);
  std::optional<package::WindowDC> popUpDc;
  if (glWindow != window) popUpDc.emplace(glWindow);
  const HDC glDc = popUpDc ? popUpDc->get() : paint.dc();
  const package::ScopedRealizedPalette palette(glDc, scene.displayPalette, false);
  const package::CurrentGlContext current(glDc, scene.context);
  DrawFrame(scene.settings, scene.angles);
  glFlush();
  SwapBuffers(glDc);
  return 0;
}

// Once the scene is built, the texture target is known: the workers make textures at once.
void StartSlideshowBatch(HWND window, std::vector<PictureJob> jobs) {
  StartPictureBatch(window, std::move(jobs));
  scene.pictures->StartTextures(scene.textureTarget);
}

struct ReloadPlan {
  std::vector<PictureJob> jobs;  // the pictures to decode
  CarriedTextures carriedFrom;   // the slots whose picture the new slots take over
};

// Which pictures of the next pages the slots already hold, and which are to be decoded.
ReloadPlan PlanReload(const ReloadedPictures& pictures) {
  const ReloadSources sources = ChooseReloadSources(HeldPictures(scene.slots), pictures);
  ReloadPlan plan{{}, kNothingCarried};
  for (int k = 0; k < kReloadedSlotCount; ++k) {
    const auto index = static_cast<std::size_t>(k);
    const auto slot = static_cast<std::size_t>(kFirstReloadedSlot + k);
    if (sources[index] != kDecodeAnew) {
      plan.carriedFrom[slot] = sources[index];
    } else if (pictures[index]) {
      plan.jobs.push_back({static_cast<int>(slot), *pictures[index]});
    }
  }
  return plan;
}

// Moves the pictures that stay on into their new slots and empties every other slot.
void CarryOverPictures(const CarriedTextures& carriedFrom) {
  FaceSlots carried{};
  for (std::size_t slot = 0; slot < carried.size(); ++slot) {
    if (carriedFrom[slot] != kNotCarried)
      carried[slot] = scene.slots[static_cast<std::size_t>(carriedFrom[slot])];
  }
  scene.slots = carried;
}

// The pause is the time to decode the pictures its end will show: they are known as
// soon as it begins, and the reload then only has to upload them.
void DecodeNextPagesAhead(HWND window) {
  PageCycle next = scene.pages;
  ReloadPlan plan = PlanReload(NextPages(next, scene.settings.fixedFirst));
  StartSlideshowBatch(window, plan.jobs);
  scene.decodedAhead = std::move(plan.jobs);
}

void StartPauseTimer(HWND window, std::uint32_t milliseconds) {
  SetTimer(window, kPauseTimer, milliseconds, nullptr);
  scene.pauseEndsAt = GetTickCount() + milliseconds;
}

void EndPageTurn(HWND window) {
  KillTimer(window, kAnimationTimer);
  if (EndTurn(scene.pages)) {
    BuildLists(window, [] {
      EnableTexturing();
      CompileRestingPageAfterTurn(scene.slots, scene.textures);
    });
  }
  DecodeNextPagesAhead(window);
  StartPauseTimer(window, PauseMilliseconds(scene.settings.pauseSeconds));
  scene.animationTimer = 0;
}

void StepPageTurn(HWND window) {
  if (scene.pages.resting) return;  // a tick queued before timer 1 was killed
  const TurnTick tick = StepTurnAngle(scene.angles.spinY, scene.settings.turnStep);
  scene.angles.spinY = tick.angle;
  if (tick.endsTurn) EndPageTurn(window);
}

// The pages rest where they are until the next pictures are in: no timer runs meanwhile,
// and the frames keep the last lists until FinishLoading builds the new ones. The
// pictures decoded during the pause serve when they are the ones wanted.
void ReloadPages(HWND window) {
  if (!scene.pages.resting) return;  // a pause tick queued before timer 2 was killed
  KillTimer(window, kPauseTimer);
  ReloadPlan plan = PlanReload(NextPages(scene.pages, scene.settings.fixedFirst));
  CarryOverPictures(plan.carriedFrom);
  if (scene.decodedAhead != plan.jobs) StartSlideshowBatch(window, plan.jobs);
  scene.decodedAhead.reset();
  BeginLoading(Loading::kReload, plan.carriedFrom);
  TakeReadyPictures(window);
}

LRESULT OnTimer(HWND window, UINT_PTR timer) {
  // A tick queued before its timer was killed.
  if (scene.loading != Loading::kNothing || scene.displayOff) return 0;
  if (!IsSlideshow()) {
    const auto& s = scene.settings;
    AdvanceShapeAngles(scene.angles, s.spinStepX, s.spinStepY, s.spinStepZ, s.orbitStep);
  } else if (timer == kPauseTimer) {
    ReloadPages(window);
    return 0;  // nothing to draw anew until the pictures are in (FinishLoading)
  } else {
    StepPageTurn(window);
  }
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}

bool IsPausing() { return IsSlideshow() && scene.pages.resting; }

// The timer that runs stops; a pause keeps what is left of it. While pictures are being
// decoded no timer runs, and FinishLoading starts none while the display is off.
void RestWhileDisplayOff(HWND window) {
  if (scene.loading != Loading::kNothing) return;
  if (IsPausing()) {
    KillTimer(window, kPauseTimer);
    scene.pauseLeftMs = PauseLeft(scene.pauseEndsAt, GetTickCount());
  } else {
    KillTimer(window, kAnimationTimer);
  }
}

// The angles stood still while the display was off: the next frame is drawn at once,
// from where the last one was, and the timer that stopped runs again.
void ResumeWithDisplay(HWND window) {
  if (scene.loading == Loading::kNothing) {
    if (IsPausing()) {
      StartPauseTimer(window, scene.pauseLeftMs);
    } else {
      StartAnimationTimer(window);
    }
  }
  InvalidateRect(window, nullptr, FALSE);
}

LRESULT OnDisplayOff(HWND window, bool off) {
  if (off == scene.displayOff) return 0;
  scene.displayOff = off;
  if (scene.surface) scene.surface->Rest(off);
  if (off) {
    RestWhileDisplayOff(window);
  } else {
    ResumeWithDisplay(window);
  }
  return 0;
}

// The scene's context is made current once, and released at once, while the palette is
// selected and realised: OpenGL then takes up the palette's new mapping.
UINT RealizeOnSceneDc(HWND window) {
  const package::WindowDC dc(GlWindow(window));
  const package::ScopedRealizedPalette palette(dc.get(), scene.displayPalette, false);
  { const package::CurrentGlContext current(dc.get(), scene.context); }
  return palette.realized();
}

LRESULT RealizeScenePalette(HWND window) {
  const UINT realized = RealizeOnSceneDc(window);
  if (realized != 0) InvalidateRect(window, nullptr, TRUE);
  return static_cast<LRESULT>(realized);
}

LRESULT OnPaletteChanged(HWND window, WPARAM changer, LPARAM lParam) {
  if (reinterpret_cast<HWND>(changer) == window)
    return DefWindowProcA(window, WM_PALETTECHANGED, changer, lParam);
  return RealizeScenePalette(window);
}

LRESULT OnSongNotify(WPARAM notifyCode) {
  music::SongFinished(notifyCode);
  return 0;
}

}  // namespace

bool IsLoadingPictures() { return scene.loading != Loading::kNothing; }

HWND SceneGlWindow(HWND window) { return GlWindow(window); }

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
      return OnTimer(window, wParam);
    case WM_QUERYNEWPALETTE:
      return RealizeScenePalette(window);
    case WM_PALETTECHANGED:
      return OnPaletteChanged(window, wParam, lParam);
    case kMciNotify:
      return OnSongNotify(wParam);
    case kPictureReadyMessage:
      return TakeReadyPictures(window);
    case kDisplayOffMessage:
      return OnDisplayOff(window, wParam != 0);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace scene
