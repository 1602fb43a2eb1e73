/*
 * Reads a package file back into a PackageView and turns that view into a text report.
 * ReadPackageView walks the file in layout order: the fixed part, then the two counted texts,
 * whose lengths decide where the directory starts, then as many entries as the shape calls for.
 * Pictures stay on disk; ReadPictureStream opens the file again for one entry at a time. Broken
 * rules are gathered in the view's problems, which WhyNotAPackage takes as a refusal and
 * DescribePackage prints.
 */
#include "writer/PackageView.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "package/JpegMarkers.h"
#include "package/LittleEndian.h"
#include "writer/LongPath.h"
#include "writer/PictureFile.h"
#include "writer/PictureFit.h"
#include "writer/TextEncoding.h"

namespace packwriter {

namespace {

using package::BigEndian16;
using package::IsRestartMarker;
using package::kEndOfImage;
using package::kMarkerPrefix;
using package::kSegmentLengthSize;
using package::kStartOfScan;
using package::kStuffedZero;
using package::kTemporaryMarker;

// Random access to a file whose size is taken once, on opening. Reads are clipped to that size, so
// a truncated file shows up as short or empty results rather than as stream errors.
class FileReader {
 public:
  explicit FileReader(const std::string& path)
      : in_(std::filesystem::path(FilePath(path)), std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      size_ = static_cast<std::uint64_t>(in_.tellg());
    }
  }
  bool IsOpen() const { return static_cast<bool>(in_); }
  std::uint64_t size() const { return size_; }
  // Subtracts rather than adds, so that a huge count cannot wrap: with a size of 100 and `at` 90,
  // a count of 10 fits and 11 does not.
  bool Holds(std::uint64_t at, std::uint64_t count) const { return at <= size_ && count <= size_ - at; }

