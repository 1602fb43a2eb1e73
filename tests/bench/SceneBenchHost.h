// What the scene benchmarks share besides the scene tests' stand-in saver window
// (tests/scene/SceneFixtures.h): a millisecond clock, the process's CPU time,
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

// Dispatches messages for `milliseconds`, sleeping in between; returns the number of
// WM_PAINT messages dispatched (frames drawn).
int RunMessageLoop(DWORD milliseconds);

}  // namespace scene_bench
