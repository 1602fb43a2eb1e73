#include "uninstall/LogToken.h"

#include <algorithm>
#include <array>

#include "uninstall/UninstallRules.h"

namespace uninstall {

namespace {

// Room for a whole log line in one read most of the time, little to copy for each token.
constexpr DWORD kChunkSize = 512;

// The bytes of the file from its current position on, a chunk at a time. The bytes read
// but not taken are given back when it goes away, so that every call starts right after
// the byte that ended the previous token, as if it had read one byte at a time.
class ChunkedReader {
 public:
  explicit ChunkedReader(HANDLE file) : file_(file) {}
  ~ChunkedReader() {
    const LONGLONG untaken = static_cast<LONGLONG>(filled_) - static_cast<LONGLONG>(next_);
    if (untaken == 0) return;
    LARGE_INTEGER back;
    back.QuadPart = -untaken;
    SetFilePointerEx(file_, back, nullptr, FILE_CURRENT);
  }
  ChunkedReader(const ChunkedReader&) = delete;
  ChunkedReader& operator=(const ChunkedReader&) = delete;

  // False at the end of the file or when a read fails.
  bool Next(unsigned char& byte) {
    if (next_ == filled_ && !Refill()) return false;
    byte = chunk_[next_++];
    return true;
  }

 private:
  bool Refill() {
    DWORD read = 0;
    next_ = filled_ = 0;
    if (!ReadFile(file_, chunk_.data(), kChunkSize, &read, nullptr)) return false;
    filled_ = read;
    return read > 0;
  }

  HANDLE file_;
  std::array<unsigned char, kChunkSize> chunk_;
  DWORD next_ = 0;
  DWORD filled_ = 0;
};

}  // namespace

int ReadLogToken(HANDLE file, std::span<char> buffer) {
  std::fill(buffer.begin(), buffer.end(), '\0');
  ChunkedReader reader(file);
  unsigned char current = '\0';
  while (IsLogSeparator(current)) {
    if (!reader.Next(current)) return 0;
  }
  std::size_t stored = 0;
  while (!IsLogSeparator(current)) {
    if (stored < buffer.size()) buffer[stored++] = static_cast<char>(current);
    if (!reader.Next(current)) current = '\0';
  }
  if (stored == buffer.size()) {
    buffer.back() = '\0';
    return -1;
  }
  return static_cast<int>(stored);
}

}  // namespace uninstall
