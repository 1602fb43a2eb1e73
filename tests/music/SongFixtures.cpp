#include "tests/music/SongFixtures.h"

#include "music/SongDevice.h"
#include "music/Songs.h"
#include "tests/music/WaveSong.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

namespace music_testing {

namespace {

constexpr char kSceneClass[] = "TrivoluxMusicTestScene";
// Made from a sox tone by lame as the tests are built (tests/music/CMakeLists.txt).
constexpr char kMp3SongFile[] = "tone.mp3";

LRESULT CALLBACK SceneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* scene = reinterpret_cast<SceneStandIn*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == MM_MCINOTIFY && scene) {
    scene->notifications.push_back(wParam);
    // SongFinished runs before the file is read, so the entry noted beside a code is the song that
    // follows it, not the one that ended.
    music::SongFinished(wParam);
    scene->playedAfterNotification.push_back(PlayingFile(music::PlayingSongDevice()));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterSceneClass() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = SceneProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kSceneClass;
  RegisterClassA(&windowClass);
}

}  // namespace

void WriteWaveSong(const std::string& path, int milliseconds) {
  testing_support::WriteBytes(path, WaveSongBytes(milliseconds));
}

void WriteMp3Song(const std::string& path) {
  const std::vector<std::uint8_t> song =
      testing_support::ReadBytes(testing_support::ProgramFolder() + "\\" + kMp3SongFile);
  ASSERT_FALSE(song.empty()) << kMp3SongFile << " is not built beside the test program";
  testing_support::WriteBytes(path, song);
}

SceneStandIn::SceneStandIn(bool preview) {
  RegisterSceneClass();
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  if (preview)
    panel_ = CreateWindowExA(0, "STATIC", "panel", WS_OVERLAPPED, 0, 0, 200, 150, nullptr, nullptr, instance,
                             nullptr);
  saver_ = CreateWindowExA(0, "STATIC", "saver", preview ? WS_CHILD : WS_POPUP, 0, 0, 160, 120, panel_,
                           nullptr, instance, nullptr);
  scene_ =
      CreateWindowExA(0, kSceneClass, "scene", WS_CHILD, 0, 0, 160, 100, saver_, nullptr, instance, nullptr);
  SetWindowLongPtrA(scene_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

SceneStandIn::~SceneStandIn() {
  // The music stops while the scene window still exists, since the song list is its child and
  // notifications are addressed to it.
  music::StopSongs();
  // Destroying the outermost window takes its children along, so one call ends two or three
  // windows.
  DestroyWindow(panel_ ? panel_ : saver_);
}

// A count that cannot be reached, such as SIZE_MAX, turns this into a timed message pump. The
// queue is drained before the count is checked again, so more than `count` notifications may have
// arrived on return.
bool SceneStandIn::WaitForNotifications(std::size_t count, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (notifications.size() < count) {
    // Unsigned subtraction stays right when the tick count wraps to zero.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  return true;
}

namespace {

// A file that some open handle denies others to share: it opens for nobody else.
bool HeldOpen(const std::string& path) {
  // Share mode 0 asks for sole use, so even a reader that shares the file makes this fail. Other
  // errors, such as a missing file, count as not held.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

// MCI names the file of a waveaudio device; the MPEGVideo device does not answer that
// question, so its file is the one song of the list that an open device holds.
std::string PlayingFile(UINT device) {
  if (device == 0) return {};
  char name[MAX_PATH] = {};
  MCI_INFO_PARMSA info{};
  info.lpstrReturn = name;
  info.dwRetSize = sizeof name;
  const MCIERROR answer =
      mciSendCommandA(device, MCI_INFO, MCI_INFO_FILE, reinterpret_cast<DWORD_PTR>(&info));
  if (answer == 0) return name;
  if (answer != MCIERR_UNRECOGNIZED_COMMAND) return {};
  std::string held;
  for (const std::string& song : SongListEntries()) {
    if (!HeldOpen(song)) continue;
    // This text equals no path, so a comparison with an expected song fails visibly.
    if (!held.empty()) return "<more than one song held open>";
    held = song;
  }
  return held;
}

int OpenDeviceCount() {
  DWORD count = 0;
  MCI_SYSINFO_PARMSA query{};
  // For a quantity MCI writes a DWORD, not text, into the return buffer.
  query.lpstrReturn = reinterpret_cast<LPSTR>(&count);
  query.dwRetSize = sizeof count;
  query.wDeviceType = MCI_ALL_DEVICE_ID;
  if (mciSendCommandA(MCI_ALL_DEVICE_ID, MCI_SYSINFO, MCI_SYSINFO_QUANTITY | MCI_SYSINFO_OPEN,
                      reinterpret_cast<DWORD_PTR>(&query)) != 0) {
    return -1;
  }
  return static_cast<int>(count) - (music::WaveDriverHoldingDevice() != 0 ? 1 : 0);
}

std::vector<std::string> SongListEntries() {
  std::vector<std::string> entries;
  const HWND list = music::SongListWindow();
  if (!list) return entries;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The extra character takes the terminating null that LB_GETTEXT writes; the resize then cuts
    // it off.
    std::string text(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    text.resize(
        static_cast<std::size_t>(SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    entries.push_back(text);
  }
  return entries;
}

}  // namespace music_testing
