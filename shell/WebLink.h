// Opening a web link with the shell, as the saver does when it ends and the
// configuration dialog does for its link buttons.
#pragma once

#include <windows.h>

#include <string>

namespace shell {

inline constexpr char kCannotConnect[] = "Could not connect to this site.";

// The shell's "open" of `target`, maximised, on behalf of `shellOwner` (may be null).
// The shell is kept from showing an error box of its own, so a failure is reported once:
// "Could not connect to this site." with the target as caption, owned by `messageOwner`
// (may be null). An empty target opens nothing and is reported as a failure.
void OpenWebLink(const std::string& target, HWND shellOwner, HWND messageOwner);

}  // namespace shell
