// Whole-degree angles as the spin, the orbit and the page turns count them: unsigned,
// stepped by a signed step each tick.
#pragma once

#include <cstdint>

namespace scene {

inline constexpr std::uint32_t kFullTurn = 360;

// angle + step, where a sum that went below 0 comes back up by one full turn (359 for
// 0 - 1). Sums at or above 360 are left as they are.
constexpr std::uint32_t AddDegrees(std::uint32_t angle, int step) {
  // Taking the unsigned sum modulo 2^32 - 360 adds 360 exactly to sums that wrapped below 0.
  constexpr std::uint32_t kNegativeStepModulus = 0xFFFFFFFFu - kFullTurn + 1;
  return (angle + static_cast<std::uint32_t>(step)) % kNegativeStepModulus;
}

}  // namespace scene
