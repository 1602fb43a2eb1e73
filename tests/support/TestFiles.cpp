#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace testing_support {

namespace {

std::string TempFolder() {
  char buffer[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, buffer);
  std::string path(buffer);
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return "scratch";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  return name;
}

std::string ModulePath() {
  char buffer[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return buffer;
}

}  // namespace

ScratchFolder::ScratchFolder() : path_(TempFolder() + "\\" + CurrentTestName()) {
  RemoveTree(path_);
  CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> entries;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") entries.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return entries;
}

namespace {

// False for a path that cannot be read as well as for a file.
bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void RemoveTree(const std::string& path) {
  for (const std::string& name : FolderEntries(path)) {
    const std::string child = path + "\\" + name;
    if (IsFolder(child)) {
      RemoveTree(child);
    } else {
      SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(child.c_str());
    }
  }
  RemoveDirectoryA(path.c_str());
  DeleteFileA(path.c_str());
}

void UsePrivateTempFolder() {
  const std::string folder = TempFolder() + "\\" + ProgramBaseName();
  CreateDirectoryA(folder.c_str(), nullptr);
  SetEnvironmentVariableA("TMP", folder.c_str());
  SetEnvironmentVariableA("TEMP", folder.c_str());
}

ScopedTempFolder::ScopedTempFolder(const std::string& name) : folder_(TempFolder() + "\\" + name) {
  GetEnvironmentVariableA("TMP", savedTmp_, MAX_PATH);
  GetEnvironmentVariableA("TEMP", savedTemp_, MAX_PATH);
  CreateDirectoryA(folder_.c_str(), nullptr);
  SetEnvironmentVariableA("TMP", folder_.c_str());
  SetEnvironmentVariableA("TEMP", folder_.c_str());
}

ScopedTempFolder::~ScopedTempFolder() {
  SetEnvironmentVariableA("TMP", savedTmp_[0] ? savedTmp_ : nullptr);
  SetEnvironmentVariableA("TEMP", savedTemp_[0] ? savedTemp_ : nullptr);
  RemoveTree(folder_);
}

std::string ProgramFolder() {
  const std::string path = ModulePath();
  return path.substr(0, path.find_last_of('\\'));
}

std::string ProgramBaseName() {
  std::string name = ModulePath();
  name = name.substr(name.find_last_of('\\') + 1);
  return name.substr(0, name.find_last_of('.'));
}

ScopedRegistryKey::ScopedRegistryKey(HKEY root, std::string path) : root_(root), path_(std::move(path)) {
  HKEY key = nullptr;
  RegCreateKeyExA(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (key) RegCloseKey(key);
}

ScopedRegistryKey::~ScopedRegistryKey() {
  RegDeleteTreeA(root_, path_.c_str());
  RegDeleteKeyA(root_, path_.c_str());
}

void ScopedRegistryKey::SetString(const char* name, std::string_view value) const {
  const std::string text(value);
  RegSetKeyValueA(root_, path_.c_str(), name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void ScopedRegistryKey::SetDword(const char* name, DWORD value) const {
  RegSetKeyValueA(root_, path_.c_str(), name, REG_DWORD, &value, sizeof value);
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace testing_support
