/*
 * Drives the music functions against real MCI devices and checks what is heard, listed and left
 * open. Some tests build the song list by hand and step through it, while others write songs into
 * a scratch folder and let StartSongs find them. Expected files are compared with what MCI or the
 * file locks report, not just with the music code's own answers. The list and the playing device
 * are shared by the whole process, so a test that starts music repeatedly must stop it or destroy
 * the list between rounds.
 */
#include "music/Songs.h"
#include "package/SettingsKey.h"
#include "tests/music/SongFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using music_testing::OpenDeviceCount;
using music_testing::PlayingFile;
using music_testing::SceneStandIn;
using music_testing::SongListEntries;
using music_testing::WriteMp3Song;
using music_testing::WriteWaveSong;
using testing_support::ScopedRegistryKey;
using testing_support::ScratchFolder;

constexpr int kSongMs = 40;
constexpr DWORD kNotifyTimeoutMs = 5000;

// The running test's name is part of the title, and the settings key path is made from the title,
// so tests do not meet each other's stored settings.
std::string TestTitle() {
  return std::string("Trivolux music test ") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// A song of the kind its name says: MP3 for ".mp3" (a 0.3 s tone), WAV otherwise.
void WriteSong(const std::string& path, int milliseconds = kSongMs) {
  if (path.ends_with(".mp3")) {
    WriteMp3Song(path);
  } else {
    WriteWaveSong(path, milliseconds);
  }
}

// Full-screen scene stand-in, a data folder of its own and no stored settings.
class SongsTest : public ::testing::Test {
 protected:
  // Cleared before as well as after the test, because a run that broke off may have left a key
  // behind. The title is already set here, as members are initialised before the constructor's
  // body.
  SongsTest() { RegDeleteTreeA(HKEY_CURRENT_USER, SettingsPath().c_str()); }
  ~SongsTest() override { RegDeleteTreeA(HKEY_CURRENT_USER, SettingsPath().c_str()); }

  std::string SettingsPath() const { return package::SettingsKeyPath(title); }
  // Writes the song and returns its full path, which is also the form in which the list and
  // PlayingFile name it.
  std::string Song(const std::string& name, int milliseconds = kSongMs) {
    const std::string path = folder.File(name);
    WriteSong(path, milliseconds);
    return path;
  }
  // Only the folder part of the package path matters to these tests: no Saver.dat is written
  // there.
  void Start(SceneStandIn& window) {
    music::StartSongs(window.window(), folder.File("Saver.dat").c_str(), title.c_str());
  }

  const std::string title = TestTitle();
  ScratchFolder folder;
  // Declared last so that it is destroyed first: its destructor stops the music and closes the
  // song file before the folder object goes.
  SceneStandIn scene{false};
};

TEST_F(SongsTest, TheListIsAHiddenChildListBoxAndTheOperationsNeedIt) {
  // No list exists yet, so each operation has to report failure instead of acting on a missing
  // window.
  EXPECT_FALSE(music::AddSong("C:\\songs\\jukaaaaa.wav"));
  EXPECT_FALSE(music::PlayNextSong());
  EXPECT_FALSE(music::DestroySongList());
  EXPECT_EQ(music::SongListWindow(), nullptr);

  for (bool sorted : {true, false}) {
    SCOPED_TRACE(sorted ? "sorted" : "unsorted");
    const HWND list = music::CreateSongList(false, scene.window(), music::kSongListControlId, sorted);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(music::SongListWindow(), list);
    char text[32] = {};
    GetClassNameA(list, text, sizeof text);
    EXPECT_STRCASEEQ(text, "LISTBOX");
    GetWindowTextA(list, text, sizeof text);
    EXPECT_STREQ(text, "For Songs");
    // The number is written out rather than taken from kSongListControlId, so a change of the
    // constant shows up here.
    EXPECT_EQ(GetDlgCtrlID(list), 729);
    EXPECT_EQ(GetParent(list), scene.window());
    const LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE);
    EXPECT_FALSE(style & WS_VISIBLE);
    EXPECT_TRUE(style & WS_CHILD);
    // LBS_SORT is tested against its whole value and must follow the last argument in both
    // directions.
    EXPECT_EQ((style & LBS_SORT) == LBS_SORT, sorted);
    EXPECT_TRUE(music::DestroySongList());
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(music::SongListWindow(), nullptr);
  }
}

