// Removing the uninstaller's own file and folder after it has exited: a running program
// cannot delete its file, so it leaves the work to a batch script, "\DelUS.bat" in the
// root of the current drive, that retries until the file is gone, removes the folder
// when it is empty and then deletes itself.
#pragma once

namespace uninstall {

// Writes the script (overwriting an old one) and starts it hidden at idle priority,
// while this process raises itself far above it; call it last, then exit. Returns
// silently, leaving the uninstaller in place, when the script cannot be written or
// started.
void ScheduleSelfRemoval();

}  // namespace uninstall
