// What the uninstaller takes from the platform beyond single calls: the path of its own
// file, the lead-byte tests of the ANSI and OEM code pages, and a scoped file handle.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace uninstall {

// The uninstaller's full path; nothing when it cannot be had or does not fit in 259
// characters (a cut path would name another folder).
std::optional<std::string> UninstallerPath();

bool IsAnsiLeadByte(unsigned char byte);
bool IsOemLeadByte(unsigned char byte);

// Closes the file handle it holds when it goes away.
class ScopedFile {
 public:
  explicit ScopedFile(HANDLE file) : file_(file) {}
  ~ScopedFile() {
    if (IsOpen()) CloseHandle(file_);
  }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;

  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return file_; }

 private:
  HANDLE file_;
};

}  // namespace uninstall
