// The running saver's cost, each case in a Wine process of its own at 1024x768: CPU
// per frame and resident memory after 10 s of a cube with two clones on the 25 ms
// timer, for six 1920x1080 pictures, six 6000x4000 camera photos and a damaged package
// whose six streams claim 30000x4097 pixels. Baseline: the floor program, a full-screen
// window whose GL child only clears and swaps every 25 ms.
// Targets: the 1920x1080 cube holds 40 frames a second at most 1.5x the floor's CPU a
// frame, and at most the floor + 1.5x its six textures' bytes resident; the camera
// photos and the damaged package at most 1.1x the 1920x1080 cube's memory.
//
// The floor and the cases take turns over a few rounds, a floor before and after each,
// and each figure is the median of its rounds, the CPU ratio the median of each round's
// ratio to the mean of the floors around it: the machine's speed drifts over a minute,
// and a floor measured once would carry its drift into every ratio.
//
// "scene_frame_bench --run floor|scene" is one such process: it prints its frames, its
// CPU time over the last 8 of the 10 s, and its resident and peak memory at the end.
#include <windows.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "package/FaceTexture.h"
#include "scene/SceneGl.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/scene/SceneFixtures.h"
#include "tools/packwriter/DemoPictures.h"

namespace {

constexpr DWORD kSettleMs = 2000, kMeasureMs = 8000;
constexpr UINT kTickMs = 25;
constexpr int kWidth = 1024, kHeight = 768;
constexpr char kFloorClass[] = "FloorFrameWindow";
constexpr double kCpuTarget = 1.5, kTextureFactor = 1.5, kLargeTarget = 1.1;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kRounds = 4;

HGLRC floorContext = nullptr;

LRESULT CALLBACK FloorFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      wglMakeCurrent(dc, floorContext);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glFlush();
      SwapBuffers(dc);
      wglMakeCurrent(nullptr, nullptr);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Settles, then measures frames and CPU; prints "frames cpu-ms resident-MiB peak-MiB".
void MeasureAndPrint() {
  scene_bench::RunMessageLoop(kSettleMs);
  const double cpu = scene_bench::ProcessCpuMs();
  const int frames = scene_bench::RunMessageLoop(kMeasureMs);
  std::printf("%d %.1f %.1f %.1f\n", frames, scene_bench::ProcessCpuMs() - cpu, scene_bench::WorkingSetMiB(),
              scene_bench::PeakWorkingSetMiB());
}

int RunFloor() {
  scene_fixtures::SceneHost host(kWidth, kHeight);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = FloorFrameProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kFloorClass;
  RegisterClassA(&windowClass);
  const HWND window =
      CreateWindowExA(0, kFloorClass, "", WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS, 0, 0, kWidth,
                      kHeight, host.window(), nullptr, windowClass.hInstance, nullptr);
  const HDC dc = GetDC(window);
  scene::SetScenePixelFormat(dc);
  floorContext = wglCreateContext(dc);
  ReleaseDC(window, dc);
  SetTimer(window, 1, kTickMs, nullptr);
  MeasureAndPrint();
  KillTimer(window, 1);
  wglDeleteContext(floorContext);
  DestroyWindow(window);
  return 0;
}

int RunScene() {
  scene_fixtures::SceneHost host(kWidth, kHeight);
  if (!host.CreateScene()) return 1;
  MeasureAndPrint();
  host.DestroyScene();
  return 0;
}

struct Run {
  int frames = 0;
  double cpuMs = 0, residentMiB = 0, peakMiB = 0;
  double CpuPerFrame() const { return frames > 0 ? cpuMs / frames : 0; }
};

Run RunProcess(const char* what) {
  Run run;
  const std::string output = bench::RunSelf(std::string("--run ") + what);
  std::sscanf(output.c_str(), "%d %lf %lf %lf", &run.frames, &run.cpuMs, &run.residentMiB, &run.peakMiB);
  return run;
}

packwriter::Package CubeWithClones() {
  packwriter::Package pkg;
  pkg.title = "Scene frame benchmark";
  pkg.settings.shape = package::kCube;
  pkg.settings.cloneCount = 2;
  pkg.settings.orbitEnabled = true;
  return pkg;
}

packwriter::Package CubeOf(int width, int height) {
  packwriter::Package pkg = CubeWithClones();
  for (int k = 0; k < 6; ++k)
    pkg.pictures.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, width, height)));
  return pkg;
}

// A small stream whose frame header claims 30000 x 4097 pixels: the decoder fills in
// what the data lacks.
packwriter::Package DamagedCube() {
  packwriter::Package pkg = CubeWithClones();
  for (int k = 0; k < 6; ++k) {
    std::vector<std::uint8_t> stream = packwriter::EncodeJpeg(packwriter::DemoPicture(k, 64, 48));
    for (std::size_t i = 0; i + 8 < stream.size(); ++i) {
      if (stream[i] != 0xFF || stream[i + 1] != 0xC0) continue;
      const std::uint8_t frame[] = {4097 >> 8, 4097 & 0xFF, 30000 >> 8, 30000 & 0xFF};
      std::memcpy(&stream[i + 5], frame, sizeof frame);
      break;
    }
    pkg.pictures.push_back(stream);
  }
  return pkg;
}

