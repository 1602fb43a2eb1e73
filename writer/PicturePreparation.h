// Turns a picture file as people have them (a camera's or phone's JPEG or HEIC, a PNG,
// BMP, GIF, TIFF or WebP) into a stream the saver shows as it should: a JPEG of three
// components or grayscale, standing upright, no larger than asked, with a restart marker
// at every row of MCUs so that the saver can decode it in slices on several processors.
//
//   JPEG, upright, colour or grayscale, small enough   kept losslessly: its coefficients
//                                                       re-coded with restart markers
//                                                       (byte for byte when it has them)
//   JPEG with an EXIF orientation 2..8                  turned losslessly where its
//                                                       blocks allow (then re-coded
//                                                       as above), else re-encoded
//   CMYK or YCCK JPEG                                   converted to colour
//   PNG, BMP, GIF or TIFF (Windows' imaging component)  encoded as JPEG
//   HEIF (libheif) or WebP (libwebp)                    encoded as JPEG
//   of another shape than the square it is shown on     fitted to it (PictureFit.h):
//                                                       decoded, placed and encoded, or
//                                                       under crop cut losslessly where
//                                                       its blocks allow
//   larger than its size limit                          shrunk, keeping its aspect
//   given a caption (its date taken, its name)          drawn into its pixels and
//                                                       encoded, never kept losslessly
//
// Every file is read to its end here (decoded, or a JPEG's coefficients re-coded), so a
// damaged file is refused here rather than shown as a missing picture by the saver.
#pragma once

#include <optional>
#include <string>

#include "writer/Caption.h"
#include "writer/JpegHeader.h"
#include "writer/PictureFit.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

// Quality of every stream encoded here: a re-encoded photo should not look re-encoded.
inline constexpr int kReencodeQuality = 95;

struct PrepareOptions {
  SizeLimit limit;  // larger pictures are shrunk to fit
  FitOptions fit;   // kept in their own shape unless asked
  CaptionOptions caption;
  std::string name;  // of the picture's file without its extension, for a caption
};

struct PreparedPicture {
  std::optional<std::string> error;  // why the file cannot be packed; then nothing else is set
  Stream stream;
  PictureSize size;  // of the packed picture
  std::string what;  // what was done to it, for a person, and why a caption lacks its date
};

PreparedPicture PreparePicture(const Stream& file, const PrepareOptions& options);

}  // namespace packwriter