TEST_F(SongsTest, AddSongKeepsAlphabeticalOrderIgnoringCaseWhateverTheOrderOfAdding) {
  const std::vector<std::string> sorted = {"C:\\s\\JUKaaaaa.wav", "C:\\s\\jukBBBBB.wav",
                                           "C:\\s\\jukccccc.wav", "C:\\s\\JUKDDDDD.wav"};
  std::vector<std::string> order = sorted;
  do {
    // A new list for each order of adding; entries of the round before would otherwise stay in it.
    ASSERT_TRUE(music::CreateSongList(false, scene.window(), music::kSongListControlId, true));
    for (const std::string& path : order) ASSERT_TRUE(music::AddSong(path.c_str()));
    EXPECT_EQ(SongListEntries(), sorted);
    music::DestroySongList();
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(SongsTest, AddSongLeavesOutAPathLongerThan259Characters) {
  ASSERT_TRUE(music::CreateSongList(false, scene.window(), music::kSongListControlId, true));
  const auto pathOfLength = [](std::size_t length, char filler) {
    // The fixed parts are nine characters, "C:\" with three and "\x.wav" with six, so length 259
    // takes 250 fillers. That is the longest path that fits MAX_PATH, 260, together with its
    // terminating null.
    const std::string path = "C:\\" + std::string(length - 9, filler) + "\\x.wav";
    EXPECT_EQ(path.size(), length);
    return path;
  };
  const std::string fits = pathOfLength(259, 'a');
  EXPECT_TRUE(music::AddSong(fits.c_str()));
  EXPECT_FALSE(music::AddSong(pathOfLength(260, 'b').c_str()));
  EXPECT_FALSE(music::AddSong(pathOfLength(400, 'c').c_str()));
  // The fillers differ, so a path that was wrongly added, even if cut short, would appear here as
  // an extra entry.
  EXPECT_EQ(SongListEntries(), std::vector<std::string>{fits});
}

TEST_F(SongsTest, SoundZeroSilencesWhileAMissingKeyOrValueLeavesTheMusicOn) {
  const std::string song = Song("jukaaaaa.wav");
  const struct {
    const char* what;
    bool createKey;
    bool storeSound;
    DWORD sound;
    bool plays;
  } cases[] = {
      {"no key", false, false, 0, true},
      {"key without the value", true, false, 0, true},
      {"Sound 0", true, true, 0, false},
      {"Sound 1", true, true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::optional<ScopedRegistryKey> key;
      if (c.createKey) key.emplace(HKEY_CURRENT_USER, SettingsPath());
      // Rows that store a value must also create the key, because the optional is dereferenced
      // here.
      if (c.storeSound) key->SetDword(package::kSoundValue, c.sound);
      Start(scene);
    }
    // Silence is expected only for a stored 0. A missing key and a missing value both count as
    // sound on, and then the one song plays with exactly one device open.
    EXPECT_EQ(PlayingFile(music::PlayingSongDevice()), c.plays ? song : "");
    EXPECT_EQ(music::SongListWindow() != nullptr, c.plays);
    EXPECT_EQ(OpenDeviceCount(), c.plays ? 1 : 0);
    music::StopSongs();
  }
}

TEST_F(SongsTest, ThePreviewNeverOpensADevice) {
  Song("jukaaaaa.wav");
  SceneStandIn preview(true);
  // Folder, title and song are the same as in a full-screen start. What differs is the window
  // tree: here the saver window is itself a child of a panel window.
  Start(preview);
  EXPECT_EQ(music::PlayingSongDevice(), 0u);
  EXPECT_EQ(music::SongListWindow(), nullptr);
  EXPECT_EQ(OpenDeviceCount(), 0);
}

TEST_F(SongsTest, NoSongFileOrNoFolderInThePackagePathIsSilence) {
  // Both are playable songs, but neither name begins with "juk", so the search must pass them over
  // and not even create a list.
  Song("music.wav");
  Song("tune.wav");
  Start(scene);
  EXPECT_EQ(music::PlayingSongDevice(), 0u);
  EXPECT_EQ(music::SongListWindow(), nullptr);

  // A bare file name holds no folder to search; the start has to end quietly, with no list and no
  // device.
  music::StartSongs(scene.window(), "Saver.dat", title.c_str());
  EXPECT_EQ(music::PlayingSongDevice(), 0u);
  EXPECT_EQ(music::SongListWindow(), nullptr);
  EXPECT_EQ(OpenDeviceCount(), 0);
}

TEST_F(SongsTest, TheFolderSongsAreListedAlphabeticallyIgnoringCaseAndTheFirstPlays) {
  const std::vector<std::string> sorted = {Song("jukaaaaa.wav"), Song("JUKBBBBB.wav"), Song("jukCcccc.mp3"),
                                           Song("jukzzzzz.wav")};
  // A playable file outside the name pattern, which must not turn up among the entries.
  Song("tune.wav");
  Start(scene);
  EXPECT_EQ(SongListEntries(), sorted);
  EXPECT_EQ(PlayingFile(music::PlayingSongDevice()), sorted.front());
}

// The first name the platform's search returns, as StartSongs sees it.
std::string FirstFoundSong(const ScratchFolder& folder) {
  // Uses the same pattern as the music code but keeps only the first hit, without sorting. An
  // empty result means that nothing matched.
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(folder.File("juk?????.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return found.cFileName;
}

// The order a sorted song list gives these paths.
std::vector<std::string> ListBoxOrder(HWND owner, const std::vector<std::string>& paths) {
  // Asks a real sorted list box instead of sorting here, so the expected order follows the
  // control's own rules for "_" and "~". The list is destroyed before returning, as the caller
  // goes on to start the music, which makes its own.
  music::CreateSongList(false, owner, music::kSongListControlId, true);
  for (const std::string& path : paths) music::AddSong(path.c_str());
  std::vector<std::string> sorted = SongListEntries();
  music::DestroySongList();
  return sorted;
}

TEST_F(SongsTest, OnlyTheFirstNameTheSearchReturnsDecidesTheShuffle) {
  // Digits sort before "_" and "~" after it, by bytes and ignoring case alike, and the
  // names are created in this order: whatever order the platform's search keeps, the
  // first folder begins with a plain name before two marked ones, the second with the
  // one marked name before two plain ones.
  const struct {
    std::vector<const char*> names;
    bool shuffled;
  } folders[] = {
      {{"juk0aaaa.wav", "juk_aaaa.wav", "juk_bbbb.wav"}, false},
      {{"juk_aaaa.wav", "juk~aaaa.wav", "juk~bbbb.wav"}, true},
  };
  // Were the draws independent, eight shuffles would all keep the order with a chance of (4/27)^8,
  // about 2 in 10 million, so "never shuffled" hardly comes from luck.
  constexpr unsigned kSeeds = 8;  // a shuffle of three songs keeps their order 4 times in 27
  for (const auto& c : folders) {
    ScratchFolder songs;
    std::vector<std::string> paths;
    for (const char* name : c.names) {
      paths.push_back(songs.File(name));
      WriteWaveSong(paths.back(), kSongMs);
    }
    // The conclusion below rests on which name the search returns first, so the test stops here if
    // the file system gives another one.
    ASSERT_EQ(FirstFoundSong(songs), c.names.front());
    SCOPED_TRACE(c.names.front());

    const std::vector<std::string> alphabetical = ListBoxOrder(scene.window(), paths);
    unsigned reordered = 0;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
      // Seeding before each start makes the shuffles repeatable from run to run.
      std::srand(seed);
      music::StartSongs(scene.window(), songs.File("Saver.dat").c_str(), title.c_str());
      const std::vector<std::string> entries = SongListEntries();
      // A shuffle may move songs but must not lose or repeat one.
      ASSERT_TRUE(
          std::is_permutation(entries.begin(), entries.end(), alphabetical.begin(), alphabetical.end()));
      // Shuffled or not, the song that plays is the first entry of the list as it then stands.
      EXPECT_EQ(PlayingFile(music::PlayingSongDevice()), entries.front());
      if (entries != alphabetical) ++reordered;
      music::StopSongs();
    }
    // One changed order among the eight seeds proves shuffling, while a folder that begins with a
    // plain name must keep its order for each of them.
    if (c.shuffled) {
      EXPECT_GT(reordered, 0u) << "never shuffled";
    } else {
      EXPECT_EQ(reordered, 0u) << "shuffled";
    }
  }
}

TEST_F(SongsTest, ASingleSongPlaysAgainAtEveryPass) {
  const std::string song = Song("jukaaaaa.wav");
  for (bool shuffle : {false, true}) {
    SCOPED_TRACE(shuffle ? "shuffled" : "in order");
    ASSERT_TRUE(music::CreateSongList(shuffle, scene.window(), music::kSongListControlId, true));
    ASSERT_TRUE(music::AddSong(song.c_str()));
    for (int pass = 0; pass < 3; ++pass) {
      // Called while the song may still be playing: the device count of 1 below shows that the
      // earlier device was closed and not left beside the new one.
      ASSERT_TRUE(music::PlayNextSong());
      EXPECT_EQ(PlayingFile(music::PlayingSongDevice()), song);
      EXPECT_EQ(OpenDeviceCount(), 1);
    }
    music::StopSongs();
  }
}

// Ten songs from a list of two make five passes, so the comparison of neighbours also covers the
// four places where one pass meets the next. A shuffle that began a pass with the song just heard
// would fail there.
TEST_F(SongsTest, TwoShuffledSongsStrictlyAlternateFromPassToPass) {
  const std::string first = Song("juk_aaaa.wav");
  const std::string second = Song("juk_bbbb.wav");
  for (unsigned seed : {1u, 5u, 77u}) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    ASSERT_TRUE(music::CreateSongList(true, scene.window(), music::kSongListControlId, true));
    music::AddSong(first.c_str());
    music::AddSong(second.c_str());
    std::vector<std::string> heard;
    for (int song = 0; song < 10; ++song) {
      ASSERT_TRUE(music::PlayNextSong());
      heard.push_back(PlayingFile(music::PlayingSongDevice()));
    }
    for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_NE(heard[i], heard[i - 1]) << "at song " << i;
    music::StopSongs();
  }
}

TEST_F(SongsTest, AnUnplayableFirstSongEndsTheMusic) {
  // Ten bytes of plain text under a song's name: the search finds the file, but MCI cannot open
  // it. The playable second song shows that the music does not skip ahead.
  testing_support::WriteBytes(folder.File("jukaaaaa.wav"),
                              {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'});
  Song("jukbbbbb.wav");
  Start(scene);
  EXPECT_EQ(music::PlayingSongDevice(), 0u);
  EXPECT_NE(music::SongListWindow(), nullptr) << "the list stays until the scene goes";
  // Pumps messages for 300 ms to make sure that no late notification starts the second song after
  // all.
  EXPECT_FALSE(scene.WaitForNotifications(1, 300));
  EXPECT_EQ(music::PlayingSongDevice(), 0u);
  EXPECT_EQ(OpenDeviceCount(), 0);
}

// Most people's songs are MP3 files, which MCI plays through its MPEGVideo device: chosen
// from the extension, or as the fallback for a name whose extension MCI does not know.
TEST_F(SongsTest, EachSuccessfulNotificationMovesToTheNextSongAndTheListWrapsAround) {
  const struct {
    const char* what;
    const char* first;
    const char* second;
  } cases[] = {
      {"WAV", "jukaaaaa.wav", "jukbbbbb.wav"},
      {"MP3", "jukaaaaa.mp3", "jukbbbbb.mp3"},
      {"MP3, then WAV", "jukaaaaa.mp3", "jukbbbbb.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder songs;
    const std::string first = songs.File(c.first), second = songs.File(c.second);
    WriteSong(first);
    WriteSong(second);
    // Created after the folder object and so destroyed before it, which stops this case's music
    // before the next case begins.
    SceneStandIn player(false);
    music::StartSongs(player.window(), songs.File("Saver.dat").c_str(), title.c_str());
    EXPECT_EQ(PlayingFile(music::PlayingSongDevice()), first);
    ASSERT_TRUE(player.WaitForNotifications(3, kNotifyTimeoutMs));
    EXPECT_EQ(player.notifications,
              (std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL, MCI_NOTIFY_SUCCESSFUL, MCI_NOTIFY_SUCCESSFUL}));
    // The first song is already playing at the start, so three ends bring the second, the first
    // again by wrapping round, and the second. In the mixed case each step also changes the kind
    // of device.
    EXPECT_EQ(player.playedAfterNotification, (std::vector<std::string>{second, first, second}));
    EXPECT_EQ(OpenDeviceCount(), 1);
  }
}

TEST_F(SongsTest, AnMp3WhoseExtensionMciDoesNotKnowPlaysThroughTheFallbackDevice) {
  const std::string song = folder.File("jukaaaaa.tune");
  WriteMp3Song(song);
  Start(scene);
  EXPECT_EQ(PlayingFile(music::PlayingSongDevice()), song);
  ASSERT_TRUE(scene.WaitForNotifications(1, kNotifyTimeoutMs));
  EXPECT_EQ(scene.notifications, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  EXPECT_EQ(scene.playedAfterNotification, std::vector<std::string>{song}) << "a single song plays again";
}

TEST_F(SongsTest, OtherNotificationCodesAreIgnored) {
  const std::string first = Song("jukaaaaa.wav");
  Song("jukbbbbb.wav");
  Start(scene);
  // An unchanged device shows more than an unchanged file name would: the song was not closed and
  // opened again.
  const UINT device = music::PlayingSongDevice();
  for (WPARAM code : {MCI_NOTIFY_ABORTED, MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_FAILURE}) {
    // The codes are handed over directly. This test dispatches no messages itself, so the song's
    // real end does not reach the scene window in between.
    music::SongFinished(code);
    EXPECT_EQ(music::PlayingSongDevice(), device);
    EXPECT_EQ(PlayingFile(music::PlayingSongDevice()), first);
  }
}

TEST_F(SongsTest, StopSongsClosesTheDeviceAndTheNextStartBeginsAfresh) {
  const std::string first = Song("jukaaaaa.wav", 2000);
  const std::string second = Song("jukbbbbb.wav", 2000);
  Start(scene);
  // Moves on to the second song by hand, so that the restart below can show that the position in
  // the list is forgotten.
  music::SongFinished(MCI_NOTIFY_SUCCESSFUL);
  ASSERT_EQ(PlayingFile(music::PlayingSongDevice()), second);
  const HWND list = music::SongListWindow();

  music::StopSongs();
  EXPECT_EQ(music::PlayingSongDevice(), 0u);
  EXPECT_EQ(music::SongListWindow(), nullptr);
  // The old handle is checked too, since SongListWindow could return null while the window lived
  // on.
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(OpenDeviceCount(), 0);
  music::SongFinished(MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(OpenDeviceCount(), 0) << "a late notification finds no list";

  Start(scene);
  EXPECT_EQ(PlayingFile(music::PlayingSongDevice()), first);
}

}  // namespace
