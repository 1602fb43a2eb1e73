#include "uninstall/SelfRemoval.h"

#include <windows.h>

#include <optional>
#include <string>

#include "uninstall/Platform.h"
#include "uninstall/UninstallRules.h"

namespace uninstall {

namespace {

constexpr DWORD kScriptCreationFlags = CREATE_SUSPENDED | IDLE_PRIORITY_CLASS;

// The command interpreter reads a batch file in the OEM code page. A look-alike there
// ("Skoda" for "Škoda") would delete another program's file, and a "?" for a missing
// character is a wildcard, so the path goes in only when it survives exactly: as it is,
// or else in its short form, which the OEM code page may hold where it lacks the long one.
std::optional<std::string> UninstallerPathForScript() {
  const auto path = UninstallerPathWide();
  if (!path) return std::nullopt;
  if (auto oem = ExactlyInCodePage(*path, CP_OEMCP)) return oem;
  const auto shortForm = ShortFormOf(*path);
  if (!shortForm) return std::nullopt;
  return ExactlyInCodePage(*shortForm, CP_OEMCP);
}

// Tried in turn until one is free; a name of the process id alone could be that of a
// script left by an earlier process of the same id that could not start it.
constexpr unsigned kScriptNameTries = 100;

std::optional<std::wstring> TempFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  return std::wstring(folder, length);
}

std::optional<std::wstring> WindowsFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH - 1) return std::nullopt;
  std::wstring path(folder, length);
  if (!path.ends_with(L'\\')) path += L'\\';
  return path;
}

// The command interpreter expands the command line that starts the script, so the
// script's folder must read as it is there: this account's temporary folder, which only
// the account and the administrators may write, or its short form; else the system's
// Windows folder, where only the administrators (and the system) may create files and
// which every Windows has. The uninstaller runs with administrator rights, so it may.
std::optional<std::wstring> ScriptFolder() {
  const auto temp = TempFolder();
  const std::optional<std::wstring> candidates[] = {temp, temp ? ShortFormOf(*temp) : std::nullopt,
                                                    WindowsFolder()};
  return FirstPlainFolder(candidates);
}

std::wstring ScriptName(unsigned attempt) {
  return L"DelUS" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".bat";
}

// The command interpreter runs the script with this program's rights, so it must be a
// file nobody else made or can change: made new (an existing file of the name is never
// opened) in a folder that only this account and the administrators may write. Gives the
// script's path, or nothing when no such folder serves, no name is free or the folder
// cannot be written.
std::optional<std::wstring> WriteNewScript(std::string_view text) {
  const auto folder = ScriptFolder();
  if (!folder) return std::nullopt;
  for (unsigned attempt = 0; attempt < kScriptNameTries; ++attempt) {
    std::wstring path = *folder + ScriptName(attempt);
    const ScopedFile script(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!script.IsOpen()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return std::nullopt;
    }
    DWORD written = 0;
    WriteFile(script.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return path;
  }
  return std::nullopt;
}

// A batch file started by its own name runs in the command interpreter. The current
// folder is the root, never the folder the script removes.
bool StartScriptSuspended(const std::wstring& scriptPath, PROCESS_INFORMATION& script) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  std::wstring commandLine = L"\"" + scriptPath + L"\"";
  return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, kScriptCreationFlags, nullptr,
                        L"\\", &startup, &script) != 0;
}

// The script gets the processor only while this process waits or once it has exited.
void RaiseSelfAboveScript(HANDLE scriptThread) {
  SetThreadPriority(scriptThread, THREAD_PRIORITY_IDLE);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

}  // namespace

void ScheduleSelfRemoval() {
  const auto path = UninstallerPathForScript();
  if (!path) return;
  const auto folder = FolderOfPath(*path, IsOemLeadByte);
  if (!folder) return;
  const auto scriptPath = WriteNewScript(SelfRemovalScript(*path, *folder, SelfRemovalTries()));
  if (!scriptPath) return;

  PROCESS_INFORMATION script = {};
  if (!StartScriptSuspended(*scriptPath, script)) return;
  RaiseSelfAboveScript(script.hThread);
  CloseHandle(script.hProcess);
  ResumeThread(script.hThread);
  CloseHandle(script.hThread);
}

}  // namespace uninstall
