// CPU cost of the running scene: a 1024x768 cube with two clones on the 25 ms timer,
// against an empty clear-and-swap frame on the same timer, measured in the same run.
// Targets: 40 frames a second held, and at most 2.5x the empty frame's CPU time.
#include <windows.h>
#include <GL/gl.h>

#include <cstdio>

#include "scene/SceneGl.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/scene/SceneFixtures.h"
#include "tools/packwriter/DemoPictures.h"

namespace {

constexpr DWORD kRunMs = 10000;
constexpr UINT kTickMs = 25;
constexpr int kWidth = 1024, kHeight = 768;
constexpr char kEmptyClass[] = "EmptyFrameWindow";

HGLRC emptyContext = nullptr;

LRESULT CALLBACK EmptyFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      wglMakeCurrent(dc, emptyContext);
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

struct Run {
  int frames;
  double cpuMs;
};

Run Measure() {
  const double cpu = scene_bench::ProcessCpuMs();
  const int frames = scene_bench::RunMessageLoop(kRunMs);
  return {frames, scene_bench::ProcessCpuMs() - cpu};
}

Run MeasureEmptyFrames(HWND host) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = EmptyFrameProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kEmptyClass;
  RegisterClassA(&windowClass);
  const HWND window =
      CreateWindowExA(0, kEmptyClass, "", WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS, 0, 0, kWidth,
                      kHeight, host, nullptr, windowClass.hInstance, nullptr);
  const HDC dc = GetDC(window);
  scene::SetScenePixelFormat(dc);
  emptyContext = wglCreateContext(dc);
  ReleaseDC(window, dc);
  SetTimer(window, 1, kTickMs, nullptr);
  const Run run = Measure();
  KillTimer(window, 1);
  wglDeleteContext(emptyContext);
  DestroyWindow(window);
  return run;
}

void PrintRow(const char* name, const Run& run, double baselinePerFrame) {
  const double perFrame = run.cpuMs / run.frames;
  std::printf("| %s | %d of %lu | %.2f | %.2f |\n", name, run.frames, kRunMs / kTickMs, perFrame,
              perFrame / baselinePerFrame);
}

}  // namespace

int main() {
  packwriter::Package pkg;
  pkg.title = "Scene frame benchmark";
  pkg.settings.shape = package::kCube;
  pkg.settings.cloneCount = 2;
  pkg.settings.orbitEnabled = true;
  for (int k = 0; k < 6; ++k)
    pkg.pictures.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, 1024, 768)));
  const scene_fixtures::InstalledPackage installed(pkg);

  scene_fixtures::SceneHost host(kWidth, kHeight);
  const Run empty = MeasureEmptyFrames(host.window());
  if (!host.CreateScene()) {
    std::printf("the scene window could not be created\n");
    return 1;
  }
  const Run cube = Measure();
  host.DestroyScene();

  const double baseline = empty.cpuMs / empty.frames;
  std::printf("%dx%d, timer %u ms, %lu s each\n", kWidth, kHeight, kTickMs, kRunMs / 1000);
  std::printf("| frame | frames drawn | CPU ms a frame | ratio |\n|---|---|---|---|\n");
  PrintRow("empty clear and swap (baseline)", empty, baseline);
  PrintRow("cube, two clones, 512x512 textures", cube, baseline);
  std::printf("targets: 40 frames a second held, at most 2.50x\n");
  return 0;
}
