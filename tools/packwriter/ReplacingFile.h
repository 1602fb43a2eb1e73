// A file written in full before it takes its name: the bytes go to a temporary file
// beside the target, which Commit flushes and renames over the target in one step. Until
// then an existing file of that name stays as it was, whatever happens to this program;
// an object dropped without Commit removes its temporary file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "package/ScopedWin.h"

namespace packwriter {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& TempPath() const { return tempPath_; }

  // Writes at `offset` (the file grows as needed); false on any failure.
  bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t size);
  // Flushes, closes and renames the file over the target; false when any step failed
  // (then the temporary file is gone and the target is as it was).
  bool Commit();

 private:
  void Discard();

  std::string target_;
  std::string tempPath_;
  package::FileHandle file_;
  bool failed_ = false;
};

}  // namespace packwriter
