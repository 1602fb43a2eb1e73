/*
 * Turns the program's arguments into a PackCommand, driven by tables that pair an option's name
 * with the function or the member that takes its value. ParsePackCommandLine walks the arguments,
 * stops at the first error, then checks which options go together for the chosen action and fills
 * in the defaults that depend on several options. SizeLimitOf and StoreTextsInCodePage are for a
 * command parsed without error: they rely on the distance and the code page settled there. Texts
 * stay as given until StoreTextsInCodePage replaces them with code page bytes.
 */
#include "writer/PackCommandLine.h"

#include <windows.h>

#include <charconv>
#include <span>
#include <string_view>

#include "scene/SceneRules.h"
#include "writer/JpegEncoder.h"
#include "writer/TextEncoding.h"

namespace packwriter {

// One string made of adjacent literals. The defaults and ranges in it are written out by hand, so
// a change to a constant such as kDefaultSlideshowPictures or to an option table has to be
// repeated here.
const char kPackUsage[] =
    "Usage: TrivoluxPack.exe OUT.dat [options]     writes a saver package\n"
    "       TrivoluxPack.exe --show PKG.dat         prints what a package holds\n"
    "       TrivoluxPack.exe --extract PKG.dat DIR  writes its pictures to DIR as JPEG files\n"
    "       TrivoluxPack.exe [OUT.dat] --setup DIR [options]  writes a package and its setup program\n"
    "       TrivoluxPack.exe --from PKG.dat --setup DIR [setup options]  the setup program of a package\n"
    "\n"
    "Scene:\n"
    "  --shape slideshow|panel|pyramid|cube   what is shown (default cube)\n"
    "  --clones N          orbiting copies besides the shape, 0..2 (cloneCount, default 0)\n"
    "  --distance N        eye distance 0 (near) .. 3 (far) (distanceIndex, default 1; for a\n"
    "                      slideshow 0, where the book takes the screen's width)\n"
    "  --orbit             the shape itself moves on its orbit (orbitEnabled)\n"
    "  --orbit-step N      orbit degrees per tick, -128..127 (orbitStep, default 1)\n"
    "  --spin X,Y,Z        spin degrees per tick about each axis, -128..127 (spinStepX/Y/Z,\n"
    "                      default 1,2,0)\n"
    "  --slow              one tick every 1.2 s instead of every 25 ms (slowTicks)\n"
    "Slideshow:\n"
    "  --keep-order        pictures in the given order, not shuffled (keepOrder)\n"
    "  --fixed-first       the first picture is shown first and only once (fixedFirst)\n"
    "  --tilt N            tilt of the pages in degrees, -128..127 (tiltAngle, default 10)\n"
    "  --pause N           seconds of rest between page turns, 0..255 (pauseSeconds, default 3)\n"
    "  --turn-step N       page-turn degrees per tick, -128..127 (turnStep, default -5): negative\n"
    "                      turns the page towards the viewer, positive away from it, 0 in one\n"
    "                      tick; a step whose ticks miss 180 stops the page at 180\n"
    "Texts:\n"
    "  --title T           the saver's name (also names its files and settings key; at most\n"
    "                      100 bytes)\n"
    "  --description D     free text of the configuration dialog\n"
    "  --banner B          text scrolled along the bottom of the screen (at most 2048 bytes)\n"
    "  --link-caption C    caption of the dialog's link button (at most 256 bytes)\n"
    "  --link-target URL   what the link button opens (at most 256 bytes)\n"
    "  --fkey N=URL        link opened after F1..F12 was pressed (at most 256 bytes each)\n"
    "  --codepage N        the ANSI code page the texts are stored in, that of the Windows the\n"
    "                      saver runs on (default: this machine's); a text it cannot hold\n"
    "                      exactly is refused\n"
    "Pictures, in directory order (a panel takes 2, a pyramid 5, a cube 6; a slideshow 1..1024):\n"
    "  --picture FILE      a JPEG, PNG, BMP, GIF, TIFF, HEIC/HEIF or WebP file\n"
    "  --pictures DIR      the folder's .jpg, .jpeg, .jpe, .jfif, .png, .bmp, .gif, .tif, .tiff,\n"
    "                      .heic, .heif, .hif and .webp files, in name order as Explorer sorts them\n"
    "  --recursive         --pictures takes every folder below DIR too, depth first: a folder's\n"
    "                      own pictures, then its subfolders in name order (links not followed)\n"
    "  --no-picture        an empty entry: that face has no picture\n"
    "  --demo-pictures N   N generated pictures showing their directory index\n"
    "  --demo-size WxH     size of the generated pictures (default 512x512)\n"
    "  --max-size WxH|none shrink larger pictures to fit, keeping their aspect; none keeps them\n"
    "                      whole (default: as large as the saver shows them on a 3840x2160\n"
    "                      monitor, for this package's shape, distance, orbit and clones)\n"
    "  --fit MODE          how a photo comes onto the square it is shown on (default blur):\n"
    "                      blur: whole, on a blurred copy of itself; mat: whole, on a plain\n"
    "                      mat; crop: its largest centred square; stretch: in its own shape,\n"
    "                      stretched to the square by the saver. A square photo stays as it is\n"
    "  --mat-colour RRGGBB the mat's colour (default F2ECE0, a warm off-white)\n"
    "  --caption none|date|name|date,name\n"
    "                      a caption drawn into each photo (default none): the date it was\n"
    "                      taken, from its EXIF block (JPEG, HEIC, WebP: DateTimeOriginal, else\n"
    "                      DateTimeDigitized; none without one), and the file's name without\n"
    "                      its extension; a captioned photo is encoded again at quality 95\n"
    "  --date-format F     how the date is written: long (14 July 2025, the default), long-us\n"
    "                      (July 14, 2025), iso (2025-07-14), dd.mm.yyyy, dd/mm/yyyy, mm/dd/yyyy\n"
    "  --skip-bad          leave out pictures that cannot be read (a face stays empty)\n"
    "                      instead of writing nothing\n"
    "Without picture options the package gets demo pictures: one per face, 8 for a slideshow.\n"
    "Photos are stood upright by their EXIF orientation (losslessly where the JPEG allows);\n"
    "CMYK JPEGs and the other kinds are encoded as JPEG at quality 95 (GIF and TIFF: the first\n"
    "frame or page; HEIC: turned as the file says; transparent pixels over black).\n"
    "Setup program (\"<title> Setup.exe\" in DIR, made when missing; a package needs a --title):\n"
    "  --song FILE         an MP3 or WAV file, any name (repeatable), played in the given order\n"
    "  --songs DIR         the folder's .mp3 and .wav files, in name order as Explorer sorts them\n"
    "  --shuffle-songs     the saver plays the songs shuffled\n"
    "  --publisher TEXT    the publisher in the list of programs (default: the title)\n"
    "  --version M.N       the saver's version in the list of programs (default 1.0)\n"
    "  --programs DIR      the folder of Trivolux.scr, SaverIcon.ico and Volusweep.exe (default:\n"
    "                      TrivoluxPack.exe's own; it makes setup programs with nsis\\makensis.exe\n"
    "                      beside it)\n"
    "\n"
    "Exit code: 0 done, 1 bad input (no package written or changed, no setup program\n"
    "written), 2 bad command line.\n";

namespace {

constexpr int kDefaultSlideshowPictures = 8;
// Bounds the sides of --demo-size; --max-size goes up to kMaxJpegSide instead.
constexpr int kMaxDemoEdge = 8192;
// The nearest distance: the slideshow's book then fills the screen's width.
constexpr int kSlideshowDistance = 0;
// The value of --max-size that turns shrinking off; its error message names it too.
constexpr std::string_view kKeepWhole = "none";
constexpr int kColourDigits = 6;
constexpr int kHexBase = 16;

// The whole text has to be the number: "12x", "+5", " 5" and an empty text fail, as does a number
// too large for an int, while "-5" is taken. On failure `value` may already be changed ("12x"
// leaves 12 in it), so callers parse into a local and store it after their checks.
bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty();
}

std::string NotANumber(std::string_view option, std::string_view text) {
  return std::string(option) + ": '" + std::string(text) + "' is not a whole number";
}

// Each applier returns an error text, empty when the value was taken.
using ValueApplier = std::string (*)(PackCommand&, std::string_view option, std::string_view value);
using FlagApplier = void (*)(PackCommand&);

// The option's name is handed back to its applier, so that one function can serve several options
// and still name the right one in its message.
struct ValueOption {
  std::string_view name;
  ValueApplier apply;
};

// A flag has no value that could be wrong, so its applier reports nothing.
struct FlagOption {
  std::string_view name;
  FlagApplier apply;
};

std::string Outside(std::string_view option, std::string_view value, int min, int max) {
  return std::string(option) + ": " + std::string(value) + " is outside " + std::to_string(min) + ".." +
         std::to_string(max);
}

// A scene setting from the text `value`, within what a package holds of it.
std::string SetSetting(PackCommand& command, int SceneSettings::*field, std::string_view option,
                       std::string_view value) {
  int number = 0;
  if (!ParseInt(value, number)) return NotANumber(option, value);
  // The member pointer picks both the setting and its range, so the two cannot be mismatched by a
  // caller. The bounds themselves are allowed values.
  const SettingRange range = RangeOf(field);
  if (number < range.min || number > range.max) return Outside(option, value, range.min, range.max);
  // Reached after both checks, so a refused value leaves the setting as it was.
  command.package.settings.*field = number;
  return {};
}

// Makes the setting part of the function's type: each instance is a plain function that fits
// ValueApplier, and the option table can hold one per setting without a wrapper written by hand.
template <int SceneSettings::*field>
std::string SetNumber(PackCommand& command, std::string_view option, std::string_view value) {
  return SetSetting(command, field, option, value);
}

// Texts have a table of their own because parsing stores them unchecked; whether they fit the code
// page and the package is decided later, in StoreTextsInCodePage.
struct TextOption {
  std::string_view name;
  std::string Package::*text;
};

// Serves twice: the parser finds the member to fill here, and StoreTextsInCodePage goes through
// the same entries to convert and measure them. A text added here takes part in both, and LimitOf
// has to have a limit for its member.
constexpr TextOption kTextOptions[] = {
    {"--title", &Package::title},
    {"--description", &Package::description},
    {"--banner", &Package::bannerText},
    {"--link-caption", &Package::linkCaption},
    {"--link-target", &Package::linkTarget},
};

std::string SetCodePage(PackCommand& command, std::string_view option, std::string_view value) {
  int codePage = 0;
  if (!ParseInt(value, codePage)) return NotANumber(option, value);
  // Tested before the cast, which would turn a negative number into a large unsigned one. Zero is
  // refused because a codePage of 0 means that the option was not given.
  if (codePage <= 0 || !IsKnownCodePage(static_cast<unsigned>(codePage)))
    return std::string(option) + ": " + std::string(value) +
           " is no 8-bit code page this Windows knows (e.g. 1252)";
  command.codePage = static_cast<unsigned>(codePage);
  return {};
}

// "--title: "П" (U+041F) does not fit the ANSI code page 1252 (--codepage)".
std::string DoesNotFit(std::string_view option, const std::string& character, unsigned codePage) {
  return std::string(option) + ": \"" + character + "\" (" + CodePointName(character) +
         ") does not fit the ANSI code page " + std::to_string(codePage) + " (--codepage)";
}

// The entry of `table` named `name`, or null.
template <typename Entry, std::size_t N>
const Entry* FindNamed(const Entry (&table)[N], std::string_view name) {
  // Comparing as string_view compares the characters even where an entry's name is a C string,
  // whose pointer would differ from the argument's. Case counts, and the first match wins.
  for (const Entry& entry : table) {
    if (std::string_view(entry.name) == name) return &entry;
  }
  return nullptr;
}

// The names of a table, for a message: "none, date, name, date,name".
template <typename Entry, std::size_t N>
std::string NamesOf(const Entry (&table)[N]) {
  // Lists the entries in table order. Building the message from the table that was searched keeps
  // the two in step when an entry is added.
  std::string names;
  for (const Entry& entry : table) names += (names.empty() ? "" : ", ") + std::string(entry.name);
  return names;
}

std::string NoneOf(std::string_view option, std::string_view value, const std::string& names) {
  return std::string(option) + ": '" + std::string(value) + "' is none of " + names;
}

std::string SetShape(PackCommand& command, std::string_view option, std::string_view value) {
  const ShapeName* known = FindNamed(kShapeNames, value);
  if (!known) return NoneOf(option, value, NamesOf(kShapeNames));
  command.package.settings.shape = known->shape;
  return {};
}

std::string SetFunctionKeyLink(PackCommand& command, std::string_view option, std::string_view value) {
  // Splits at the first equals sign, so the link may contain more of them: "3=page?a=b" gives key
  // 3 and the text "page?a=b". An empty link, as in "3=", is accepted.
  const auto equals = value.find('=');
  int key = 0;
  // The missing equals sign is tested first, so that the rest sees a real position; `key` is
  // compared with its range only once it has parsed.
  if (equals == std::string_view::npos || !ParseInt(value.substr(0, equals), key) || key < 1 ||
      key > package::kFunctionKeyCount) {
    return std::string(option) + ": '" + std::string(value) + "' is not N=URL with N from 1 to 12";
  }
  // Keys count from 1 and the array from 0, so F3 is stored at index 2. Giving the same key again
  // replaces its link.
  command.package.functionKeyLinks[key - 1] = std::string(value.substr(equals + 1));
  return {};
}

std::string SetSpin(PackCommand& command, std::string_view option, std::string_view value) {
  // The order of the members is the order of the numbers in the value.
  constexpr int SceneSettings::*kSteps[] = {&SceneSettings::spinStepX, &SceneSettings::spinStepY,
                                            &SceneSettings::spinStepZ};
  std::string_view rest = value;
  for (std::size_t axis = 0; axis < std::size(kSteps); ++axis) {
    const bool last = axis + 1 == std::size(kSteps);
    const auto comma = rest.find(',');
    // A comma has to follow each number but the last. "1,2" fails at the second number, which has
    // no comma after it, and "1,2,3,4" at the third, which has one.
    if (last != (comma == std::string_view::npos))
      return std::string(option) + ": '" + std::string(value) + "' is not X,Y,Z in whole degrees";
    // For the last number `comma` is npos and substr takes all that remains. A number refused here
    // leaves the steps of earlier axes stored, which is harmless as the caller gives up on an
    // error.
    if (auto error = SetSetting(command, kSteps[axis], option, rest.substr(0, comma)); !error.empty())
      return error;
    // Drops the number and its comma, so that the next round starts at the next number.
    if (!last) rest.remove_prefix(comma + 1);
  }
  return {};
}

// Pictures, folders, demo pictures and empty entries share one list in the order of their options,
// and that order becomes the directory's. The file is not opened here.
std::string AddPicture(PackCommand& command, std::string_view, std::string_view value) {
  command.pictures.push_back({PictureSource::Kind::kFile, std::string(value)});
  return {};
}

std::string AddDemoPictures(PackCommand& command, std::string_view option, std::string_view value) {
  int count = 0;
  if (!ParseInt(value, count)) return NotANumber(option, value);
  // Bounds the count of this one option. Without the lower bound a negative count would reach
  // insert as a huge size.
  if (count < 1 || count > package::kMaxSlideshowImages)
    return Outside(option, value, 1, package::kMaxSlideshowImages);
  // Appends, so demo pictures can be mixed with files and the option can be repeated.
  command.pictures.insert(command.pictures.end(), count, PictureSource{PictureSource::Kind::kDemo, {}});
  return {};
}

// Takes "640x480" with a small x and sides from 1 to `maxEdge`, both included. "640x480x2" fails
// because "480x2" is no number. On failure `size` may be half filled, so callers pass a local and
// copy it on success.
bool ParseSize(std::string_view text, int maxEdge, PictureSize& size) {
  const auto x = text.find('x');
  return x != std::string_view::npos && ParseInt(text.substr(0, x), size.width) &&
         ParseInt(text.substr(x + 1), size.height) && size.width >= 1 && size.height >= 1 &&
         size.width <= maxEdge && size.height <= maxEdge;
}

std::string NotASize(std::string_view option, std::string_view value, int maxEdge) {
  return std::string(option) + ": '" + std::string(value) + "' is not WxH with sides from 1 to " +
         std::to_string(maxEdge);
}

std::string SetDemoSize(PackCommand& command, std::string_view option, std::string_view value) {
  PictureSize size;
  if (!ParseSize(value, kMaxDemoEdge, size)) return NotASize(option, value, kMaxDemoEdge);
  command.demoWidth = size.width;
  command.demoHeight = size.height;
  return {};
}

std::string SetDistance(PackCommand& command, std::string_view option, std::string_view value) {
  // Remembers that a distance was chosen, even if it equals the default; without this the
  // slideshow's own distance would replace it at the end of parsing.
  command.distanceGiven = true;
  return SetNumber<&SceneSettings::distanceIndex>(command, option, value);
}

std::string SetFit(PackCommand& command, std::string_view option, std::string_view value) {
  // Replaces the mode alone and leaves the mat's colour, so --fit and --mat-colour may come in
  // either order.
  if (const auto mode = FitOfName(value)) {
    command.fit.mode = *mode;
    return {};
  }
  std::string names;
  for (const auto& known : kFitNames) names += std::string(names.empty() ? "" : ", ") + known.name;
  return std::string(option) + ": '" + std::string(value) + "' is none of " + names;
}

std::string SetMatColour(PackCommand& command, std::string_view option, std::string_view value) {
  unsigned rgb = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, rgb, kHexBase);
  // The length has to be checked on its own, since from_chars would also take "FFF". A "0x" prefix
  // is refused too: parsing stops at the x. Six digits fit in 24 bits, so the number cannot
  // overflow.
  if (value.size() != kColourDigits || error != std::errc() || stop != end)
    return std::string(option) + ": '" + std::string(value) +
           "' is not RRGGBB, six hexadecimal digits of red, green and blue (e.g. F2ECE0)";
  // The casts keep the low eight bits after each shift: F2ECE0 gives red F2, green EC and blue E0.
  command.fit.mat = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                     static_cast<std::uint8_t>(rgb)};
  return {};
}

