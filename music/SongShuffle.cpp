/*
 * Plain functions over the caller's strings and random source, with no state kept between calls.
 */
#include "music/SongShuffle.h"

#include <utility>

namespace music {

namespace {

constexpr std::size_t kShuffleMarkerIndex = 3;
constexpr char kShuffleMarker = '_';

}  // namespace

bool MarksShuffle(std::string_view firstFoundName) {
  return firstFoundName.size() > kShuffleMarkerIndex && firstFoundName[kShuffleMarkerIndex] == kShuffleMarker;
}

void ShuffleSongs(std::vector<std::string>& songs, bool avoidReplay, const RandomDraw& draw) {
  const std::size_t count = songs.size();
  if (count < 2) return;
  // A copy, since the swaps below change what the last slot holds.
  const std::string justEnded = songs.back();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t j = static_cast<std::size_t>(draw()) % count;
    std::swap(songs[i], songs[j]);
  }
  // After C ended, the order C, A, B becomes B, A, C.
  if (avoidReplay && songs.front() == justEnded) std::swap(songs.front(), songs.back());
}

}  // namespace music
