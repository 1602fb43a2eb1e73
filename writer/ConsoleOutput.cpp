#include "writer/ConsoleOutput.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "writer/TextEncoding.h"

namespace packwriter {

namespace {

// Wine's console (Wine 8) shows each half of a UTF-16 surrogate pair as a replacement
// mark, so a character beyond the first 65536 (an emoji) would come out as two marks;
// it is written as its code point there instead. Windows' consoles take the pair.
bool ConsoleSplitsSurrogatePairs() {
  static const bool underWine = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return underWine;
}

std::wstring ForWineConsole(const std::wstring& wide) {
  std::wstring out;
  for (std::size_t k = 0; k < wide.size(); ++k) {
    const bool pair = k + 1 < wide.size() && IS_HIGH_SURROGATE(wide[k]) && IS_LOW_SURROGATE(wide[k + 1]);
    if (!pair) {
      out += wide[k];
      continue;
    }
    const std::string name = CodePointName(Utf8FromWide(wide.substr(k, 2)));
    out += L"<" + WideFromUtf8(name) + L">";
    ++k;
  }
  return out;
}

HANDLE HandleOf(Output output) {
  return GetStdHandle(output == Output::kError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

}  // namespace

void Print(Output output, std::string_view utf8) {
  const HANDLE handle = HandleOf(output);
  if (!handle || handle == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring wide = WideFromUtf8(utf8);
    if (ConsoleSplitsSurrogatePairs()) wide = ForWineConsole(wide);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace packwriter
