#include "uninstall/UninstallRules.h"

namespace uninstall {

namespace {

constexpr bool IsLetterS(char c) { return c == 'S' || c == 's'; }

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

}  // namespace

RunMode RunModeFromArguments(std::string_view arguments) {
  if (const auto slash = arguments.find('/'); slash != std::string_view::npos) {
    return ModeAfterSwitch(arguments, slash);
  }
  if (const auto dash = arguments.find('-'); dash != std::string_view::npos) {
    return ModeAfterSwitch(arguments, dash);
  }
  return RunMode::kNormal;
}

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

std::optional<std::string_view> FolderOfPath(std::string_view path, LeadByteTest isLeadByte) {
  const auto backslash = FindLastCharacter(path, '\\', isLeadByte);
  if (backslash == std::string_view::npos) return std::nullopt;
  return path.substr(0, backslash);
}

std::optional<SaverFile> SaverFileFromToken(std::string_view token, LeadByteTest isLeadByte) {
  const auto dot = FindLastCharacter(token, '.', isLeadByte);
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view stem = token.substr(0, dot);
  const auto backslash = FindLastCharacter(stem, '\\', isLeadByte);
  if (backslash == std::string_view::npos || backslash + 1 == stem.size()) return std::nullopt;
  return SaverFile{std::string(stem.substr(backslash + 1)),
                   EqualsIgnoringAsciiCase(token.substr(dot), kScreenSaverExtension)};
}

std::string UninstallEntryPath(const SaverFile& saver) {
  std::string path = std::string(kUninstallRoot) + "\\" + saver.name;
  if (!saver.isScreenSaver) path += 'P';
  return path;
}

std::string SettingsKeyPath(const SaverFile& saver) { return std::string(kSettingsRoot) + "\\" + saver.name; }

std::string EscapeForBatch(std::string_view path) {
  std::string escaped;
  escaped.reserve(path.size());
  for (const char c : path) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

std::string SelfRemovalScript(std::string_view uninstallerPath, std::string_view uninstallerFolder) {
  const std::string file = EscapeForBatch(uninstallerPath);
  const std::string folder = EscapeForBatch(uninstallerFolder);
  std::string script;
  script += ":Repeat\r\n";
  script += "del \"" + file + "\"\r\n";
  script += "if exist \"" + file + "\" goto Repeat\r\n";
  script += "rmdir \"" + folder + "\"\r\n";
  script += "del \"" + std::string(kScriptPath) + "\"\r\n";
  return script;
}

}  // namespace uninstall
