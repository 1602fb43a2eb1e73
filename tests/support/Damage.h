// Damage of the kinds a broken copy or a bad disk leaves in a file, from a seeded source,
// for the bounded runs of damaged input: the same seed damages the same way every run,
// so a failing case can be replayed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testing_support {

class Damage {
 public:
  using Bytes = std::vector<std::uint8_t>;

  explicit Damage(std::uint32_t seed) : random_(seed) {}

  // One to four damages of the kinds a broken copy or a bad disk leaves behind.
  Bytes Apply(Bytes bytes) {
    const int count = 1 + static_cast<int>(Below(4));
    for (int i = 0; i < count && !bytes.empty(); ++i) ApplyOne(bytes);
    return bytes;
  }

  std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

 private:
  void ApplyOne(Bytes& bytes) {
    const std::size_t at = Below(bytes.size());
    switch (Below(6)) {
      case 0:
        bytes[at] ^= static_cast<std::uint8_t>(1u << Below(8));
        break;
      case 1:
        bytes[at] = std::array<std::uint8_t, 3>{0x00, 0xFF, static_cast<std::uint8_t>(Below(256))}[Below(3)];
        break;
      case 2:
        bytes.resize(at);
        break;
      case 3:
        PutExtremeWord(bytes, at);
        break;
      case 4:
        bytes.insert(bytes.begin() + at, 1 + Below(16), static_cast<std::uint8_t>(Below(256)));
        break;
      case 5:
        bytes.erase(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 1 + Below(16)));
        break;
    }
  }

  void PutExtremeWord(Bytes& bytes, std::size_t at) {
    constexpr std::array<std::uint32_t, 6> kExtremes = {0,          0xFFFFFFFF, 0x7FFFFFFF,
                                                        0x80000000, 0x10000,    0xFFFF};
    const std::uint32_t value = kExtremes[Below(kExtremes.size())];
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
      bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  std::mt19937 random_;
};

}  // namespace testing_support
