// What the scene benchmarks share besides the scene tests' stand-in saver window
// (tests/scene/SceneFixtures.h): the process's CPU time and memory, a message loop, the
// moment of the latest SwapBuffers. The clock and runs of this same program in a process
// of its own are tests/bench/BenchClock.h, the baseline decode
// picture_fixtures::DefaultDecoding.
#pragma once

#include <windows.h>

namespace scene_bench {

// User and kernel time of the whole process, all threads (the GL rasteriser's included).
double ProcessCpuMs();

// Resident memory of the process now (its working set), and the most it ever held.
double WorkingSetMiB();
double PeakWorkingSetMiB();

// Dispatches messages for `milliseconds`, sleeping in between; returns the number of
// WM_PAINT messages dispatched (frames drawn).
int RunMessageLoop(DWORD milliseconds);

// Counts the program's calls of SwapBuffers and notes when the latest one returned, by
// taking the program's own import of it; calls by DLLs are not counted.
class SwapWatch {
 public:
  SwapWatch();
  ~SwapWatch();
  SwapWatch(const SwapWatch&) = delete;
  SwapWatch& operator=(const SwapWatch&) = delete;

  bool IsSet() const { return slot_ != nullptr; }
  int Count() const;
  double LastMs() const;  // bench::NowMs() of the latest return
  // Dispatches messages until SwapBuffers has been called more than `count` times in
  // all, or `timeoutMs` has passed; true when it has.
  bool WaitBeyond(int count, DWORD timeoutMs) const;

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

}  // namespace scene_bench
