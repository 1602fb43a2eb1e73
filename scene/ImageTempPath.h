// The files pictures are decoded into before they are loaded: a fixed name in the temp
// folder ("QVR" for a preview-sized window, "QVT" otherwise), or the same name in the
// Windows folder when no temporary name can be formed. Pictures are decoded by several
// workers at once, so there is one such file per worker; worker 0's is the name with
// the number 1234, worker w's the name with 1234 + w.
#pragma once

#include <array>

#include "package/DataFolder.h"
#include "package/PackageLayout.h"

namespace scene {

// Never more workers than face slots: no batch holds more pictures.
inline constexpr int kPictureWorkerLimit = package::kFaceSlotCount;
using ImageTempPaths = std::array<package::PathBuffer, kPictureWorkerLimit>;

void ChooseImageTempPaths(int clientWidth, ImageTempPaths& paths);

}  // namespace scene
