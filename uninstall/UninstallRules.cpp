/*
 * Turns raw text into the decisions of an uninstall run, and builds the batch script that ends it.
 * The first log token passes through SaverFileFromToken, whose result feeds both key path
 * builders; a listed path is judged by IsPlaceOfSaver against the saver's places. Both rest on the
 * small helpers above them, which walk a path from its front so that a trail byte is not taken for
 * a separator. The functions share no state and touch neither disk nor registry, so they only
 * compare text: a path must already be in its full form.
 */
#include "uninstall/UninstallRules.h"

namespace uninstall {

namespace {

// The second of two echoes to this machine comes about a second after the first: a wait
// that cmd has on Windows and under Wine alike (Wine has no "timeout").
constexpr std::string_view kOneSecondWait = "ping -n 2 127.0.0.1 >nul";

// "%~f0" is the full path of the running batch file itself.
constexpr std::string_view kDeleteThisScript = "del \"%~f0\"";

constexpr bool IsLetterS(char c) { return c == 'S' || c == 's'; }

// Only the one character after the switch counts, so "/silent" is silent like "/S", while a "/" at
// the very end gives a normal run.
RunMode ModeAfterSwitch(std::string_view arguments, std::size_t switchAt) {
  const bool silent = switchAt + 1 < arguments.size() && IsLetterS(arguments[switchAt + 1]);
  return silent ? RunMode::kSilent : RunMode::kNormal;
}

constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ".scr" is plain ASCII, so no double-byte character can compare equal to any part of it.
bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
  if (text.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ToLowerAscii(text[i]) != lowerCase[i]) return false;
  }
  return true;
}

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::size_t FindFirstCharacter(std::string_view text, char wanted, LeadByteTest isLeadByte) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == wanted) return i;
    if (isLeadByte(static_cast<unsigned char>(text[i]))) ++i;
  }
  return std::string_view::npos;
}

// The "\" is required because "C:x.scr" is relative to the current folder of drive C.
bool IsDrivePath(std::string_view token) {
  return token.size() >= 3 && IsAsciiLetter(token[0]) && token[1] == ':' && token[2] == '\\';
}

// "\\server\share", both parts non-empty; the server name may hold double-byte characters.
bool IsNetworkPath(std::string_view token, LeadByteTest isLeadByte) {
  if (!token.starts_with("\\\\")) return false;
  const std::string_view afterSlashes = token.substr(2);
  const auto serverEnd = FindFirstCharacter(afterSlashes, '\\', isLeadByte);
  // A position of 0 means a third "\" directly after the first two, so the server name is empty.
  if (serverEnd == 0 || serverEnd == std::string_view::npos) return false;
  const std::string_view share = afterSlashes.substr(serverEnd + 1);
  return !share.empty() && share.front() != '\\';
}

// A path in double quotes, in which only "%" still means something to the interpreter.
std::string QuotedForBatch(std::string_view path) {
  std::string quoted(1, '"');
  quoted += EscapeForBatch(path);
  quoted += '"';
  return quoted;
}

// The file system reads "Night Sky.scr:x" as the stream "x" of "Night Sky.scr", and a
// name ending in ":" as a device: only a drive letter's colon is part of a file's path.
bool HoldsColonAfterDrive(std::string_view path, LeadByteTest isLeadByte) {
  // Cutting two characters leaves "\Savers\x.scr" of "C:\Savers\x.scr", so a colon found in the
  // rest is a second one.
  const std::string_view afterDrive = IsDrivePath(path) ? path.substr(2) : path;
  return FindFirstCharacter(afterDrive, ':', isLeadByte) != std::string_view::npos;
}

// Looking at the last byte alone would not do: it may be the trail byte of a double-byte
// character, which only a walk from the front can tell.
bool EndsInCharacter(std::string_view text, char wanted, LeadByteTest isLeadByte) {
  return !text.empty() && FindLastCharacter(text, wanted, isLeadByte) == text.size() - 1;
}

bool SameText(std::string_view a, std::string_view b, LeadByteTest isLeadByte) {
  return CaseFolded(a, isLeadByte) == CaseFolded(b, isLeadByte);
}

