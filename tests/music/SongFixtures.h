// What the music tests need around the song list: short WAV and MP3 songs, a stand-in
// for the scene window (full-screen or inside a preview) that passes MCI's notifications
// on, and probes of the MCI state.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace music_testing {

void WriteWaveSong(const std::string& path, int milliseconds);
// A tone of 0.3 seconds as an MP3 file, which MCI plays through its MPEGVideo device.
void WriteMp3Song(const std::string& path);

// The scene window stand-in: a child of a saver window that is top-level (full-screen
// run) or itself the child of a control-panel window (preview). Its procedure hands
// MM_MCINOTIFY to SongFinished, and notes each code and the file
// that plays after it.
class SceneStandIn {
 public:
  explicit SceneStandIn(bool preview);
  ~SceneStandIn();
  SceneStandIn(const SceneStandIn&) = delete;
  SceneStandIn& operator=(const SceneStandIn&) = delete;

  HWND window() const { return scene_; }
  std::vector<WPARAM> notifications;
  std::vector<std::string> playedAfterNotification;

  // Dispatches messages until `count` notifications have arrived or `timeoutMs` passed.
  bool WaitForNotifications(std::size_t count, DWORD timeoutMs);

 private:
  HWND panel_ = nullptr;
  HWND saver_ = nullptr;
  HWND scene_ = nullptr;
};

// The file the device plays: as MCI reports it, or for a device that does not say, the
// one song of the list held open; empty for no device.
std::string PlayingFile(UINT device);
// How many MCI devices the process has open, not counting the one that holds the wave
// audio driver loaded.
int OpenDeviceCount();
// The entries of the song list box, in list order.
std::vector<std::string> SongListEntries();

}  // namespace music_testing
