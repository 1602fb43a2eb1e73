/*
 * Builds picture files byte by byte, so that tests know where each field lies and can damage it,
 * and checks or reads back the pictures that come out. Numbers go through Put in either byte
 * order; ExifBlock lays out the directories at the fixed offsets the header publishes, and
 * PutExifNumber overwrites fields at those offsets. PngBytes wraps stored zlib data in chunks with
 * checksums. CornerMarkers and ExpectUpright share MarkerCentre, so drawing and checking agree on
 * where a marker belongs.
 */
#include "tests/writer/PhotoFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "package/ImageExtract.h"
#include "tests/package/PictureFixtures.h"

namespace photo_fixtures {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kStoredBlockMax = 65535;

// Appends the low `bytes` bytes of the value and drops higher ones. 0x1234 in two bytes becomes 12
// 34 big-endian (shifts 8, 0) and 34 12 little-endian (shifts 0, 8).
void Put(Stream& out, std::uint32_t value, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// Returns the running remainder without the final inversion, which PutChunk applies.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction turns the low bit into a mask of all ones or all zeros, so the constant is
    // mixed in only when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

// The length counts the data alone, while the checksum covers type and data. The array reference
// admits only types of four letters and their NUL.
void PutChunk(Stream& png, const char (&type)[5], const Stream& data) {
  Put(png, static_cast<std::uint32_t>(data.size()), 4, true);
  // Kept as an index because the inserts that follow may move the vector's memory.
  const std::size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put(png, Crc32(&png[typeAt], png.size() - typeAt) ^ 0xFFFFFFFFu, 4, true);
}

// A zlib stream of stored (uncompressed) blocks.
Stream Zlib(const Stream& raw) {
  // The two header bytes read as one big-endian number, 30721, must be a multiple of 31: 31 x 991.
  Stream z = {0x78, 0x01};
  std::size_t at = 0;
  // Runs at least once, so empty input still gives the one final block a valid stream needs.
  do {
    // A stored block gives its length in 16 bits. A 320 x 240 RGB picture has 240 x 961 = 230640
    // raw bytes and so takes three full blocks and one of 34035.
    const std::size_t n = std::min(kStoredBlockMax, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    Put(z, static_cast<std::uint32_t>(n), 2, false);
    // The length is repeated as its complement, which decoders compare with the first copy.
    Put(z, static_cast<std::uint32_t>(~n & 0xFFFF), 2, false);
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // The Adler-32 checksum of the raw bytes, stored big-endian although the block lengths are
  // little-endian. For the bytes 1, 2: a goes 1, 2, 4 and b goes 0, 2, 6, giving 0x00060004.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put(z, b << 16 | a, 4, true);
  return z;
}

}  // namespace

Stream ExifBlock(int orientation, const ExifDates& dates, bool bigEndian) {
  struct Entry {
    std::uint16_t tag, type;
    std::string text;     // ASCII
    std::uint32_t value;  // SHORT or LONG
  };
  constexpr std::uint16_t kAscii = 2, kShort = 3, kLong = 4;
  // TIFF wants the tags in ascending order. Three entries make this directory 2 + 36 + 4 = 50 - 8
  // bytes long; adding or removing one moves the EXIF directory and breaks kExifIfdAt and the
  // offsets after it.
  const std::vector<Entry> first = {{271, kAscii, "AAA", 0},
                                    {274, kShort, {}, static_cast<std::uint32_t>(orientation)},
                                    {0x8769, kLong, {}, kExifIfdAt}};
  std::vector<Entry> exif;
  if (!dates.original.empty()) exif.push_back({0x9003, kAscii, dates.original, 0});
  if (!dates.digitized.empty()) exif.push_back({0x9004, kAscii, dates.digitized, 0});

  constexpr std::size_t kEntrySize = 12, kCountSize = 2, kNextSize = 4;
  // The first byte after both directories: 50 + 2 + 12 + 4 = 68 with one date, 80 with two.
  std::size_t textAt = kExifIfdAt + kCountSize + exif.size() * kEntrySize + kNextSize;
  Stream tiff;
  Stream texts;
  const auto putDirectory = [&](const std::vector<Entry>& entries) {
    Put(tiff, static_cast<std::uint32_t>(entries.size()), 2, bigEndian);
    for (const Entry& e : entries) {
      Put(tiff, e.tag, 2, bigEndian);
      Put(tiff, e.type, 2, bigEndian);
      if (e.type != kAscii) {
        Put(tiff, 1, 4, bigEndian);
        Put(tiff, e.value, e.type == kShort ? 2 : 4, bigEndian);  // a SHORT sits in the first two bytes
        // Fills the four-byte value field; orientation 6 becomes 00 06 00 00 big-endian and 06 00
        // 00 00 little-endian.
        if (e.type == kShort) Put(tiff, 0, 2, bigEndian);
        continue;
      }
      Stream text(e.text.begin(), e.text.end());
      text.push_back(0);
      Put(tiff, static_cast<std::uint32_t>(text.size()), 4, bigEndian);
      // A value of up to four bytes is stored in the entry itself, as "AAA" with its NUL is.
      // Longer text goes to `texts`, and textAt must grow with it so that the next offset is
      // right.
      if (text.size() <= 4) {
        text.resize(4, 0);
        tiff.insert(tiff.end(), text.begin(), text.end());
      } else {
        Put(tiff, static_cast<std::uint32_t>(textAt), 4, bigEndian);
        texts.insert(texts.end(), text.begin(), text.end());
        textAt += text.size();
      }
    }
    Put(tiff, 0, 4, bigEndian);  // no next directory
  };
  tiff.push_back(bigEndian ? 'M' : 'I');
  tiff.push_back(bigEndian ? 'M' : 'I');
  Put(tiff, 42, 2, bigEndian);
  Put(tiff, kExifFirstIfdAt, 4, bigEndian);
  putDirectory(first);
  putDirectory(exif);
  tiff.insert(tiff.end(), texts.begin(), texts.end());

  constexpr std::uint8_t kSignature[] = {'E', 'x', 'i', 'f', 0, 0};
  // Added last, because all offsets inside the block count from the TIFF structure and not from
  // this signature.
  tiff.insert(tiff.begin(), std::begin(kSignature), std::end(kSignature));
  return tiff;
}

// Overwrites in place and never grows the block, so the whole number must fit inside it.
void PutExifNumber(Stream& block, std::size_t tiffAt, std::uint32_t value, int bytes, bool bigEndian) {
  Stream number;
  Put(number, value, bytes, bigEndian);
  std::copy(number.begin(), number.end(), block.begin() + static_cast<std::ptrdiff_t>(kExifTiffAt + tiffAt));
}

Stream WithExif(const Stream& jpeg, const Stream& block) {
  Stream app1;
  Put(app1, 0xFFE1, 2, true);
  // The length includes its own two bytes but not the marker: a block of 94 bytes is written as
  // 96. Being 16 bits wide, it allows a block of at most 65533 bytes.
  Put(app1, static_cast<std::uint32_t>(2 + block.size()), 2, true);
  app1.insert(app1.end(), block.begin(), block.end());
  Stream out = jpeg;
  out.insert(out.begin() + 2, app1.begin(), app1.end());
  return out;
}

Stream WithExifOrientation(const Stream& jpeg, int orientation, bool bigEndian) {
  return WithExif(jpeg, ExifBlock(orientation, {}, bigEndian));
}

Stream PngBytes(const packwriter::RgbImage& image, const std::vector<std::uint8_t>& alpha) {
  const bool rgba = !alpha.empty();
  Stream header;
  Put(header, static_cast<std::uint32_t>(image.width), 4, true);
  Put(header, static_cast<std::uint32_t>(image.height), 4, true);
  // Eight bits per channel, then colour type 6 for RGBA or 2 for RGB; the zeros are the
  // compression and filter methods and no interlacing.
  header.insert(header.end(), {8, static_cast<std::uint8_t>(rgba ? 6 : 2), 0, 0, 0});
  Stream raw;
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, y);
      raw.insert(raw.end(), p, p + 3);
      if (rgba) raw.push_back(alpha[static_cast<std::size_t>(y) * image.width + x]);
    }
  }
  Stream png(std::begin(kPngSignature), std::end(kPngSignature));
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", Zlib(raw));
  PutChunk(png, "IEND", {});
  return png;
}

