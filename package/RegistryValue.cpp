#include "package/RegistryValue.h"

namespace package {

bool ReadRegistryValue(HKEY root, const char* path, const char* name, void* buffer, DWORD size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  const LONG read = RegQueryValueExA(key, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS;
}

}  // namespace package