std::string SetMaxSize(PackCommand& command, std::string_view option, std::string_view value) {
  // "none" and a size undo each other, so the last --max-size given counts. With neither,
  // keepWhole stays unset and maxSize empty, and SizeLimitOf works the limit out from the scene.
  if (value == kKeepWhole) {
    command.keepWhole = true;
    command.maxSize.reset();
    return {};
  }
  command.keepWhole = false;
  PictureSize size;
  if (!ParseSize(value, kMaxJpegSide, size))
    return NotASize(option, value, kMaxJpegSide) + ", nor " + std::string(kKeepWhole);
  command.maxSize = size;
  return {};
}

std::string SetCaption(PackCommand& command, std::string_view option, std::string_view value) {
  // The value is matched whole and not split at its comma: "date,name" is one entry of the table.
  const CaptionContentName* known = FindNamed(kCaptionContents, value);
  if (!known) return NoneOf(option, value, NamesOf(kCaptionContents));
  command.caption.content = known->content;
  return {};
}

std::string SetDateFormat(PackCommand& command, std::string_view option, std::string_view value) {
  const DateFormatName* known = FindNamed(kDateFormats, value);
  if (!known) return NoneOf(option, value, NamesOf(kDateFormats));
  command.caption.dateFormat = known->format;
  return {};
}

