/*
 * Reads and writes on/off switches, kept per title as DWORD values in the current user's registry.
 * Both directions build the key path with SettingsKeyPath, so a stored switch is found again under
 * the same title.
 */
#include "package/SettingsKey.h"

#include <windows.h>

#include <optional>

#include "package/RegistryValue.h"
#include "package/ScopedWin.h"

namespace package {

namespace {

std::optional<std::uint32_t> ReadStoredSwitch(std::string_view title, const char* value) {
  DWORD stored = 0;
  // A failed read must stay distinct from a stored 0: SwitchOn turns the first into on, the second
  // into off.
  if (!ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath(title).c_str(), value, &stored, sizeof stored))
    return std::nullopt;
  return stored;
}

}  // namespace

bool SwitchOn(std::string_view title, const char* value) {
  return ReadStoredSwitch(title, value).value_or(1) != 0;
}

void StoreSwitch(std::string_view title, const char* value, std::uint32_t state) {
  RegistryKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyPath(title).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD stored = state;
  RegSetValueExA(key.get(), value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof stored);
}

}  // namespace package
