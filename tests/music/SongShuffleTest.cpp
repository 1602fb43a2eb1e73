/*
 * Checks the song shuffle in two ways: with scripted draws, where the exact resulting order is
 * known, and with a seeded engine over many passes, where only the rules on repeats and
 * completeness can be checked. ScriptedDraws supplies and counts the draws of the first kind; for
 * the second, HearPasses feeds the order of one pass into the next. A last test covers the file
 * name mark that asks for a shuffle.
 */
#include "music/SongShuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using music::ShuffleSongs;
using Songs = std::vector<std::string>;

// Hands out a fixed script of draws and remembers how many were asked for.
class ScriptedDraws {
 public:
  explicit ScriptedDraws(std::vector<int> draws) : draws_(std::move(draws)) {}
  music::RandomDraw Draw() {
    // The returned function captures this, so the ScriptedDraws object must outlive it. Once the
    // script runs out it gives 0 and counts the call, so a shuffle that draws too often fails on
    // taken() instead of reading past the vector.
    return [this] { return taken_ < draws_.size() ? draws_[taken_++] : (++overdrawn_, 0); };
  }
  std::size_t taken() const { return taken_ + overdrawn_; }

 private:
  std::vector<int> draws_;
  std::size_t taken_ = 0;
  std::size_t overdrawn_ = 0;
};

// Draws 0..32767 like the runtime's rand(), from a seeded engine.
music::RandomDraw EngineDraw(std::mt19937& engine) {
  return [&engine] { return std::uniform_int_distribution<int>(0, 32767)(engine); };
}

struct ShuffleCase {
  const char* what;
  Songs songs;
  std::vector<int> draws;
  bool avoidReplay;
  Songs expected;
};

// Position i swaps with the draw modulo the count, in turn: a b c with draws 32767, 3, 32766 swaps
// with places 1, 0, 0 and goes b a c, a b c, c b a. With avoidReplay the song that was last before
// the shuffle must not come first; if it does, first and last trade places, as c a b becomes b a
// c.
TEST(ShuffleSongs, SwapsEachPositionWithTheDrawnOneAndNeverRepeatsTheLastSong) {
  const ShuffleCase cases[] = {
      {"draws equal to the positions keep the order", {"a", "b", "c"}, {0, 1, 2}, true, {"a", "b", "c"}},
      {"every position swaps with the first", {"a", "b", "c"}, {0, 0, 0}, false, {"c", "a", "b"}},
      {"a pass about to begin with the last song swaps it to the end",
       {"a", "b", "c"},
       {0, 0, 0},
       true,
       {"b", "a", "c"}},
      {"draws are taken modulo the count", {"a", "b", "c"}, {32767, 3, 32766}, false, {"c", "b", "a"}},
      {"the last song is recognised by its exact bytes, case included",
       {"x\\JUKB", "x\\juka", "x\\jukb"},
       {0, 1, 2},
       true,
       {"x\\JUKB", "x\\juka", "x\\jukb"}},
      {"two songs, the second drawn first", {"a", "b"}, {1, 1}, false, {"b", "a"}},
      {"two songs never repeat the one just heard", {"a", "b"}, {1, 1}, true, {"a", "b"}},
      {"a single song takes no draw", {"a"}, {}, true, {"a"}},
      {"an empty list takes no draw", {}, {}, true, {}},
  };
  for (const ShuffleCase& c : cases) {
    SCOPED_TRACE(c.what);
    Songs songs = c.songs;
    ScriptedDraws draws(c.draws);
    ShuffleSongs(songs, c.avoidReplay, draws.Draw());
    EXPECT_EQ(songs, c.expected);
    EXPECT_EQ(draws.taken(), c.draws.size()) << "one draw per position";
  }
}

// Plays `passes` passes the way the song list does and returns the songs in the order heard.
Songs HearPasses(Songs songs, int passes, std::mt19937& engine) {
  Songs heard;
  for (int pass = 0; pass < passes; ++pass) {
    // The first pass follows nothing, so avoidReplay begins with the second; from there on the
    // last element of songs is the one just heard.
    ShuffleSongs(songs, pass > 0, EngineDraw(engine));
    heard.insert(heard.end(), songs.begin(), songs.end());
  }
  return heard;
}

TEST(ShuffleSongs, TwoSongsStrictlyAlternate) {
  for (unsigned seed : {1u, 2u, 3u, 42u, 2024u}) {
    SCOPED_TRACE(seed);
    std::mt19937 engine(seed);
    const Songs heard = HearPasses({"a", "b"}, 20, engine);
    for (std::size_t i = 1; i < heard.size(); ++i) ASSERT_NE(heard[i], heard[i - 1]) << "at song " << i;
  }
}

TEST(ShuffleSongs, LaterPassesNeverBeginWithTheSongThatEndedThePreviousOne) {
  const Songs songs = {"a", "b", "c", "d", "e"};
  for (unsigned seed : {1u, 7u, 99u}) {
    SCOPED_TRACE(seed);
    std::mt19937 engine(seed);
    const Songs heard = HearPasses(songs, 60, engine);
    for (std::size_t start = songs.size(); start < heard.size(); start += songs.size()) {
      ASSERT_NE(heard[start], heard[start - 1]) << "pass starting at song " << start;
    }
    for (std::size_t start = 0; start < heard.size(); start += songs.size()) {
      // songs is already in sorted order, so a sorted pass equals it only when no song is missing
      // or doubled.
      Songs pass(heard.begin() + start, heard.begin() + start + songs.size());
      std::sort(pass.begin(), pass.end());
      ASSERT_EQ(pass, songs) << "every pass plays every song once";
    }
  }
}

TEST(MarksShuffle, OnlyAnUnderscoreAsFourthCharacter) {
  const struct {
    const char* name;
    bool shuffled;
  } cases[] = {
      {"juk_0001.mp3", true},  {"JUK_ABCD.WAV", true}, {"jukebox.mp3", false},
      {"juk-0001.mp3", false}, {"juk", false},         {"", false},
  };
  // The names shorter than four characters check that a missing fourth character counts as no
  // mark.
  for (const auto& c : cases) EXPECT_EQ(music::MarksShuffle(c.name), c.shuffled) << c.name;
}

}  // namespace
