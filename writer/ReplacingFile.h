// A file written in full before it takes its name: the bytes go to a temporary file
// beside the target, which Commit flushes and renames over the target in one step. Until
// then an existing file of that name stays as it was, whatever happens to this program.
// The temporary file is marked to be deleted when its handle closes, and the mark is
// taken off only just before the rename: a run that ends any other way (an error,
// Ctrl+C, a closed console, a killed process) leaves no temporary file behind.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/ScopedWin.h"

namespace packwriter {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target);  // UTF-8, as every path here
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }

  // Writes at `offset` (the file grows as needed); false on any failure.
  bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t size);
  // Flushes, closes and renames the file over the target; false when any step failed
  // (then the temporary file is gone and the target is as it was).
  bool Commit();
  // Why the file could not be created, written or renamed, for a person ("There is not
  // enough space on the disk."); empty while nothing failed.
  const std::string& Failure() const { return failure_; }

 private:
  bool Fail();
  void Discard();

  std::wstring target_;
  std::wstring tempPath_;  // empty once renamed or removed
  package::FileHandle file_;
  bool markedForDeletion_ = false;
  std::string failure_;
};

// Removes the temporary files of this kind (TVPxxxx.tmp) beside `target` that an earlier
// run left, by a power cut for one; a file that another run still writes is in use and
// stays. The names of the files removed.
std::vector<std::string> RemoveStaleTempFiles(const std::string& target);

// The folder that `target` goes into (its name as given, "." for a bare file name) when
// there is no folder of that name; nothing when there is.
std::optional<std::string> MissingFolderOf(const std::string& target);

// The system's text for a Win32 error code, without its line end.
std::string SystemErrorText(DWORD error);

}  // namespace packwriter
