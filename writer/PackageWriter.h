// Builds SaverPackage files (layout: package/PackageLayout.h) from settings, texts and
// JPEG streams. The entry points:
//   CheckPackage       every rule a sound package keeps, as error texts for a person
//   ComposePackage     the file's bytes, unchecked, with raw overrides for damaged fixtures
//   PackageFileWriter  a package written picture by picture, replacing its file at the end
//   WritePackageFile   check and write a package held in memory
// A package file is only ever replaced whole: it is written beside its name and renamed,
// so a failed or interrupted run leaves an existing package as it was.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package/PackageLayout.h"

namespace packwriter {

// The SceneSettings record. Fields are plain ints so that a caller may ask for values
// that do not fit their byte: CheckPackage names them, ComposePackage writes the low byte.
// The defaults make a cube that visibly spins, and a slideshow that turns and rests well.
struct SceneSettings {
  int shape = package::kCube;              // u8: 0 slideshow, 2 panel, 5 pyramid, 6 cube
  std::optional<std::int32_t> imageCount;  // unset: the number of directory entries
  int cloneCount = 0;                      // u8, 0..2
  int distanceIndex = 1;                   // i8, 0..3
  bool orbitEnabled = false;
  int orbitStep = 1;  // i8 degrees per tick
  int spinStepX = 1;  // i8 degrees per tick
  int spinStepY = 2;
  int spinStepZ = 0;
  bool slowTicks = false;
  bool keepOrder = false;
  int tiltAngle = 10;    // i8 degrees
  int pauseSeconds = 3;  // u8 seconds, 0..255 (the scene reads the byte unsigned)
  int turnStep = -5;     // i8 degrees per tick: negative towards the viewer, positive away
  bool fixedFirst = false;
};

struct ShapeName {
  int shape;
  const char* name;
};

// The shapes a package may have, by the names the command line and the viewer use.
inline constexpr ShapeName kShapeNames[] = {
    {package::kSlideshow, "slideshow"},
    {package::kPanel, "panel"},
    {package::kPyramid, "pyramid"},
    {package::kCube, "cube"},
};

// "slideshow", "panel", "pyramid", "cube", or null for any other value.
const char* NameOfShape(int shape);

// The longest title, in bytes of its code page: a title names the saver's file, its
// folder under Program Files and its settings key, which must stay within the 259 and 255
// bytes the programs' buffers hold.
inline constexpr std::size_t kMaxTitleLength = 100;

// "title is 101 bytes long; ..." for a title (in its code page) beyond kMaxTitleLength,
// in the words CheckPackage uses; nothing for one within it.
std::optional<std::string> TitleTooLong(const std::string& title);

struct Package {
  std::string linkCaption;
  std::string linkTarget;
  std::array<std::string, package::kFunctionKeyCount> functionKeyLinks;  // F1 .. F12
  std::string bannerText;
  std::string title;
  std::string description;
  SceneSettings settings;
  // One directory entry per picture, in directory order; an empty stream is an entry
  // with offset 0 (a face without a picture).
  std::vector<std::vector<std::uint8_t>> pictures;
};

struct DirectoryEntry {
  std::uint32_t offset = 0;  // absolute position of the stream's start-of-image marker
  std::uint32_t size = 0;

  bool operator==(const DirectoryEntry&) const = default;
};

// Raw directory entries written in place of the ones the pictures give, keyed by entry
// index. An index past the last picture extends the directory, with zero entries between.
using DirectoryOverrides = std::map<std::size_t, DirectoryEntry>;

struct ComposedPackage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t directoryPosition = 0;    // file position of entry 0
  std::vector<DirectoryEntry> directory;  // as written, overrides included
};

// Why `stream` is not a picture a package may hold (a JPEG stream of 8-bit samples whose
// header reads, in colour of three components or in grayscale, which the saver decodes
// in any coding: baseline, progressive or arithmetic), or nothing when it is one.
std::optional<std::string> CheckJpegStream(const std::vector<std::uint8_t>& stream);

// The values a package holds of the scene setting `value`, for the command line to name
// the option that gave one outside them.
struct SettingRange {
  int min = 0;
  int max = 0;
};
SettingRange RangeOf(int SceneSettings::*value);

// How many bytes of the text `text` a package holds, and what holds them ("a package"
// and the like), for a message.
struct TextLimit {
  std::size_t maxBytes = 0;
  const char* whatHoldsIt = "";
};
TextLimit LimitOf(std::string Package::*text);

// Every broken rule of the texts, settings and directory size of `pkg` with `entryCount`
// directory entries; its pictures are not looked at.
std::vector<std::string> CheckPackageHead(const Package& pkg, std::size_t entryCount);

// Every broken rule of `pkg`, one text each; empty when the package is sound.
std::vector<std::string> CheckPackage(const Package& pkg);

// The file's bytes exactly as `pkg` describes them, without any check: texts longer than
// their field are cut to it, setting values are written as their low byte.
ComposedPackage ComposePackage(const Package& pkg, const DirectoryOverrides& overrides = {});

class ReplacingFile;

// Writes a package one stream at a time, so that no more than one picture is held in
// memory: the streams go to a temporary file beside `path` as they come, after room for
// `maxEntries` directory entries; Finish writes the head and the directory in front of
// them and renames the file over `path`. Fewer entries than room was made for leave
// unused bytes between the directory and the first stream, where the layout allows them.
// A writer dropped before Finish leaves nothing behind and `path` as it was.
class PackageFileWriter {
 public:
  // `head` gives the texts and settings; its pictures are not used.
  PackageFileWriter(const std::string& path, const Package& head, std::size_t maxEntries);
  ~PackageFileWriter();
  PackageFileWriter(const PackageFileWriter&) = delete;
  PackageFileWriter& operator=(const PackageFileWriter&) = delete;

  bool IsOpen() const;
  // The next directory entry; an empty stream is an entry without a picture. False when
  // the stream could not be written (Finish then fails).
  bool Add(const std::vector<std::uint8_t>& stream);
  // Why the file could not be created or written ("There is not enough space on the
  // disk."); empty while nothing failed.
  std::string Failure() const;
  std::uint64_t Size() const { return end_; }
  // Checks the package as it stands, writes its head and replaces `path`: the errors,
  // empty on success. Nothing replaces `path` when there is any.
  std::vector<std::string> Finish();

 private:
  std::string path_;
  Package head_;
  std::unique_ptr<ReplacingFile> file_;
  std::uint64_t streamsAt_;
  std::uint64_t end_;
  std::vector<DirectoryEntry> directory_;
};

// Checks `pkg` and writes it to `path`; the errors, empty on success. A failed write
// leaves no file behind and an existing file at `path` as it was.
std::vector<std::string> WritePackageFile(const Package& pkg, const std::string& path);

}  // namespace packwriter
