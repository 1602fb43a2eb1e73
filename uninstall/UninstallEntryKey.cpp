#include "uninstall/RegistryKeys.h"

namespace uninstall {

LONG CreateUninstallEntryKey(const char* path, ScopedKey& key) {
  return CreateKeyForAllAccess(HKEY_LOCAL_MACHINE, path, key);
}

}  // namespace uninstall
