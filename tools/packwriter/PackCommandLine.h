// The command line of TrivoluxPack.exe, read into a package description and the list of
// pictures to load. Pure: no file is touched here; the tool loads the pictures afterwards.
#pragma once

#include <string>
#include <vector>

#include "tools/packwriter/PackageWriter.h"

namespace packwriter {

struct PictureSource {
  enum class Kind { kFile, kNone, kDemo };
  Kind kind = Kind::kNone;
  std::string path;  // kFile only

  bool operator==(const PictureSource&) const = default;
};

struct PackCommand {
  bool showHelp = false;
  std::string outputPath;
  Package package;                      // texts and settings; no pictures yet
  std::vector<PictureSource> pictures;  // in directory order
  int demoWidth = 512;
  int demoHeight = 512;
};

struct ParsedPackCommand {
  PackCommand command;
  std::string error;  // empty when the command line is sound
};

// `args` without the program name. Without any picture option the package gets demo
// pictures: one per face, or eight for a slideshow.
ParsedPackCommand ParsePackCommandLine(const std::vector<std::string>& args);

extern const char kPackUsage[];

}  // namespace packwriter
