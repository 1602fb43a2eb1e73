// What the scene benchmarks share: a stand-in saver window with the scene window as its
// disabled child (as the saver creates it), a millisecond clock, the process's CPU time,
// the plain libjpeg decode that pictures are measured against, and medians.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace scene_bench {

double NowMs();
// User and kernel time of the whole process, all threads (the GL rasteriser's included).
double ProcessCpuMs();

// libjpeg decoding `stream` to memory with its default settings: the baseline.
void DecodeToMemory(const std::vector<std::uint8_t>& stream);

double Median(std::vector<double> values);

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
