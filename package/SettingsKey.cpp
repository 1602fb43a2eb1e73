#include "package/SettingsKey.h"

#include <windows.h>

namespace package {

namespace {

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

}  // namespace

std::optional<std::uint32_t> ReadStoredSound(std::string_view title) {
  ScopedKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKeyPath(title).c_str(), 0, KEY_QUERY_VALUE, key.Receive()) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD stored = 0;
  DWORD size = sizeof stored;
  if (RegQueryValueExA(key.get(), kSoundValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&stored), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return stored;
}

void StoreSound(std::string_view title, std::uint32_t state) {
  ScopedKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyPath(title).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD value = state;
  RegSetValueExA(key.get(), kSoundValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

}  // namespace package
