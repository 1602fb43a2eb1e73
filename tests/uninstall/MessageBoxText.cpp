// msgboxtext CAPTION: prints the text of the message box that shows CAPTION, in UTF-8,
// waiting up to 20 s for it; exit code 1 when none shows. End-to-end tests read the exact message
// of another program's box with it, since the X side only sees the caption.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kWaitMilliseconds = 20000;
constexpr DWORD kPollMilliseconds = 100;

struct Search {
  std::string caption;
  HWND found = nullptr;
};

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  char text[2048] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

BOOL CALLBACK MatchMessageBox(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  if (ClassOf(window) != "#32770" || TextOf(window) != search.caption) return TRUE;
  search.found = window;
  return FALSE;
}

std::string Utf8TextOf(HWND window) {
  wchar_t wide[2048] = {};
  GetWindowTextW(window, wide, 2048);
  char utf8[8192] = {};
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

// The icon is a static control too, but one without text.
BOOL CALLBACK PrintStaticText(HWND child, LPARAM) {
  const std::string text = Utf8TextOf(child);
  if (ClassOf(child) != "Static" || text.empty()) return TRUE;
  std::fwrite(text.data(), 1, text.size(), stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Search search{argv[1]};
  for (DWORD waited = 0; !search.found && waited < kWaitMilliseconds; waited += kPollMilliseconds) {
    EnumWindows(MatchMessageBox, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(kPollMilliseconds);
  }
  if (!search.found) return 1;
  _setmode(_fileno(stdout), _O_BINARY);  // the line breaks of the text as they are
  EnumChildWindows(search.found, PrintStaticText, 0);
  return 0;
}
