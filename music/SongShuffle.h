// The song order rules, free of any window or device: which first name marks a
// shuffled list, and how a shuffled list is reordered at the start of every pass.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace music {

// One value 0..32767 of the shared pseudo-random source per call.
using RandomDraw = std::function<int()>;

// The fourth character "_" (juk_0001.mp3) asks for shuffled play.
bool MarksShuffle(std::string_view firstFoundName);

// Reorders `songs` for a new pass: position i, in increasing order, swaps with position
// draw() % size, one draw per position. With `avoidReplay` a pass that would begin with
// the song that ended the previous pass (the last entry before the shuffle, compared
// byte for byte) swaps its first and last entries instead. Fewer than two songs: no draw.
void ShuffleSongs(std::vector<std::string>& songs, bool avoidReplay, const RandomDraw& draw);

}  // namespace music
