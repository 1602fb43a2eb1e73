#include "tests/bench/SceneBenchHost.h"

#include "tests/bench/BenchClock.h"

namespace scene_bench {

namespace {

double FileTimeMs(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) / 10000.0;
}

}  // namespace

double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return FileTimeMs(kernel) + FileTimeMs(user);
}

int RunMessageLoop(DWORD milliseconds) {
  const double end = bench::NowMs() + milliseconds;
  int frames = 0;
  MSG message;
  for (double now = bench::NowMs(); now < end; now = bench::NowMs()) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_PAINT) ++frames;
      DispatchMessageA(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now) + 1, QS_ALLINPUT);
  }
  return frames;
}

}  // namespace scene_bench
