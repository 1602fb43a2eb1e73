/*
 * Cuts a picture to the proportions of the setup pages' side picture, scales it down or up to that
 * size and encodes an image as BMP bytes in memory. SidePicture gets its rectangle from
 * CentredCrop, copies that part into an image of its own and hands it to Resample. BmpFile is a
 * separate step that takes an RgbImage of any size. Pictures are expected to have at least one
 * pixel each way.
 */
#include "writer/SidePicture.h"

#include <algorithm>
#include <cstring>

#include "package/LittleEndian.h"

namespace packwriter {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint16_t kBitmapSignature = 0x4D42;  // "BM"
constexpr std::uint16_t kPlanes = 1;
constexpr std::uint16_t kBitsPerPixel = 24;
constexpr std::size_t kRowAlignment = 4;
constexpr int kChannels = 3;

// Fields of BITMAPFILEHEADER and BITMAPINFOHEADER: offset in the file, size in bytes.
struct Field {
  std::size_t at;
  int size;
};
constexpr Field kSignature = {0, 2};
constexpr Field kFileSize = {2, 4};
constexpr Field kPixelsAt = {10, 4};
constexpr Field kInfoSize = {14, 4};
constexpr Field kWidth = {18, 4};
constexpr Field kHeight = {22, 4};
constexpr Field kPlaneCount = {26, 2};
constexpr Field kBitCount = {28, 2};
constexpr Field kImageSize = {34, 4};

// Writes the low `field.size` bytes of `value`, lowest first; `bytes` must already reach past the
// field.
void Put(std::vector<std::uint8_t>& bytes, Field field, std::uint64_t value) {
  package::PutLittleEndian(&bytes[field.at], value, field.size);
}

}  // namespace

// One side stays whole and the other is cut. For 1000 x 800 and the shape 164 x 314, 314000 >
// 131200 means too wide: the width becomes 131200 / 314 = 417 and left is 583 / 2 = 291. The
// products are 64-bit because those of large pictures overflow an int.
PixelRect CentredCrop(PictureSize size, PictureSize shape) {
  // Width over height against the shape's, in whole numbers.
  const auto wider = std::int64_t{size.width} * shape.height > std::int64_t{size.height} * shape.width;
  PixelRect crop{0, 0, size.width, size.height};
  if (wider) {
    // A picture 10 wide and 1 high would give 164 / 314 = 0 here, hence the minimum of one pixel.
    crop.width = std::max(1, static_cast<int>(std::int64_t{size.height} * shape.width / shape.height));
  } else {
    crop.height = std::max(1, static_cast<int>(std::int64_t{size.width} * shape.height / shape.width));
  }
  crop.left = (size.width - crop.width) / 2;
  crop.top = (size.height - crop.height) / 2;
  return crop;
}

RgbImage SidePicture(const RgbImage& photo) {
  const PixelRect crop = CentredCrop({photo.width, photo.height}, kSidePictureSize);
  RgbImage part(crop.width, crop.height);
  // Copied row by row, as a row of the photo may be longer than a row of the part.
  for (int y = 0; y < crop.height; ++y)
    std::memcpy(part.at(0, y), photo.at(crop.left, crop.top + y),
                static_cast<std::size_t>(crop.width) * kChannels);
  return Resample(part, kSidePictureSize);
}

std::vector<std::uint8_t> BmpFile(const RgbImage& image) {
  // Rounded up to a multiple of four: 5 pixels take 15 bytes and a row of 16, while 164 pixels
  // take 492 and need no padding.
  const std::size_t row =
      (static_cast<std::size_t>(image.width) * kChannels + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  const std::size_t pixelsAt = kFileHeaderSize + kInfoHeaderSize;
  // The zeros stay as the row padding and as the header fields not set below, among them the
  // compression, where 0 means uncompressed.
  std::vector<std::uint8_t> bytes(pixelsAt + row * image.height, 0);
  Put(bytes, kSignature, kBitmapSignature);
  Put(bytes, kFileSize, bytes.size());
  Put(bytes, kPixelsAt, pixelsAt);
  Put(bytes, kInfoSize, kInfoHeaderSize);
  Put(bytes, kWidth, image.width);
  Put(bytes, kHeight, image.height);  // positive: the bottom row first
  Put(bytes, kPlaneCount, kPlanes);
  Put(bytes, kBitCount, kBitsPerPixel);
  Put(bytes, kImageSize, row * image.height);
  for (int y = 0; y < image.height; ++y) {
    // Row 0 of the image goes to the end of the file and the last row right behind the headers.
    std::uint8_t* out = &bytes[pixelsAt + row * (image.height - 1 - y)];
    for (int x = 0; x < image.width; ++x, out += kChannels) {
      const std::uint8_t* rgb = image.at(x, y);
      // BMP keeps a pixel as blue, green, red, so the first and third bytes change places.
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
    }
  }
  return bytes;
}

}  // namespace packwriter
