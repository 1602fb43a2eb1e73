// The files the installation log lists, as the file system sees them: which of them an
// uninstall run deletes and which it leaves. The one place that asks the file system
// about a listed path: its full long form, whether it is a file, and whether a link or a
// junction lies on its way.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "uninstall/UninstallRules.h"

namespace uninstall {

// Where a setup program of the saver put its files, in their full long forms: the saver
// file the log's first token names, the uninstaller's folder, and the folder that the
// "InstallLocation" value of the uninstall entry at `entryPath` names (when it is one),
// as the saver finds its data there. A place that cannot be spelled exactly in the ANSI
// code page stays empty and matches no file.
SaverPlaces PlacesOfSaver(const std::string& saverPath, const std::string& uninstallerFolder,
                          const std::string& entryPath);

// The listed files that are still there after the deletions, each named once, in the
// order the log first lists them, by their full long paths.
struct ListedFilesLeft {
  // the saver's, but they could not go (in use, say)
  std::vector<std::string> undeletable;
  // never touched: not a place of the saver, or reached through a link or junction
  std::vector<std::string> notTheSavers;
};

// Reads the open log from its start to its end and deletes every listed file that is
// the saver's (made writable first), but for the uninstaller itself, which the
// self-removal script takes. Tokens that are cut, no full paths or name folders are
// passed over.
ListedFilesLeft DeleteListedFiles(HANDLE log, const SaverPlaces& places);

}  // namespace uninstall
