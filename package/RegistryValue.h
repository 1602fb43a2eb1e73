// Reading one registry value: the key is opened with query access only (so a key the
// user may only read still gives its values, and no key is ever created), read and
// closed again.
#pragma once

#include <windows.h>

namespace package {

// Up to `size` bytes of value `name` of key `path` under `root` into `buffer`; false
// when the key or the value is missing or does not fit.
bool ReadRegistryValue(HKEY root, const char* path, const char* name, void* buffer, DWORD size);

}  // namespace package
