// Turns a picture file as people have them (a camera's or phone's JPEG, a PNG, a BMP)
// into a stream the saver shows as it should: a JPEG of three components or grayscale,
// standing upright, no larger than asked.
//
//   JPEG, upright, colour or grayscale, small enough   stored as it is
//   JPEG with an EXIF orientation 2..8                  turned losslessly where its
//                                                       blocks allow, else re-encoded
//   CMYK or YCCK JPEG                                   converted to colour
//   PNG or BMP (through Windows' imaging component)     encoded as JPEG
//   larger than --max-size                              shrunk, keeping its aspect
//
// Every stream that leaves here is decoded once in full, so a damaged file is refused
// here rather than shown as a missing picture by the saver.
#pragma once

#include <optional>
#include <string>

#include "tools/packwriter/JpegHeader.h"
#include "tools/packwriter/PictureGeometry.h"

namespace packwriter {

// Quality of every stream encoded here: a re-encoded photo should not look re-encoded.
inline constexpr int kReencodeQuality = 95;

struct PrepareOptions {
  std::optional<PictureSize> maxSize;  // larger pictures are shrunk to fit
};

struct PreparedPicture {
  std::optional<std::string> error;  // why the file cannot be packed; then nothing else is set
  Stream stream;
  PictureSize size;  // of the packed picture
  std::string what;  // what was done to it, for a person
};

PreparedPicture PreparePicture(const Stream& file, const PrepareOptions& options);

}  // namespace packwriter
