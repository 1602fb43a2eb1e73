// The picture files of a folder and of every folder below it, as --pictures with
// --recursive takes them: depth first, each folder's own pictures (in the order of
// ListPictureFiles) before its subfolders, the subfolders in the same name order.
// Symbolic links and junctions to folders are not followed, so a link that points back
// up cannot make the walk go round.
#pragma once

#include <string>

#include "writer/PictureFolder.h"

namespace packwriter {

// The paths of all of them. When a subfolder cannot be read, the error names it.
FolderListing ListPictureFilesBelow(const std::string& folder);

}  // namespace packwriter
