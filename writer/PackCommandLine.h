// The command line of TrivoluxPack.exe, read into what to do: write a package (its
// description and the pictures to load), and with --setup its setup program too; make
// the setup program of a package already written (--from); show what a package holds,
// or extract its pictures. No file is touched here; the tool loads the pictures afterwards. Every
// argument is UTF-8, paths and texts alike; StoreTextsInCodePage then turns the texts
// into the package's 8-bit code page.
#pragma once

#include <string>
#include <vector>

#include "writer/Caption.h"
#include "writer/PackageWriter.h"
#include "writer/PictureFit.h"
#include "writer/PictureGeometry.h"
#include "writer/SetupProgram.h"

namespace packwriter {

struct PictureSource {
  enum class Kind { kFile, kFolder, kNone, kDemo };
  Kind kind = Kind::kNone;
  std::string path;  // kFile and kFolder only

  bool operator==(const PictureSource&) const = default;
};

enum class PackAction { kWrite, kHelp, kShow, kExtract, kSetupFrom };

struct PackCommand {
  PackAction action = PackAction::kWrite;
  std::string outputPath;               // the package written (with --setup, none: only the setup's),
                                        // or the folder --extract writes to
  std::string packagePath;              // the package --show, --extract and --from read
  Package package;                      // texts and settings; no pictures yet
  std::vector<PictureSource> pictures;  // in directory order
  int demoWidth = 512;
  int demoHeight = 512;
  std::optional<PictureSize> maxSize;  // --max-size WxH: larger pictures are shrunk to fit
  bool keepWhole = false;              // --max-size none: pictures keep their size
  FitOptions fit{.mode = FitMode::kBlur};
  CaptionOptions caption;      // drawn into every picture taken from a file
  bool distanceGiven = false;  // --distance; else the shape's own default
  bool skipBad = false;        // leave unreadable pictures out instead of writing nothing
  bool recursive = false;      // --pictures takes the folders below DIR too
  unsigned codePage = 0;       // of the package's texts: --codepage, else the machine's ANSI one
  bool makeSetup = false;      // --setup or --from: a setup program is made
  SetupRequest setup;          // its folder, songs and entry; its codePage is the one above
};

struct ParsedPackCommand {
  PackCommand command;
  std::string error;  // empty when the command line is sound
};

// `args` without the program name. Without any picture option the package gets demo
// pictures: one per face, or eight for a slideshow. A number outside what a package
// holds for its setting is an error of the option that gave it. A slideshow without
// --distance takes the nearest, where its book is as wide as the screen allows.
ParsedPackCommand ParsePackCommandLine(const std::vector<std::string>& args);

// The largest monitor the default size limit serves: a picture is stored no larger than
// the saver uses of it there.
inline constexpr PictureSize kLargestMonitor{3840, 2160};

// The size limit of the command's pictures: --max-size WxH, none for --max-size none, and
// by default the texture edge the saver makes for this package's shape, distance, orbit
// and clones on kLargestMonitor.
SizeLimit SizeLimitOf(const PackCommand& command);

// The package's texts, given in UTF-8, in `command.codePage`: the errors name the option
// of each text that the code page cannot hold exactly and its first character that
// does not fit, or that is longer there than a package holds. Texts stay as they were
// when there is any.
std::vector<std::string> StoreTextsInCodePage(PackCommand& command);

extern const char kPackUsage[];

}  // namespace packwriter
