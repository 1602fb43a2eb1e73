/*
 * Checks a package's texts, settings and pictures and lays them out as bytes. Tables tie members
 * to their places and limits in the file, and serve the checks, the output and the limit queries
 * alike. ComposePackage builds the package in memory, while PackageFileWriter streams pictures to
 * disk: its constructor reserves room for the head, Add appends streams behind it in directory
 * order, and Finish writes the head last, once the offsets are known. Both use ComposeHead, whose
 * output must agree with DirectoryPositionOf.
 */
#include "writer/PackageWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "package/LittleEndian.h"
#include "writer/JpegHeader.h"
#include "writer/ReplacingFile.h"

namespace packwriter {

namespace {

using package::FixedTextField;

struct NamedTextField {
  const char* name;
  std::string Package::*text;
  FixedTextField field;
};

// A row added here is checked by CheckTexts, written by ComposeHead and answered for by LimitOf.
// The function key links are an array and have loops of their own.
constexpr NamedTextField kFixedTexts[] = {
    {"linkCaption", &Package::linkCaption, package::kLinkCaption},
    {"linkTarget", &Package::linkTarget, package::kLinkTarget},
    {"bannerText", &Package::bannerText, package::kBannerText},
};

// The length field before a counted text has 16 bits, so 65535 bytes is the most it can state.
constexpr std::size_t kMaxCountedText = std::numeric_limits<std::uint16_t>::max();

struct NamedCountedText {
  const char* name;
  std::string Package::*text;
  std::size_t maxLength;
  const char* whatHoldsIt;  // for the error text
};

// In file order: the description follows the title.
constexpr NamedCountedText kCountedTexts[] = {
    {"title", &Package::title, kMaxTitleLength, "a saver's title, which names its files,"},
    {"description", &Package::description, kMaxCountedText, "a package"},
};
constexpr const NamedCountedText& kTitleText = kCountedTexts[0];

struct ByteSetting {
  const char* name;
  int SceneSettings::*value;
  package::SceneSettingsField at;
  int min;
  int max;
};

constexpr int kI8Min = std::numeric_limits<std::int8_t>::min();
constexpr int kI8Max = std::numeric_limits<std::int8_t>::max();
constexpr int kU8Max = std::numeric_limits<std::uint8_t>::max();

// One table for CheckSettings, RangeOf and PutSceneSettings, so the range reported and the range
// accepted cannot drift apart. Both ends are allowed values; the signed settings run from -128 to
// 127.
constexpr ByteSetting kByteSettings[] = {
    {"cloneCount", &SceneSettings::cloneCount, package::kCloneCountAt, 0, 2},
    {"distanceIndex", &SceneSettings::distanceIndex, package::kDistanceIndexAt, 0, 3},
    {"orbitStep", &SceneSettings::orbitStep, package::kOrbitStepAt, kI8Min, kI8Max},
    {"spinStepX", &SceneSettings::spinStepX, package::kSpinStepXAt, kI8Min, kI8Max},
    {"spinStepY", &SceneSettings::spinStepY, package::kSpinStepYAt, kI8Min, kI8Max},
    {"spinStepZ", &SceneSettings::spinStepZ, package::kSpinStepZAt, kI8Min, kI8Max},
    {"tiltAngle", &SceneSettings::tiltAngle, package::kTiltAngleAt, kI8Min, kI8Max},
    // The saver counts the pause's byte as 0..255 seconds.
    {"pauseSeconds", &SceneSettings::pauseSeconds, package::kPauseSecondsAt, 0, kU8Max},
    {"turnStep", &SceneSettings::turnStep, package::kTurnStepAt, kI8Min, kI8Max},
};

// Carries no name or range, since a bool cannot be out of range and no error has to name it.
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

// Image extraction takes a stream's offset as a signed 32-bit value.
constexpr std::uint64_t kMaxPackageSize =
    static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// The address is taken after the resize, which may move the buffer. A value of 300 in 2 bytes
// appends 0x2C, 0x01.
void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size) {
  bytes.resize(bytes.size() + size);
  package::PutLittleEndian(&bytes[bytes.size() - size], value, size);
}

// Needs `bytes` to reach past the field already. What the text leaves unused keeps the zeros
// ComposeHead started with; a text as long as the field has no zero after it there.
void PutFixedText(std::vector<std::uint8_t>& bytes, FixedTextField field, const std::string& text) {
  const std::size_t length = std::min<std::size_t>(text.size(), field.size);
  std::memcpy(&bytes[field.offset], text.data(), length);
}

void AppendCountedText(std::vector<std::uint8_t>& bytes, const std::string& text) {
  // Clipped the same way in DirectoryPositionOf. If the two differed, the directory would not lie
  // where the picture offsets assume.
  const std::size_t length = std::min(text.size(), kMaxCountedText);
  AppendLittleEndian(bytes, length, package::kCountedTextLengthSize);
  bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

void PutSceneSettings(std::vector<std::uint8_t>& bytes, const SceneSettings& settings,
                      std::size_t entryCount) {
  const std::size_t record = package::kSceneSettingsOffset;
  bytes[record + package::kShapeAt] = static_cast<std::uint8_t>(settings.shape);
  // Without an imageCount of its own the package states the number of directory entries.
  // CheckDirectory refuses a given one that differs.
  const std::int32_t imageCount = settings.imageCount.value_or(static_cast<std::int32_t>(entryCount));
  package::PutLittleEndian(&bytes[record + package::kImageCountAt], static_cast<std::uint32_t>(imageCount),
                           4);
  for (const auto& setting : kByteSettings) {
    // Negative values keep their two's complement byte: -1 is stored as 255, which a signed reader
    // takes back as -1.
    bytes[record + setting.at] = static_cast<std::uint8_t>(settings.*setting.value);
  }
  for (const auto& flag : kFlagSettings) bytes[record + flag.at] = settings.*flag.value ? 1 : 0;
}

// Where ComposeHead will put the directory, worked out without composing anything. A title of 5
// bytes and an empty description put it at kTitleOffset + (2 + 5) + 2, that is 9 bytes further.
std::uint64_t DirectoryPositionOf(const Package& pkg) {
  std::uint64_t position = package::kTitleOffset;
  for (const auto& counted : kCountedTexts) {
    position += package::kCountedTextLengthSize + std::min((pkg.*counted.text).size(), kMaxCountedText);
  }
  return position;
}

// Summed in 64 bits, so that a total above 4 GiB reaches CheckSize as it is instead of wrapping to
// a small number.
std::uint64_t FileSizeOf(const Package& pkg) {
  std::uint64_t size = DirectoryPositionOf(pkg) + pkg.pictures.size() * package::kDirectoryEntrySize;
  for (const auto& stream : pkg.pictures) size += stream.size();
  return size;
}

// ---- checks -----------------------------------------------------------------------

std::optional<std::string> TooLong(const NamedCountedText& counted, const std::string& text) {
  if (text.size() <= counted.maxLength) return std::nullopt;
  return std::string(counted.name) + " is " + std::to_string(text.size()) + " bytes long; " +
         counted.whatHoldsIt + " holds at most " + std::to_string(counted.maxLength);
}

void CheckTexts(const Package& pkg, std::vector<std::string>& errors) {
  const auto checkFixed = [&errors](const std::string& name, const std::string& text, FixedTextField field) {
    if (text.size() > field.size) {
      errors.push_back(name + " is " + std::to_string(text.size()) + " bytes long; its field holds at most " +
                       std::to_string(field.size));
    }
  };
  for (const auto& fixed : kFixedTexts) checkFixed(fixed.name, pkg.*fixed.text, fixed.field);
  for (int k = 0; k < package::kFunctionKeyCount; ++k) {
    checkFixed("the link of F" + std::to_string(k + 1), pkg.functionKeyLinks[k],
               package::FunctionKeyLinkField(package::kFirstFunctionKey + k));
  }
  for (const auto& counted : kCountedTexts) {
    if (const auto why = TooLong(counted, pkg.*counted.text)) errors.push_back(*why);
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

// `count` is passed in because the head kept by PackageFileWriter has no pictures of its own; it
// includes empty entries.
void CheckDirectory(const Package& pkg, std::size_t count, std::vector<std::string>& errors) {
  const int shape = pkg.settings.shape;
  if (count > package::kMaxSlideshowImages) {
    errors.push_back(std::to_string(count) + " pictures; a package holds at most " +
                     std::to_string(package::kMaxSlideshowImages));
  } else if (shape == package::kSlideshow && count == 0) {
    errors.push_back("a slideshow needs at least one picture");
  } else if (shape != package::kSlideshow && NameOfShape(shape) && count != static_cast<std::size_t>(shape)) {
    // The shape's number is its face count, so a cube, 6, with 5 pictures ends up here. An unknown
    // shape does not: CheckSettings has already named it.
    errors.push_back(std::string("a ") + NameOfShape(shape) + " has " + std::to_string(shape) +
                     " faces and needs exactly " + std::to_string(shape) +
                     " pictures (empty ones allowed), not " + std::to_string(count));
  }
  const auto& imageCount = pkg.settings.imageCount;
  // Both sides become signed 64-bit numbers; compared directly, a negative imageCount could turn
  // into a large unsigned one.
  if (imageCount && static_cast<std::int64_t>(*imageCount) != static_cast<std::int64_t>(count)) {
    errors.push_back("imageCount " + std::to_string(*imageCount) + " differs from the " +
                     std::to_string(count) + " directory entries");
  }
}

void CheckSize(std::uint64_t size, std::vector<std::string>& errors) {
  if (size <= kMaxPackageSize) return;
  errors.push_back("the package would be " + std::to_string(size) + " bytes; it must stay within " +
                   std::to_string(kMaxPackageSize) + " so that every picture's offset can be read");
}

// The fixed part, both counted texts and the directory: everything before the streams.
std::vector<std::uint8_t> ComposeHead(const Package& pkg, const std::vector<DirectoryEntry>& directory) {
  // The zeros also fill the unused ends of the fixed texts and the places that no setting writes.
  std::vector<std::uint8_t> bytes(package::kTitleOffset, 0);
  for (const auto& fixed : kFixedTexts) PutFixedText(bytes, fixed.field, pkg.*fixed.text);
  for (int k = 0; k < package::kFunctionKeyCount; ++k) {
    PutFixedText(bytes, package::FunctionKeyLinkField(package::kFirstFunctionKey + k),
                 pkg.functionKeyLinks[k]);
  }
  PutSceneSettings(bytes, pkg.settings, directory.size());
  for (const auto& counted : kCountedTexts) AppendCountedText(bytes, pkg.*counted.text);
  // Must equal DirectoryPositionOf(pkg), from which the offsets in `directory` were worked out.
  const std::size_t directoryAt = bytes.size();
  bytes.resize(directoryAt + directory.size() * package::kDirectoryEntrySize);
  for (std::size_t k = 0; k < directory.size(); ++k) {
    const std::size_t at = directoryAt + k * package::kDirectoryEntrySize;
    package::PutLittleEndian(&bytes[at], directory[k].offset, 4);
    package::PutLittleEndian(&bytes[at + package::kDirectoryEntrySizeFieldAt], directory[k].size, 4);
  }
  return bytes;
}

}  // namespace

SettingRange RangeOf(int SceneSettings::*value) {
  for (const auto& setting : kByteSettings) {
    if (setting.value == value) return {setting.min, setting.max};
  }
  return {};
}

TextLimit LimitOf(std::string Package::*text) {
  for (const auto& fixed : kFixedTexts) {
    if (fixed.text == text) return {fixed.field.size, "a package"};
  }
  for (const auto& counted : kCountedTexts) {
    if (counted.text == text) return {counted.maxLength, counted.whatHoldsIt};
  }
  return {};
}

const char* NameOfShape(int shape) {
  for (const auto& known : kShapeNames) {
    if (known.shape == shape) return known.name;
  }
  // Null doubles as the test for an unknown shape in CheckSettings and CheckDirectory, so look at
  // the result before using it as text.
  return nullptr;
}

std::optional<std::string> CheckJpegStream(const std::vector<std::uint8_t>& stream) {
  if (stream.empty()) return "the stream is empty";
  const JpegHeader header = InspectJpeg(stream);
  if (!header.readable) return "not a readable JPEG stream (" + header.failure + ")";
  if (header.precision != 8)
    return std::to_string(header.precision) + "-bit samples; only 8-bit streams are allowed";
  // Component count and colour space have to agree. A four-component CMYK stream matches neither
  // case, nor does one of three components in another colour space.
  const bool colour = header.components == 3 && (header.colourSpace == JpegColourSpace::kYCbCr ||
                                                 header.colourSpace == JpegColourSpace::kRgb);
  const bool gray = header.components == 1 && header.colourSpace == JpegColourSpace::kGrayscale;
  if (!colour && !gray) {
    return std::to_string(header.components) +
           "-component JPEG; a picture must be a colour stream of three components (YCbCr or RGB) or "
           "grayscale";
  }
  return std::nullopt;
}

std::optional<std::string> TitleTooLong(const std::string& title) { return TooLong(kTitleText, title); }

std::vector<std::string> CheckPackageHead(const Package& pkg, std::size_t entryCount) {
  std::vector<std::string> errors;
  CheckTexts(pkg, errors);
  CheckSettings(pkg.settings, errors);
  CheckDirectory(pkg, entryCount, errors);
  return errors;
}

std::vector<std::string> CheckPackage(const Package& pkg) {
  std::vector<std::string> errors = CheckPackageHead(pkg, pkg.pictures.size());
  for (std::size_t k = 0; k < pkg.pictures.size(); ++k) {
    // An empty picture stands for an entry without one, such as a blank face, and has no stream to
    // check.
    if (pkg.pictures[k].empty()) continue;
    if (const auto why = CheckJpegStream(pkg.pictures[k]))
      errors.push_back("picture " + std::to_string(k) + ": " + *why);
  }
  CheckSize(FileSizeOf(pkg), errors);
  return errors;
}

// Runs none of the checks; a caller who needs them calls CheckPackage first.
ComposedPackage ComposePackage(const Package& pkg, const DirectoryOverrides& overrides) {
  std::size_t entryCount = pkg.pictures.size();
  // An override may lie past the last picture: with 2 pictures and an override at index 4 the
  // directory gets 5 entries, and 2 and 3 stay empty. The last key is taken as the highest, so the
  // overrides must be in ascending order.
  if (!overrides.empty()) entryCount = std::max(entryCount, overrides.rbegin()->first + 1);

  ComposedPackage composed;
  composed.directoryPosition = static_cast<std::uint32_t>(DirectoryPositionOf(pkg));
  composed.directory.resize(entryCount);
  // Streams start behind the full directory, extra entries included. With streams of 100, 0 and 50
  // bytes the first begins here, the second keeps an empty entry and the third begins 100 further.
  std::uint64_t streamAt = composed.directoryPosition + entryCount * package::kDirectoryEntrySize;
  for (std::size_t k = 0; k < pkg.pictures.size(); ++k) {
    const auto& stream = pkg.pictures[k];
    if (stream.empty()) continue;
    composed.directory[k] = {static_cast<std::uint32_t>(streamAt), static_cast<std::uint32_t>(stream.size())};
    streamAt += stream.size();
  }
  // Applied last so that they replace the computed entries; the streams themselves stay where they
  // are.
  for (const auto& [index, entry] : overrides) composed.directory[index] = entry;

  composed.bytes = ComposeHead(pkg, composed.directory);
  for (const auto& stream : pkg.pictures)
    composed.bytes.insert(composed.bytes.end(), stream.begin(), stream.end());
  return composed;
}

namespace {

// Everything of `pkg` but its pictures, which may be many megabytes.
Package HeadOf(const Package& pkg) {
  // Members are copied by hand: one added to Package has to be added here too, or files written
  // through PackageFileWriter would lack it.
  Package head;
  head.linkCaption = pkg.linkCaption;
  head.linkTarget = pkg.linkTarget;
  head.functionKeyLinks = pkg.functionKeyLinks;
  head.bannerText = pkg.bannerText;
  head.title = pkg.title;
  head.description = pkg.description;
  head.settings = pkg.settings;
  return head;
}

}  // namespace

// Room for `maxEntries` directory entries is kept free before the first stream, since the head is
// written only in Finish. `end_` starts from `streamsAt_`, so the class must declare streamsAt_
// before it.
PackageFileWriter::PackageFileWriter(const std::string& path, const Package& head, std::size_t maxEntries)
    : path_(path),
      head_(HeadOf(head)),
      file_(std::make_unique<ReplacingFile>(path)),
      streamsAt_(DirectoryPositionOf(head) + maxEntries * package::kDirectoryEntrySize),
      end_(streamsAt_) {}

PackageFileWriter::~PackageFileWriter() = default;

// `file_` is null once Finish has refused the package; the writer then counts as closed, and
// Failure is empty.
bool PackageFileWriter::IsOpen() const { return file_ && file_->IsOpen(); }

std::string PackageFileWriter::Failure() const { return file_ ? file_->Failure() : std::string(); }

// Each call makes the next directory entry, so streams must come in directory order. The bytes are
// not examined here: CheckJpegStream is a separate call.
bool PackageFileWriter::Add(const std::vector<std::uint8_t>& stream) {
  if (stream.empty()) {
    directory_.push_back({});
    return true;
  }
  // The entry is recorded and `end_` moves on even when the stream does not fit, so that Finish
  // sees the full count and size. Past the limit the narrowed offset may be wrong, but then
  // CheckSize refuses the package.
  directory_.push_back({static_cast<std::uint32_t>(end_), static_cast<std::uint32_t>(stream.size())});
  const bool fits = end_ + stream.size() <= kMaxPackageSize;
  const bool written = fits && file_ && file_->WriteAt(end_, stream.data(), stream.size());
  end_ += stream.size();
  return written;
}

std::vector<std::string> PackageFileWriter::Finish() {
  std::vector<std::string> errors = CheckPackageHead(head_, directory_.size());
  CheckSize(end_, errors);
  // With more entries than reserved, the head would run over the first stream. Fewer are fine:
  // room for 10 with 8 used leaves a gap of two entries, which does no harm because offsets count
  // from the start of the file.
  if (directory_.size() * package::kDirectoryEntrySize + DirectoryPositionOf(head_) > streamsAt_)
    errors.push_back("more directory entries than room was made for");
  if (!errors.empty()) {
    file_.reset();  // the temporary file goes at once, not when the writer does
    return errors;
  }
  // The head goes in at position 0 after the streams, and the file is committed only when that
  // write has succeeded.
  const std::vector<std::uint8_t> bytes = ComposeHead(head_, directory_);
  // Written even when no stream follows, so that the file has its full length.
  if (!file_ || !file_->WriteAt(0, bytes.data(), bytes.size()) || !file_->Commit())
    errors.push_back("cannot write " + path_ + ": " + Failure());
  return errors;
}

std::vector<std::string> WritePackageFile(const Package& pkg, const std::string& path) {
  // Done before the writer opens its file, so a refused package starts no write. The JPEG streams
  // are examined here, which Finish does not do.
  std::vector<std::string> errors = CheckPackage(pkg);
  if (!errors.empty()) return errors;
  PackageFileWriter writer(path, pkg, pkg.pictures.size());
  for (const auto& stream : pkg.pictures) writer.Add(stream);
  return writer.Finish();
}

}  // namespace packwriter