  // Up to `count` bytes at `at`, fewer where the file ends.
  Stream Read(std::uint64_t at, std::uint64_t count) {
    if (at >= size_) return {};
    Stream bytes(static_cast<std::size_t>(std::min(count, size_ - at)));
    // An earlier failed read would leave the stream's error flags set, and the seek would then do
    // nothing.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at));
    in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  // Zero when fewer than four bytes are left, so a directory entry whose offset is cut off reads
  // as one without a picture.
  std::uint32_t U32(std::uint64_t at) {
    const Stream b = Read(at, 4);
    return b.size() < 4 ? 0 : package::LittleEndian32(b.data());
  }
  std::string FixedText(package::FixedTextField field) {
    const Stream b = Read(field.offset, field.size);
    return package::TextOfFixedField(reinterpret_cast<const char*>(b.data()), b.size());
  }
  // A counted text at `at`; `at` moves past it.
  std::string CountedText(std::uint64_t& at) {
    const Stream length = Read(at, package::kCountedTextLengthSize);
    const std::uint32_t n = length.size() == 2 ? package::LittleEndian16(length.data()) : 0;
    const Stream text = Read(at + package::kCountedTextLengthSize, n);
    // Moves by the length the file states, not by the bytes that were there. A text of 10 bytes
    // with 4 left in the file returns those 4 but puts `at` 6 past the end, which is how
    // ReadPackageView notices the cut.
    at += package::kCountedTextLengthSize + n;
    return std::string(text.begin(), text.end());
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

// How many entries the saver reads: a slideshow's imageCount, a shape's faces.
std::optional<std::size_t> EntryCount(const package::SceneSettings& settings,
                                      std::vector<std::string>& problems) {
  switch (settings.shape) {
    case package::kSlideshow: {
      // The saver's order table holds at most 1024 pictures; a negative count is none.
      const int count = std::clamp(settings.imageCount, 0, package::kMaxSlideshowImages);
      // An imageCount of 2000 is reported and read as 1024, -3 as 0. Zero passes the clamp
      // unchanged, hence the test of its own.
      if (count != settings.imageCount || count == 0) {
        problems.push_back("imageCount " + std::to_string(settings.imageCount) + " is outside 1.." +
                           std::to_string(package::kMaxSlideshowImages) + "; the saver reads " +
                           std::to_string(count) + " entries");
      }
      return static_cast<std::size_t>(count);
    }
    case package::kPanel:
    case package::kPyramid:
    case package::kCube:
      // The shape's number is also its number of faces: a cube, 6, has six entries.
      return settings.shape;
    default:
      problems.push_back("shape " + std::to_string(settings.shape) +
                         " is none of 0 (slideshow), 2 (panel), 5 (pyramid), 6 (cube): no directory to read");
      // No count rather than zero: ReadPackageView then stops before the directory, and the view
      // keeps the settings and texts read so far.
      return std::nullopt;
  }
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The package's 8-bit texts, as a person reads them.
struct ShownTexts {
  unsigned codePage;
  std::string operator()(const std::string& text) const { return Utf8FromCodePage(text, codePage); }
};
const char* YesNo(bool value) { return value ? "yes" : "no"; }

void Line(std::string& out, const char* name, const std::string& value) {
  char label[32];
  std::snprintf(label, sizeof label, "  %-15s ", name);
  out.append(label).append(value).append("\n");
}

void DescribeSettings(std::string& out, const package::SceneSettings& s) {
  out += "Settings\n";
  const char* name = NameOfShape(s.shape);
  Line(out, "shape", std::string(name ? name : "unknown") + " (" + std::to_string(s.shape) + ")");
  Line(out, "imageCount", std::to_string(s.imageCount));
  Line(out, "cloneCount", std::to_string(s.cloneCount));
  Line(out, "distanceIndex", std::to_string(s.distanceIndex));
  Line(out, "orbitEnabled", YesNo(s.orbitEnabled));
  Line(out, "orbitStep", std::to_string(s.orbitStep));
  Line(out, "spinStepX,Y,Z",
       std::to_string(s.spinStepX) + ", " + std::to_string(s.spinStepY) + ", " + std::to_string(s.spinStepZ));
  Line(out, "slowTicks", YesNo(s.slowTicks));
  Line(out, "keepOrder", YesNo(s.keepOrder));
  Line(out, "tiltAngle", std::to_string(s.tiltAngle));
  // The saver takes the pause's byte unsigned.
  Line(out, "pauseSeconds", std::to_string(static_cast<std::uint8_t>(s.pauseSeconds)));
  Line(out, "turnStep", std::to_string(s.turnStep));
  Line(out, "fixedFirst", YesNo(s.fixedFirst));
}

void DescribeTexts(std::string& out, const PackageView& view, ShownTexts shown) {
  out += "Texts\n";
  Line(out, "title", Quoted(shown(view.title)));
  Line(out, "description", Quoted(shown(view.description)));
  Line(out, "bannerText", Quoted(shown(view.bannerText)));
  Line(out, "linkCaption", Quoted(shown(view.linkCaption)));
  Line(out, "linkTarget", Quoted(shown(view.linkTarget)));
  out += "Links\n";
  bool any = false;
  for (int k = 0; k < package::kFunctionKeyCount; ++k) {
    // Empty links are left out, so the F number comes from the index, not from a running count:
    // index 4 is F5 even when it is the only link.
    if (view.functionKeyLinks[k].empty()) continue;
    char key[8];
    std::snprintf(key, sizeof key, "F%d", k + 1);
    Line(out, key, shown(view.functionKeyLinks[k]));
    any = true;
  }
  if (!any) out += "  none\n";
}

// Sets `size` only when the header can be read; otherwise the caller's placeholder stays in that
// column.
std::string KindOfStream(const Stream& stream, std::string& size) {
  if (stream.empty()) return "missing: the offset lies beyond the end of the file";
  const JpegHeader header = InspectJpeg(stream);
  if (!header.readable) return "not a readable JPEG stream (" + header.failure + ")";
  size = std::to_string(header.width) + "x" + std::to_string(header.height);
  const auto fit = FitNoteOf(stream);
  if (!fit) return DescribeJpeg(header);
  const FitName& name = NameOfFit(*fit);
  return DescribeJpeg(header) + ", " + name.done + " (fit " + name.name + ")";
}

}  // namespace

// Walks the marker segments instead of searching for the end marker's bytes, since a thumbnail
// inside a segment may hold an end marker of its own. The result never exceeds bytes.size(), so
// ReadPictureStream can shrink its buffer to it.
std::size_t JpegStreamLength(const Stream& bytes) {
  std::size_t at = 2;  // after the start-of-image marker
  while (at + 1 < bytes.size()) {
    if (bytes[at] != kMarkerPrefix) return bytes.size();
    const std::uint8_t marker = bytes[at + 1];
    if (marker == kMarkerPrefix) {  // fill byte
      ++at;
      continue;
    }
    if (marker == kEndOfImage) return at + 2;
    if (marker == kTemporaryMarker || IsRestartMarker(marker)) {
      at += 2;
      continue;
    }
    if (at + 2 + kSegmentLengthSize > bytes.size()) break;
    // The stated length counts its own two bytes but not the marker's two: a segment at 2 with
    // length 16 ends at 2 + 2 + 16 = 20, where the next marker is due. A length reaching past the
    // end stops the loop.
    at += 2 + BigEndian16(&bytes[at + 2]);
    // Only a scan header is followed by coded data. A progressive stream has several scans, so the
    // walk resumes in the outer loop after each.
    if (marker != kStartOfScan) continue;
    // Coded data runs to the next marker that is not a stuffed zero or a restart.
    while (at + 1 < bytes.size() && !(bytes[at] == kMarkerPrefix && bytes[at + 1] != kStuffedZero &&
                                      !IsRestartMarker(bytes[at + 1]))) {
      ++at;
    }
  }
  return bytes.size();
}

std::optional<std::string> ReadPackageView(const std::string& path, PackageView& view) {
  // Asked before the path is opened. This return and the next leave `view` as the caller passed
  // it; a file that is too short leaves only its size there.
  if (NamesADevice(path)) return kNamesADevice;
  FileReader file(path);
  if (!file.IsOpen())
    return GetFileAttributesW(FilePath(path).c_str()) == INVALID_FILE_ATTRIBUTES ? "there is no such file"
                                                                                 : "cannot read the file";
  view = {};
  view.fileSize = file.size();
  const std::uint64_t fixedEnd = package::kTitleOffset + 2 * package::kCountedTextLengthSize;
  if (file.size() < fixedEnd) {
    return std::to_string(file.size()) + " bytes: not a package, whose fixed part alone takes " +
           std::to_string(fixedEnd);
  }
  view.linkCaption = file.FixedText(package::kLinkCaption);
  view.linkTarget = file.FixedText(package::kLinkTarget);
  for (int k = 0; k < package::kFunctionKeyCount; ++k)
    view.functionKeyLinks[k] = file.FixedText(package::FunctionKeyLinkField(package::kFirstFunctionKey + k));
  view.bannerText = file.FixedText(package::kBannerText);
  std::array<std::uint8_t, package::kSceneSettingsSize> record{};
  const Stream settings = file.Read(package::kSceneSettingsOffset, record.size());
  std::copy(settings.begin(), settings.end(), record.begin());
  view.settings = package::DecodeSceneSettings(record);

  std::uint64_t at = package::kTitleOffset;
  view.title = file.CountedText(at);
  view.description = file.CountedText(at);
  // Only noted: the walk goes on, and entries past the end come back as zeros through U32.
  if (at > file.size()) view.problems.push_back("the file ends inside its title or description");
  view.directoryPosition = static_cast<std::uint32_t>(std::min<std::uint64_t>(at, UINT32_MAX));

  const auto count = EntryCount(view.settings, view.problems);
  if (!count) return std::nullopt;
  if (!file.Holds(at, *count * package::kDirectoryEntrySize))
    view.problems.push_back("the file ends inside the picture directory");
  for (std::size_t k = 0; k < *count; ++k) {
    const std::uint64_t entry = at + k * package::kDirectoryEntrySize;
    view.directory.push_back({file.U32(entry), file.U32(entry + package::kDirectoryEntrySizeFieldAt)});
  }
  return std::nullopt;
}

Stream ReadPictureStream(const std::string& path, const PackageView& view, const DirectoryEntry& entry) {
  // Offset 0 marks an entry without a picture. The other test uses the size kept in the view, so
  // `view` must have been read from the same file as `path`.
  if (entry.offset == 0 || entry.offset >= view.fileSize) return {};
  FileReader file(path);
  // A size of 0 tells nothing about the stream, so it leads to the search for the end marker, just
  // as a size running past the file does.
  if (entry.size > 0 && file.Holds(entry.offset, entry.size)) return file.Read(entry.offset, entry.size);
  Stream rest = file.Read(entry.offset, view.fileSize - entry.offset);
  rest.resize(JpegStreamLength(rest));
  return rest;
}

std::optional<std::string> WhyNotAPackage(const std::string& path) {
  PackageView view;
  // ReadPackageView returns nothing for a damaged package too; here the first problem it noted is
  // reason enough to refuse.
  if (const auto why = ReadPackageView(path, view)) return why;
  if (!view.problems.empty()) return view.problems.front();
  // Where the directory ends. An offset below this would point into the head of the file, so its
  // bytes are not read and the empty Stream fails the comparison.
  const std::uint64_t streamsFrom =
      std::uint64_t{view.directoryPosition} + view.directory.size() * package::kDirectoryEntrySize;
  FileReader file(path);
  for (std::size_t k = 0; k < view.directory.size(); ++k) {
    const std::uint32_t offset = view.directory[k].offset;
    if (offset == 0) continue;
    const Stream start = offset >= streamsFrom ? file.Read(offset, 2) : Stream{};
    if (start != Stream{kMarkerPrefix, package::kStartOfImage})
      return "directory entry " + std::to_string(k) + " points at no JPEG stream in the file";
  }
  return std::nullopt;
}

std::string DescribePackage(const std::string& path, const PackageView& view, unsigned codePage) {
  std::string out = "Package " + path + ", " + std::to_string(view.fileSize) + " bytes\n";
  DescribeSettings(out, view.settings);
  DescribeTexts(out, view, {codePage});
  out += "Pictures: " + std::to_string(view.directory.size()) + " entries, the directory at " +
         std::to_string(view.directoryPosition) + "\n";
  char line[160];
  std::snprintf(line, sizeof line, "  %5s %10s %10s  %-11s %s\n", "index", "offset", "bytes", "size", "kind");
  out += line;
  for (std::size_t k = 0; k < view.directory.size(); ++k) {
    const DirectoryEntry& entry = view.directory[k];
    std::string size = "-";
    std::string kind = "no picture";
    if (entry.offset != 0) kind = KindOfStream(ReadPictureStream(path, view, entry), size);
    // The sum is taken in 64 bits: an offset of 3,000,000,000 with a size of 2,000,000,000 would
    // wrap in 32 and could seem to fit.
    if (entry.offset != 0 && !(entry.size > 0 && entry.offset + std::uint64_t{entry.size} <= view.fileSize))
      kind += "; its size field does not fit the file";
    // JPEG dimensions are 16-bit, so the longest size is 65535x65535, 11 characters, the width of
    // its column. The kind has no such bound and is joined outside the buffer.
    std::snprintf(line, sizeof line, "  %5zu %10lu %10lu  %-11s ", k,
                  static_cast<unsigned long>(entry.offset), static_cast<unsigned long>(entry.size),
                  size.c_str());
    out += line + kind + "\n";
  }
  for (const auto& problem : view.problems) out += "Problem: " + problem + "\n";
  return out;
}

std::string ExtractedName(std::size_t index) {
  char name[32];
  // Four digits cover the highest index of a full directory, 1023 of 1024 entries; a fifth would
  // break the sort order.
  std::snprintf(name, sizeof name, "picture-%04zu.jpg", index);
  return name;
}

}  // namespace packwriter
