/*
 * Keeps the credit text scrambled at compile time and unscrambles it per call.
 */
#include "shell/CreditText.h"

namespace shell {

namespace {

constexpr auto kScrambledCredit = ScrambleCredit("Trivolux 3D picture engine by Marrowind");

}  // namespace

std::string CreditText() { return UnscrambleCredit(kScrambledCredit); }

}  // namespace shell
