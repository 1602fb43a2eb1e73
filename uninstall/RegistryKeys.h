// The registry calls of an uninstall run: a key opened with all access (created when
// missing), owned by a scoped handle.
#pragma once

#include <windows.h>

namespace uninstall {

// Closes the key it holds when it goes away.
class ScopedKey {
 public:
  ScopedKey() = default;
  ~ScopedKey() {
    if (key_) RegCloseKey(key_);
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

  HKEY* Receive() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// RegCreateKeyExA with an empty class, non-volatile, KEY_ALL_ACCESS.
LONG CreateKeyForAllAccess(HKEY root, const char* path, ScopedKey& key);

// The same on HKEY_LOCAL_MACHINE for the uninstall entry. It lives in a translation unit
// of its own, the one place a test build replaces to play an account that may not
// write there (every account may write HKEY_LOCAL_MACHINE under Wine).
LONG CreateUninstallEntryKey(const char* path, ScopedKey& key);

}  // namespace uninstall
