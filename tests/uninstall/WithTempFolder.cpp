// withtempfolder FOLDER PROGRAM [ARGUMENTS]: runs PROGRAM with TEMP and TMP set to FOLDER
// and ends with its exit code. Wine gives a program started from Linux the temporary
// folder of its registry, whatever the Linux environment says; a test that needs another
// one starts the uninstaller through this.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  constexpr int kFirstArgument = 2;
  if (argc <= kFirstArgument) return 2;
  SetEnvironmentVariableW(L"TEMP", argv[1]);
  SetEnvironmentVariableW(L"TMP", argv[1]);
  std::wstring commandLine;
  for (int i = kFirstArgument; i < argc; ++i)
    commandLine += (i > kFirstArgument ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION program = {};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &program)) {
    return 1;
  }
  WaitForSingleObject(program.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(program.hProcess, &code);
  CloseHandle(program.hThread);
  CloseHandle(program.hProcess);
  return static_cast<int>(code);
}
