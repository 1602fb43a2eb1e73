// The scene window's three music steps: start on creation (full-screen runs only, and
// only when the "Sound" setting allows it), next song on MCI's notification, stop on
// destruction. Every failure is silent: the scene runs on without music.
#include "music/Songs.h"

#include "music/SongDevice.h"
#include "music/SongShuffle.h"
#include "package/ScopedWin.h"
#include "package/SettingsKey.h"

#include <mmsystem.h>

#include <optional>
#include <string>

namespace music {

namespace {

constexpr char kSongPattern[] = "juk?????.*";

// The saver window of a preview is itself the child of the Display control panel's window.
bool IsPreview(HWND sceneWindow) {
  const HWND saverWindow = GetParent(sceneWindow);
  return saverWindow && GetParent(saverWindow);
}

std::string SongPattern(const std::string& folder) { return folder + "\\" + kSongPattern; }

}  // namespace

std::optional<std::string> SongFolder(const char* packagePath) {
  const char* lastBackslash = nullptr;
  for (const char* p = packagePath; *p; p = CharNextA(p)) {
    if (*p == '\\') lastBackslash = p;
  }
  if (!lastBackslash) return std::nullopt;
  return std::string(packagePath, lastBackslash);
}

bool FolderHasSongs(const std::string& folder) {
  WIN32_FIND_DATAA found;
  return package::FileSearch(FindFirstFileA(SongPattern(folder).c_str(), &found)).found();
}

void StartSongs(HWND sceneWindow, const char* packagePath, const char* title) {
  if (IsPreview(sceneWindow) || !package::SoundEnabled(title)) return;
  const std::optional<std::string> folder = SongFolder(packagePath);
  if (!folder) return;
  WIN32_FIND_DATAA found;
  const package::FileSearch search(FindFirstFileA(SongPattern(*folder).c_str(), &found));
  if (!search.found()) return;
  if (!CreateSongList(MarksShuffle(found.cFileName), sceneWindow, kSongListControlId, true)) return;
  do {
    AddSong((*folder + "\\" + found.cFileName).c_str());
  } while (FindNextFileA(search.get(), &found));
  PlayNextSong();
}

void SongFinished(WPARAM notifyCode) {
  if (notifyCode == MCI_NOTIFY_SUCCESSFUL && SongListWindow()) PlayNextSong();
}

// The device is closed even without a list, so no song outlives the scene window.
void StopSongs() {
  if (SongListWindow()) DestroySongList();
  CloseSongDevice();
}

}  // namespace music