// Records the folder without listing it. --recursive is a flag of the whole command, so it holds
// for each folder given, before or after it.
std::string AddFolder(PackCommand& command, std::string_view, std::string_view value) {
  command.pictures.push_back({PictureSource::Kind::kFolder, std::string(value)});
  return {};
}

std::string SetSetupFolder(PackCommand& command, std::string_view, std::string_view value) {
  // The later checks ask this flag whether a setup program is wanted, and not whether the folder's
  // name is empty.
  command.makeSetup = true;
  command.setup.folder = std::string(value);
  return {};
}

// Leaves makeSetup alone, so that the final checks can tell --from with --setup from --from
// without it.
std::string MakeSetupFrom(PackCommand& command, std::string_view, std::string_view value) {
  command.action = PackAction::kSetupFrom;
  command.packagePath = std::string(value);
  return {};
}

// One template serves --song and --songs; both append to the same list, so files and folders play
// in the order they were given.
template <SongSource::Kind kind>
std::string AddSong(PackCommand& command, std::string_view, std::string_view value) {
  command.setup.songs.push_back({kind, std::string(value)});
  return {};
}

std::string SetPublisher(PackCommand& command, std::string_view, std::string_view value) {
  command.setup.publisher = std::string(value);
  return {};
}

std::string SetVersion(PackCommand& command, std::string_view option, std::string_view value) {
  if (ParseSetupVersion(value, command.setup.version)) return {};
  return std::string(option) + ": '" + std::string(value) + "' is not MAJOR.MINOR, each 0..65535";
}

