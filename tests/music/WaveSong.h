// Short silent WAV songs for tests and benchmarks: MCI's waveaudio device plays them,
// and under the null sound device they end faster than real time.
#pragma once

#include <cstdint>
#include <vector>

namespace music_testing {

// A silent 8 kHz mono 8-bit PCM song of the given length, as file bytes.
std::vector<std::uint8_t> WaveSongBytes(int milliseconds);

}  // namespace music_testing
