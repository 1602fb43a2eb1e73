/*
 * Checks which folder is chosen for the saver's data: the candidate under common application data
 * first, then the install location from the uninstall entry, and the module's own folder when
 * neither serves. The tests create these candidates for real, under HKEY_LOCAL_MACHINE, the common
 * application data folder and the root of C:, so they need the rights to write there. Expected
 * paths go through ShortForm because the located folder comes back in short form.
 */
#include "package/DataFolder.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

#include "tests/support/TestFiles.h"

namespace {

using testing_support::ProgramBaseName;
using testing_support::ProgramFolder;
using testing_support::RegistryKeyExists;
using testing_support::RemoveTree;
using testing_support::ScopedRegistryKey;

std::string ShortForm(const std::string& path) {
  char buffer[MAX_PATH] = {};
  const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  // GetShortPathNameA returns 0 on failure and the size it needs when the buffer is too small; in
  // both cases the path is used as given.
  return length > 0 && length < MAX_PATH ? buffer : path;
}

std::string CommonAppData() {
  char buffer[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, buffer);
  return buffer;
}

std::string Located() {
  package::PathBuffer result;
  return package::LocateDataFolder(result);
}

// Each test starts with none of the saver's own candidates present.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveCandidates(); }
  void TearDown() override { RemoveCandidates(); }

  // Runs before and after each test. Errors are ignored, because a candidate that is already
  // missing is the state wanted.
  static void RemoveCandidates() {
    RemoveTree(AppDataCandidate());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, UninstallEntry().c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, UninstallEntry().c_str());
    RemoveTree(InstallRoot());
  }
  static std::string AppDataCandidate() {
    return CommonAppData() + "\\Marrowind\\Lumivox\\" + ProgramBaseName();
  }
  static std::string UninstallEntry() {
    return std::string(package::kUninstallKey) + "\\" + ProgramBaseName();
  }
  static std::string InstallRoot() { return "C:\\trivolux-install-" + ProgramBaseName(); }
  static void MakeAppDataCandidate() { SHCreateDirectoryExA(nullptr, AppDataCandidate().c_str(), nullptr); }
};

TEST_F(DataFolderTest, WithoutCandidatesTheModuleFolderServesAndNoKeyIsCreated) {
  EXPECT_EQ(Located(), ShortForm(ProgramFolder() + "\\"));
  // Looking for the install location never leaves an empty uninstall entry behind.
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallEntry()));
}

TEST_F(DataFolderTest, ApplicationDataWinsOverInstallLocation) {
  MakeAppDataCandidate();
  CreateDirectoryA(InstallRoot().c_str(), nullptr);
  ScopedRegistryKey entry(HKEY_LOCAL_MACHINE, UninstallEntry());
  entry.SetString(package::kInstallLocationValue, InstallRoot());
  EXPECT_EQ(Located(), ShortForm(AppDataCandidate() + "\\"));
}

TEST_F(DataFolderTest, AnOrdinaryFileCountsAsTheApplicationDataFolder) {
  SHCreateDirectoryExA(nullptr, (CommonAppData() + "\\Marrowind\\Lumivox").c_str(), nullptr);
  // Only existence is asked for, so a one-byte file wins just as a folder would, and the result
  // still gets its backslash.
  testing_support::WriteBytes(AppDataCandidate(), {'x'});
  EXPECT_EQ(Located(), ShortForm(AppDataCandidate() + "\\"));
}

TEST_F(DataFolderTest, InstallLocationIsUsedWhenApplicationDataIsMissing) {
  CreateDirectoryA(InstallRoot().c_str(), nullptr);
  ScopedRegistryKey entry(HKEY_LOCAL_MACHINE, UninstallEntry());
  struct Case {
    std::string value, expected;
  };
  for (const Case& c : {Case{InstallRoot(), InstallRoot() + "\\"},
                        // A value that already ends in "\" keeps it and gets one more.
                        Case{InstallRoot() + "\\", InstallRoot() + "\\\\"}}) {
    entry.SetString(package::kInstallLocationValue, c.value);
    EXPECT_EQ(Located(), ShortForm(c.expected)) << c.value;
  }
}

TEST_F(DataFolderTest, UnusableInstallLocationsFallBackToTheModuleFolder) {
  ScopedRegistryKey entry(HKEY_LOCAL_MACHINE, UninstallEntry());
  const std::string moduleFolder = ShortForm(ProgramFolder() + "\\");
  // A missing path, and a value longer than any path buffer.
  entry.SetString(package::kInstallLocationValue, "C:\\no\\such\\folder");
  EXPECT_EQ(Located(), moduleFolder);
  entry.SetString(package::kInstallLocationValue, "C:\\" + std::string(400, 'a'));
  EXPECT_EQ(Located(), moduleFolder);
}

TEST_F(DataFolderTest, InstallLocationWithoutTerminatingNulIsRead) {
  CreateDirectoryA(InstallRoot().c_str(), nullptr);
  ScopedRegistryKey entry(HKEY_LOCAL_MACHINE, UninstallEntry());
  const std::string path = InstallRoot();
  // The size leaves out the NUL and REG_BINARY stores the bytes as they stand, so the reader has
  // to end the string itself.
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, UninstallEntry().c_str(), package::kInstallLocationValue, REG_BINARY,
                  path.data(), static_cast<DWORD>(path.size()));
  EXPECT_EQ(Located(), ShortForm(path + "\\"));
}

TEST_F(DataFolderTest, PackagePathIsFolderPlusBaseNamePlusDat) {
  MakeAppDataCandidate();
  package::PathBuffer path;
  ASSERT_TRUE(package::FormPackagePath(nullptr, path));
  // Only the folder part is in short form; the base name is appended in full.
  EXPECT_EQ(std::string(path), ShortForm(AppDataCandidate() + "\\") + ProgramBaseName() + ".dat");
}

TEST(ModuleBaseName, IsTheModuleFileNameWithoutExtension) {
  package::PathBuffer name;
  ASSERT_TRUE(package::ModuleBaseName(nullptr, name));
  // Ties the test to the name of its executable: a null module means the running program, which
  // must be built as data_folder_test.
  EXPECT_EQ(std::string(name), "data_folder_test");
}

}  // namespace
