// The slideshow's reload at the end of a pause: the scene window's timer 2 message, in
// which four 1920x1080 pictures are decoded, loaded, made into textures and the page
// lists compiled. Baseline: four plain libjpeg decodes of the same four streams into
// memory, measured in the same run. Target: at most 1.5x.
//
// For where the time goes, the picture chain's steps are also timed on their own for
// the same four streams, one picture after another (outside the window, with a context
// of the benchmark's own); the window decodes its pictures side by side.
#include <windows.h>
#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "package/FaceTexture.h"
#include "package/ImageExtract.h"
#include "package/PackedDib.h"
#include "scene/SceneGl.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/package/PictureFixtures.h"
#include "tests/scene/SceneFixtures.h"
#include "tools/packwriter/DemoPictures.h"
#include "tools/packwriter/PackageWriter.h"

namespace {

constexpr int kRuns = 9;
constexpr int kPictures = 8;
constexpr int kReloadedPerPause = 4;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTicksPastAnyTurn = 400;
constexpr double kTarget = 1.5;

// A window with the scene's pixel format and a context of its own.
class StepContext {
 public:
  StepContext() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ReloadBenchSteps";
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
    dc_ = GetDC(window_);
    scene::SetScenePixelFormat(dc_);
    context_ = wglCreateContext(dc_);
  }
  ~StepContext() {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context_);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }
  HWND window() const { return window_; }
  // The scene window leaves no context current after its messages.
  void MakeCurrent() const { wglMakeCurrent(dc_, context_); }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
};

struct StepTimes {
  double extract = 0, load = 0, texture = 0;
};

// The chain's steps for the given directory entries, one step at a time over all four.
StepTimes TimeSteps(const StepContext& context, const std::string& packagePath,
                    const std::vector<packwriter::DirectoryEntry>& entries, const std::string& bmpPath) {
  StepTimes times;
  context.MakeCurrent();
  std::vector<package::PackedDib> dibs;
  for (const auto& entry : entries) {
    double start = bench::NowMs();
    package::ExtractImage(packagePath.c_str(), bmpPath.c_str(), static_cast<std::int32_t>(entry.offset));
    times.extract += bench::NowMs() - start;
    start = bench::NowMs();
    dibs.push_back(package::LoadPackedDib(bmpPath.c_str()));
    times.load += bench::NowMs() - start;
  }
  for (package::PackedDib& dib : dibs) {
    package::FaceTexture texture;
    const double start = bench::NowMs();
    package::MakeFaceTexture(context.window(), dib, texture, nullptr);
    times.texture += bench::NowMs() - start;
    if (texture.edge != 1024) std::printf("a texture came out %d texels wide\n", texture.edge);
    DeleteObject(texture.section);
  }
  wglMakeCurrent(nullptr, nullptr);
  DeleteFileA(bmpPath.c_str());
  return times;
}

void Turn(HWND scene) {
  for (int tick = 0; tick < kTicksPastAnyTurn; ++tick) SendMessageA(scene, WM_TIMER, 1, 0);
  UpdateWindow(scene);
}

}  // namespace

int main() {
  packwriter::Package pkg;
  pkg.title = "Slideshow reload benchmark";
  pkg.settings.shape = package::kSlideshow;
  pkg.settings.keepOrder = true;
  pkg.settings.pauseSeconds = 100;  // only the benchmark's own messages move the pages
  pkg.settings.slowTicks = true;
  pkg.settings.turnStep = -45;
  pkg.settings.distanceIndex = 0;
  for (int k = 0; k < kPictures; ++k)
    pkg.pictures.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, kWidth, kHeight)));
  const scene_fixtures::InstalledPackage installed(pkg);
  const auto directory = packwriter::ComposePackage(pkg).directory;
  const std::string bmpPath = scene_fixtures::InstalledPackage::Path() + ".bmp";

  scene_fixtures::SceneHost host(1024, 768);
  const HWND scene = host.CreateScene();
  if (!scene) {
    std::printf("the scene window could not be created\n");
    return 1;
  }
  StepContext steps;
  std::vector<double> decodes, reloads, extracts, loads, textures;
  for (int run = 0; run < kRuns; ++run) {
    // The reload after turn run + 1 takes order positions 2 run + 1 to 2 run + 4.
    std::vector<std::size_t> pictures;
    std::vector<packwriter::DirectoryEntry> taken;
    for (int k = 1; k <= kReloadedPerPause; ++k) {
      pictures.push_back(static_cast<std::size_t>((2 * run + k) % kPictures));
      taken.push_back(directory[pictures.back()]);
    }

    const double decodeStart = bench::NowMs();
    for (const std::size_t picture : pictures) picture_fixtures::DefaultDecoding(pkg.pictures[picture]);
    decodes.push_back(bench::NowMs() - decodeStart);

    Turn(scene);
    const double reloadStart = bench::NowMs();
    SendMessageA(scene, WM_TIMER, 2, 0);
    reloads.push_back(bench::NowMs() - reloadStart);
    UpdateWindow(scene);

    const StepTimes times = TimeSteps(steps, installed.Path(), taken, bmpPath);
    extracts.push_back(times.extract);
    loads.push_back(times.load);
    textures.push_back(times.texture);
  }
  const double decode = bench::Median(decodes), reload = bench::Median(reloads);
  const double extract = bench::Median(extracts), load = bench::Median(loads),
               texture = bench::Median(textures);
  std::printf("slideshow reload, four %dx%d pictures (textures 1024x1024), median of %d pauses\n", kWidth,
              kHeight, kRuns);
  std::printf("| measure | ms | ratio |\n|---|---|---|\n");
  std::printf("| four plain libjpeg decodes (baseline) | %.1f | 1.00 |\n", decode);
  std::printf("| scene reload (timer 2 message) | %.1f | %.2f |\n", reload, reload / decode);
  std::printf("| apart, one after another: ExtractImage x4 | %.1f | %.2f |\n", extract, extract / decode);
  std::printf("| LoadPackedDib x4 | %.1f | %.2f |\n", load, load / decode);
  std::printf("| MakeFaceTexture x4 | %.1f | %.2f |\n", texture, texture / decode);
  std::printf("target: at most %.2fx: %s\n", kTarget, reload / decode <= kTarget ? "met" : "MISSED");
  return 0;
}
