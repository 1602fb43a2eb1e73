#include "tools/packwriter/ReplacingFile.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace packwriter {

namespace {

// Temporary files are named TVPxxxx.tmp, so that one left by an interrupted run is
// recognisable beside the package it was meant to become.
constexpr char kTempPrefix[] = "TVP";

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);  // a root folder
  return path.substr(0, slash);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {
  char temp[MAX_PATH];
  if (!GetTempFileNameA(FolderOf(target_).c_str(), kTempPrefix, 0, temp)) return;
  tempPath_ = temp;
  file_ = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!IsOpen()) DeleteFileA(temp);
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size) {
  if (!IsOpen() || failed_) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  failed_ = !SetFilePointerEx(file_, at, nullptr, FILE_BEGIN);
  const auto* next = static_cast<const std::uint8_t*>(bytes);
  while (!failed_ && size > 0) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max() / 2));
    DWORD written = 0;
    failed_ = !WriteFile(file_, next, chunk, &written, nullptr) || written != chunk;
    next += chunk;
    size -= chunk;
  }
  return !failed_;
}

bool ReplacingFile::Commit() {
  if (!IsOpen() || failed_) {
    Discard();
    return false;
  }
  const bool flushed = FlushFileBuffers(file_) != 0;
  const bool closed = CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE)) != 0;
  if (!flushed || !closed ||
      !MoveFileExA(tempPath_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Discard();
    return false;
  }
  tempPath_.clear();
  return true;
}

void ReplacingFile::Discard() {
  if (IsOpen()) CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE));
  if (!tempPath_.empty()) DeleteFileA(std::exchange(tempPath_, {}).c_str());
}

}  // namespace packwriter
