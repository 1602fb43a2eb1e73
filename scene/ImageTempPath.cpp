#include "scene/ImageTempPath.h"

#include <windows.h>

#include <string>

#include "scene/SceneRules.h"

namespace scene {

namespace {

void ChooseImageTempPath(int clientWidth, int worker, package::PathBuffer& path) {
  package::PathBuffer tempFolder = {};
  GetTempPathA(package::kPathBufferSize, tempFolder);
  const std::string prefix(TempFilePrefix(clientWidth));
  const unsigned number = TempFileNumber(worker);
  // A non-zero unique number makes the service form the name without creating a file.
  if (GetTempFileNameA(tempFolder, prefix.c_str(), number, path) == number) return;

  package::PathBuffer windowsFolder = {};
  GetWindowsDirectoryA(windowsFolder, package::kPathBufferSize);
  const std::string fallback = FallbackTempPath(windowsFolder, clientWidth, worker);
  lstrcpynA(path, fallback.c_str(), package::kPathBufferSize);
}

}  // namespace

void ChooseImageTempPaths(int clientWidth, ImageTempPaths& paths) {
  for (int worker = 0; worker < kPictureWorkerLimit; ++worker)
    ChooseImageTempPath(clientWidth, worker, paths[static_cast<std::size_t>(worker)]);
}

}  // namespace scene
