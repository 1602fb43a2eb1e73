// Makes the setup program of one saver, "<Title> Setup.exe": its package, its songs, the
// engine with its icon and the uninstaller, through installer/Saver.nsi (carried in
// TrivoluxPack.exe as a resource) and the NSIS compiler of the authoring kit,
// nsis\makensis.exe beside TrivoluxPack.exe. Everything is checked before anything is
// written: Prepare checks all but the package, before the package is written; Make checks
// the package before it makes the setup program from it.
// The files are staged under plain names in a folder of their own in the temporary
// folder, where makensis runs; the setup program reaches its folder whole or not at all.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "writer/SetupScript.h"
#include "writer/SongFiles.h"

namespace packwriter {

struct SongSource {
  enum class Kind { kFile, kFolder };
  Kind kind = Kind::kFile;
  std::string path;

  bool operator==(const SongSource&) const = default;
};

struct SetupRequest {
  std::string folder;             // where "<Title> Setup.exe" goes; made when missing
  std::vector<SongSource> songs;  // in the order they play, unless shuffled
  bool shuffleSongs = false;
  std::optional<std::string> publisher;  // of the uninstall entry; the title when unset
  SetupVersion version;
  std::optional<std::string> programs;  // the folder of Trivolux.scr, SaverIcon.ico and Volusweep.exe;
                                        // TrivoluxPack.exe's own when unset
  unsigned codePage = 0;                // of the package's texts
};

class StagingFolder;

class SetupMaker {
 public:
  explicit SetupMaker(SetupRequest request);
  ~SetupMaker();
  SetupMaker(const SetupMaker&) = delete;
  SetupMaker& operator=(const SetupMaker&) = delete;

  // Finds the programs and makensis, reads every song's kind and makes the staging
  // folder: the errors, all of them (every song the saver cannot play named at once).
  std::vector<std::string> Prepare();
  // Where a package written only for the setup program goes (after Prepare).
  std::string StagedPackagePath() const;
  // Makes the setup program from the package at `package` (`shownAs` names it in the
  // errors): the errors, empty when `made` names the setup program written.
  std::vector<std::string> Make(const std::string& package, const std::string& shownAs, std::string& made);

 private:
  struct Song {
    std::string path;
    SongKind kind;
  };

  std::vector<std::string> ReadSongs(const std::vector<std::string>& paths);
  // The steps of Make, each the reason it failed or nothing.
  std::optional<std::string> ReadPackage(const std::string& package, const std::string& shownAs,
                                         SetupTexts& texts);
  std::optional<std::string> StageParts(SetupTexts& texts);
  std::optional<std::string> Compile() const;
  std::optional<std::string> Deliver(const std::string& title, std::string& made) const;

  SetupRequest request_;
  std::string saver_, icon_, uninstaller_, makensis_;
  std::vector<Song> songs_;
  std::unique_ptr<StagingFolder> staging_;
};

}  // namespace packwriter
