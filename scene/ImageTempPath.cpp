#include "scene/ImageTempPath.h"

#include <windows.h>

#include <string>

#include "scene/SceneRules.h"

namespace scene {

void ChooseImageTempPath(int clientWidth, package::PathBuffer& path) {
  package::PathBuffer tempFolder = {};
  GetTempPathA(package::kPathBufferSize, tempFolder);
  const std::string prefix(TempFilePrefix(clientWidth));
  // A non-zero unique number makes the service form the name without creating a file.
  if (GetTempFileNameA(tempFolder, prefix.c_str(), kTempFileNumber, path) == kTempFileNumber) return;

  package::PathBuffer windowsFolder = {};
  GetWindowsDirectoryA(windowsFolder, package::kPathBufferSize);
  const std::string fallback = FallbackTempPath(windowsFolder, clientWidth);
  lstrcpynA(path, fallback.c_str(), package::kPathBufferSize);
}

}  // namespace scene
