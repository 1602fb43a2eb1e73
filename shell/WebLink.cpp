/*
 * Makes one shell request from the target; success returns at once, and everything else, including
 * an empty target that skips the shell, ends in the one message box.
 */
#include "shell/WebLink.h"

#include <shellapi.h>

namespace shell {

void OpenWebLink(const std::string& target, HWND shellOwner, HWND messageOwner) {
  SHELLEXECUTEINFOA execute{};
  execute.cbSize = sizeof execute;
  execute.fMask = SEE_MASK_FLAG_NO_UI;
  execute.hwnd = shellOwner;
  execute.lpVerb = "open";
  execute.lpFile = target.c_str();
  execute.nShow = SW_SHOWMAXIMIZED;
  if (!target.empty() && ShellExecuteExA(&execute)) return;
  MessageBoxA(messageOwner, kCannotConnect, target.c_str(), MB_ICONERROR);
}

}  // namespace shell
