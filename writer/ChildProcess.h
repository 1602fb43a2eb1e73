// Runs a console program to its end with its output captured, as the setup maker runs
// makensis. The command line is built so that the program's C runtime splits it back
// into exactly the arguments given: no text in an argument can add or change another.
#pragma once

#include <string>
#include <vector>

namespace packwriter {

// One argument as CommandLineToArgvW and the C runtimes read it back: in double quotes,
// a quote in it as \", and the backslashes before a quote or the closing quote doubled.
std::wstring QuotedArgument(const std::wstring& argument);

// The arguments quoted and joined by spaces; the first is the program itself.
std::wstring QuotedCommandLine(const std::vector<std::wstring>& arguments);

struct ProgramRun {
  bool started = false;
  unsigned long exitCode = 0;
  std::string output;   // standard output and error together, as the program wrote them
  std::string failure;  // why it could not be started, for a person
};

// Starts `arguments[0]` (a full path: no search along PATH) in `folder` without a
// console window of its own, with no input, and waits for it to end.
ProgramRun RunProgram(const std::vector<std::wstring>& arguments, const std::wstring& folder);

}  // namespace packwriter
