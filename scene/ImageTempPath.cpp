/*
 * Picks a decoding file for each worker separately, so one worker can fall back to the Windows
 * folder while the others stay in the temp folder.
 */
#include "scene/ImageTempPath.h"

#include <windows.h>

#include <string>

#include "scene/SceneRules.h"

namespace scene {

void ChooseImageTempPaths(int clientWidth, ImageTempPaths& paths) {
  package::PathBuffer tempFolder = {};
  GetTempPathA(package::kPathBufferSize, tempFolder);
  package::PathBuffer windowsFolder = {};
  GetWindowsDirectoryA(windowsFolder, package::kPathBufferSize);
  const std::string prefix(TempFilePrefix(clientWidth));
  for (int worker = 0; worker < kPictureWorkerLimit; ++worker) {
    package::PathBuffer& path = paths[static_cast<std::size_t>(worker)];
    const unsigned number = TempFileNumber(worker);
    // A non-zero unique number makes the service form the name without creating a file.
    if (GetTempFileNameA(tempFolder, prefix.c_str(), number, path) == number) continue;
    // Reached when GetTempFileNameA returns 0 for failure, which differs from the number asked
    // for.
    const std::string fallback = FallbackTempPath(windowsFolder, clientWidth, worker);
    // Cuts a longer path to kPathBufferSize - 1 characters and still terminates it.
    lstrcpynA(path, fallback.c_str(), package::kPathBufferSize);
  }
}

}  // namespace scene
