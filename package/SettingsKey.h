// The per-saver settings key under HKEY_CURRENT_USER, named after the package title.
// Written by the configuration dialog ("Sound"), read by the dialog and the song list,
// removed by the uninstaller (which forms the same root from the saver file's name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace package {

inline constexpr char kSettingsKeyRoot[] = "Software\\Marrowind\\Made with Lumivox\\";
inline constexpr std::size_t kMaxKeyPathLength = 255;
inline constexpr char kSoundValue[] = "Sound";

// The root followed by `title`, the title cut so that the whole path fits 255 characters.
// An empty title names the root key itself, written without its trailing backslash so
// that creating and opening it do not depend on how the registry treats one.
inline std::string SettingsKeyPath(std::string_view title) {
  std::string path(kSettingsKeyRoot);
  if (title.empty()) path.pop_back();
  path.append(title.substr(0, kMaxKeyPathLength - path.size()));
  return path;
}

// Whether music plays for `title`: a missing key or value counts as on; only a stored 0
// silences the saver. The dialog's check box starts from the same answer. Read with
// query access only, so a key the user may only read still gives its value.
bool SoundEnabled(std::string_view title);
// Stores `state` as "Sound" for `title`, creating the key when it is missing; nothing
// is stored when the key cannot be created.
void StoreSound(std::string_view title, std::uint32_t state);

}  // namespace package
