#include "uninstall/Uninstall.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "uninstall/ListedFiles.h"
#include "uninstall/LogToken.h"
#include "uninstall/Platform.h"
#include "uninstall/RegistryKeys.h"
#include "uninstall/SelfRemoval.h"
#include "uninstall/UninstallRules.h"

namespace uninstall {

namespace {

struct Message {
  const char* text;  // a wsprintfA format where the message names something
  const char* caption;
  UINT buttons;
};

constexpr Message kNotRemoved = {"Program not removed", "Error!!!", MB_OK};
constexpr Message kConfirmation = {"Are you sure you want to completely remove %s and all of its components?",
                                   "Confirm File Deletion", MB_YESNO};
constexpr Message kAdministratorNeeded = {
    "This software was installed under an account with administrator rights. You should log onto an "
    "account with administrator rights to uninstall this software.",
    "Error!!!", MB_OK};
constexpr Message kLeftovers = {
    "Not all files associated with this program were deleted.  For a list of files that were added after "
    "installation, look in the directory '%s'.",
    "Not all files deleted", MB_OK};
constexpr Message kRemoved = {"The program has been removed.", "Program Removed", MB_OK};
// Followed by an empty line and the files, one a line.
constexpr Message kListedFilesLeft = {
    "Not all files associated with this program were deleted.  These files could not be deleted; close "
    "any program that uses them and delete them yourself:",
    "Not all files deleted", MB_OK};
// Followed by an empty line and the files, one a line: what the log lists elsewhere than
// a setup program of the saver installs, or what a link or junction leads to.
constexpr Message kListedFilesNotTheSavers = {
    "These files are listed in the installation log but not part of the saver; left alone:",
    "Files left alone", MB_OK};
// A log of a hundred songs on a drive that refuses every delete gives a message that
// still fits on the screen.
constexpr std::size_t kListedFilesNamed = 10;

constexpr int kMessageBufferSize = 1024;

int Show(const Message& message) {
  return MessageBoxA(nullptr, message.text, message.caption, message.buttons);
}

// The argument is a name or a path of at most 259 characters, so the text always fits.
int ShowNaming(const Message& message, const std::string& argument) {
  std::array<char, kMessageBufferSize> text = {};
  wsprintfA(text.data(), message.text, argument.c_str());
  return MessageBoxA(nullptr, text.data(), message.caption, message.buttons);
}

ScopedFile OpenLog(const std::string& logPath) {
  return ScopedFile(CreateFileA(logPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

std::optional<std::string> LogPath() {
  const auto uninstaller = UninstallerPath();
  if (!uninstaller) return std::nullopt;
  const auto folder = FolderOfPath(*uninstaller, IsAnsiLeadByte);
  if (!folder) return std::nullopt;
  return std::string(*folder) + "\\" + std::string(kLogFileName);
}

// A cut first token gives nothing as well: the saver's name, and with it the keys to
// delete, would come from a path nobody listed.
std::optional<std::string> ReadFirstToken(const std::string& logPath) {
  const ScopedFile log = OpenLog(logPath);
  if (!log.IsOpen()) return std::nullopt;
  std::array<char, kLogTokenBufferSize> token;
  if (!IsWholeToken(ReadLogToken(log.get(), token))) return std::nullopt;
  return std::string(token.data());
}

// The saver's file as the log's first token names it, and what it is called.
struct InstalledSaver {
  std::string path;
  SaverFile file;
};

std::optional<InstalledSaver> FindInstalledSaver(const std::string& logPath) {
  auto token = ReadFirstToken(logPath);
  if (!token) return std::nullopt;
  auto file = SaverFileFromToken(*token, IsAnsiLeadByte);
  if (!file) return std::nullopt;
  return InstalledSaver{std::move(*token), std::move(*file)};
}

// Both forms under which the desktop may have been told to start the saver: the Display
// control panel and setup programs store the short one. Taken while the file still exists.
std::array<std::string, 2> SaverPathForms(const std::string& path) {
  std::array<char, MAX_PATH> shortForm = {};
  const DWORD length = GetShortPathNameA(path.c_str(), shortForm.data(), MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {path, path};
  return {path, std::string(shortForm.data(), length)};
}

// The saver the desktop starts, as it reads the value: an expandable string with its
// variables ("%SystemRoot%") put in.
std::optional<std::string> ChosenSaver(HKEY desktop) {
  std::array<char, MAX_PATH> chosen = {};
  DWORD size = MAX_PATH - 1;
  DWORD type = 0;
  if (RegQueryValueExA(desktop, kCurrentSaverValue, nullptr, &type, reinterpret_cast<BYTE*>(chosen.data()),
                       &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type == REG_SZ) return std::string(chosen.data());
  if (type != REG_EXPAND_SZ) return std::nullopt;
  std::array<char, MAX_PATH> expanded = {};
  const DWORD length = ExpandEnvironmentStringsA(chosen.data(), expanded.data(), MAX_PATH);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  return std::string(expanded.data());
}

// The switch as the setup program found it before it switched savers on for this saver;
// nothing when it found them on already.
std::optional<std::string> SaversOnBeforeSetup(const std::string& entryPath) {
  ScopedKey entry;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, entryPath.c_str(), 0, KEY_QUERY_VALUE, entry.Receive()) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::array<char, MAX_PATH> before = {};
  DWORD size = MAX_PATH - 1;
  DWORD type = 0;
  if (RegQueryValueExA(entry.get(), kSaversOnBeforeSetupValue, nullptr, &type,
                       reinterpret_cast<BYTE*>(before.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  return std::string(before.data());
}

void RestoreSaversOn(HKEY desktop, const std::string& before) {
  if (before.empty()) {
    RegDeleteValueA(desktop, kSaversOnValue);
    return;
  }
  RegSetValueExA(desktop, kSaversOnValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(before.c_str()),
                 static_cast<DWORD>(before.size() + 1));
}

// A desktop left choosing a saver that is gone would go on naming a missing file; with
// the value gone it has no saver, as when one is never picked. Another saver's choice,
// and whether savers are switched on at all, stay as the user left them; a switch that
// only the setup program turned on goes back with its saver's choice.
void ForgetSaverAsCurrent(const std::array<std::string, 2>& saverForms,
                          const std::optional<std::string>& saversOnBeforeSetup) {
  ScopedKey desktop;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, desktop.Receive()) !=
      ERROR_SUCCESS)
    return;
  const auto chosen = ChosenSaver(desktop.get());
  if (!chosen) return;
  for (const std::string& form : saverForms) {
    if (lstrcmpiA(chosen->c_str(), form.c_str()) == 0) {
      RegDeleteValueA(desktop.get(), kCurrentSaverValue);
      if (saversOnBeforeSetup) RestoreSaversOn(desktop.get(), *saversOnBeforeSetup);
      return;
    }
  }
}

bool ConfirmRemoval(const SaverFile& saver) { return ShowNaming(kConfirmation, saver.name) != IDNO; }

// A missing key is created here; it goes again with the rest of the entry.
bool MayWriteUninstallEntry(const std::string& entryPath) {
  ScopedKey entry;
  return CreateUninstallEntryKey(entryPath.c_str(), entry) != ERROR_ACCESS_DENIED;
}

// Deletes the saver's files that the log lists, then the log.
ListedFilesLeft DeleteListedFilesAndLog(const std::string& logPath, const SaverPlaces& places) {
  ListedFilesLeft left;
  {
    const ScopedFile log = OpenLog(logPath);
    if (!log.IsOpen()) return left;
    left = DeleteListedFiles(log.get(), places);
  }
  DeleteFileA(logPath.c_str());
  return left;
}

// Like the files left in the folder, in silent runs too: named, so that the user knows
// what is still there and why.
void ReportFiles(const Message& message, const std::vector<std::string>& files) {
  if (files.empty()) return;
  std::string text = std::string(message.text) + "\n";
  const std::size_t named = std::min(files.size(), kListedFilesNamed);
  for (std::size_t i = 0; i < named; ++i) text += "\n" + files[i];
  if (files.size() > named) text += "\n(and " + std::to_string(files.size() - named) + " more)";
  MessageBoxA(nullptr, text.c_str(), message.caption, message.buttons);
}

// Both keys are ours by name, whatever a later version or a tool put in them.
void DeleteKeyWithEverythingUnder(HKEY root, HKEY key, const std::string& path) {
  RegDeleteTreeA(key, nullptr);
  RegDeleteKeyA(root, path.c_str());
}

void DeleteUninstallEntry(const std::string& entryPath) {
  ScopedKey entry;
  if (CreateUninstallEntryKey(entryPath.c_str(), entry) != ERROR_SUCCESS) return;
  DeleteKeyWithEverythingUnder(HKEY_LOCAL_MACHINE, entry.get(), entryPath);
}

bool IsEmptyKey(HKEY root, const char* path) {
  ScopedKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0;
  DWORD values = 0;
  return RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                          nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys == 0 && values == 0;
}

// The keys above the settings exist only for the savers' settings; they go with the last
// one, and stay while anything else is in them.
void DeleteSettingsKey(const std::string& settingsPath) {
  {
    ScopedKey settings;
    if (CreateKeyForAllAccess(HKEY_CURRENT_USER, settingsPath.c_str(), settings) != ERROR_SUCCESS) return;
    DeleteKeyWithEverythingUnder(HKEY_CURRENT_USER, settings.get(), settingsPath);
  }
  for (const char* parent : kSettingsParents) {
    if (!IsEmptyKey(HKEY_CURRENT_USER, parent)) return;
    RegDeleteKeyA(HKEY_CURRENT_USER, parent);
  }
}

// Closes the file search it holds when it goes away.
class ScopedSearch {
 public:
  ScopedSearch(const std::string& pattern, WIN32_FIND_DATAA& first)
      : search_(FindFirstFileA(pattern.c_str(), &first)) {}
  ~ScopedSearch() {
    if (HasFound()) FindClose(search_);
  }
  ScopedSearch(const ScopedSearch&) = delete;
  ScopedSearch& operator=(const ScopedSearch&) = delete;

  bool HasFound() const { return search_ != INVALID_HANDLE_VALUE; }
  bool Next(WIN32_FIND_DATAA& found) const { return FindNextFileA(search_, &found) != 0; }

 private:
  HANDLE search_;
};

// The uninstaller's own file is one entry, so a second one means something is left.
bool FolderHoldsMoreThanUninstaller(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const ScopedSearch search(folder + "\\*.*", found);
  if (!search.HasFound()) return false;
  int counted = 0;
  do {
    if (found.cFileName[0] != '.') ++counted;
  } while (counted < 2 && search.Next(found));
  return counted >= 2;
}

}  // namespace

int RunUninstall(const char* arguments) {
  const RunMode mode = RunModeFromArguments(arguments);
  const auto logPath = LogPath();
  const auto saver = logPath ? FindInstalledSaver(*logPath) : std::nullopt;
  if (!saver) {
    Show(kNotRemoved);
    return 0;
  }
  if (mode == RunMode::kNormal && !ConfirmRemoval(saver->file)) return 0;

  const std::string entryPath = UninstallEntryPath(saver->file);
  if (!MayWriteUninstallEntry(entryPath)) {
    Show(kAdministratorNeeded);
    return 0;
  }
  const auto saverForms = SaverPathForms(saver->path);
  const std::string folder(*FolderOfPath(*logPath, IsAnsiLeadByte));
  const auto saversOnBeforeSetup = SaversOnBeforeSetup(entryPath);
  const auto listedFilesLeft =
      DeleteListedFilesAndLog(*logPath, PlacesOfSaver(saver->path, folder, entryPath));
  DeleteUninstallEntry(entryPath);
  DeleteSettingsKey(SettingsKeyPath(saver->file));
  ForgetSaverAsCurrent(saverForms, saversOnBeforeSetup);

  ReportFiles(kListedFilesLeft, listedFilesLeft.undeletable);
  ReportFiles(kListedFilesNotTheSavers, listedFilesLeft.notTheSavers);
  if (FolderHoldsMoreThanUninstaller(folder)) ShowNaming(kLeftovers, folder);
  if (mode == RunMode::kNormal) Show(kRemoved);
  ScheduleSelfRemoval();
  return 0;
}

}  // namespace uninstall
