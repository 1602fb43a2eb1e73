// The song list: a hidden list box used as a string container, and the walk through
// it, one song per MCI notification, pass after pass.
#include "music/Songs.h"

#include "music/SongDevice.h"
#include "music/SongShuffle.h"
#include "package/DataFolder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace music {

namespace {

constexpr char kListBoxClass[] = "LISTBOX";
constexpr char kListBoxText[] = "For Songs";
constexpr DWORD kListBoxStyle = WS_CHILD | LBS_HASSTRINGS;
// Songs are fetched into the platform's 260-byte path buffers by MCI and its drivers.
constexpr std::size_t kMaxSongPathLength = package::kPathBufferSize - 1;

struct SongList {
  HWND listBox = nullptr;
  HWND owner = nullptr;  // parent of the list box and target of MCI's notifications
  bool shuffle = false;
  int nextIndex = INT_MAX;  // past any entry: the first PlayNextSong begins a pass
  bool firstShuffle = true;
};

SongList songList;
UINT songDevice = 0;  // only one song's device is open at a time

LRESULT SendToList(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(songList.listBox, message, wParam, lParam);
}

std::optional<std::string> FetchEntry(int index) {
  const LRESULT length = SendToList(LB_GETTEXTLEN, index);
  if (length == LB_ERR) return std::nullopt;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied = SendToList(LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  if (copied == LB_ERR) return std::nullopt;
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

void ReplaceEntry(int index, const std::string& text) {
  SendToList(LB_DELETESTRING, index);
  SendToList(LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
}

std::optional<std::vector<std::string>> FetchAllEntries(int count) {
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    std::optional<std::string> entry = FetchEntry(index);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// Inserting at an index does not re-sort, so a sorted list box keeps the shuffled order.
void ShuffleEntries(int count) {
  const bool avoidReplay = !songList.firstShuffle;
  songList.firstShuffle = false;
  const std::optional<std::vector<std::string>> before = FetchAllEntries(count);
  if (!before) return;
  std::vector<std::string> after = *before;
  ShuffleSongs(after, avoidReplay, [] { return std::rand(); });
  for (int index = 0; index < count; ++index) {
    if (after[index] != (*before)[index]) ReplaceEntry(index, after[index]);
  }
}

void BeginPass(int count) {
  if (songList.shuffle && count > 1) ShuffleEntries(count);
  songList.nextIndex = 0;
}

}  // namespace

HWND CreateSongList(bool shuffle, HWND owner, int controlId, bool sorted) {
  songList = SongList{.owner = owner, .shuffle = shuffle};
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
  songList.listBox =
      CreateWindowExA(0, kListBoxClass, kListBoxText, kListBoxStyle | (sorted ? LBS_SORT : 0), 0, 0, 0, 0,
                      owner, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance, nullptr);
  return songList.listBox;
}

// A longer path is left out rather than cut into the name of some other file.
bool AddSong(const char* path) {
  if (!songList.listBox || std::strlen(path) > kMaxSongPathLength) return false;
  return SendToList(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path)) >= 0;
}

bool PlayNextSong() {
  if (!songList.listBox) return false;
  const LRESULT count = SendToList(LB_GETCOUNT);
  if (count != LB_ERR && songList.nextIndex >= count) BeginPass(static_cast<int>(count));
  CloseSong(songDevice);
  // An empty list or a failed count has no entry to fetch; the index never steps past INT_MAX.
  if (songList.nextIndex >= count) return false;
  const std::optional<std::string> path = FetchEntry(songList.nextIndex++);
  if (!path) return false;
  songDevice = OpenSong(path->c_str());
  return songDevice != 0 && PlaySong(songDevice, songList.owner);
}

bool DestroySongList() {
  if (!songList.listBox || !DestroyWindow(songList.listBox)) return false;
  songList.listBox = nullptr;
  return true;
}

HWND SongListWindow() { return songList.listBox; }

UINT PlayingSongDevice() { return songDevice; }

void CloseSongDevice() { CloseSong(songDevice); }

}  // namespace music
