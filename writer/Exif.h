// The EXIF block that cameras and phones store beside a photo's pixels (in a JPEG's APP1
// marker, a HEIF file's Exif item, a WebP file's EXIF chunk): a TIFF structure of tagged
// entries in either byte order, read here for how the photo stands and when it was taken.
// The block comes from outside: every offset is checked against its end, and no entry is
// read from beyond it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "writer/PhotoDate.h"

namespace packwriter {

// EXIF orientation: how the stored rows must be turned to stand upright. 1 is upright;
// 2..8 are the mirrorings and quarter turns of the EXIF tag 274.
inline constexpr int kUpright = 1;
inline constexpr int kLastOrientation = 8;

// Why a photo's date is missing, for a person.
inline constexpr char kNoExifDate[] = "the photo has no EXIF date";
inline constexpr char kDamagedExifBlock[] = "its EXIF block is damaged";
inline constexpr char kDamagedExifDate[] = "its EXIF date is damaged";

struct ExifFacts {
  int orientation = kUpright;  // upright when the block names none or an invalid one
  // DateTimeOriginal, else DateTimeDigitized; never the date the file was last changed.
  DateTaken dateTaken{std::nullopt, kNoExifDate};
};

// Whether `block` begins with the "Exif\0\0" that a JPEG's APP1 marker of EXIF has (other
// APP1 markers hold XMP and the like).
bool HasExifSignature(const std::uint8_t* block, std::size_t size);

// The facts of an EXIF block: "Exif\0\0" and the TIFF structure, or the TIFF structure
// alone (as WebP files and some HEIF files store it).
ExifFacts ReadExif(const std::uint8_t* block, std::size_t size);

}  // namespace packwriter
