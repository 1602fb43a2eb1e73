// Removing the uninstaller's own file and folder after it has exited: a running program
// cannot delete its file, so it leaves the work to a batch script of its own,
// "DelUS<process id>-<n>.bat" in the account's temporary folder (or, where the command
// interpreter would read that folder's path as another, in its short form or the
// Windows folder), that retries for about a minute until the file is gone, removes the
// folder when it is empty and then deletes itself.
#pragma once

namespace uninstall {

// Writes the script as a new file and starts it hidden at idle priority,
// while this process raises itself far above it; call it last, then exit. Returns
// silently, leaving the uninstaller in place, when the script cannot be written or
// started, or when the command interpreter could not read the uninstaller's path, or
// the script's, as exactly that file.
void ScheduleSelfRemoval();

// How many times the script tries to delete the uninstaller, about a second apart. It
// lives in a translation unit of its own, the one place a test build replaces to see the
// script give up without waiting a minute.
int SelfRemovalTries();

}  // namespace uninstall
