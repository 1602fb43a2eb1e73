// What the uninstaller takes from the platform beyond single calls: the path of its own
// file in the forms it uses, the full long form of a path and where the file system
// resolves it, which file a path names, the lead-byte tests of the ANSI and OEM code
// pages, and a scoped file handle.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace uninstall {

// The uninstaller's full path as the file system holds it; nothing when it cannot be had
// or does not fit in 259 characters (a cut path would name another folder).
std::optional<std::wstring> UninstallerPathWide();

// `text` in `codePage`, only when it reads back as exactly `text`: a character that the
// code page lacks or holds only as a look-alike ("S" for "Š") gives nothing.
std::optional<std::string> ExactlyInCodePage(std::wstring_view text, UINT codePage);

// The short (8.3) form of an existing `path`, only when it leads back to `path` itself.
std::optional<std::wstring> ShortFormOf(const std::wstring& path);

// `path` (ANSI) made full, ".." segments resolved, and in its long form where it exists,
// in the ANSI code page (its case may be the text's or the file system's). Nothing when
// that form is not exactly representable in the code page (a look-alike would name
// another file) or does not fit in 259 characters.
std::optional<std::string> LongFullPath(const std::string& path);

// Where the file system says `path` (ANSI) leads, in the form LongFullPath gives: every
// link and junction on the way followed, but one at its end, which is opened itself.
// Nothing when the path cannot be opened or its end cannot be spelled exactly.
std::optional<std::string> FinalPathOf(const std::string& path);

// The uninstaller's full path in the ANSI code page; nothing when it is not exactly
// representable there, since a look-alike path would name another program's folder.
std::optional<std::string> UninstallerPath();

// Which file a path leads to, whatever form the path takes (long or short names, any case).
struct FileId {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
  bool operator==(const FileId&) const = default;
};

// Nothing when the file cannot be opened for its attributes.
std::optional<FileId> FileIdOf(const char* path);
std::optional<FileId> UninstallerFileId();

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
