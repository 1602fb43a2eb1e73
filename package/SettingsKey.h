// The per-saver settings key under HKEY_CURRENT_USER, named after the package title.
// Written by the configuration dialog ("Sound", "EveryMonitor"), read by the dialog, the
// song list and the saver window, removed by the uninstaller (which forms the same root from the saver file's
// name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace package {

inline constexpr char kSettingsKeyRoot[] = "Software\\Marrowind\\Made with Lumivox\\";
inline constexpr std::size_t kMaxKeyPathLength = 255;
inline constexpr char kSoundValue[] = "Sound";
inline constexpr char kEveryMonitorValue[] = "EveryMonitor";

// The root followed by `title`, the title cut so that the whole path fits 255 characters.
// An empty title names the root key itself, written without its trailing backslash so
// that creating and opening it do not depend on how the registry treats one.
inline std::string SettingsKeyPath(std::string_view title) {
  std::string path(kSettingsKeyRoot);
  if (title.empty()) path.pop_back();
  path.append(title.substr(0, kMaxKeyPathLength - path.size()));
  return path;
}

// Whether the switch `value` (a DWORD) is on for `title`: a missing key or value counts
// as on; only a stored 0 turns it off. The dialog's check boxes start from the same
// answer. Read with query access only, so a key the user may only read still gives its
// value.
bool SwitchOn(std::string_view title, const char* value);
// Stores `state` as the DWORD `value` for `title`, creating the key when it is missing;
// nothing is stored when the key cannot be created.
void StoreSwitch(std::string_view title, const char* value, std::uint32_t state);

// Whether music plays for `title`.
inline bool SoundEnabled(std::string_view title) { return SwitchOn(title, kSoundValue); }

// Whether the full-screen saver shows a scene on every monitor, not only on the main one.
inline bool EveryMonitorEnabled(std::string_view title) { return SwitchOn(title, kEveryMonitorValue); }

}  // namespace package
