// The file each picture is decoded into before it is loaded: a fixed name in the temp
// folder ("QVR" for a preview-sized window, "QVT" otherwise), or the same name in the
// Windows folder when no temporary name can be formed.
#pragma once

#include "package/DataFolder.h"

namespace scene {

void ChooseImageTempPath(int clientWidth, package::PathBuffer& path);

}  // namespace scene
