// Integers as files and registry values store them: little-endian, whatever the host;
// read and written here.
#pragma once

#include <cstdint>

namespace package {

constexpr std::uint16_t LittleEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
  return LittleEndian16(bytes) | static_cast<std::uint32_t>(LittleEndian16(bytes + 2)) << 16;
}

// Stores the low `size` bytes of `value` at `bytes`, the least significant first.
constexpr void PutLittleEndian(std::uint8_t* bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace package