Run RunPackage(const packwriter::Package& pkg, std::size_t* bytes = nullptr) {
  const scene_fixtures::InstalledPackage installed(pkg);
  if (bytes) *bytes = packwriter::ComposePackage(pkg).bytes.size();
  return RunProcess("scene");
}

// One case over the rounds.
struct Figures {
  double frames = 0, cpuPerFrame = 0, cpuRatio = 0, residentMiB = 0, peakMiB = 0;
};

std::vector<double> CpuPerFrameOf(const std::vector<Run>& runs) {
  std::vector<double> cpu;
  for (const Run& run : runs) cpu.push_back(run.CpuPerFrame());
  return cpu;
}

// The floor's CPU a frame around each round: round k runs between floors k and k + 1.
std::vector<double> FloorAroundEachRound(const std::vector<Run>& floors) {
  std::vector<double> around;
  for (std::size_t k = 0; k + 1 < floors.size(); ++k)
    around.push_back((floors[k].CpuPerFrame() + floors[k + 1].CpuPerFrame()) / 2);
  return around;
}

// `floorCpu[k]`: the floor's CPU a frame that round k's ratio takes.
Figures MediansOf(const std::vector<Run>& runs, const std::vector<double>& floorCpu) {
  std::vector<double> frames, cpu, ratios, resident, peak;
  for (std::size_t round = 0; round < runs.size(); ++round) {
    const Run& run = runs[round];
    frames.push_back(run.frames);
    cpu.push_back(run.CpuPerFrame());
    ratios.push_back(run.CpuPerFrame() / floorCpu[round]);
    resident.push_back(run.residentMiB);
    peak.push_back(run.peakMiB);
  }
  return {bench::Median(frames), bench::Median(cpu), bench::Median(ratios), bench::Median(resident),
          bench::Median(peak)};
}

void PrintRow(const char* name, const Figures& figures) {
  std::printf("| %s | %.0f of %lu | %.2f | %.2f | %.1f | %.1f |\n", name, figures.frames,
              kMeasureMs / kTickMs, figures.cpuPerFrame, figures.cpuRatio, figures.residentMiB,
              figures.peakMiB);
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--run") == 0)
    return std::strcmp(argv[2], "floor") == 0 ? RunFloor() : RunScene();

  std::size_t damagedBytes = 0;
  const packwriter::Package screenSizedCube = CubeOf(1920, 1080), cameraCube = CubeOf(6000, 4000),
                            damagedCube = DamagedCube();
  std::vector<Run> floors = {RunProcess("floor")}, screenSizedRuns, cameraRuns, damagedRuns;
  for (int round = 0; round < kRounds; ++round) {
    screenSizedRuns.push_back(RunPackage(screenSizedCube));
    cameraRuns.push_back(RunPackage(cameraCube));
    damagedRuns.push_back(RunPackage(damagedCube, &damagedBytes));
    floors.push_back(RunProcess("floor"));
    if (floors.back().frames == 0 || screenSizedRuns.back().frames == 0) {
      std::printf("the floor program or the scene could not run\n");
      return 1;
    }
  }
  const std::vector<double> floorAround = FloorAroundEachRound(floors);
  const Figures floor = MediansOf(floors, CpuPerFrameOf(floors)),
                screenSized = MediansOf(screenSizedRuns, floorAround), camera = MediansOf(cameraRuns, floorAround),
                damaged = MediansOf(damagedRuns, floorAround);
  const std::int32_t edge = package::TextureEdge(1920, 1080, 1 << 30);
  const double textureMiB = 6.0 * edge * edge * 4 / kMiB;
  std::printf("%dx%d, timer %u ms, CPU over %lu s after %lu s, resident at the end; medians of %d rounds\n",
              kWidth, kHeight, kTickMs, kMeasureMs / 1000, kSettleMs / 1000, kRounds);
  std::printf("| process | frames drawn | CPU ms a frame | ratio | resident MiB | peak MiB |\n");
  std::printf("|---|---|---|---|---|---|\n");
  PrintRow("floor: clear and swap (baseline)", floor);
  PrintRow("cube, two clones, six 1920x1080", screenSized);
  PrintRow("cube, two clones, six 6000x4000", camera);
  const std::string damagedName =
      "cube, two clones, damaged " + std::to_string(damagedBytes / 1024) + " KiB package (6 x 30000x4097)";
  PrintRow(damagedName.c_str(), damaged);
  const double memoryLimit = floor.residentMiB + kTextureFactor * textureMiB;
  std::printf("target 1920x1080 CPU a frame at most %.2fx the floor: %s\n", kCpuTarget,
              Verdict(screenSized.cpuRatio <= kCpuTarget));
  std::printf("target 1920x1080 resident at most floor + %.1f x %.1f MiB of textures = %.1f MiB: %s\n",
              kTextureFactor, textureMiB, memoryLimit, Verdict(screenSized.residentMiB <= memoryLimit));
  std::printf("target 6000x4000 resident at most %.2fx the 1920x1080 figure: %s\n", kLargeTarget,
              Verdict(camera.residentMiB <= kLargeTarget * screenSized.residentMiB));
  std::printf("target damaged package resident at most %.2fx the 1920x1080 figure: %s\n", kLargeTarget,
              Verdict(damaged.residentMiB <= kLargeTarget * screenSized.residentMiB));
  return 0;
}