// In a 320 x 240 picture the centres are at x 6 and 313 and y 6 and 233. Each is the mirror image
// of the other, so a flipped picture has its markers exactly on the opposite centres.
Point MarkerCentre(int width, int height, Corner corner) {
  const int left = kMarkerEdge / 2, right = width - 1 - kMarkerEdge / 2;
  const int top = kMarkerEdge / 2, bottom = height - 1 - kMarkerEdge / 2;
  switch (corner) {
    case kTopLeft:
      return {left, top};
    case kTopRight:
      return {right, top};
    case kBottomLeft:
      return {left, bottom};
    case kBottomRight:
      break;
  }
  return {right, bottom};
}

packwriter::RgbImage CornerMarkers(int width, int height, Corner red, Corner blue) {
  packwriter::RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.at(x, y);
      Rgb colour = kBackground;
      // Blue is tested last, so it wins where the two markers overlap.
      for (const auto& [corner, marker] : {std::pair{red, kRed}, std::pair{blue, kBlue}}) {
        const Point c = MarkerCentre(width, height, corner);
        if (std::abs(x - c.x) <= kMarkerEdge / 2 && std::abs(y - c.y) <= kMarkerEdge / 2) colour = marker;
      }
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
  return image;
}

bool Near(const std::uint8_t* pixel, Rgb colour, int tolerance) {
  return std::abs(pixel[0] - colour.r) <= tolerance && std::abs(pixel[1] - colour.g) <= tolerance &&
         std::abs(pixel[2] - colour.b) <= tolerance;
}

