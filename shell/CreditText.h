// The credit text painted at the top of the configuration dialog. The program carries
// it only in scrambled form, so it cannot be found or edited as plain text in the file;
// it is unscrambled each time it is painted.
//
// Scrambling is a byte-wise XOR with a key that moves on with every position, so equal
// letters do not give equal bytes; it runs at compile time on the plain literal, which
// therefore never reaches the program file.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace shell {

constexpr char CreditKeyAt(std::size_t position) { return static_cast<char>(0xA7 + 29 * position); }

template <std::size_t N>
constexpr std::array<char, N - 1> ScrambleCredit(const char (&plain)[N]) {
  std::array<char, N - 1> scrambled{};
  for (std::size_t i = 0; i + 1 < N; ++i) scrambled[i] = static_cast<char>(plain[i] ^ CreditKeyAt(i));
  return scrambled;
}

inline std::string UnscrambleCredit(std::span<const char> scrambled) {
  std::string plain(scrambled.size(), '\0');
  for (std::size_t i = 0; i < scrambled.size(); ++i)
    plain[i] = static_cast<char>(scrambled[i] ^ CreditKeyAt(i));
  return plain;
}

// The credit text in plain form, for painting.
std::string CreditText();

}  // namespace shell
