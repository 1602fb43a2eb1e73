// What the scene benchmarks share besides the scene tests' stand-in saver window
// (tests/scene/SceneFixtures.h): the process's CPU time and a message loop. The clock
// is tests/bench/BenchClock.h, the baseline decode picture_fixtures::DefaultDecoding.
#pragma once

#include <windows.h>

namespace scene_bench {

// User and kernel time of the whole process, all threads (the GL rasteriser's included).
double ProcessCpuMs();

// Dispatches messages for `milliseconds`, sleeping in between; returns the number of
// WM_PAINT messages dispatched (frames drawn).
int RunMessageLoop(DWORD milliseconds);

}  // namespace scene_bench
