#include "scene/SceneWindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
// Posted by a slideshow's scene to itself at its creation when the saver shows several
// (WM_APP + 1 and + 2 are the picture batch's and the display's messages).
constexpr UINT kReadyContextMessage = WM_APP + 3;

// What the pictures being decoded are for: the scene's first build, or the slideshow's
// pages after a pause.
enum class Loading { kNothing, kCreation, kReload };

// Everything one scene window owns, from its creation to its destruction; a saver shows
// one scene window on each monitor, each with a state of its own.
struct SceneState {
  SceneRole role;
  package::SceneSettings settings;
  FaceSlots slots;
  SlotTextures textures;
  PageCycle pages;  // the slideshow's picture order and turn phase
  SceneAngles angles;
  HGLRC context = nullptr;  // the scene's own, or the main scene's (borrowsContext)
  // The scenes beside the main one draw with its context: a context of their own would
  // cost the renderer a second copy of its state and of the shading it compiles, and the
  // time to make them before the first frame. The main scene's outlives them all: the
  // saver destroys the others first.
  bool borrowsContext = false;
  SceneLists lists;  // in the context; a shape's scenes all draw the main scene's
  HPALETTE displayPalette = nullptr;
  bool glWindowPrepared = false;  // the window the context draws on has its pixel format
  // The edge limit is the screen's from creation on, and the context's too once it exists.
  TextureTarget textureTarget;
  UINT_PTR animationTimer = 0;             // 0 while the slideshow's pause timer runs
  std::unique_ptr<PictureBatch> pictures;  // the latest batch, until the next one or the teardown
  Loading loading = Loading::kNothing;
  CarriedTextures carriedFrom = kNothingCarried;  // for the build the loading pictures are for
  // The jobs of the batch started at the beginning of a pause for the reload at its end.
  std::optional<std::vector<PictureJob>> decodedAhead;
  package::PathBuffer packagePath = {};
  std::unique_ptr<SceneSurface> surface;  // where the context draws, from creation to the teardown
  bool displayOff = false;                // nobody sees the frames: nothing moves, nothing is drawn
  std::uint32_t pauseEndsAt = 0;          // tick count at which the running pause ends
  std::uint32_t pauseLeftMs = 0;          // what was left of the pause as the display went off
  // In the scene that made the context: the window, and its size, whose projection the
  // context holds. Scenes that draw with one context set theirs when another's is in.
  struct {
    HWND window = nullptr;
    int width = 0, height = 0;
  } projection;
};