// The size is asserted first, since the pixel positions below are computed from it. The three
// corners together rule out each turned or mirrored form: a transposed picture, for example, keeps
// red top left but has blue bottom left.
void ExpectUpright(const packwriter::RgbImage& shown, packwriter::PictureSize size, const std::string& name) {
  ASSERT_EQ(shown.width, size.width) << name;
  ASSERT_EQ(shown.height, size.height) << name;
  const Point red = MarkerCentre(size.width, size.height, kTopLeft);
  const Point blue = MarkerCentre(size.width, size.height, kTopRight);
  const Point plain = MarkerCentre(size.width, size.height, kBottomLeft);
  EXPECT_TRUE(Near(shown.at(red.x, red.y), kRed)) << name << ": top left is not red";
  EXPECT_TRUE(Near(shown.at(blue.x, blue.y), kBlue)) << name << ": top right is not blue";
  EXPECT_TRUE(Near(shown.at(plain.x, plain.y), kBackground)) << name << ": bottom left has a marker";
}

std::string MadePictureFolder() { return testing_support::ProgramFolder() + "\\" + TRIVOLUX_MADE_PICTURES; }

Stream MadePictureFile(std::string_view name) {
  return testing_support::ReadBytes(MadePictureFolder() + "\\" + std::string(name));
}

// Changes only the size in the first frame header found; the compressed data stays as it was.
// After the marker come two length bytes and one for precision, so height is at +5 and width at
// +7, high byte first: 40000 becomes 9C 40.
Stream Claiming(Stream jpeg, int width, int height) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC9)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

Stream CutShort(const Stream& file) { return Stream(file.begin(), file.begin() + file.size() / 2); }

// A complement differs from its byte in each bit, so each byte touched really changes. The count
// includes the name itself, and a missing name fails the test.
Stream Flipped(Stream file, std::string_view part, std::size_t count) {
  const auto at = std::search(file.begin(), file.end(), part.begin(), part.end());
  EXPECT_NE(at, file.end()) << part;
  std::for_each(at, std::min(at + static_cast<std::ptrdiff_t>(count), file.end()),
                [](std::uint8_t& byte) { byte = static_cast<std::uint8_t>(~byte); });
  return file;
}

packwriter::RgbImage SaverPicture(const testing_support::ScratchFolder& folder, const Stream& stream) {
  const std::string packagePath = folder.File("saver.dat");
  const std::string bmpPath = folder.File("saver.bmp");
  const std::int32_t offset = picture_fixtures::WritePackage(packagePath, stream);
  if (package::ExtractImage(packagePath.c_str(), bmpPath.c_str(), offset) != 1) return {};
  const Stream bmp = testing_support::ReadBytes(bmpPath);
  const auto i32 = [&bmp](std::size_t at) {
    return static_cast<std::int32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
  };
  packwriter::RgbImage image(i32(18), i32(22));
  // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
  const int stride = (image.width * 3 + 3) & ~3;
  for (int y = 0; y < image.height; ++y) {
    // Pixels follow 54 bytes of headers, with the bottom row stored first, so the top row is read
    // from the end.
    const std::uint8_t* row = &bmp[54 + static_cast<std::size_t>(image.height - 1 - y) * stride];
    for (int x = 0; x < image.width; ++x) {
      // A bitmap stores blue, green, red; the picture wants red first.
      image.at(x, y)[0] = row[x * 3 + 2];
      image.at(x, y)[1] = row[x * 3 + 1];
      image.at(x, y)[2] = row[x * 3 + 0];
    }
  }
  return image;
}

}  // namespace photo_fixtures
