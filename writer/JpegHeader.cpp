/*
 * Reads a JPEG stream's headers with libjpeg and condenses them into one JpegHeader, without
 * decoding a pixel. InspectJpeg drives the library and hands its decompress struct to small
 * helpers, which rely on what jpeg_read_header has filled in and so must run between that call and
 * the struct's destruction. The size check and the description work later from the finished
 * JpegHeader and need no library state.
 */
#include "writer/JpegHeader.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "package/JpegMarkers.h"
#include "writer/JpegErrors.h"

namespace packwriter {

namespace {

// The largest value a marker's 16-bit length field can hold, so that an APP1 marker is saved
// whole.
constexpr unsigned kMaxMarkerLength = 0xFFFF;
constexpr unsigned kLeastSequentialBits = 2;
constexpr unsigned kLeastProgressiveBits = 1;
constexpr unsigned kBitsPerByte = 8;

JpegColourSpace ColourSpaceOf(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_YCbCr:
      return JpegColourSpace::kYCbCr;
    case JCS_RGB:
      return JpegColourSpace::kRgb;
    case JCS_GRAYSCALE:
      return JpegColourSpace::kGrayscale;
    case JCS_CMYK:
      return JpegColourSpace::kCmyk;
    case JCS_YCCK:
      return JpegColourSpace::kYcck;
    default:
      return JpegColourSpace::kOther;
  }
}

// The first APP1 marker of EXIF speaks for the photo; without one it stands upright, undated.
ExifFacts ExifOfMarkers(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
    // APP1 also carries XMP, so the marker number alone does not prove an EXIF block.
    if (marker->marker == JPEG_APP0 + 1 && HasExifSignature(marker->data, marker->data_length))
      return ReadExif(marker->data, marker->data_length);
  }
  return {};
}

// How a description names a stream's colour: plain "colour" for the two the saver shows.
const char* ColourNameOf(JpegColourSpace space) {
  switch (space) {
    case JpegColourSpace::kGrayscale:
      return "grayscale";
    case JpegColourSpace::kCmyk:
      return "CMYK";
    case JpegColourSpace::kYcck:
      return "YCCK";
    case JpegColourSpace::kOther:
      return "unknown colour";
    case JpegColourSpace::kYCbCr:
    case JpegColourSpace::kRgb:
      break;
  }
  return "colour";
}

bool SubsamplesChroma(const jpeg_decompress_struct& cinfo) {
  // Grayscale has no second component to compare with. At 4:2:0 the factors are 2x2 against 1x1,
  // so the answer is true; at 4:4:4 they are equal.
  if (cinfo.num_components < 3) return false;
  const jpeg_component_info& luma = cinfo.comp_info[0];
  return luma.h_samp_factor != cinfo.comp_info[1].h_samp_factor ||
         luma.v_samp_factor != cinfo.comp_info[1].v_samp_factor;
}

// A sequential stream codes each component in one scan only, so a first scan that holds
// them all is the stream's only one.
bool RestartsEveryMcuRow(const jpeg_decompress_struct& cinfo) {
  if (cinfo.progressive_mode || cinfo.arith_code || cinfo.comps_in_scan != cinfo.num_components) return false;
  const JDIMENSION mcuWidth = static_cast<JDIMENSION>(cinfo.max_h_samp_factor) * DCTSIZE;
  // A scan of one component is not interleaved and its MCU is a single block. Otherwise an MCU
  // spans the largest sampling factor times 8 pixels, and a partial one at the edge counts: 1000
  // pixels at factor 2 give (1000 + 15) / 16 = 63 MCUs.
  const JDIMENSION mcusPerRow = cinfo.comps_in_scan == 1 ? cinfo.cur_comp_info[0]->width_in_blocks
                                                         : (cinfo.image_width + mcuWidth - 1) / mcuWidth;
  // An interval of 0 means no restart markers; it cannot equal a row, which has at least one MCU.
  return cinfo.restart_interval == mcusPerRow;
}

std::uint64_t LeastCodedBytes(const jpeg_decompress_struct& cinfo) {
  if (cinfo.arith_code) return 0;
  // 64 bits keep the products from wrapping. 640x480 at 4:2:0 has 80x60 + 2 * 40x30 = 7200 blocks,
  // so at least 1800 bytes when sequential and 900 when progressive.
  std::uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c)
    blocks += std::uint64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
  const unsigned bitsPerBlock = cinfo.progressive_mode ? kLeastProgressiveBits : kLeastSequentialBits;
  return (blocks * bitsPerBlock + kBitsPerByte - 1) / kBitsPerByte;
}

}  // namespace

bool LooksLikeJpeg(const Stream& bytes) {
  return bytes.size() >= 2 && bytes[0] == package::kMarkerPrefix && bytes[1] == package::kStartOfImage;
}

// A longjmp from error_exit skips only the library's own C frames, so no destructor is
// skipped; `header` is first written after the last call that may jump.
JpegHeader InspectJpeg(const Stream& stream) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  cinfo.err = errors.Attach();
  JpegHeader header;
  // Set before the first library call, since an error in any of them jumps back here. The zeroed
  // struct lets the destroy call work even when creation itself failed.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    header.failure = errors.message;
    return header;
  }
  jpeg_create_decompress(&cinfo);
  // Has to come before the headers are read; otherwise libjpeg skips APP1 and no EXIF facts are
  // found.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, kMaxMarkerLength);
  jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&cinfo, TRUE);
  header.readable = true;
  header.width = static_cast<int>(cinfo.image_width);
  header.height = static_cast<int>(cinfo.image_height);
  header.components = cinfo.num_components;
  header.colourSpace = ColourSpaceOf(cinfo.jpeg_color_space);
  header.progressive = cinfo.progressive_mode != 0;
  header.arithmetic = cinfo.arith_code != 0;
  header.precision = cinfo.data_precision;
  header.chromaSubsampled = SubsamplesChroma(cinfo);
  const ExifFacts exif = ExifOfMarkers(cinfo);
  header.orientation = exif.orientation;
  header.dateTaken = exif.dateTaken;
  header.restartsEveryMcuRow = RestartsEveryMcuRow(cinfo);
  header.leastCodedBytes = LeastCodedBytes(cinfo);
  // Frees the saved markers and the component tables, so whatever is taken from them has to be
  // read above.
  jpeg_destroy_decompress(&cinfo);
  return header;
}

std::optional<std::string> CheckHoldsEveryBlock(const JpegHeader& header, std::size_t size) {
  // A floor of 0, as for arithmetic coding or a header that did not read, lets any size pass.
  if (size >= header.leastCodedBytes) return std::nullopt;
  return "the file is " + std::to_string(size) + " bytes, fewer than the coded blocks of its " +
         std::to_string(header.width) + "x" + std::to_string(header.height) + " pixels take (at least " +
         std::to_string(header.leastCodedBytes) + "): a damaged or cut-off file";
}

std::string DescribeJpeg(const JpegHeader& header) {
  std::string coding = header.progressive ? "progressive" : "baseline";
  if (header.arithmetic) coding += " arithmetic-coded";
  const char* colour = ColourNameOf(header.colourSpace);
  std::string text = coding + " JPEG, " + colour;
  if (header.precision != 8) text += ", " + std::to_string(header.precision) + "-bit";
  if (header.orientation != kUpright) text += ", EXIF orientation " + std::to_string(header.orientation);
  return text;
}

}  // namespace packwriter