SceneState* StateOf(HWND window) {
  return reinterpret_cast<SceneState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

SceneState* LiveStateOf(HWND window) { return IsWindow(window) ? StateOf(window) : nullptr; }

// The window whose device context carries the rendering context.
HWND GlWindow(const SceneState& scene, HWND window) {
  return scene.surface ? scene.surface->GlWindow() : window;
}

bool IsSlideshow(const SceneState& scene) { return scene.settings.shape == package::kSlideshow; }

int SlotsInUse(const SceneState& scene) {
  return IsSlideshow(scene) ? kSlideshowCreationSlots : ShapeSlotCount(scene.settings.shape);
}

// Every scene of a saver draws the same numbers: the same tilt and the same shuffle.
void ResetScene(SceneState& scene, const SceneRole& role) {
  scene = SceneState{};
  scene.role = role;
  srand(role.orderSeed != 0 ? role.orderSeed : GetTickCount());
  scene.angles.orbitTilt = static_cast<std::uint32_t>(rand() % kFullTurn);
}

bool IsMainScene(const SceneState& scene) { return scene.role.place == 0; }

void ReadImageOrder(SceneState& scene, package::PackageFile& file, std::uint32_t directory) {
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
  scene.settings.fixedFirst =
      TakeOwnPlaceInOrder(pages, scene.role.place, scene.role.places, scene.settings.fixedFirst);
}

std::vector<PictureJob> CreationPictureJobs(SceneState& scene, package::PackageFile& file,
                                            std::uint32_t directory) {
  std::vector<PictureJob> jobs;
  if (IsSlideshow(scene)) {
    for (int k = 0; k < kSlideshowCreationSlots; ++k) {
      if (const auto offset = PictureAt(scene.pages, k)) jobs.push_back({k, *offset});
    }
    return jobs;
  }
  for (int k = 0; k < SlotsInUse(scene); ++k) {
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

// The other scenes show the main scene's package, which it has found already: looking
// again walks the folders and the registry (some 2 ms under Wine) on another monitor's
// way to its first frame.
bool FindPackage(SceneState& scene, HWND window) {
  if (const SceneState* leader = LiveStateOf(scene.role.leader)) {
    std::memcpy(scene.packagePath, leader->packagePath, sizeof scene.packagePath);
    return true;
  }
  const auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
  return package::FormPackagePath(module, scene.packagePath);
}

// Settings, image order, title and where the pictures lie: everything read from the
// package, which is closed again when this returns.
std::optional<PackageContents> ReadPackage(SceneState& scene, HWND window) {
  if (!FindPackage(scene, window)) return std::nullopt;
  package::PackageFile file(scene.packagePath);
  if (!file.IsOpen()) return std::nullopt;

  scene.settings = file.ReadSceneSettings();
  PackageContents contents{file.ReadTitle().text, {}};
  const std::uint32_t directory = file.DirectoryPosition();
  if (IsSlideshow(scene)) ReadImageOrder(scene, file, directory);
  contents.pictures = CreationPictureJobs(scene, file, directory);
  return contents;
}

// The pixel format and the palette of the window that the context draws on, once: a
// window takes one pixel format for its life.
void PrepareGlWindow(SceneState& scene, HDC dc) {
  if (std::exchange(scene.glWindowPrepared, true)) return;
  SetScenePixelFormat(dc);
  scene.displayPalette = package::CreateDisplayPalette(dc);
  SelectPalette(dc, scene.displayPalette, FALSE);
  RealizePalette(dc);
}

void EnableTexturing() {
  glEnable(GL_TEXTURE_2D);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void ApplyTextureStateInOwnBracket(SceneState& scene, HWND window) {
  package::WindowDC dc(GlWindow(scene, window));
  package::CurrentGlContext current(dc.get(), scene.context);
  ApplyTextureState(scene.textures);
}

// Every later build of lists: `build` with the context current, then, in a bracket of
// its own, the texture state.
template <typename Build>
void BuildLists(SceneState& scene, HWND window, Build build) {
  {
    package::WindowDC dc(GlWindow(scene, window));
    package::CurrentGlContext current(dc.get(), scene.context);
    build();
  }
  ApplyTextureStateInOwnBracket(scene, window);
}

// The earlier batch goes first: its workers stop before the new one's start.
void StartPictureBatch(SceneState& scene, HWND window, std::vector<PictureJob> jobs) {
  scene.pictures.reset();
  scene.decodedAhead.reset();
  scene.pictures = std::make_unique<PictureBatch>(scene.packagePath, std::move(jobs),
                                                  scene.textureTarget.edgeLimit, window);
}

void BeginLoading(SceneState& scene, Loading loading, const CarriedTextures& carriedFrom) {
  scene.loading = loading;
  scene.carriedFrom = carriedFrom;
}

FacePlacement PlacementOf(const package::SceneSettings& settings) {
  return {settings.shape, settings.distanceIndex, settings.orbitEnabled, settings.cloneCount,
          settings.tiltAngle};
}

// The rendering context is made, and readied for drawing faces, while the pictures are
// still being decoded; the batch learns what a texture may be. A borrowed context is
// ready already.
void ReadyRenderingContext(SceneState& scene, HWND window) {
  package::WindowDC dc(GlWindow(scene, window));
  if (!scene.borrowsContext) {
    PrepareGlWindow(scene, dc.get());
    scene.context = wglCreateContext(dc.get());
  }
  package::CurrentGlContext current(dc.get(), scene.context);
  // The workers make their textures with the screen's device context, not the scene
  // window's: getting a window's DC from another thread may wait on the window's own
  // thread, which may be waiting for the workers to stop.
  scene.textureTarget = {nullptr, scene.displayPalette,
                         std::min(package::MaxTextureSize(), scene.textureTarget.edgeLimit)};
  scene.pictures->StartTextures(scene.textureTarget);
  scene.lists = ReserveSceneLists();
  if (scene.borrowsContext) return;
  const RECT client = ClientArea(window);
  PrepareFaceDrawing(client.right, client.bottom);
  EnableTexturing();
}

void StartAnimationTimer(SceneState& scene, HWND window);

// A shape's scene that draws with the main scene's context draws its lists and textures
// too, and decodes nothing itself.
bool DrawsLeaderLists(const SceneState& scene) { return scene.borrowsContext && !IsSlideshow(scene); }

// Frames show the scene once its first build is done, until the teardown; a scene that
// draws its leader's lists once the leader's first build is done. A borrowed context is
// gone with the scene that made it.
bool SceneIsBuilt(const SceneState& scene) {
  if (scene.context == nullptr) return false;
  if (scene.borrowsContext && LiveStateOf(scene.role.leader) == nullptr) return false;
  if (!DrawsLeaderLists(scene)) return scene.loading != Loading::kCreation;
  const SceneState* leader = LiveStateOf(scene.role.leader);
  return leader != nullptr && SceneIsBuilt(*leader);
}

// The scenes that share this one's lists draw their first frame as soon as it can.
void InvalidateSiblingScenes(HWND window) {
  EnumChildWindows(
      GetParent(window),
      [](HWND child, LPARAM self) {
        char name[sizeof kSceneWindowClass] = {};
        GetClassNameA(child, name, sizeof name);
        if (child != reinterpret_cast<HWND>(self) && std::string_view(name) == kSceneWindowClass)
          InvalidateRect(child, nullptr, FALSE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(window));
}

// The pictures are all in: the lists take their objects, and the scene moves.
void FinishLoading(SceneState& scene, HWND window) {
  const Loading finished = std::exchange(scene.loading, Loading::kNothing);
  BuildLists(scene, window, [&scene, finished] {
    EnableTexturing();
    scene.textures.Renew(scene.carriedFrom);
    glDisable(GL_ALPHA_TEST);
    if (finished == Loading::kCreation) {
      BuildSceneLists(scene.lists, scene.settings.shape, scene.pages.imageCount, scene.slots, scene.textures);
    } else {
      BuildReloadedPageLists(scene.lists, scene.slots, scene.textures);
    }
  });
  if (finished == Loading::kReload) scene.angles.spinY = RestartAngle(scene.settings.turnStep);
  if (!scene.displayOff) StartAnimationTimer(scene, window);
  InvalidateRect(window, nullptr, FALSE);
  if (finished == Loading::kCreation && GetParent(window)) InvalidateSiblingScenes(window);
}

// Uploads each picture that is done into its slot's new texture object, whose texels
// then go; once the batch has no picture left to come, finishes the build it was for.
LRESULT TakeReadyPictures(SceneState& scene, HWND window) {
  if (scene.loading == Loading::kNothing || scene.context == nullptr) return 0;
  std::vector<DonePicture> done = scene.pictures->TakeDone();
  if (!done.empty()) {
    package::WindowDC dc(GlWindow(scene, window));
    package::CurrentGlContext current(dc.get(), scene.context);
    for (const DonePicture& picture : done) {
      scene.slots[static_cast<std::size_t>(picture.job.slot)] = {picture.texture.edge(), picture.job.offset};
      scene.textures.Specify(picture.job.slot, picture.texture);
    }
  }
  if (scene.pictures->IsComplete()) FinishLoading(scene, window);
  return 0;
}

void StartAnimationTimer(SceneState& scene, HWND window) {
  scene.animationTimer =
      SetTimer(window, kAnimationTimer, scene.settings.slowTicks ? kSlowTickMs : kFastTickMs, nullptr);
}

// A scene beside the main one draws with the main scene's context, on a window of the
// same pixel format. False when there is no such context or this window cannot take it:
// the scene then makes a context of its own.
bool BorrowLeaderContext(SceneState& scene, HWND window) {
  const SceneState* leader = LiveStateOf(scene.role.leader);
  if (leader == nullptr || leader->context == nullptr) return false;
  if (!scene.surface) scene.surface = std::make_unique<SceneSurface>(window);
  package::WindowDC dc(GlWindow(scene, window));
  PrepareGlWindow(scene, dc.get());
  if (!wglMakeCurrent(dc.get(), leader->context)) return false;
  wglMakeCurrent(nullptr, nullptr);
  scene.context = leader->context;
  scene.borrowsContext = true;
  return true;
}

// A shape's scene beside the main one shows the same pictures: it draws the main
// scene's lists and texture objects, so nothing is decoded or uploaded twice.
LRESULT DrawLeaderShape(SceneState& scene, HWND window) {
  scene.lists = StateOf(scene.role.leader)->lists;
  StartAnimationTimer(scene, window);
  return 0;
}

// A shape's main scene's textures serve the other scenes too, whose monitors may need
// larger ones; a slideshow's scenes each show pictures of their own.
std::int32_t TextureEdgeLimit(const SceneState& scene, HWND window) {
  const FacePlacement placement = PlacementOf(scene.settings);
  const RECT client = ClientArea(window);
  const SIZE other = IsSlideshow(scene) ? SIZE{0, 0} : scene.role.textureArea;
  return std::max(ScreenTextureEdge(placement, client.right, client.bottom),
                  other.cx > 0 && other.cy > 0 ? ScreenTextureEdge(placement, other.cx, other.cy) : 0);
}

// The context, made or borrowed while the first pictures are being decoded, and the
// pictures that are in already. A slideshow's scene beside the main one draws with the
// main scene's context where it can; a shape's has borrowed it at its creation.
LRESULT ReadyToDraw(SceneState& scene, HWND window) {
  if (IsSlideshow(scene)) BorrowLeaderContext(scene, window);
  ReadyRenderingContext(scene, window);
  return TakeReadyPictures(scene, window);
}

// Each of a slideshow's several scenes decodes pages of its own; made one after the other,
// every scene's decoding begins before the first context is made (a software renderer's
// first takes some 80 ms), each scene readying its context once the saver has made them
// all, the pixel format chosen meanwhile. The main scene's is readied first: the messages
// come in the order they were posted. A shape's other scenes decode nothing and borrow a
// context made already; choosing on a thread of its own would cost the renderer some
// 2 MiB more for them, beyond what their frame buffers cost.
bool ReadiesContextLater(const SceneState& scene) {
  return IsSlideshow(scene) && (scene.role.places > 1 || scene.role.leader != nullptr);
}

// Creation returns while the pictures are still being decoded, so that the saver
// answers the user meanwhile; the scene shows nothing until they are in (FinishLoading).
LRESULT OnCreate(SceneState& scene, HWND window, const SceneRole& role) {
  ResetScene(scene, role);
  const std::optional<PackageContents> contents = ReadPackage(scene, window);
  if (!contents) return -1;
  if (ReadiesContextLater(scene)) StartChoosingScenePixelFormat();
  if (!IsSlideshow(scene)) {
    const auto& s = scene.settings;
    StartSpinAtPlace(scene.angles, role.place, role.places, s.spinStepX, s.spinStepY, s.spinStepZ,
                     s.orbitStep);
  }
  if (!IsSlideshow(scene) && BorrowLeaderContext(scene, window)) return DrawLeaderShape(scene, window);
  scene.textureTarget.edgeLimit = TextureEdgeLimit(scene, window);
  StartPictureBatch(scene, window, contents->pictures);
  BeginLoading(scene, Loading::kCreation, kNothingCarried);
  if (!scene.surface) scene.surface = std::make_unique<SceneSurface>(window);
  if (IsMainScene(scene)) music::StartSongs(window, scene.packagePath, contents->title.c_str());
  if (!ReadiesContextLater(scene)) return ReadyToDraw(scene, window);
  PostMessageA(window, kReadyContextMessage, 0, 0);
  return 0;
}

// A scene that goes while the main scene's context stays (its monitor went) deletes what
// it made in that context; a shape's scene beside the main one made nothing there.
void DeleteBorrowedContextObjects(SceneState& scene, HWND window) {
  if (DrawsLeaderLists(scene) || LiveStateOf(scene.role.leader) == nullptr) return;
  const package::WindowDC dc(GlWindow(scene, window));
  const package::CurrentGlContext current(dc.get(), scene.context);
  DeleteSceneLists(scene.lists);
  scene.textures.Delete();
}

LRESULT OnDestroy(SceneState& scene, HWND window) {
  if (IsMainScene(scene)) music::StopSongs();
  KillTimer(window, scene.animationTimer != 0 ? kAnimationTimer : kPauseTimer);
  // The workers stop before the palette and the window they draw textures with go.
  scene.pictures.reset();
  if (scene.borrowsContext) DeleteBorrowedContextObjects(scene, window);
  wglMakeCurrent(nullptr, nullptr);
  if (scene.context && !scene.borrowsContext) wglDeleteContext(scene.context);
  if (scene.displayPalette) DeleteObject(scene.displayPalette);
  scene.surface.reset();
  // The lists and texture objects went with the context, or were deleted.
  scene.textures.Forget();
  scene.slots = {};
  scene.loading = Loading::kNothing;
  scene.context = nullptr;
  scene.displayPalette = nullptr;
  return 0;
}

// The frame sets its window's projection when the context holds another (OnPaint).
LRESULT OnSize(SceneState& scene, HWND window) {
  if (scene.surface) scene.surface->FollowScene();
  InvalidateRect(window, nullptr, TRUE);
  return 0;
}

// The context may have drawn another monitor's scene since this one's last frame, or this
// window may have changed its size: the projection is set again only then.
void HoldProjectionOf(SceneState& scene, HWND window) {
  SceneState* maker = scene.borrowsContext ? LiveStateOf(scene.role.leader) : &scene;
  const RECT client = ClientArea(window);
  auto& held = maker->projection;
  if (held.window == window && held.width == client.right && held.height == client.bottom) return;
  ApplyProjection(client.right, client.bottom);
  held = {window, client.right, client.bottom};
}

LRESULT OnPaint(SceneState& scene, HWND window) {
  const package::PaintSession paint(window);
  if (!SceneIsBuilt(scene) || scene.displayOff) return 0;  // the pictures are still coming, or nobody looks
  const HWND glWindow = GlWindow(scene, window);
  std::optional<package::WindowDC> popUpDc;
  if (glWindow != window) popUpDc.emplace(glWindow);
  const HDC glDc = popUpDc ? popUpDc->get() : paint.dc();
  const package::ScopedRealizedPalette palette(glDc, scene.displayPalette, false);
  const package::CurrentGlContext current(glDc, scene.context);
  HoldProjectionOf(scene, window);
  DrawFrame(scene.lists, scene.settings, scene.angles);
  glFlush();
  scene.surface->Present(glDc, paint.dc());
  return 0;
}

// Once the scene is built, the texture target is known: the workers make textures at once.
void StartSlideshowBatch(SceneState& scene, HWND window, std::vector<PictureJob> jobs) {
  StartPictureBatch(scene, window, std::move(jobs));
  scene.pictures->StartTextures(scene.textureTarget);
}

struct ReloadPlan {
  std::vector<PictureJob> jobs;  // the pictures to decode
  CarriedTextures carriedFrom;   // the slots whose picture the new slots take over
};

// Which pictures of the next pages the slots already hold, and which are to be decoded.
ReloadPlan PlanReload(SceneState& scene, const ReloadedPictures& pictures) {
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
void CarryOverPictures(SceneState& scene, const CarriedTextures& carriedFrom) {
  FaceSlots carried{};
  for (std::size_t slot = 0; slot < carried.size(); ++slot) {
    if (carriedFrom[slot] != kNotCarried)
      carried[slot] = scene.slots[static_cast<std::size_t>(carriedFrom[slot])];
  }
  scene.slots = carried;
}

// The pause is the time to decode the pictures its end will show: they are known as
// soon as it begins, and the reload then only has to upload them.
void DecodeNextPagesAhead(SceneState& scene, HWND window) {
  PageCycle next = scene.pages;
  ReloadPlan plan = PlanReload(scene, NextPages(next, scene.settings.fixedFirst));
  StartSlideshowBatch(scene, window, plan.jobs);
  scene.decodedAhead = std::move(plan.jobs);
}

void StartPauseTimer(SceneState& scene, HWND window, std::uint32_t milliseconds) {
  SetTimer(window, kPauseTimer, milliseconds, nullptr);
  scene.pauseEndsAt = GetTickCount() + milliseconds;
}

void EndPageTurn(SceneState& scene, HWND window) {
  KillTimer(window, kAnimationTimer);
  if (EndTurn(scene.pages)) {
    BuildLists(scene, window, [&scene] {
      EnableTexturing();
      CompileRestingPageAfterTurn(scene.lists, scene.slots, scene.textures);
    });
  }
  DecodeNextPagesAhead(scene, window);
  StartPauseTimer(scene, window, PauseMilliseconds(scene.settings.pauseSeconds));
  scene.animationTimer = 0;
}

void StepPageTurn(SceneState& scene, HWND window) {
  if (scene.pages.resting) return;  // a tick queued before timer 1 was killed
  const TurnTick tick = StepTurnAngle(scene.angles.spinY, scene.settings.turnStep);
  scene.angles.spinY = tick.angle;
  if (tick.endsTurn) EndPageTurn(scene, window);
}

// The pages rest where they are until the next pictures are in: no timer runs meanwhile,
// and the frames keep the last lists until FinishLoading builds the new ones. The
// pictures decoded during the pause serve when they are the ones wanted.
void ReloadPages(SceneState& scene, HWND window) {
  if (!scene.pages.resting) return;  // a pause tick queued before timer 2 was killed
  KillTimer(window, kPauseTimer);
  ReloadPlan plan = PlanReload(scene, NextPages(scene.pages, scene.settings.fixedFirst));
  CarryOverPictures(scene, plan.carriedFrom);
  if (scene.decodedAhead != plan.jobs) StartSlideshowBatch(scene, window, plan.jobs);
  scene.decodedAhead.reset();
  BeginLoading(scene, Loading::kReload, plan.carriedFrom);
  TakeReadyPictures(scene, window);
}

LRESULT OnTimer(SceneState& scene, HWND window, UINT_PTR timer) {
  // A tick queued before its timer was killed.
  if (scene.loading != Loading::kNothing || scene.displayOff) return 0;
  if (!IsSlideshow(scene)) {
    const auto& s = scene.settings;
    AdvanceShapeAngles(scene.angles, s.spinStepX, s.spinStepY, s.spinStepZ, s.orbitStep);
  } else if (timer == kPauseTimer) {
    ReloadPages(scene, window);
    return 0;  // nothing to draw anew until the pictures are in (FinishLoading)
  } else {
    StepPageTurn(scene, window);
  }
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}

bool IsPausing(const SceneState& scene) { return IsSlideshow(scene) && scene.pages.resting; }

// The timer that runs stops; a pause keeps what is left of it. While pictures are being
// decoded no timer runs, and FinishLoading starts none while the display is off.
void RestWhileDisplayOff(SceneState& scene, HWND window) {
  if (scene.loading != Loading::kNothing) return;
  if (IsPausing(scene)) {
    KillTimer(window, kPauseTimer);
    scene.pauseLeftMs = PauseLeft(scene.pauseEndsAt, GetTickCount());
  } else {
    KillTimer(window, kAnimationTimer);
  }
}

// The angles stood still while the display was off: the next frame is drawn at once,
// from where the last one was, and the timer that stopped runs again.
void ResumeWithDisplay(SceneState& scene, HWND window) {
  if (scene.loading == Loading::kNothing) {
    if (IsPausing(scene)) {
      StartPauseTimer(scene, window, scene.pauseLeftMs);
    } else {
      StartAnimationTimer(scene, window);
    }
  }
  InvalidateRect(window, nullptr, FALSE);
}

LRESULT OnDisplayOff(SceneState& scene, HWND window, bool off) {
  if (off == scene.displayOff) return 0;
  scene.displayOff = off;
  if (scene.surface) scene.surface->Rest(off);
  if (off) {
    RestWhileDisplayOff(scene, window);
  } else {
    ResumeWithDisplay(scene, window);
  }
  return 0;
}

// The scene's context is made current once, and released at once, while the palette is
// selected and realised: OpenGL then takes up the palette's new mapping.
UINT RealizeOnSceneDc(SceneState& scene, HWND window) {
  const package::WindowDC dc(GlWindow(scene, window));
  const package::ScopedRealizedPalette palette(dc.get(), scene.displayPalette, false);
  { const package::CurrentGlContext current(dc.get(), scene.context); }
  return palette.realized();
}

LRESULT RealizeScenePalette(SceneState& scene, HWND window) {
  const UINT realized = RealizeOnSceneDc(scene, window);
  if (realized != 0) InvalidateRect(window, nullptr, TRUE);
  return static_cast<LRESULT>(realized);
}

LRESULT OnPaletteChanged(SceneState& scene, HWND window, WPARAM changer, LPARAM lParam) {
  if (reinterpret_cast<HWND>(changer) == window)
    return DefWindowProcA(window, WM_PALETTECHANGED, changer, lParam);
  return RealizeScenePalette(scene, window);
}

LRESULT OnSongNotify(WPARAM notifyCode) {
  music::SongFinished(notifyCode);
  return 0;
}

// The state lives from WM_CREATE to WM_NCDESTROY, the window's last message.
LRESULT CreateScene(HWND window, LPARAM lParam) {
  const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
  const auto* given = static_cast<const SceneRole*>(creation->lpCreateParams);
  const SceneRole role = given ? *given : SceneRole{};
  auto* state = new SceneState;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  return OnCreate(*state, window, role);
}

LRESULT ForgetScene(HWND window, WPARAM wParam, LPARAM lParam) {
  delete StateOf(window);
  SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  return DefWindowProcA(window, WM_NCDESTROY, wParam, lParam);
}

}  // namespace

bool IsLoadingPictures(HWND window) {
  SceneState* state = StateOf(window);
  if (state == nullptr) return false;
  return state->loading != Loading::kNothing || (DrawsLeaderLists(*state) && !SceneIsBuilt(*state));
}

HWND SceneGlWindow(HWND window) {
  const SceneState* state = StateOf(window);
  return state ? GlWindow(*state, window) : window;
}

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return CreateScene(window, lParam);
  SceneState* state = StateOf(window);
  if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  SceneState& scene = *state;
  switch (message) {
    case WM_DESTROY:
      return OnDestroy(scene, window);
    case WM_NCDESTROY:
      return ForgetScene(window, wParam, lParam);
    case WM_SIZE:
      return OnSize(scene, window);
    case WM_PAINT:
      return OnPaint(scene, window);
    case WM_ERASEBKGND:
      return 1;  // every frame covers the whole window
    case WM_TIMER:
      return OnTimer(scene, window, wParam);
    case WM_QUERYNEWPALETTE:
      return RealizeScenePalette(scene, window);
    case WM_PALETTECHANGED:
      return OnPaletteChanged(scene, window, wParam, lParam);
    case kMciNotify:
      return OnSongNotify(wParam);
    case kPictureReadyMessage:
      return TakeReadyPictures(scene, window);
    case kDisplayOffMessage:
      return OnDisplayOff(scene, window, wParam != 0);
    case kReadyContextMessage:
      return ReadyToDraw(scene, window);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace scene
