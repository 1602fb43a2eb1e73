#include "uninstall/RegistryKeys.h"

namespace uninstall {

LONG CreateKeyForAllAccess(HKEY root, const char* path, ScopedKey& key) {
  char emptyClass[] = "";
  return RegCreateKeyExA(root, path, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         key.Receive(), nullptr);
}

}  // namespace uninstall
