// What the setup script (installer/Saver.nsi) is given: an include file of defines with
// the saver's texts, version and the files to install, written so that NSIS takes every
// text as it stands. The files are staged under plain names of our own in one folder,
// where makensis runs, so that no name of the author's ever reaches a path NSIS reads.
// Pure rules, no Win32.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packwriter {

// The staged files, by their names in the staging folder.
struct StagedNames {
  static constexpr char kPackage[] = "package";
  static constexpr char kSaver[] = "saver";
  static constexpr char kUninstaller[] = "uninstaller";
  static constexpr char kIcon[] = "icon";
  static constexpr char kSidePicture[] = "side.bmp";
  static constexpr char kScript[] = "Saver.nsi";
  static constexpr char kDefines[] = "saver.nsh";
  static constexpr char kSetup[] = "setup.exe";
};

// "song1", "song2", ...: the staged copy of song `index` (0 for the first).
std::string StagedSongName(std::size_t index);

// `utf8` inside an NSIS string in double quotes, taken literally in every field: NSIS's
// preprocessor reads "${NAME}", "$%NAME%" and "$\r" in a define each time it is used,
// and at run time "$$" stands for "$". So a "$" is written "$$", with the never-set
// variable $NoText between it and a "{", "%" or "\" that would make the preprocessor take
// the pair for its own; quotes, tabs and line ends as NSIS's escapes.
std::string NsisText(std::string_view utf8);

// `utf8` for a field that takes its text without run-time escapes (the version
// resource): each "$" as "${U+24}{U+24}", which the !define line turns into "${U+24}" and
// the field's use of the define into "$".
std::string NsisVerbatim(std::string_view utf8);

// The description as the welcome page shows it: NSIS keeps texts in buffers of 1024
// characters, so a long one is cut at 600 characters and ends in "...".
std::string WelcomeDescription(std::string_view utf8);

// Why `utf8` cannot be the publisher of the uninstall entry (it must be one line of text
// without double quotes, which the version resource cannot escape), or nothing.
std::optional<std::string> WhyNoPublisher(std::string_view utf8);

struct SetupVersion {
  int major = 1;
  int minor = 0;
};

// "MAJOR.MINOR", each 0..65535 as a version resource holds them; false otherwise.
bool ParseSetupVersion(std::string_view text, SetupVersion& version);

struct SetupTexts {
  std::string title;        // UTF-8, already found fit to name the saver's files
  std::string description;  // UTF-8
  std::string publisher;    // UTF-8
  unsigned codePage = 0;    // of the package's texts: the setup installs only under it
  SetupVersion version;
  std::vector<std::string> songNames;  // as installed, in the order of the staged songs
};

// The include file for installer/Saver.nsi, in UTF-8 with its byte-order mark (makensis
// then reads it as Unicode).
std::string SetupDefines(const SetupTexts& texts);

}  // namespace packwriter
