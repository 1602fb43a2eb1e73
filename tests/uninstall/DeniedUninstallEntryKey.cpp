// Stands in for the uninstall entry's key call in a build of the uninstaller that runs
// as an account without write access to HKEY_LOCAL_MACHINE.
#include "uninstall/RegistryKeys.h"

namespace uninstall {

LONG CreateUninstallEntryKey(const char*, ScopedKey&) { return ERROR_ACCESS_DENIED; }

}  // namespace uninstall
