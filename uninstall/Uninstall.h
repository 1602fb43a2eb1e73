// One uninstall run of an installed saver, from the installation log "INSTALL.LOG"
// beside the uninstaller:
//   1. run mode from the arguments (silent: no confirmation, no final message)
//   2.-5. the log's first token names the saver file; an unusable log (a cut first
//         token, or one the file system would read as another file, included) ends the
//         run with "Program not removed" before anything is changed
//   6. normal run: confirmation; No ends the run unchanged
//   7.-8. the uninstall entry must be writable, or the administrator message ends it
//   9. every file the log lists by a whole, full path that a setup program of the saver
//      could have put there (made writable first), then the log; any other listed file,
//      or one reached through a link or junction, is left alone, and so is a folder
//   10.-11. the uninstall entry and the settings key, each with everything under it, and
//         the maker's keys above the settings when they are left empty
//   12. a message naming the saver's listed files that are still there, one naming the
//       listed files left alone, and one when anything else is left in the
//       uninstaller's folder
//   13. normal run: "The program has been removed."
//   14. the self-removal script takes the uninstaller and its folder
#pragma once

namespace uninstall {

// `arguments`: the command line after the program's own name. Returns 0 on every path.
int RunUninstall(const char* arguments);

}  // namespace uninstall
