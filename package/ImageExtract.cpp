// ExtractImage: one JPEG stream of the package, decoded by libjpeg, becomes a 24-bit
// bitmap file. The decoder delivers rows top-down but a bitmap stores them bottom-up,
// so the rows are collected in the library's whole-image array (BmpWriter) and written
// once decoding is complete. The library produces blue-green-red itself, so a row is
// stored as decoded and written as one block.
#include "package/ImageExtract.h"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "package/PackedDib.h"

namespace package {

namespace {

constexpr std::uint32_t kBmpHeadersSize = 54;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint16_t kBmpBitCount = 24;
constexpr std::uint8_t kDotsPerCentimetre = 2;
constexpr std::int32_t kCentimetresPerMetre = 100;

static_assert(kMaxPixelBytes <= UINT32_MAX - kBmpHeadersSize, "bfSize must fit its 32-bit field");

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using ScopedFile = std::unique_ptr<std::FILE, FileCloser>;

// The standard error manager whose error_exit jumps back to the recovery point that
// DecodeToBmp sets, so a damaged stream ends the call instead of the process.
struct JumpingErrorManager {
  jpeg_error_mgr standard;
  std::jmp_buf recovery;
};

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<JumpingErrorManager*>(cinfo->err)->recovery, 1);
}

struct BmpWriter {
  std::FILE* output = nullptr;
  jvirt_sarray_ptr wholeImage = nullptr;  // output height rows of rowStride bytes, top row first
  std::uint32_t dataWidth = 0;            // output width x output components
  std::uint32_t rowStride = 0;            // dataWidth rounded up to whole 32-bit words
  std::uint32_t padBytes = 0;
  std::uint32_t currentRow = 0;
};

// Colour, grayscale and RGB streams all decode to blue-green-red through the library's
// own colour conversion, with the pixels of its default RGB output in another order.
// Four-component and other streams have no 24-bit picture: refused.
bool RequestBgrOutput(jpeg_decompress_struct& cinfo) {
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo.out_color_space = JCS_EXT_BGR;
      return true;
    default:
      return false;
  }
}

// Sizes the rows and requests the whole-image array, which jpeg_start_decompress
// realises. False when the picture is larger than any bitmap the loader takes.
bool StartBmpWriter(jpeg_decompress_struct& cinfo, std::FILE* output, BmpWriter& writer) {
  jpeg_calc_output_dimensions(&cinfo);
  writer.output = output;
  writer.dataWidth = cinfo.output_width * static_cast<std::uint32_t>(cinfo.output_components);
  writer.rowStride = (writer.dataWidth + 3) & ~3u;
  writer.padBytes = writer.rowStride - writer.dataWidth;
  if (static_cast<std::uint64_t>(writer.rowStride) * cinfo.output_height > kMaxPixelBytes) return false;
  writer.wholeImage = (*cinfo.mem->request_virt_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                        FALSE, writer.rowStride, cinfo.output_height, 1);
  writer.currentRow = 0;
  return true;
}

// Decodes the next scan line straight into its row of the whole image, then clears
// the row's pad bytes (the array is not pre-zeroed).
void StoreNextRow(jpeg_decompress_struct& cinfo, BmpWriter& writer) {
  JSAMPARRAY row = (*cinfo.mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), writer.wholeImage,
                                                    writer.currentRow, 1, TRUE);
  jpeg_read_scanlines(&cinfo, row, 1);
  std::memset(row[0] + writer.dataWidth, 0, writer.padBytes);
  ++writer.currentRow;
}

void PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::int32_t PelsPerMeter(const jpeg_decompress_struct& cinfo, std::uint16_t density) {
  return cinfo.density_unit == kDotsPerCentimetre ? density * kCentimetresPerMetre : 0;
}

// File header and info header of the 24-bit bottom-up bitmap, without a colour table.
std::array<std::uint8_t, kBmpHeadersSize> BmpHeaders(const jpeg_decompress_struct& cinfo,
                                                     const BmpWriter& writer) {
  std::array<std::uint8_t, kBmpHeadersSize> h{};
  h[0] = 'B';
  h[1] = 'M';
  PutU32(&h[2], kBmpHeadersSize + writer.rowStride * cinfo.output_height);  // bfSize
  PutU32(&h[10], kBmpHeadersSize);                                          // bfOffBits
  PutU32(&h[14], kInfoHeaderSize);                                          // biSize
  PutU32(&h[18], cinfo.output_width);                                       // biWidth
  PutU32(&h[22], cinfo.output_height);                                      // biHeight
  PutU16(&h[26], 1);                                                        // biPlanes
  PutU16(&h[28], kBmpBitCount);                                             // biBitCount
  PutU32(&h[38], static_cast<std::uint32_t>(PelsPerMeter(cinfo, cinfo.X_density)));
  PutU32(&h[42], static_cast<std::uint32_t>(PelsPerMeter(cinfo, cinfo.Y_density)));
  return h;
}

// Headers first, then the rows from the bottom one up. False on a write error.
bool FinishBmpWriter(jpeg_decompress_struct& cinfo, const BmpWriter& writer) {
  const auto headers = BmpHeaders(cinfo, writer);
  bool written = std::fwrite(headers.data(), 1, 14, writer.output) == 14 &&
                 std::fwrite(headers.data() + 14, 1, kInfoHeaderSize, writer.output) == kInfoHeaderSize;
  for (JDIMENSION row = cinfo.output_height; written && row-- > 0;) {
    JSAMPARRAY stored = (*cinfo.mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                         writer.wholeImage, row, 1, FALSE);
    written = std::fwrite(stored[0], 1, writer.rowStride, writer.output) == writer.rowStride;
  }
  return written && std::fflush(writer.output) == 0;
}

// Everything between setjmp and a jump back lives in the decompressor or in plain
// locals, so the jump skips no destructor.
bool DecodeToBmp(std::FILE* package, std::FILE* bmp) {
  jpeg_decompress_struct cinfo{};
  JumpingErrorManager errors;
  cinfo.err = jpeg_std_error(&errors.standard);
  errors.standard.error_exit = JumpBack;
  if (setjmp(errors.recovery)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, package);
  jpeg_read_header(&cinfo, TRUE);
  BmpWriter writer;
  if (!RequestBgrOutput(cinfo) || !StartBmpWriter(cinfo, bmp, writer)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) StoreNextRow(cinfo, writer);
  const bool written = FinishBmpWriter(cinfo, writer);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return written;
}

}  // namespace

int ExtractImage(const char* packagePath, const char* bmpPath, std::int32_t streamOffset) {
  ScopedFile package(std::fopen(packagePath, "rb"));
  if (!package || std::fseek(package.get(), streamOffset, SEEK_SET) != 0) return 0;
  ScopedFile bmp(std::fopen(bmpPath, "wb"));
  if (!bmp) return 0;
  const bool decoded = DecodeToBmp(package.get(), bmp.get());
  return decoded && std::fclose(bmp.release()) == 0 ? 1 : 0;
}

}  // namespace package
