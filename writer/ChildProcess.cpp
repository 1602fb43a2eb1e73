/*
 * Starts a program without a console window and collects what it prints, its exit code or the
 * reason it could not start. The arguments become one quoted command line. An inheritable pipe
 * then carries the program's output back, and it is drained to its end before the exit code is
 * read.
 */
#include "writer/ChildProcess.h"

#include <windows.h>

#include "package/ScopedWin.h"
#include "writer/ReplacingFile.h"

namespace packwriter {

namespace {

constexpr DWORD kReadChunk = 4096;

// A failed read counts as the end, as happens once every write end is closed, so what came before
// it is kept.
std::string ReadAll(HANDLE pipe) {
  std::string output;
  char chunk[kReadChunk];
  DWORD read = 0;
  while (ReadFile(pipe, chunk, sizeof chunk, &read, nullptr) && read > 0) output.append(chunk, read);
  return output;
}

}  // namespace

std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote; the quote itself is escaped.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring QuotedCommandLine(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const auto& argument : arguments) {
    // Even an empty argument adds two quotes, so the line is empty only before the first one.
    if (!line.empty()) line += L' ';
    line += QuotedArgument(argument);
  }
  return line;
}

// `arguments` must hold at least the program. On each early return `started` stays false and
// `failure` says why; `exitCode` means something only when `started` is true.
ProgramRun RunProgram(const std::vector<std::wstring>& arguments, const std::wstring& folder) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = INVALID_HANDLE_VALUE;
  HANDLE writeEnd = INVALID_HANDLE_VALUE;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
    run.failure = SystemErrorText(GetLastError());
    return run;
  }
  const package::FileHandle output(readEnd);
  package::FileHandle programOutput(writeEnd);
  package::FileHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Only the pipe's write end and the empty input go to the program.
  if (!SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0) || !input.IsOpen()) {
    run.failure = SystemErrorText(GetLastError());
    return run;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = programOutput.get();
  startup.hStdError = programOutput.get();
  // CreateProcessW may write into its command line, so it gets a modifiable string.
  std::wstring commandLine = QuotedCommandLine(arguments);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(arguments.front().c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, folder.c_str(), &startup, &process)) {
    run.failure = SystemErrorText(GetLastError());
    return run;
  }
  const package::FileHandle program(process.hProcess);
  const package::FileHandle thread(process.hThread);
  run.started = true;
  // The program holds the only write end now: the pipe ends when it does.
  programOutput.Close();
  input.Close();
  // Reading comes before waiting: a program that fills the pipe blocks until someone reads, and
  // waiting first would then never end.
  run.output = ReadAll(output.get());
  WaitForSingleObject(program.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(program.get(), &code);
  run.exitCode = code;
  return run;
}

}  // namespace packwriter
