/*
 * Keeps one DWORD per title in the registry; reading and writing both build the path with
 * SettingsKeyPath, so an overlong title is cut alike for both.
 */
#include "package/SettingsKey.h"

#include <windows.h>

#include <optional>

#include "package/RegistryValue.h"
#include "package/ScopedWin.h"

namespace package {

namespace {

std::optional<std::uint32_t> ReadStoredSound(std::string_view title) {
  DWORD stored = 0;
  // A failed read gives nullopt rather than 0, which would silence the saver.
  if (!ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath(title).c_str(), kSoundValue, &stored,
                         sizeof stored))
    return std::nullopt;
  return stored;
}

}  // namespace

bool SoundEnabled(std::string_view title) { return ReadStoredSound(title).value_or(1) != 0; }

void StoreSound(std::string_view title, std::uint32_t state) {
  RegistryKey key;
  // Opens the key if it exists already; `key` closes it on return.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyPath(title).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD value = state;
  RegSetValueExA(key.get(), kSoundValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

}  // namespace package
