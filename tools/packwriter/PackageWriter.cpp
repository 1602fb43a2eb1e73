/*
 * Checks a package description and lays it out as bytes: a fixed-size part with texts and
 * settings, then the counted texts, the picture directory and the JPEG streams. WritePackageFile
 * runs CheckPackage first and composes and writes only when no error came back. ComposePackage
 * checks nothing itself: it cuts texts that are too long and narrows settings to their stored
 * size. The tables of texts and byte settings drive both the checks and the layout, so a new row
 * is checked and written alike.
 */
#include "tools/packwriter/PackageWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include <jpeglib.h>

namespace packwriter {

namespace {

using package::FixedTextField;

// `text` is a pointer to member, so one loop can reach a different string of the package per row;
// `name` is what an error message calls it.
struct NamedTextField {
  const char* name;
  std::string Package::*text;
  FixedTextField field;
};

constexpr NamedTextField kFixedTexts[] = {
    {"linkCaption", &Package::linkCaption, package::kLinkCaption},
    {"linkTarget", &Package::linkTarget, package::kLinkTarget},
    {"bannerText", &Package::bannerText, package::kBannerText},
};

struct NamedCountedText {
  const char* name;
  std::string Package::*text;
};

// In file order: the description follows the title.
constexpr NamedCountedText kCountedTexts[] = {
    {"title", &Package::title},
    {"description", &Package::description},
};

// The longest text a 16-bit count can describe, 65535 bytes. CheckTexts refuses more;
// AppendCountedText and DirectoryPositionOf both cut at this limit.
constexpr std::size_t kMaxCountedText = std::numeric_limits<std::uint16_t>::max();

// `at` counts from the start of the scene settings record, not of the file. Both `min` and `max`
// are allowed values.
struct ByteSetting {
  const char* name;
  int SceneSettings::*value;
  package::SceneSettingsField at;
  int min;
  int max;
};

// These settings are stored as one signed byte, so -128..127 is all that survives the cast in
// PutSceneSettings.
constexpr int kI8Min = std::numeric_limits<std::int8_t>::min();
constexpr int kI8Max = std::numeric_limits<std::int8_t>::max();

constexpr ByteSetting kByteSettings[] = {
    {"cloneCount", &SceneSettings::cloneCount, package::kCloneCountAt, 0, 2},
    {"distanceIndex", &SceneSettings::distanceIndex, package::kDistanceIndexAt, 0, 3},
    {"orbitStep", &SceneSettings::orbitStep, package::kOrbitStepAt, kI8Min, kI8Max},
    {"spinStepX", &SceneSettings::spinStepX, package::kSpinStepXAt, kI8Min, kI8Max},
    {"spinStepY", &SceneSettings::spinStepY, package::kSpinStepYAt, kI8Min, kI8Max},
    {"spinStepZ", &SceneSettings::spinStepZ, package::kSpinStepZAt, kI8Min, kI8Max},
    {"tiltAngle", &SceneSettings::tiltAngle, package::kTiltAngleAt, kI8Min, kI8Max},
    {"pauseSeconds", &SceneSettings::pauseSeconds, package::kPauseSecondsAt, kI8Min, kI8Max},
    {"turnStep", &SceneSettings::turnStep, package::kTurnStepAt, kI8Min, kI8Max},
};

struct FlagSetting {
  bool SceneSettings::*value;
  package::SceneSettingsField at;
};

constexpr FlagSetting kFlagSettings[] = {
    {&SceneSettings::orbitEnabled, package::kOrbitEnabledAt},
    {&SceneSettings::slowTicks, package::kSlowTicksAt},
    {&SceneSettings::keepOrder, package::kKeepOrderAt},
    {&SceneSettings::fixedFirst, package::kFixedFirstAt},
};

struct ShapeName {
  int shape;
  const char* name;
};

// For the shapes with faces the number is also the count of pictures needed, which CheckDirectory
// relies on: a cube is 6 and needs 6 pictures.
constexpr ShapeName kShapeNames[] = {
    {package::kSlideshow, "slideshow"},
    {package::kPanel, "panel"},
    {package::kPyramid, "pyramid"},
    {package::kCube, "cube"},
};

// Null for an unknown shape. CheckSettings reports that case, and CheckDirectory uses the null to
// skip its face count, so the shape is complained about once.
const char* NameOfShape(int shape) {
  for (const auto& known : kShapeNames) {
    if (known.shape == shape) return known.name;
  }
  return nullptr;
}

// Image extraction takes a stream's offset as a signed 32-bit value.
constexpr std::uint64_t kMaxPackageSize =
    static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// Overwrites bytes that must already exist; it never grows the vector. The lowest byte goes first,
// so 0x1234 with size 2 becomes 34 12, and anything above `size` bytes is dropped.
void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size) {
  bytes.resize(bytes.size() + size);
  PutLittleEndian(bytes, bytes.size() - size, value, size);
}

// Copies no terminator: a shorter text is followed by the zeros ComposePackage filled in
// beforehand, while a text of exactly field.size bytes has no zero after it within the field.
void PutFixedText(std::vector<std::uint8_t>& bytes, FixedTextField field, const std::string& text) {
  const std::size_t length = std::min<std::size_t>(text.size(), field.size);
  std::memcpy(&bytes[field.offset], text.data(), length);
}

// The length is cut before it is written, so the count and the bytes that follow agree even for an
// overlong text.
void AppendCountedText(std::vector<std::uint8_t>& bytes, const std::string& text) {
  const std::size_t length = std::min(text.size(), kMaxCountedText);
  AppendLittleEndian(bytes, length, package::kCountedTextLengthSize);
  bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Negative values are stored in two's complement: an orbitStep of -1 becomes the byte 0xFF. A
// value outside the byte would wrap (256 becomes 0), which is why CheckSettings runs before a file
// is written.
void PutSceneSettings(std::vector<std::uint8_t>& bytes, const SceneSettings& settings,
                      std::size_t entryCount) {
  const std::size_t record = package::kSceneSettingsOffset;
  bytes[record + package::kShapeAt] = static_cast<std::uint8_t>(settings.shape);
  // When no count is set, the number of directory entries is used, including entries that exist
  // only through overrides. A count that is set is written as given, even when it differs.
  const std::int32_t imageCount = settings.imageCount.value_or(static_cast<std::int32_t>(entryCount));
  PutLittleEndian(bytes, record + package::kImageCountAt, static_cast<std::uint32_t>(imageCount), 4);
  for (const auto& setting : kByteSettings) {
    bytes[record + setting.at] = static_cast<std::uint8_t>(settings.*setting.value);
  }
  for (const auto& flag : kFlagSettings) bytes[record + flag.at] = settings.*flag.value ? 1 : 0;
}

// Works out where the directory will start without composing anything. It must follow
// AppendCountedText exactly, length field and cut included, or the size check would measure
// another layout than the one written.
std::uint64_t DirectoryPositionOf(const Package& pkg) {
  std::uint64_t position = package::kTitleOffset;
  for (const auto& counted : kCountedTexts) {
    position += package::kCountedTextLengthSize + std::min((pkg.*counted.text).size(), kMaxCountedText);
  }
  return position;
}

// The total is kept in 64 bits so that a sum beyond the signed 32-bit limit can still be compared
// and reported.
std::uint64_t FileSizeOf(const Package& pkg) {
  std::uint64_t size = DirectoryPositionOf(pkg) + pkg.pictures.size() * package::kDirectoryEntrySize;
  for (const auto& stream : pkg.pictures) size += stream.size();
  return size;
}

// ---- JPEG header inspection -------------------------------------------------------

// The library reports fatal errors through error_exit, which must not return; it jumps
// back to InspectJpegHeader with the message kept here.
struct JumpingErrorManager {
  // Must stay the first member: the library only knows a pointer to this part, and
  // JumpBackWithMessage casts it back to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The message is formatted before the jump, while the library's error code and parameters are
// still in place; after it the decompressor is destroyed.
[[noreturn]] void JumpBackWithMessage(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings about a stream's header are not ours to print; the checks below decide.
void KeepQuiet(j_common_ptr) {}

// `failure` is set only when `readable` is false; the fields after it mean something only when
// `readable` is true.
struct JpegHeader {
  bool readable = false;
  std::string failure;
  bool progressive = false;
  bool arithmetic = false;
  int components = 0;
  J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
  int precision = 0;
};

// A longjmp from error_exit skips only the library's own C frames, so no destructor is
// skipped; `header` is first written after the last call that may jump.
JpegHeader InspectJpegHeader(const std::vector<std::uint8_t>& stream) {
  // Zeroed so that destroying it is harmless even when the jump comes out of
  // jpeg_create_decompress, before the library has set up its memory manager.
  jpeg_decompress_struct cinfo{};
  JumpingErrorManager error{};
  // Fills in all the default handlers, so the two replacements have to be assigned after it.
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpBackWithMessage;
  error.manager.output_message = KeepQuiet;
  JpegHeader header;
  // Returns 0 when first called and 1 when JumpBackWithMessage lands here. It has to come before
  // the first library call that can fail, since a jump needs a filled buffer.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    header.failure = error.message;
    return header;
  }
  jpeg_create_decompress(&cinfo);
  // The library reads straight from the vector's memory, which must stay unchanged until the
  // decompressor is destroyed.
  jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  // TRUE makes a stream that holds only tables and no image a fatal error. Reading stops at the
  // start of the first scan; no pixels are decoded.
  jpeg_read_header(&cinfo, TRUE);
  header.readable = true;
  header.progressive = cinfo.progressive_mode != 0;
  header.arithmetic = cinfo.arith_code != 0;
  header.components = cinfo.num_components;
  header.colourSpace = cinfo.jpeg_color_space;
  header.precision = cinfo.data_precision;
  jpeg_destroy_decompress(&cinfo);
  return header;
}

// ---- checks -----------------------------------------------------------------------

void CheckTexts(const Package& pkg, std::vector<std::string>& errors) {
  // Lengths are in bytes, not characters. A text that exactly fills its field passes.
  const auto checkFixed = [&errors](const std::string& name, const std::string& text, FixedTextField field) {
    if (text.size() > field.size) {
      errors.push_back(name + " is " + std::to_string(text.size()) + " bytes long; its field holds at most " +
                       std::to_string(field.size));
    }
  };
  for (const auto& fixed : kFixedTexts) checkFixed(fixed.name, pkg.*fixed.text, fixed.field);
  for (int k = 0; k < package::kFunctionKeyCount; ++k) {
    // `k` starts at 0 while the keys are named from 1: k = 0 is reported as F1 and uses the field
    // of kFirstFunctionKey.
    checkFixed("the link of F" + std::to_string(k + 1), pkg.functionKeyLinks[k],
               package::FunctionKeyLinkField(package::kFirstFunctionKey + k));
  }
  for (const auto& counted : kCountedTexts) {
    const std::string& text = pkg.*counted.text;
    if (text.size() > kMaxCountedText) {
      errors.push_back(std::string(counted.name) + " is " + std::to_string(text.size()) +
                       " bytes long; a counted text holds at most " + std::to_string(kMaxCountedText));
    }
  }
}

void CheckSettings(const SceneSettings& settings, std::vector<std::string>& errors) {
  if (!NameOfShape(settings.shape)) {
    errors.push_back("shape " + std::to_string(settings.shape) +
                     " is none of 0 (slideshow), 2 (panel), 5 (pyramid), 6 (cube)");
  }
  for (const auto& setting : kByteSettings) {
    const int value = settings.*setting.value;
    if (value < setting.min || value > setting.max) {
      errors.push_back(std::string(setting.name) + " " + std::to_string(value) + " is outside " +
                       std::to_string(setting.min) + ".." + std::to_string(setting.max));
    }
  }
}

// The three count rules form one chain, so a wrong number of pictures gives one message. A cube
// with 5 pictures, for example, is told it has 6 faces and needs exactly 6.
void CheckDirectory(const Package& pkg, std::vector<std::string>& errors) {
  const std::size_t count = pkg.pictures.size();
  const int shape = pkg.settings.shape;
  if (count > package::kMaxSlideshowImages) {
    errors.push_back(std::to_string(count) + " pictures; a package holds at most " +
                     std::to_string(package::kMaxSlideshowImages));
  } else if (shape == package::kSlideshow && count == 0) {
    errors.push_back("a slideshow needs at least one picture");
  } else if (shape != package::kSlideshow && NameOfShape(shape) && count != static_cast<std::size_t>(shape)) {
    errors.push_back(std::string("a ") + NameOfShape(shape) + " has " + std::to_string(shape) +
                     " faces and needs exactly " + std::to_string(shape) +
                     " pictures (empty ones allowed), not " + std::to_string(count));
  }
  const auto& imageCount = pkg.settings.imageCount;
  // Both sides are widened to signed 64 bits: compared as unsigned, a negative imageCount would
  // turn into a huge number.
  if (imageCount && static_cast<std::int64_t>(*imageCount) != static_cast<std::int64_t>(count)) {
    errors.push_back("imageCount " + std::to_string(*imageCount) + " differs from the " +
                     std::to_string(count) + " directory entries");
  }
  // The messages number pictures from 0, as the directory does. Empty streams are skipped because
  // an entry without a picture is allowed.
  for (std::size_t k = 0; k < count; ++k) {
    if (pkg.pictures[k].empty()) continue;
    if (const auto why = CheckJpegStream(pkg.pictures[k]))
      errors.push_back("picture " + std::to_string(k) + ": " + *why);
  }
  // Computed from the sizes alone, so an oversized package is refused before its buffer is built.
  // It also keeps the 32-bit casts in ComposePackage from losing bits.
  if (const std::uint64_t size = FileSizeOf(pkg); size > kMaxPackageSize) {
    errors.push_back("the package would be " + std::to_string(size) + " bytes; it must stay within " +
                     std::to_string(kMaxPackageSize) + " so that every picture's offset can be read");
  }
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the bytes still buffered, so a full disk may only show now; the state is
  // therefore tested after the close.
  out.close();
  return !out.fail();
}

}  // namespace

// Returns the first reason to refuse the stream, or nothing when it is acceptable. Readability
// comes first, because the later tests use header fields that an unreadable stream never fills.
std::optional<std::string> CheckJpegStream(const std::vector<std::uint8_t>& stream) {
  if (stream.empty()) return "the stream is empty";
  const JpegHeader header = InspectJpegHeader(stream);
  if (!header.readable) return "not a readable JPEG stream (" + header.failure + ")";
  if (header.progressive)
    return "progressive JPEG; only baseline (sequential Huffman-coded) streams are allowed";
  if (header.arithmetic)
    return "arithmetic-coded JPEG; only baseline (sequential Huffman-coded) streams are allowed";
  if (header.precision != 8)
    return std::to_string(header.precision) + "-bit samples; only 8-bit streams are allowed";
  // Grayscale streams (one component) and CMYK or YCCK ones (four) are refused here. Three
  // components are not enough by themselves; the library must also have recognised the colour
  // space.
  if (header.components != 3 || (header.colourSpace != JCS_YCbCr && header.colourSpace != JCS_RGB)) {
    return std::to_string(header.components) +
           "-component JPEG; a picture must be a colour stream of three components (YCbCr or RGB)";
  }
  return std::nullopt;
}

// Runs every group of checks even after one has failed, so the caller can show all the errors at
// once.
std::vector<std::string> CheckPackage(const Package& pkg) {
  std::vector<std::string> errors;
  CheckTexts(pkg, errors);
  CheckSettings(pkg.settings, errors);
  CheckDirectory(pkg, errors);
  return errors;
}

// `overrides` replaces directory entries or adds new ones past the last picture. With 6 pictures
// and an override at index 7 the directory gets 8 entries, and entry 6 keeps its default value.
ComposedPackage ComposePackage(const Package& pkg, const DirectoryOverrides& overrides) {
  std::size_t entryCount = pkg.pictures.size();
  // Takes the last key as the highest index, which holds only while the overrides are ordered by
  // index.
  if (!overrides.empty()) entryCount = std::max(entryCount, overrides.rbegin()->first + 1);

  ComposedPackage composed;
  auto& bytes = composed.bytes;
  // The zeros matter: the fixed texts and settings are written into this block in place, and
  // whatever they do not cover stays zero.
  bytes.assign(package::kTitleOffset, 0);
  for (const auto& fixed : kFixedTexts) PutFixedText(bytes, fixed.field, pkg.*fixed.text);
  for (int k = 0; k < package::kFunctionKeyCount; ++k) {
    PutFixedText(bytes, package::FunctionKeyLinkField(package::kFirstFunctionKey + k),
                 pkg.functionKeyLinks[k]);
  }
  PutSceneSettings(bytes, pkg.settings, entryCount);
  for (const auto& counted : kCountedTexts) AppendCountedText(bytes, pkg.*counted.text);

  // Valid only once both counted texts are appended, since their lengths decide where the
  // directory begins.
  composed.directoryPosition = static_cast<std::uint32_t>(bytes.size());
  composed.directory.resize(entryCount);
  // Offsets count from the start of the file, and the first stream follows the whole directory. If
  // that is at S and the stream has 300 bytes, the next non-empty one gets S + 300.
  std::uint64_t streamAt = bytes.size() + entryCount * package::kDirectoryEntrySize;
  for (std::size_t k = 0; k < pkg.pictures.size(); ++k) {
    const auto& stream = pkg.pictures[k];
    if (stream.empty()) continue;
    composed.directory[k] = {static_cast<std::uint32_t>(streamAt), static_cast<std::uint32_t>(stream.size())};
    streamAt += stream.size();
  }
  // Applied last so that they win over the computed entries. The streams themselves do not move.
  for (const auto& [index, entry] : overrides) composed.directory[index] = entry;

  bytes.resize(bytes.size() + entryCount * package::kDirectoryEntrySize);
  for (std::size_t k = 0; k < entryCount; ++k) {
    const std::size_t at = composed.directoryPosition + k * package::kDirectoryEntrySize;
    PutLittleEndian(bytes, at, composed.directory[k].offset, 4);
    PutLittleEndian(bytes, at + package::kDirectoryEntrySizeFieldAt, composed.directory[k].size, 4);
  }
  // Must keep the order of the offset loop above. Empty streams add no bytes here and did not
  // advance streamAt there, so the offsets match.
  for (const auto& stream : pkg.pictures) bytes.insert(bytes.end(), stream.begin(), stream.end());
  return composed;
}

// An empty result means the file was written. When a check fails, the function returns before the
// path is opened, so an existing file there keeps its content.
std::vector<std::string> WritePackageFile(const Package& pkg, const std::string& path) {
  std::vector<std::string> errors = CheckPackage(pkg);
  if (!errors.empty()) return errors;
  if (!WriteWholeFile(path, ComposePackage(pkg).bytes)) {
    // A write that broke off may leave a partial package under the final name, so it is removed.
    std::remove(path.c_str());
    errors.push_back("cannot write " + path);
  }
  return errors;
}

}  // namespace packwriter
