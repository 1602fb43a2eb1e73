// What the scene benchmarks share: a stand-in saver window with the scene window as its
// disabled child (as the saver creates it), a millisecond clock and the process's CPU time.
#pragma once

#include <windows.h>

namespace scene_bench {

double NowMs();
// User and kernel time of the whole process, all threads (the GL rasteriser's included).
double ProcessCpuMs();

class SceneHost {
 public:
  SceneHost(int width, int height);
  ~SceneHost();
  SceneHost(const SceneHost&) = delete;
  SceneHost& operator=(const SceneHost&) = delete;

  // Creates the scene window and draws its first frame; null when creation failed.
  HWND CreateScene();
  void DestroyScene();
  HWND window() const { return host_; }

 private:
  int width_, height_;
  HWND host_ = nullptr;
  HWND scene_ = nullptr;
};

// Dispatches messages for `milliseconds`, sleeping in between; returns the number of
// WM_PAINT messages dispatched (frames drawn).
int RunMessageLoop(DWORD milliseconds);

}  // namespace scene_bench