// "C:" or "\\server\share" (without a "\" at the end): every file of a drive or a share
// lies below it.
bool IsRoot(std::string_view folder, LeadByteTest isLeadByte) {
  // "C:" gets its "\" back here because IsDrivePath wants three characters.
  if (folder.size() == 2) return IsDrivePath(std::string(folder) + "\\");
  if (!IsNetworkPath(folder, isLeadByte)) return false;
  const std::string_view afterSlashes = folder.substr(2);
  const std::size_t share = FindFirstCharacter(afterSlashes, '\\', isLeadByte) + 1;
  return FindFirstCharacter(afterSlashes.substr(share), '\\', isLeadByte) == std::string_view::npos;
}

bool IsInOrBelow(std::string_view path, std::string_view folder, LeadByteTest isLeadByte) {
  // Turns "C:\" into "C:", the form in which IsRoot knows a drive.
  if (EndsInCharacter(folder, '\\', isLeadByte)) folder.remove_suffix(1);
  // The length test demands at least one character after the separator and keeps the index in the
  // next line within `path`.
  if (folder.empty() || IsRoot(folder, isLeadByte) || path.size() <= folder.size() + 1) return false;
  // The separator test keeps "C:\Night Sky 2\a.txt" from counting as below "C:\Night Sky". A ".."
  // segment would not be resolved here, which is why callers must pass full paths.
  return path[folder.size()] == '\\' && SameText(path.substr(0, folder.size()), folder, isLeadByte);
}

// Both views point into the path that was split and are valid only as long as its text.
struct FolderAndStem {
  std::string_view folder;
  std::string_view stem;  // the file name before its last "."
};

std::optional<FolderAndStem> SplitAtExtension(std::string_view path, LeadByteTest isLeadByte) {
  const auto folder = FolderOfPath(path, isLeadByte);
  if (!folder) return std::nullopt;
  const std::string_view fileName = path.substr(folder->size() + 1);
  const auto dot = FindLastCharacter(fileName, '.', isLeadByte);
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return FolderAndStem{*folder, fileName.substr(0, dot)};
}

// The extensions are not compared. Beside "Night Sky.scr", "Night Sky.dat" matches, but "Night
// Sky.old.dat" does not, since its stem is "Night Sky.old".
bool IsPackageBesideSaver(std::string_view path, std::string_view saverFile, LeadByteTest isLeadByte) {
  const auto file = SplitAtExtension(path, isLeadByte);
  const auto saver = SplitAtExtension(saverFile, isLeadByte);
  return file && saver && SameText(file->folder, saver->folder, isLeadByte) &&
         SameText(file->stem, saver->stem, isLeadByte);
}

}  // namespace

RunMode RunModeFromArguments(std::string_view arguments) {
  // A "/" wins even when a "-" stands before it: "-s /x" is a normal run.
  if (const auto slash = arguments.find('/'); slash != std::string_view::npos) {
    return ModeAfterSwitch(arguments, slash);
  }
  if (const auto dash = arguments.find('-'); dash != std::string_view::npos) {
    return ModeAfterSwitch(arguments, dash);
  }
  return RunMode::kNormal;
}

// Scans forwards and remembers the latest hit, because a byte's role depends on those before it.
// In Shift-JIS the bytes 0x83 0x5C are one character, and its 0x5C is skipped instead of being
// read as "\".
std::size_t FindLastCharacter(std::string_view text, char wanted, LeadByteTest isLeadByte) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == wanted) {
      found = i;
    } else if (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      ++i;
    }
  }
  return found;
}

bool IsFullPath(std::string_view token, LeadByteTest isLeadByte) {
  return IsDrivePath(token) || IsNetworkPath(token, isLeadByte);
}

std::optional<std::string_view> FolderOfPath(std::string_view path, LeadByteTest isLeadByte) {
  const auto backslash = FindLastCharacter(path, '\\', isLeadByte);
  if (backslash == std::string_view::npos) return std::nullopt;
  return path.substr(0, backslash);
}

