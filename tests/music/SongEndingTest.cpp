// The music ended while its songs play, hundreds of times over, as a saver that loses the
// focus ends it: nothing may crash, and no song's device may stay open. This program
// opens no device of its own, so the songs' driver loads and unloads as in the saver.
#include "music/Songs.h"
#include "tests/music/SongFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using music_testing::OpenDeviceCount;
using music_testing::SceneStandIn;
using music_testing::WriteWaveSong;

constexpr int kRuns = 300;
// Under the null sound device a song of this length ends after about 100 ms, and a stop
// takes about as long: runs that wait for one to three ends stop the next song as it
// starts, the others stop the first song within a few milliseconds of its start.
constexpr int kSongMs = 400;
constexpr int kMaxEarlyStopMs = 12;
constexpr int kMaxSongEnds = 3;
constexpr DWORD kSongEndsTimeoutMs = 2000;
constexpr unsigned kSeed = 28;

// The running saver's renderer keeps every processor busy, and there the driver's play
// thread, woken with the window that hears of the song's end, is often left waiting in
// its last steps while the window closes the device. The test has the same odds on any
// machine: the whole process keeps to one processor, which one thread of its own keeps
// busy.
class OneBusyProcessor {
 public:
  OneBusyProcessor() {
    SetProcessAffinityMask(GetCurrentProcess(), kOneProcessor);
    spinner_ = std::thread([this] {
      while (!stop_.load(std::memory_order_relaxed)) {
      }
    });
  }
  ~OneBusyProcessor() {
    stop_ = true;
    spinner_.join();
  }
  OneBusyProcessor(const OneBusyProcessor&) = delete;
  OneBusyProcessor& operator=(const OneBusyProcessor&) = delete;

 private:
  static constexpr DWORD_PTR kOneProcessor = 1;
  std::atomic<bool> stop_ = false;
  std::thread spinner_;
};

TEST(SongEnding, EndingTheMusicMidSongHundredsOfTimesLeavesNoDeviceAndNoCrash) {
  const testing_support::ScratchFolder folder;
  WriteWaveSong(folder.File("jukaaaaa.wav"), kSongMs);
  WriteWaveSong(folder.File("jukbbbbb.wav"), kSongMs);
  const std::string package = folder.File("Saver.dat");
  const std::string title = "Trivolux song ending test";
  const OneBusyProcessor busy;
  std::srand(kSeed);
  for (int run = 0; run < kRuns; ++run) {
    SceneStandIn scene(false);
    music::StartSongs(scene.window(), package.c_str(), title.c_str());
    ASSERT_NE(music::PlayingSongDevice(), 0u) << "run " << run;
    if (run % 2) {
      scene.WaitForNotifications(1 + run % kMaxSongEnds, kSongEndsTimeoutMs);
    } else {
      scene.WaitForNotifications(SIZE_MAX, static_cast<DWORD>(std::rand() % kMaxEarlyStopMs));
    }
    music::StopSongs();
    ASSERT_EQ(OpenDeviceCount(), 0) << "run " << run;
  }
}

}  // namespace
