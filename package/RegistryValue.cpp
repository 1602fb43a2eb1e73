/*
 * Reads a registry value in two steps, opening the key and then querying it.
 */
#include "package/RegistryValue.h"

#include "package/ScopedWin.h"

namespace package {

bool ReadRegistryValue(HKEY root, const char* path, const char* name, void* buffer, DWORD size) {
  RegistryKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) return false;
  // `size` goes in as the buffer's capacity; the stored length stays local.
  return RegQueryValueExA(key.get(), name, nullptr, nullptr, static_cast<BYTE*>(buffer), &size) ==
         ERROR_SUCCESS;
}

}  // namespace package
