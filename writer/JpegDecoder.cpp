#include "writer/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "writer/JpegErrors.h"

namespace packwriter {

namespace {

constexpr int kRgbComponents = 3;
constexpr int kCmykComponents = 4;
constexpr unsigned kCheckScaleDenominator = 8;

bool HasInks(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// CMYK files from image editors store their inks inverted (Adobe's convention, which
// libjpeg passes through): a sample is 255 where there is no ink. A colour is then the
// product of its ink's inverse and the black's inverse.
void StoreInkRow(const std::uint8_t* inks, int width, std::uint8_t* rgb) {
  for (int x = 0; x < width; ++x, inks += kCmykComponents, rgb += kRgbComponents) {
    const unsigned black = inks[3];
    for (int c = 0; c < kRgbComponents; ++c)
      rgb[c] = static_cast<std::uint8_t>((inks[c] * black + 127) / 255);
  }
}

// Decodes `stream` at 1/`scaleDenominator` of its size; with `image` null at an eighth,
// keeping nothing. The longjmp from error_exit skips only the library's C frames: every
// C++ object used after it exists before setjmp.
JpegCheck Decode(const Stream& stream, RgbImage* image, int scaleDenominator) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  cinfo.err = errors.Attach();
  std::vector<std::uint8_t> row;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return {.failure = std::string(errors.message)};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool inks = HasInks(cinfo.jpeg_color_space);
  cinfo.out_color_space = inks ? JCS_CMYK : JCS_RGB;
  cinfo.scale_denom = image ? static_cast<unsigned>(scaleDenominator) : kCheckScaleDenominator;
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  row.resize(static_cast<std::size_t>(width) * cinfo.output_components);
  if (image) *image = RgbImage(width, static_cast<int>(cinfo.output_height));
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW rows[1] = {inks || !image ? row.data() : image->at(0, y)};
    jpeg_read_scanlines(&cinfo, rows, 1);
    if (image && inks) StoreInkRow(row.data(), width, image->at(0, y));
  }
  jpeg_finish_decompress(&cinfo);
  NoteUncodedCoefficients(cinfo, errors);
  jpeg_destroy_decompress(&cinfo);
  if (auto damage = errors.Damage()) return {.failure = std::move(damage)};
  return {std::nullopt, !errors.warned};
}

}  // namespace

std::optional<std::string> DecodeJpeg(const Stream& stream, RgbImage& image, int scaleDenominator) {
  return Decode(stream, &image, scaleDenominator).failure;
}

JpegCheck CheckJpegDecodes(const Stream& stream) { return Decode(stream, nullptr, 1); }

}  // namespace packwriter