std::optional<SaverFile> SaverFileFromToken(std::string_view token, LeadByteTest isLeadByte) {
  const auto backslash = FindLastCharacter(token, '\\', isLeadByte);
  if (backslash == std::string_view::npos) return std::nullopt;
  // Tests the folder with its "\", so "\\server\x.scr" fails: "\\server\" has no share.
  if (!IsFullPath(token.substr(0, backslash + 1), isLeadByte)) return std::nullopt;
  if (FindFirstCharacter(token, '/', isLeadByte) != std::string_view::npos) return std::nullopt;
  if (HoldsColonAfterDrive(token, isLeadByte)) return std::nullopt;
  const std::string_view fileName = token.substr(backslash + 1);
  if (EndsInCharacter(fileName, ' ', isLeadByte) || EndsInCharacter(fileName, '.', isLeadByte)) {
    return std::nullopt;
  }
  const auto dot = FindLastCharacter(fileName, '.', isLeadByte);
  // A token ending in "\" also stops here, since its file name is empty.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return SaverFile{std::string(fileName.substr(0, dot)),
                   EqualsIgnoringAsciiCase(fileName.substr(dot), kScreenSaverExtension)};
}

bool IsPlaceOfSaver(std::string_view path, const SaverPlaces& places, LeadByteTest isLeadByte) {
  if (!IsFullPath(path, isLeadByte) || HoldsColonAfterDrive(path, isLeadByte) ||
      EndsInCharacter(path, '\\', isLeadByte)) {
    return false;
  }
  // Without a data folder the last test drops out; the other three still apply.
  return SameText(path, places.saverFile, isLeadByte) ||
         IsPackageBesideSaver(path, places.saverFile, isLeadByte) ||
         IsInOrBelow(path, places.uninstallerFolder, isLeadByte) ||
         (places.dataFolder && IsInOrBelow(path, *places.dataFolder, isLeadByte));
}

// Folding keeps the length, so offsets stay valid. Letters beyond ASCII are not folded: paths that
// differ only in the case of such a letter count as different.
std::string CaseFolded(std::string_view path, LeadByteTest isLeadByte) {
  std::string folded(path);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (isLeadByte(static_cast<unsigned char>(folded[i]))) {
      ++i;
    } else {
      folded[i] = ToLowerAscii(folded[i]);
    }
  }
  return folded;
}

std::string UninstallEntryPath(const SaverFile& saver) {
  std::string path = std::string(kUninstallRoot) + "\\" + saver.name;
  if (!saver.isScreenSaver) path += 'P';
  return path;
}

std::string SettingsKeyPath(const SaverFile& saver) { return std::string(kSettingsRoot) + "\\" + saver.name; }

// Needs no lead-byte test: "%" is 0x25, below the trail bytes of Windows' double-byte code pages,
// which start at 0x40.
std::string EscapeForBatch(std::string_view path) {
  std::string escaped;
  escaped.reserve(path.size());
  for (const char c : path) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

// The order of the candidates is the order of preference; missing ones are skipped.
std::optional<std::wstring> FirstPlainFolder(std::span<const std::optional<std::wstring>> candidates) {
  for (const auto& folder : candidates) {
    if (folder && folder->find_first_of(kCommandLineSpecials) == std::wstring::npos) return folder;
  }
  return std::nullopt;
}

// Delayed expansion, when the user's settings turn it on, would read a "!" of a path as
// part of a variable name; the counter stays local to the script.
std::string SelfRemovalScript(std::string_view uninstallerPath, std::string_view uninstallerFolder,
                              int tries) {
  const std::string file = QuotedForBatch(uninstallerPath);
  const std::string folder = QuotedForBatch(uninstallerFolder);
  std::string script;
  const auto line = [&script](const std::string& text) { script += text + "\r\n"; };
  line("setlocal DisableDelayedExpansion");
  // "del" refuses a read-only file, so the attribute goes first.
  line("attrib -r " + file);
  line("set tries=0");
  line(":Repeat");
  line("del " + file);
  // Success is judged by the file being gone, not by the result of "del", which fails while the
  // uninstaller still runs.
  line("if not exist " + file + " goto RemoveFolder");
  line("set /a tries+=1");
  // The "%" signs stay single here so that the interpreter expands the counter. With `tries` 3 the
  // script deletes at most three times and waits twice, then goes on even if the file remains.
  line("if %tries% geq " + std::to_string(tries) + " goto RemoveFolder");
  line(std::string(kOneSecondWait));
  line("goto Repeat");
  line(":RemoveFolder");
  // Without "/s", "rmdir" removes only an empty folder, so files left alone in it survive.
  line("rmdir " + folder);
  // Has to be the last line: the interpreter reads a batch file from disk as it runs, so nothing
  // after this would be carried out.
  line(std::string(kDeleteThisScript));
  return script;
}

}  // namespace uninstall
