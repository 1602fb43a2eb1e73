#include "tests/bench/SceneBenchHost.h"

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>

#include "scene/SceneWindow.h"

namespace scene_bench {

namespace {

constexpr char kHostClass[] = "SceneBenchHost";

double FileTimeMs(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) / 10000.0;
}

void RegisterClasses() {
  static const bool registered = [] {
    WNDCLASSA host{};
    host.lpfnWndProc = DefWindowProcA;
    host.hInstance = GetModuleHandleA(nullptr);
    host.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    host.lpszClassName = kHostClass;
    RegisterClassA(&host);
    WNDCLASSA sceneClass = host;
    sceneClass.lpfnWndProc = scene::SceneWindowProc;
    sceneClass.lpszClassName = scene::kSceneWindowClass;
    RegisterClassA(&sceneClass);
    return true;
  }();
  (void)registered;
}

}  // namespace

double NowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return FileTimeMs(kernel) + FileTimeMs(user);
}

void DecodeToMemory(const std::vector<std::uint8_t>& stream) {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&decoder, TRUE);
  jpeg_start_decompress(&decoder);
  std::vector<JSAMPLE> pixels(static_cast<std::size_t>(decoder.output_width) * decoder.output_components *
                              decoder.output_height);
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW row = &pixels[static_cast<std::size_t>(decoder.output_scanline) * decoder.output_width *
                           decoder.output_components];
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

SceneHost::SceneHost(int width, int height) : width_(width), height_(height) {
  RegisterClasses();
  host_ = CreateWindowExA(0, kHostClass, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                          nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

SceneHost::~SceneHost() {
  DestroyScene();
  DestroyWindow(host_);
}

HWND SceneHost::CreateScene() {
  scene_ =
      CreateWindowExA(0, scene::kSceneWindowClass, "", WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS,
                      0, 0, width_, height_, host_, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (scene_) UpdateWindow(scene_);
  return scene_;
}

void SceneHost::DestroyScene() {
  if (scene_) DestroyWindow(scene_);
  scene_ = nullptr;
}

int RunMessageLoop(DWORD milliseconds) {
  const double end = NowMs() + milliseconds;
  int frames = 0;
  MSG message;
  for (double now = NowMs(); now < end; now = NowMs()) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_PAINT) ++frames;
      DispatchMessageA(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now) + 1, QS_ALLINPUT);
  }
  return frames;
}

}  // namespace scene_bench
