// Scratch files and folders for tests that run under Wine: every test gets its own
// folder below the program's own temp folder (UsePrivateTempFolder), removed again when
// the object goes away.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class ScratchFolder {
 public:
  ScratchFolder();  // a new, empty folder named after the running test
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }  // without a trailing "\"
  std::string File(std::string_view name) const { return path_ + "\\" + std::string(name); }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
bool FileExists(const std::string& path);
// The names of what a folder holds, "." and ".." left out; none for a missing folder.
std::vector<std::string> FolderEntries(const std::string& path);
// Removes a folder and everything in it.
void RemoveTree(const std::string& path);
// Points TMP and TEMP of this process at a folder of its own below the temp folder.
void UsePrivateTempFolder();

// TMP and TEMP point at a new folder `name` below the temp folder for the scope; the
// folder is removed again with it.
class ScopedTempFolder {
 public:
  explicit ScopedTempFolder(const std::string& name);
  ~ScopedTempFolder();
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;
  const std::string& path() const { return folder_; }

 private:
  std::string folder_;
  char savedTmp_[MAX_PATH] = {};
  char savedTemp_[MAX_PATH] = {};
};
// The running program's own folder and base name (the file name without ".exe").
std::string ProgramFolder();
std::string ProgramBaseName();

// A registry key deleted with all its values and subkeys when the object goes away.
class ScopedRegistryKey {
 public:
  ScopedRegistryKey(HKEY root, std::string path);
  ~ScopedRegistryKey();
  ScopedRegistryKey(const ScopedRegistryKey&) = delete;
  ScopedRegistryKey& operator=(const ScopedRegistryKey&) = delete;

  void SetString(const char* name, std::string_view value) const;
  void SetDword(const char* name, DWORD value) const;
  const std::string& path() const { return path_; }

 private:
  HKEY root_;
  std::string path_;
};

bool RegistryKeyExists(HKEY root, const std::string& path);

}  // namespace testing_support