std::string SetPrograms(PackCommand& command, std::string_view, std::string_view value) {
  command.setup.programs = std::string(value);
  return {};
}

// The action is a single value shared with --from and the help flags, so the last of them on the
// command line decides. For --extract the value is the package; the folder follows as a plain
// argument and ends up in outputPath.
template <PackAction action>
std::string ReadPackage(PackCommand& command, std::string_view, std::string_view value) {
  command.action = action;
  command.packagePath = std::string(value);
  return {};
}

// Named because it is needed in two places: it sits among the flags, yet IsSetupOption has to
// count it as a setup option.
constexpr std::string_view kShuffleSongs = "--shuffle-songs";
// The one package option that also goes with --from: it says how to read the texts.
constexpr std::string_view kCodePageOption = "--codepage";

// Which table an option stands in also decides what it goes with: those here, except --codepage,
// count as shaping the package and are refused beside --from. An option for the setup program
// belongs in kSetupOptions.
constexpr ValueOption kValueOptions[] = {
    {"--shape", SetShape},
    {"--fkey", SetFunctionKeyLink},
    {"--clones", SetNumber<&SceneSettings::cloneCount>},
    {"--distance", SetDistance},
    {"--orbit-step", SetNumber<&SceneSettings::orbitStep>},
    {"--spin", SetSpin},
    {"--tilt", SetNumber<&SceneSettings::tiltAngle>},
    {"--pause", SetNumber<&SceneSettings::pauseSeconds>},
    {"--turn-step", SetNumber<&SceneSettings::turnStep>},
    {"--picture", AddPicture},
    {"--demo-pictures", AddDemoPictures},
    {"--demo-size", SetDemoSize},
    {"--pictures", AddFolder},
    {"--max-size", SetMaxSize},
    {"--fit", SetFit},
    {"--mat-colour", SetMatColour},
    {"--caption", SetCaption},
    {"--date-format", SetDateFormat},
    {kCodePageOption, SetCodePage},
    {"--show", ReadPackage<PackAction::kShow>},
    {"--extract", ReadPackage<PackAction::kExtract>},
};

