// Stands in for the script's number of tries in a build of the uninstaller whose script
// gives up after a few seconds, so that a test can watch it give up.
#include "uninstall/SelfRemoval.h"

namespace uninstall {

int SelfRemovalTries() { return 3; }

}  // namespace uninstall
