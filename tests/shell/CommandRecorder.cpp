// Stands in for a program that the saver starts (copied beside it as control.exe, which
// the system finds in the starting program's folder first): writes the command line it
// was given to "command-line.txt" beside itself and ends.
#include <windows.h>

#include <fstream>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  std::string record(path);
  record = record.substr(0, record.find_last_of('\\') + 1) + "command-line.txt";
  std::ofstream(record, std::ios::binary) << GetCommandLineA();
  return 0;
}
