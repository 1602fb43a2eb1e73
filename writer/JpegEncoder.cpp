/*
 * Turns rows of RGB samples into a complete JPEG stream in memory. A whole image takes the same
 * row-by-row path, through a source that points into its pixels. Each row is converted to the
 * layout the library has been told to expect, so the colour space, the component count and the row
 * filler must agree for each colour choice.
 */
#include "writer/JpegEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace packwriter {

namespace {

// The layout handed to the library, not the one stored: it turns RGB into YCbCr and CMYK into YCCK
// itself.
J_COLOR_SPACE InputSpace(JpegColour colour) {
  switch (colour) {
    case JpegColour::kGrayscale:
      return JCS_GRAYSCALE;
    case JpegColour::kCmyk:
    case JpegColour::kYcck:
      return JCS_CMYK;
    case JpegColour::kYCbCr:
      break;
  }
  return JCS_RGB;
}

int ComponentsOf(JpegColour colour) {
  switch (colour) {
    case JpegColour::kGrayscale:
      return 1;
    case JpegColour::kCmyk:
    case JpegColour::kYcck:
      return 4;
    case JpegColour::kYCbCr:
      break;
  }
  return 3;
}

// One input row in the stream's colour space, converted from a row of RGB samples.
void FillRow(const std::uint8_t* rgb, int width, JpegColour colour, std::vector<std::uint8_t>& row) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* p = rgb + static_cast<std::size_t>(x) * 3;
    switch (colour) {
      case JpegColour::kGrayscale:
        // The weights add up to 1000, so white stays 255 and no sum overflows the byte.
        row[x] = static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
        break;
      case JpegColour::kCmyk:
      case JpegColour::kYcck: {
        // Inverted black: the brightest channel; each inverted ink: its channel against it.
        const int black = std::max({p[0], p[1], p[2]});
        // RGB 200, 100, 50 has black 200 and gives inks 255, 128, 64. Pure black has nothing to
        // divide by and takes 255, no coloured ink.
        for (int c = 0; c < 3; ++c)
          row[x * 4 + c] = static_cast<std::uint8_t>(black == 0 ? 255 : (p[c] * 255 + black / 2) / black);
        row[x * 4 + 3] = static_cast<std::uint8_t>(black);
        break;
      }
      case JpegColour::kYCbCr:
        row[x * 3 + 0] = p[0];
        row[x * 3 + 1] = p[1];
        row[x * 3 + 2] = p[2];
        break;
    }
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, const JpegOptions& options) {
  return EncodeJpegRows(
      image.width, image.height, [&image](int y) { return image.at(0, y); }, options);
}

std::vector<std::uint8_t> EncodeJpegRows(int width, int height, const RgbRowSource& rows,
                                         const JpegOptions& options) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);

  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);

  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = ComponentsOf(options.colour);
  cinfo.in_color_space = InputSpace(options.colour);
  // Needs the input colour space set above, and resets density, sampling and coding choices, so
  // those settings must follow it.
  jpeg_set_defaults(&cinfo);
  if (options.colour == JpegColour::kYcck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  cinfo.density_unit = options.densityUnit;
  cinfo.X_density = options.xDensity;
  cinfo.Y_density = options.yDensity;
  cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
  // The library's default gives brightness 2 x 2 samples to one of each colour; 1 x 1 makes them
  // equal, which is 4:4:4.
  if (!options.subsampleChroma && options.colour == JpegColour::kYCbCr) {
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
  }
  // Across stays at 2 and down drops to 1, which is 4:2:2.
  if (options.subsampleChroma && !options.subsampleChromaRows && options.colour == JpegColour::kYCbCr)
    cinfo.comp_info[0].v_samp_factor = 1;
  // The scan script depends on the components and colour space, so both must be final by now.
  if (options.progressive) jpeg_simple_progression(&cinfo);
  if (options.restartEveryRow) cinfo.restart_in_rows = kMcuRowsPerRestart;

  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Converted at once into the row buffer, so the source may reuse its memory on the next call.
    FillRow(rows(static_cast<int>(cinfo.next_scanline)), width, options.colour, row);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);

  // The library allocates the buffer with malloc, sets its final address and size on finishing,
  // and leaves it to the caller to free. The bytes are copied out first.
  std::vector<std::uint8_t> stream(buffer, buffer + size);
  std::free(buffer);
  return stream;
}

}  // namespace packwriter
