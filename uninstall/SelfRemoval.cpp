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

bool WriteScript(std::string_view text) {
  const ScopedFile script(CreateFileA(kScriptPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!script.IsOpen()) return false;
  DWORD written = 0;
  WriteFile(script.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return true;
}

bool StartScriptSuspended(PROCESS_INFORMATION& script) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  std::string commandLine(kScriptPath);
  return CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, kScriptCreationFlags, nullptr,
                        "\\", &startup, &script) != 0;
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
  if (!WriteScript(SelfRemovalScript(*path, *folder, SelfRemovalTries()))) return;

  PROCESS_INFORMATION script = {};
  if (!StartScriptSuspended(script)) return;
  RaiseSelfAboveScript(script.hThread);
  CloseHandle(script.hProcess);
  ResumeThread(script.hThread);
  CloseHandle(script.hThread);
}

}  // namespace uninstall