// What only a setup program takes; --setup and --from themselves start one.
constexpr ValueOption kSetupOptions[] = {
    {"--song", AddSong<SongSource::Kind::kFile>},
    {"--songs", AddSong<SongSource::Kind::kFolder>},
    {"--publisher", SetPublisher},
    {"--version", SetVersion},
    {"--programs", SetPrograms},
    {"--setup", SetSetupFolder},
    {"--from", MakeSetupFrom},
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. A flag meant for the setup program also has to be named in IsSetupOption, or --from
// will refuse it.
constexpr FlagOption kFlagOptions[] = {
    {"--help", [](PackCommand& c) { c.action = PackAction::kHelp; }},
    {"-h", [](PackCommand& c) { c.action = PackAction::kHelp; }},
    {"/?", [](PackCommand& c) { c.action = PackAction::kHelp; }},
    {"--skip-bad", [](PackCommand& c) { c.skipBad = true; }},
    {"--recursive", [](PackCommand& c) { c.recursive = true; }},
    {"--orbit", [](PackCommand& c) { c.package.settings.orbitEnabled = true; }},
    {"--slow", [](PackCommand& c) { c.package.settings.slowTicks = true; }},
    {"--keep-order", [](PackCommand& c) { c.package.settings.keepOrder = true; }},
    {"--fixed-first", [](PackCommand& c) { c.package.settings.fixedFirst = true; }},
    {kShuffleSongs, [](PackCommand& c) { c.setup.shuffleSongs = true; }},
    {"--no-picture",
     [](PackCommand& c) {
       // The empty entry holds its place, so the pictures after it stay on their own faces. It
       // also makes the list non-empty, which keeps the demo pictures out.
       c.pictures.push_back({PictureSource::Kind::kNone, {}});
     }},
};

const ValueOption* FindValueOption(std::string_view name) {
  // Spans let one loop go over two arrays of different lengths. The pointer returned leads into a
  // static table and stays valid.
  for (const std::span<const ValueOption> table :
       {std::span<const ValueOption>(kValueOptions), std::span<const ValueOption>(kSetupOptions)}) {
    for (const auto& option : table) {
      if (option.name == name) return &option;
    }
  }
  return nullptr;
}

bool IsSetupOption(std::string_view name) {
  // The one setup option that takes no value, and so is not in the table searched below.
  if (name == kShuffleSongs) return true;
  for (const auto& option : kSetupOptions) {
    if (option.name == name) return true;
  }
  return false;
}

// An option that shapes the package written, which --from cannot change.
bool ShapesPackage(std::string_view name) { return !IsSetupOption(name) && name != kCodePageOption; }

const TextOption* FindTextOption(std::string_view name) {
  for (const auto& option : kTextOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const FlagOption* FindFlagOption(std::string_view name) {
  for (const auto& option : kFlagOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Decides between an unknown option and an output path once the tables have been searched. A lone
// "-" passes as a path, and so does an argument that starts with a slash, other than "/?".
bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && (arg[0] == '-' || arg == "/?"); }

void AddDefaultPictures(PackCommand& command) {
  // Any picture option, even --no-picture, means that the user chose the pictures.
  if (!command.pictures.empty()) return;
  const int shape = command.package.settings.shape;
  // For the solid shapes the shape's number is also its count of faces, so a cube, 6, gets six
  // pictures. A slideshow has no faces to count and takes the constant.
  const int count = shape == package::kSlideshow ? kDefaultSlideshowPictures : shape;
  command.pictures.assign(count, PictureSource{PictureSource::Kind::kDemo, {}});
}

}  // namespace

// `args` must not contain the program's own name, which would be taken for the output file. The
// result counts as a command only while its error is empty; after an error the command may be
// partly filled.
ParsedPackCommand ParsePackCommandLine(const std::vector<std::string>& args) {
  ParsedPackCommand parsed;
  PackCommand& command = parsed.command;
  // The first option of each group is kept so that a message can name it. The views point into
  // `args`, which outlives them.
  std::string_view firstSetupOption, firstPackageOption;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Unknown arguments are kept out here, because ShapesPackage answers true for any name that is
    // not a setup option, an output path included.
    const bool known = FindFlagOption(arg) || FindValueOption(arg) || FindTextOption(arg);
    if (known && IsSetupOption(arg) && firstSetupOption.empty()) firstSetupOption = arg;
    if (known && ShapesPackage(arg) && firstPackageOption.empty()) firstPackageOption = arg;
    if (const FlagOption* flag = FindFlagOption(arg)) {
      flag->apply(command);
    } else if (FindValueOption(arg) || FindTextOption(arg)) {
      if (i + 1 == args.size()) {
        parsed.error = std::string(arg) + " needs a value";
        return parsed;
      }
      // The next argument is taken whatever it looks like, so "--turn-step -5" works and a title
      // may begin with a dash. Advancing `i` keeps it from being read as an option again.
      const std::string& value = args[++i];
      if (const TextOption* text = FindTextOption(arg)) {
        command.package.*text->text = value;
      } else {
        // The lookup cannot be null: this branch was entered because one of the two tables has the
        // name, and it was not the table of texts.
        parsed.error = FindValueOption(arg)->apply(command, arg, value);
      }
      if (!parsed.error.empty()) return parsed;
    } else if (LooksLikeOption(arg)) {
      parsed.error = "unknown option " + std::string(arg);
      return parsed;
    } else if (!command.outputPath.empty()) {
      parsed.error = "more than one output file: " + command.outputPath + " and " + std::string(arg);
      return parsed;
    } else {
      // Whether this names a package or, for --extract, a folder is known only after the loop,
      // when the action is settled.
      command.outputPath = arg;
    }
  }
  // Zero means that --codepage was not given. Done after the loop and before the switch, so that
  // the setup program gets the same code page wherever the option stood, also with --from.
  if (command.codePage == 0) command.codePage = GetACP();
  command.setup.codePage = command.codePage;
  // --from without --setup is named below, as what it lacks.
  if (!firstSetupOption.empty() && !command.makeSetup && command.action == PackAction::kWrite) {
    parsed.error = std::string(firstSetupOption) + " is for a setup program: --setup DIR names its folder";
    return parsed;
  }
  // Which options go together is judged here and not during the loop, so their order on the
  // command line does not matter. Each action except writing returns from the switch and gets no
  // defaults.
  switch (command.action) {
    case PackAction::kHelp:
      return parsed;
    case PackAction::kShow:
      if (!command.outputPath.empty()) parsed.error = "--show takes no output file: " + command.outputPath;
      // Replaces the message above when both apply, so the one about --setup is reported.
      if (command.makeSetup) parsed.error = "--show makes no setup program: --setup goes with --from";
      return parsed;
    case PackAction::kExtract:
      if (command.outputPath.empty()) parsed.error = "--extract needs a folder for the pictures";
      // Here too the message about --setup wins over the missing folder.
      if (command.makeSetup) parsed.error = "--extract makes no setup program: --setup goes with --from";
      return parsed;
    case PackAction::kSetupFrom:
      if (!command.makeSetup) {
        parsed.error = "--from needs --setup DIR, the folder of the setup program";
      } else if (!command.outputPath.empty()) {
        // Unlike the two cases above, this chain reports the first problem that applies: the
        // missing --setup, then the output file, then the package option.
        parsed.error = "--from takes no output file: " + command.outputPath;
      } else if (!firstPackageOption.empty()) {
        parsed.error = "--from takes the package as it is: " + std::string(firstPackageOption) +
                       " is for writing a package";
      }
      return parsed;
    case PackAction::kWrite:
      break;
  }
  // With --setup the package may go into the setup program alone, so its own path can be left out.
  if (command.outputPath.empty() && !command.makeSetup) {
    parsed.error = "no output file given";
    return parsed;
  }
  // Both defaults depend on the shape and so wait until all options are read: "--pause 5 --shape
  // slideshow" gets eight demo pictures and distance 0, just as in the other order.
  AddDefaultPictures(command);
  if (!command.distanceGiven && command.package.settings.shape == package::kSlideshow)
    command.package.settings.distanceIndex = kSlideshowDistance;
  return parsed;
}

// At most one member of the result is set: neither to keep pictures whole, the box the user gave,
// or the edge worked out from the scene. Call it after parsing has succeeded, since the
// slideshow's distance is settled at its end and changes the edge.
SizeLimit SizeLimitOf(const PackCommand& command) {
  if (command.keepWhole) return {};
  if (command.maxSize) return {command.maxSize, std::nullopt};
  const SceneSettings& settings = command.package.settings;
  const scene::FacePlacement placement{.shape = static_cast<std::uint8_t>(settings.shape),
                                       .distanceIndex = settings.distanceIndex,
                                       .orbitEnabled = settings.orbitEnabled,
                                       .cloneCount = static_cast<std::uint8_t>(settings.cloneCount),
                                       .tiltAngle = settings.tiltAngle};
  // Measured for the largest monitor provided for, so that a picture is not shrunk below what the
  // shape can show on it.
  return {std::nullopt, scene::ScreenTextureEdge(placement, kLargestMonitor.width, kLargestMonitor.height)};
}

// Works in two passes: the first converts and measures each text into `stored`, the second writes
// the results back if nothing failed. The caller thus gets all the errors at once, and a failed
// call leaves the command as it was. Call it once, since a second call would take code page bytes
// for the original text.
std::vector<std::string> StoreTextsInCodePage(PackCommand& command) {
  struct Stored {
    // Points at the text inside `command`, which has to stay in place until the second pass has
    // written to it.
    std::string* text;
    std::string bytes;
  };
  std::vector<Stored> stored;
  std::vector<std::string> errors;
  // Its length counts in the code page's bytes, which is what the package holds.
  const auto store = [&](std::string_view option, std::string& text, TextLimit limit) {
    CodePageText converted = ToCodePage(text, command.codePage);
    // A text with a character that the code page lacks is reported for that alone; its length is
    // looked at only when the conversion is complete.
    if (converted.unfit) {
      errors.push_back(DoesNotFit(option, *converted.unfit, command.codePage));
    } else if (converted.bytes.size() > limit.maxBytes) {
      // An é takes two bytes in UTF-8 but one in code page 1252, so sixty of them count as 60
      // bytes there, within a title's 100, and not as 120.
      errors.push_back(std::string(option) + " is " + std::to_string(converted.bytes.size()) +
                       " bytes long; " + limit.whatHoldsIt + " holds at most " +
                       std::to_string(limit.maxBytes));
    } else {
      stored.push_back({&text, std::move(converted.bytes)});
    }
  };
  for (const auto& option : kTextOptions)
    store(option.name, command.package.*option.text, LimitOf(option.text));
  for (int k = 0; k < package::kFunctionKeyCount; ++k) {
    // The limit is the size of the key's own field in the package. `k` counts from 0, so the
    // message adds 1 to name the key as the user typed it.
    const TextLimit link{package::FunctionKeyLinkField(package::kFirstFunctionKey + k).size, "a package"};
    store("--fkey " + std::to_string(k + 1), command.package.functionKeyLinks[k], link);
  }
  if (errors.empty()) {
    // Each pointer leads to a different text, so the order of writing does not matter, and the
    // bytes can be moved as `stored` is not used again.
    for (auto& text : stored) *text.text = std::move(text.bytes);
  }
  return errors;
}

}  // namespace packwriter
