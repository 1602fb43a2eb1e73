/*
 * Measures a scene running inside the benchmark's own process: processor time, memory, and frames
 * counted while messages are pumped. Buffer swaps are counted by pointing the program's import
 * slot for SwapBuffers at a wrapper, which calls the real function and then notes the time.
 * SwapWatch puts the wrapper in and restores the slot when it is destroyed. The counter is shared
 * by the whole process, so callers compare against an earlier Count rather than expect zero.
 */
#include "tests/bench/SceneBenchHost.h"

#include <psapi.h>

#include "tests/bench/BenchClock.h"

namespace scene_bench {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double FileTimeMs(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  // A FILETIME counts units of 100 nanoseconds, 10000 to the millisecond: 25,000,000 becomes 2500
  // ms.
  return static_cast<double>(value.QuadPart) / 10000.0;
}

PROCESS_MEMORY_COUNTERS MemoryCounters() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters;
}

// The import address slot through which the program itself calls `function` of `dll`.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
       ++entry) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    // The two tables run in step: the first still holds the names, while the loader has filled the
    // second with the addresses that calls go through.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

using SwapBuffersFunction = BOOL(WINAPI*)(HDC);
SwapBuffersFunction realSwapBuffers = nullptr;
LONG swaps = 0;
double lastSwapMs = 0;

BOOL WINAPI CountedSwapBuffers(HDC dc) {
  const BOOL swapped = realSwapBuffers(dc);
  lastSwapMs = bench::NowMs();
  ++swaps;
  return swapped;
}

void WriteSlot(void** slot, void* value) {
  DWORD protection = 0;
  // The slot's page may be read-only; its former protection is kept and put back after the write.
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
}

}  // namespace

double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return FileTimeMs(kernel) + FileTimeMs(user);
}

double WorkingSetMiB() { return static_cast<double>(MemoryCounters().WorkingSetSize) / kMiB; }
double PeakWorkingSetMiB() { return static_cast<double>(MemoryCounters().PeakWorkingSetSize) / kMiB; }

int RunMessageLoop(DWORD milliseconds) {
  const double end = bench::NowMs() + milliseconds;
  int frames = 0;
  MSG message;
  for (double now = bench::NowMs(); now < end; now = bench::NowMs()) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_PAINT) ++frames;
      DispatchMessageA(&message);
    }
    // The cast drops the fraction, so one is added: with 0.4 ms left the wait is 1 ms, not a zero
    // wait that would spin.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now) + 1, QS_ALLINPUT);
  }
  return frames;
}

SwapWatch::SwapWatch() : slot_(ImportSlot(GetModuleHandleA(nullptr), "gdi32.dll", "SwapBuffers")) {
  if (!slot_) return;
  original_ = *slot_;
  // Must be set before the slot is changed, since the wrapper calls through it from the first swap
  // on.
  realSwapBuffers = reinterpret_cast<SwapBuffersFunction>(original_);
  WriteSlot(slot_, reinterpret_cast<void*>(&CountedSwapBuffers));
}

SwapWatch::~SwapWatch() {
  if (slot_) WriteSlot(slot_, original_);
}

int SwapWatch::Count() const { return swaps; }
double SwapWatch::LastMs() const { return lastSwapMs; }

bool SwapWatch::WaitBeyond(int count, DWORD timeoutMs) const {
  const double end = bench::NowMs() + timeoutMs;
  MSG message;
  while (swaps <= count) {
    const double now = bench::NowMs();
    if (now >= end) return false;
    while (swaps <= count && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    // Waits 1 ms at most, so the time limit is checked again even when no message arrives.
    if (swaps <= count) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  return true;
}

}  // namespace scene_bench
