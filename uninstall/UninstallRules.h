// The uninstaller's pure rules, free of Win32 so that tables can test them:
//   - the run mode that the command-line arguments ask for,
//   - the tokens of the installation log (runs of control characters separate them) and
//     which of the files they name a setup program of the saver could have put there,
//   - the saver file named by the log's first token and the two registry key paths
//     derived from its name,
//   - the folder of a path, the folder the self-removal script may lie in and its text.
// Text is 8-bit in a code page that may hold double-byte characters, whose trail byte
// can be a "\"; the rules that search a path take the code page's lead-byte test.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace uninstall {

enum class RunMode { kNormal, kSilent };

// Only the arguments after the program's own name. The first "/" decides; only when
// there is none does the first "-" decide; silent when the letter after it is S or s.
RunMode RunModeFromArguments(std::string_view arguments);

// Bytes 0x00 to 0x1F and 0x7F end a log token; every other byte belongs to it.
constexpr bool IsLogSeparator(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// True when `byte` starts a double-byte character in the code page the text is in.
using LeadByteTest = bool (*)(unsigned char byte);

// Index of the last `wanted` that is a character of its own (never the trail byte of a
// double-byte character), or npos.
std::size_t FindLastCharacter(std::string_view text, char wanted, LeadByteTest isLeadByte);

// A drive path ("C:\...") or a network path ("\\server\share..."). Only such a token is
// deleted: anything else would be taken relative to wherever the uninstaller was started.
bool IsFullPath(std::string_view token, LeadByteTest isLeadByte);

// The text before the last "\" of `path`; nothing when it holds no "\".
std::optional<std::string_view> FolderOfPath(std::string_view path, LeadByteTest isLeadByte);

inline constexpr std::string_view kLogFileName = "INSTALL.LOG";
inline constexpr std::string_view kScreenSaverExtension = ".scr";

// The installed saver as the log's first token names it: "C:\Savers\Night Sky.scr" is
// the screen saver "Night Sky".
struct SaverFile {
  std::string name;    // the file name (after the last "\") up to its last "."
  bool isScreenSaver;  // the extension is ".scr", in any case
  bool operator==(const SaverFile&) const = default;
};

// Nothing when the token is no full path to a file ("C:\..." or "\\server\share\..."),
// holds a "/" or a ":" other than its drive letter's (a stream or a device), its file
// name ends in a space or a "." or holds no "." (a dot of a folder is no extension), or
// the name before that "." is empty (an empty name would make the key paths those of the
// parent keys). The file system drops a trailing space or dot, reads "/" as "\" and a
// ":" as the start of a stream, so with any of them the file deleted and the name the
// keys are made of would part: another program's keys could go while ours stay.
std::optional<SaverFile> SaverFileFromToken(std::string_view token, LeadByteTest isLeadByte);

// Where a setup program of the saver puts files, each a full path in its long form
// ("C:\Program Files\Night Sky", no "." or ".." segment, no "\" at the end).
struct SaverPlaces {
  std::string saverFile;                  // the log's first token
  std::string uninstallerFolder;          // the uninstaller's own folder
  std::optional<std::string> dataFolder;  // the "InstallLocation" of the uninstall entry
};

// True when a setup program of the saver could have put the file `path` (a full path as
// GetFullPathName gives it) there: the saver file itself; a file beside it named as the
// saver with another extension (its package); a file in or below the uninstaller's
// folder or the data folder. Case does not count. A drive or a share root never counts
// as such a folder, and a path with a ":" past its drive letter (a stream, a device) or
// ending in "\" (a folder) never names such a file.
bool IsPlaceOfSaver(std::string_view path, const SaverPlaces& places, LeadByteTest isLeadByte);

// `path` with its single-byte ASCII letters in lower case, as the file system compares
// names; a double-byte character, whose trail byte may look like a letter, stays as it is.
std::string CaseFolded(std::string_view path, LeadByteTest isLeadByte);

inline constexpr std::string_view kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr std::string_view kMakerRoot = "Software\\Marrowind";
inline constexpr std::string_view kSettingsRoot = "Software\\Marrowind\\Made with Lumivox";
// The keys above the settings, innermost first: removed when the settings leave them empty.
inline constexpr const char* kSettingsParents[] = {kSettingsRoot.data(), kMakerRoot.data()};

// Under HKEY_LOCAL_MACHINE; "P" is appended to the name when the saver is no ".scr".
std::string UninstallEntryPath(const SaverFile& saver);
// Under HKEY_CURRENT_USER; always the bare name.
std::string SettingsKeyPath(const SaverFile& saver);

// The desktop's choice of screen saver, under HKEY_CURRENT_USER: removed when it names
// the removed saver.
inline constexpr char kDesktopKey[] = "Control Panel\\Desktop";
inline constexpr char kCurrentSaverValue[] = "SCRNSAVE.EXE";
// Whether savers are switched on at all. A setup program that switched them on to make its
// saver current keeps the switch as it found it under the uninstall entry ("" for none),
// and the switch goes back so when that choice is taken away.
inline constexpr char kSaversOnValue[] = "ScreenSaveActive";
inline constexpr char kSaversOnBeforeSetupValue[] = "ScreenSaveActiveBeforeSetup";

// The command interpreter expands "%" in a batch file, so a path is written with each
// "%" doubled: "C:\100%\x" would otherwise name another file, or none.
std::string EscapeForBatch(std::string_view path);

// The characters the command interpreter gives a meaning to on the command line that
// starts the script, even inside quotes ("%" expands a variable there, "!" may): a
// folder whose path holds one could start another script than the one written.
inline constexpr std::wstring_view kCommandLineSpecials = L"%!^&|<>()\"";

// The first of the candidate folders for the script (each may be missing) whose path
// holds none of kCommandLineSpecials; nothing when none does.
std::optional<std::wstring> FirstPlainFolder(std::span<const std::optional<std::wstring>> candidates);

// Makes the uninstaller's file writable and deletes it as soon as it can be deleted,
// trying `tries` times about a second apart, then removes its folder (when empty) and
// the script itself, by the path the command interpreter started it with. Both paths are in the code page the
// script is read in and must name exactly the uninstaller's file and folder there.
std::string SelfRemovalScript(std::string_view uninstallerPath, std::string_view uninstallerFolder,
                              int tries);

}  // namespace uninstall
