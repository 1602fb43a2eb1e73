#include "uninstall/SelfRemoval.h"

namespace uninstall {

// About a minute: long enough for a slow exit, short enough for a file held for good.
int SelfRemovalTries() { return 60; }

}  // namespace uninstall
