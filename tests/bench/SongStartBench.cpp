// How long the scene window's creation waits for the music: StartSongs searches the
// data folder, fills and (when marked) shuffles the song list, then opens and starts
// the first song. The baseline is what no song list can avoid: MCI opening and
// starting one song. The first call of the process (driver load included) is shown apart.
#include "music/Songs.h"
#include "tests/bench/BenchClock.h"
#include "tests/music/WaveSong.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSongCount = 200;
// Each timing loop runs kRepeats + 1 = 26 times: the first sample is kept apart and the other 25
// make the median and the worst.
constexpr int kRepeats = 25;
constexpr int kSongMs = 20;
constexpr char kTitle[] = "Trivolux song start benchmark";

// Only forms the name; SongFolder creates the folder. GetTempPathA ends its answer with a
// backslash, so the name follows directly.
std::string TempFolder(const char* name) {
  char buffer[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, buffer);
  return std::string(buffer) + name;
}

void WriteSong(const std::string& path) {
  const std::vector<std::uint8_t> bytes = music_testing::WaveSongBytes(kSongMs);
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // MCI or the song search can meet it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A data folder of `count` songs named prefix + a number of `digits` digits + ".wav".
struct SongFolder {
  SongFolder(const char* name, const char* prefix, int digits, int count) : path(TempFolder(name)) {
    CreateDirectoryA(path.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
      char file[32];
      // The `*` takes its width from `digits`: song 7 becomes juk00007.wav with "juk" and 5, and
      // juk_0007.wav with "juk_" and 4.
      std::snprintf(file, sizeof file, "%s%0*d.wav", prefix, digits, i);
      files.push_back(path + "\\" + file);
      WriteSong(files.back());
    }
  }
  // RemoveDirectoryA removes only an empty folder, so the songs go first.
  ~SongFolder() {
    for (const std::string& file : files) DeleteFileA(file.c_str());
    RemoveDirectoryA(path.c_str());
  }
  // No Saver.dat is written here: the path serves to tell StartSongs which folder to search.
  std::string PackagePath() const { return path + "\\Saver.dat"; }

  std::string path;
  std::vector<std::string> files;
};

// Milliseconds. `median` and `worst` leave `first` out, even where it is the longest.
struct Timing {
  double first;
  double median;
  double worst;
};

// Takes its own copy to sort and needs at least two samples. The sort starts at index 1, so with
// 26 samples the median is index 1 + 25 / 2 = 13, the middle of the 25 later ones.
Timing Summarise(std::vector<double> samples) {
  const double first = samples.front();
  std::sort(samples.begin() + 1, samples.end());
  return {first, samples[1 + (samples.size() - 1) / 2], samples.back()};
}

Timing TimeStartSongs(HWND scene, const SongFolder& folder) {
  std::vector<double> samples;
  for (int i = 0; i <= kRepeats; ++i) {
    const double start = bench::NowMs();
    music::StartSongs(scene, folder.PackagePath().c_str(), kTitle);
    // The sample is taken before the check and StopSongs, so neither is timed.
    samples.push_back(bench::NowMs() - start);
    // Goes to stderr to keep the table on stdout whole; the sample still counts.
    if (music::PlayingSongDevice() == 0)
      std::fprintf(stderr, "no song started from %s\n", folder.path.c_str());
    music::StopSongs();
  }
  return Summarise(samples);
}

// Plays the part of TimeStartSongs for bare MCI, with the same number of samples. No device type
// is given, so MCI chooses one by the file's extension.
Timing TimeOpenAndPlay(HWND owner, const std::string& song) {
  std::vector<double> samples;
  for (int i = 0; i <= kRepeats; ++i) {
    const double start = bench::NowMs();
    MCI_OPEN_PARMSA open{};
    open.lpstrElementName = song.c_str();
    mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(owner);
    // With MCI_NOTIFY and no MCI_WAIT the command returns without waiting for the song's end, so
    // the sample covers the start and not the 20 ms of sound.
    mciSendCommandA(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    samples.push_back(bench::NowMs() - start);
    MCI_GENERIC_PARMS plain{};
    // Untimed. MCI_WAIT holds the loop until the device is stopped and closed, so the next round
    // opens it afresh.
    mciSendCommandA(open.wDeviceID, MCI_STOP, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&plain));
    mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&plain));
  }
  return Summarise(samples);
}

// `baseline` is the median of TimeOpenAndPlay; the baseline's own row passes its own median and so
// shows 1.0.
void PrintRow(const char* what, const Timing& timing, double baseline) {
  std::printf("| %-40s | %9.2f | %9.2f | %9.2f | %6.1f |\n", what, timing.first, timing.median, timing.worst,
              timing.median / baseline);
}

}  // namespace

int main() {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  // Neither window is made visible; they give StartSongs and MCI_NOTIFY a scene window inside a
  // saver window.
  const HWND saver =
      CreateWindowExA(0, "STATIC", "saver", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, instance, nullptr);
  const HWND scene =
      CreateWindowExA(0, "STATIC", "scene", WS_CHILD, 0, 0, 64, 64, saver, nullptr, instance, nullptr);
  const SongFolder sorted("trivolux-bench-sorted-songs", "juk", 5, kSongCount);
  const SongFolder shuffled("trivolux-bench-shuffled-songs", "juk_", 4, kSongCount);
  const SongFolder single("trivolux-bench-one-song", "juk", 5, 1);
  std::srand(GetTickCount());

  // The sorted folder goes first so that its first call pays the driver load, as a saver's does.
  const Timing sortedStart = TimeStartSongs(scene, sorted);
  const Timing shuffledStart = TimeStartSongs(scene, shuffled);
  const Timing singleStart = TimeStartSongs(scene, single);
  // Runs last, on the file the one-song case has just used, so its first call does not carry the
  // process's first driver load.
  const Timing openAndPlay = TimeOpenAndPlay(scene, single.files.front());

  std::printf("StartSongs up to the first MCI_PLAY, %d repeats after a first call (ms)\n", kRepeats);
  std::printf("| %-40s | %9s | %9s | %9s | %6s |\n", "case", "first", "median", "worst", "ratio");
  // Each run of dashes is a column's width plus the space on either side: 40 + 2, 9 + 2 and 6 + 2.
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(11, '-').c_str(),
              std::string(11, '-').c_str(), std::string(11, '-').c_str(), std::string(8, '-').c_str());
  PrintRow("baseline: MCI open + play of one song", openAndPlay, openAndPlay.median);
  PrintRow("StartSongs, 1 song", singleStart, openAndPlay.median);
  PrintRow("StartSongs, 200 songs, sorted", sortedStart, openAndPlay.median);
  PrintRow("StartSongs, 200 songs, shuffled", shuffledStart, openAndPlay.median);
  // Destroys the scene window too, as its child.
  DestroyWindow(saver);
  return 0;
}
