#include "uninstall/LogToken.h"

#include <algorithm>

#include "uninstall/UninstallRules.h"

namespace uninstall {

namespace {

bool ReadOneByte(HANDLE file, unsigned char& byte) {
  DWORD read = 0;
  return ReadFile(file, &byte, 1, &read, nullptr) && read == 1;
}

}  // namespace

int ReadLogToken(HANDLE file, std::span<char> buffer) {
  std::fill(buffer.begin(), buffer.end(), '\0');
  unsigned char current = '\0';
  while (IsLogSeparator(current)) {
    if (!ReadOneByte(file, current)) return 0;
  }
  std::size_t stored = 0;
  while (!IsLogSeparator(current)) {
    if (stored < buffer.size()) buffer[stored++] = static_cast<char>(current);
    if (!ReadOneByte(file, current)) current = '\0';
  }
  if (stored == buffer.size()) {
    buffer.back() = '\0';
    return -1;
  }
  return static_cast<int>(stored);
}

}  // namespace uninstall
