// Picture files as people have them, made in code: JPEGs with a camera's EXIF
// orientation block, PNG files (written chunk by chunk, uncompressed), pictures with a
// coloured marker in chosen corners, and the picture the saver itself decodes from a
// stream; and the files of other formats that the build made with real encoders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestFiles.h"
#include "writer/JpegEncoder.h"
#include "writer/PictureGeometry.h"

namespace photo_fixtures {

using Stream = std::vector<std::uint8_t>;

// The dates an EXIF block holds, as EXIF writes them ("2025:07:14 09:30:00"); an empty
// one is left out.
struct ExifDates {
  std::string original;   // DateTimeOriginal
  std::string digitized;  // DateTimeDigitized
};

// An EXIF block as cameras write it: "Exif\0\0", then a TIFF structure in either byte
// order whose first directory holds a make, the orientation and the pointer to the EXIF
// directory, which holds the dates given; the dates' text follows the directories.
Stream ExifBlock(int orientation, const ExifDates& dates, bool bigEndian);

// Where ExifBlock puts its parts, counted from the start of the TIFF structure (which
// lies kExifTiffAt bytes into the block), so that tests can damage them one by one.
inline constexpr std::size_t kExifTiffAt = 6;
inline constexpr std::size_t kExifFirstIfdAt = 8;
inline constexpr std::size_t kExifPointerValueAt = 42;
inline constexpr std::size_t kExifIfdAt = 50;
inline constexpr std::size_t kExifFirstDateEntryAt = 52;  // its type at +2, count +4, offset +8

// Writes `value` into `block` at `tiffAt` of its TIFF structure, in its byte order.
void PutExifNumber(Stream& block, std::size_t tiffAt, std::uint32_t value, int bytes, bool bigEndian);

// `jpeg` with `block` in an APP1 marker right after its start-of-image marker.
Stream WithExif(const Stream& jpeg, const Stream& block);

// `jpeg` with an EXIF block of `orientation` and no date, the orientation not its first tag.
Stream WithExifOrientation(const Stream& jpeg, int orientation, bool bigEndian);

// A PNG file of `image`; with `alpha` (one byte per pixel) an RGBA one.
Stream PngBytes(const packwriter::RgbImage& image, const std::vector<std::uint8_t>& alpha = {});

enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

struct Rgb {
  std::uint8_t r, g, b;
};
inline constexpr Rgb kRed{230, 20, 20};
inline constexpr Rgb kBlue{20, 20, 230};
inline constexpr Rgb kBackground{120, 170, 110};
inline constexpr int kMarkerEdge = 12;

// `width` x `height` of the background with a red marker in corner `red` and a blue
// one in corner `blue`, each kMarkerEdge square.
packwriter::RgbImage CornerMarkers(int width, int height, Corner red, Corner blue);

// Near enough for a colour that went through JPEG coding once or twice.
bool Near(const std::uint8_t* pixel, Rgb colour, int tolerance = 40);

// The centre of a marker in `corner` of a `width` x `height` picture.
struct Point {
  int x, y;
};
Point MarkerCentre(int width, int height, Corner corner);

// The picture the saver shows for `stream`: extracted from a package by the saver's own
// ExtractImage into a bitmap file in `folder` and read back. Empty when the saver
// cannot decode it.
packwriter::RgbImage SaverPicture(const testing_support::ScratchFolder& folder, const Stream& stream);

// Checks that `shown` is the upright test picture of `size`: red marker top left, blue
// top right, none bottom left.
void ExpectUpright(const packwriter::RgbImage& shown, packwriter::PictureSize size, const std::string& name);

// The folder of the HEIC, WebP, TIFF and GIF files that tests/writer/make_picture_files.py
// made at build time (it says what each shows), and one of them by name.
std::string MadePictureFolder();
Stream MadePictureFile(std::string_view name);

// Damaged copies: the first half of `file`, and `file` with `count` bytes from the first
// `part` on (a box or chunk name) replaced by their complements.
Stream CutShort(const Stream& file);
// `jpeg` (baseline or arithmetic-coded) with its frame header saying `width` x `height`.
Stream Claiming(Stream jpeg, int width, int height);
Stream Flipped(Stream file, std::string_view part, std::size_t count);

}  // namespace photo_fixtures
