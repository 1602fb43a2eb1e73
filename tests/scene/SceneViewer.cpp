// Shows the scene window full-screen on the display for a while, for a person (or a
// screenshot) to look at: scene_viewer SHAPE [CLONES [SECONDS [ORBIT]]].
// SHAPE 0 slideshow, 2 panel, 5 pyramid, 6 cube; the faces carry the demo pictures.
#include <windows.h>

#include <cstdlib>

#include "scene/SceneWindow.h"
#include "tests/support/TestFiles.h"
#include "writer/DemoPictures.h"
#include "writer/PackageWriter.h"

namespace {

packwriter::Package ViewerPackage(int shape, int clones, bool orbit) {
  packwriter::Package pkg;
  pkg.title = "Scene viewer";
  pkg.settings.shape = shape;
  pkg.settings.cloneCount = clones;
  pkg.settings.orbitEnabled = orbit;
  pkg.settings.distanceIndex = 1;
  pkg.settings.spinStepX = 1;
  pkg.settings.spinStepY = 2;
  pkg.settings.orbitStep = 1;
  const int pictures = shape == 0 ? 6 : shape;
  for (int k = 0; k < pictures; ++k)
    pkg.pictures.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, 512, 384)));
  return pkg;
}

}  // namespace

int main(int argc, char** argv) {
  const int shape = argc > 1 ? std::atoi(argv[1]) : 6;
  const int clones = argc > 2 ? std::atoi(argv[2]) : 2;
  const DWORD seconds = argc > 3 ? static_cast<DWORD>(std::atoi(argv[3])) : 10;
  const bool orbit = argc > 4 && std::atoi(argv[4]) != 0;
  const std::string packagePath =
      testing_support::ProgramFolder() + "\\" + testing_support::ProgramBaseName() + ".dat";
  testing_support::WriteBytes(packagePath,
                              packwriter::ComposePackage(ViewerPackage(shape, clones, orbit)).bytes);

  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA sceneClass{};
  sceneClass.lpfnWndProc = scene::SceneWindowProc;
  sceneClass.hInstance = instance;
  sceneClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  sceneClass.lpszClassName = scene::kSceneWindowClass;
  RegisterClassA(&sceneClass);

  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // A top-level scene window: under Wine on Xvfb a GL child window renders but never
  // reaches the screen, and this program is for looking at the frames.
  const HWND window = CreateWindowExA(0, scene::kSceneWindowClass, "", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                      height, nullptr, nullptr, instance, nullptr);
  const DWORD end = GetTickCount() + seconds * 1000;
  MSG message;
  while (GetTickCount() < end) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  DestroyWindow(window);
  DeleteFileA(packagePath.c_str());
  return 0;
}
