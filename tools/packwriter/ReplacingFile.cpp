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

// GetTempFileName creates the (empty) file it names; "" when it cannot.
std::string TempFileBeside(const std::string& target) {
  char temp[MAX_PATH];
  if (!GetTempFileNameA(FolderOf(target).c_str(), kTempPrefix, 0, temp)) return {};
  return temp;
}

HANDLE OpenForWriting(const std::string& path) {
  if (path.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target)
    : target_(std::move(target)), tempPath_(TempFileBeside(target_)), file_(OpenForWriting(tempPath_)) {
  if (!tempPath_.empty() && !IsOpen()) DeleteFileA(tempPath_.c_str());
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size) {
  if (!IsOpen() || failed_) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  failed_ = !SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN);
  const auto* next = static_cast<const std::uint8_t*>(bytes);
  while (!failed_ && size > 0) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max() / 2));
    DWORD written = 0;
    failed_ = !WriteFile(file_.get(), next, chunk, &written, nullptr) || written != chunk;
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
  const bool flushed = FlushFileBuffers(file_.get()) != 0;
  const bool closed = file_.Close();
  if (!flushed || !closed ||
      !MoveFileExA(tempPath_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Discard();
    return false;
  }
  tempPath_.clear();
  return true;
}

void ReplacingFile::Discard() {
  file_.Close();
  if (!tempPath_.empty()) DeleteFileA(std::exchange(tempPath_, {}).c_str());
}

}  // namespace packwriter
