// Background music: the song files "juk?????.*" of the data folder, played one after
// another through MCI while the scene window lives (full-screen runs only).
//
// The song list is a hidden list box, child of the scene window, used as a string
// container; the module also holds `songDevice`, the MCI device of the playing song.
// Random draws use the process's shared rand() source, which the scene seeds.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace music {

inline constexpr int kSongListControlId = 729;

// Song list operations.
HWND CreateSongList(bool shuffle, HWND owner, int controlId, bool sorted);
bool AddSong(const char* path);
bool PlayNextSong();
bool DestroySongList();
HWND SongListWindow();
// The open MCI device of the playing song (0 when none plays), and its closing.
UINT PlayingSongDevice();
void CloseSongDevice();

// Where the songs lie: the folder part of the package path, without its last "\"; none
// for a path without one.
std::optional<std::string> SongFolder(const char* packagePath);
// Whether `folder` holds at least one song file.
bool FolderHasSongs(const std::string& folder);

// The scene window's three steps: WM_CREATE, MM_MCINOTIFY, WM_DESTROY.
void StartSongs(HWND sceneWindow, const char* packagePath, const char* title);
void SongFinished(WPARAM notifyCode);
void StopSongs();

}  // namespace music
