#include "writer/JpegHeader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "package/JpegMarkers.h"
#include "package/LittleEndian.h"
#include "writer/JpegErrors.h"

namespace packwriter {

namespace {

constexpr std::uint8_t kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::size_t kTiffHeaderSize = 8;
constexpr std::size_t kIfdEntrySize = 12;
constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kShortType = 3;
constexpr unsigned kMaxMarkerLength = 0xFFFF;
constexpr unsigned kLeastSequentialBits = 2;
constexpr unsigned kLeastProgressiveBits = 1;
constexpr unsigned kBitsPerByte = 8;

// Reads the TIFF block's integers in the byte order its first two bytes name.
class TiffReader {
 public:
  TiffReader(const std::uint8_t* tiff, std::size_t size) : tiff_(tiff), size_(size) {
    littleEndian_ = size >= 2 && tiff[0] == 'I' && tiff[1] == 'I';
    valid_ = size >= kTiffHeaderSize && (littleEndian_ || (tiff[0] == 'M' && tiff[1] == 'M')) && U16(2) == 42;
  }
  bool valid() const { return valid_; }
  bool Holds(std::size_t at, std::size_t count) const { return at <= size_ && count <= size_ - at; }
  std::uint32_t U16(std::size_t at) const {
    return littleEndian_ ? package::LittleEndian16(tiff_ + at) : tiff_[at] << 8 | tiff_[at + 1];
  }
  std::uint32_t U32(std::size_t at) const {
    return littleEndian_ ? package::LittleEndian32(tiff_ + at) : U16(at) << 16 | U16(at + 2);
  }

 private:
  const std::uint8_t* tiff_;
  std::size_t size_;
  bool littleEndian_ = false;
  bool valid_ = false;
};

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

int OrientationOfMarkers(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1) continue;
    const int orientation = ExifOrientation(marker->data, marker->data_length);
    if (orientation != kUpright) return orientation;
  }
  return kUpright;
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
  const JDIMENSION mcusPerRow = cinfo.comps_in_scan == 1 ? cinfo.cur_comp_info[0]->width_in_blocks
                                                         : (cinfo.image_width + mcuWidth - 1) / mcuWidth;
  return cinfo.restart_interval == mcusPerRow;
}

std::uint64_t LeastCodedBytes(const jpeg_decompress_struct& cinfo) {
  if (cinfo.arith_code) return 0;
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

int ExifOrientation(const std::uint8_t* payload, std::size_t size) {
  if (size < sizeof kExifSignature || std::memcmp(payload, kExifSignature, sizeof kExifSignature) != 0)
    return kUpright;
  const TiffReader tiff(payload + sizeof kExifSignature, size - sizeof kExifSignature);
  if (!tiff.valid()) return kUpright;
  const std::uint32_t ifd = tiff.U32(4);
  if (!tiff.Holds(ifd, 2)) return kUpright;
  const std::uint32_t entries = tiff.U16(ifd);
  for (std::uint32_t k = 0; k < entries; ++k) {
    const std::size_t at = ifd + 2 + k * kIfdEntrySize;
    if (!tiff.Holds(at, kIfdEntrySize)) break;
    if (tiff.U16(at) != kOrientationTag || tiff.U16(at + 2) != kShortType) continue;
    const std::uint32_t value = tiff.U16(at + 8);
    return value >= kUpright && value <= kLastOrientation ? static_cast<int>(value) : kUpright;
  }
  return kUpright;
}

// A longjmp from error_exit skips only the library's own C frames, so no destructor is
// skipped; `header` is first written after the last call that may jump.
JpegHeader InspectJpeg(const Stream& stream) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  cinfo.err = errors.Attach();
  JpegHeader header;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    header.failure = errors.message;
    return header;
  }
  jpeg_create_decompress(&cinfo);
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
  header.orientation = OrientationOfMarkers(cinfo);
  header.restartsEveryMcuRow = RestartsEveryMcuRow(cinfo);
  header.leastCodedBytes = LeastCodedBytes(cinfo);
  jpeg_destroy_decompress(&cinfo);
  return header;
}

std::optional<std::string> CheckHoldsEveryBlock(const JpegHeader& header, std::size_t size) {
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
