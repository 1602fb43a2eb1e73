/*
 * Builds the inputs and the reference results that the picture tests compare with. Pictures are
 * computed from their coordinates and a fixed noise seed, then encoded and placed in a package, or
 * bitmap files are put together field by field. DefaultDecoding runs the JPEG library directly,
 * giving a result independent of the code under test. The two classes at the end hold GDI and
 * OpenGL resources, and undo their set-up in reverse order.
 */
#include "tests/package/PictureFixtures.h"

#include <algorithm>

#include <jpeglib.h>

#include "tests/support/TestFiles.h"

namespace picture_fixtures {

namespace {

constexpr std::size_t kFixedPartSize = 5654;  // a package with an empty title and description
constexpr char kWindowClass[] = "PictureFixturesGl";
// The library's defaults (quality 75, 4:2:0 colour, no density): the streams a camera writes.
constexpr packwriter::JpegOptions kQuadrantPhotoOptions{
    75, packwriter::JpegColour::kYCbCr, false, false, 0, 1, 1};

void PutU16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 0x11223344 is stored as 44 33 22 11 on any host.
void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  PutU16(bytes, static_cast<std::uint16_t>(value));
  PutU16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// The bytes actually written, which can differ from the size stated: a headerSize of 108 still
// gets a 40-byte header.
std::uint32_t HeaderBytes(const BitmapFile& f) { return f.headerSize == 12 ? 12 : 40; }

}  // namespace

packwriter::RgbImage Gradient(int width, int height) {
  packwriter::RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.at(x, y);
      // The maximum keeps a picture one pixel wide from dividing by zero; its red is then 0.
      // Otherwise red runs from 0 at the left edge to 255 at the right.
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1));
      p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
    }
  }
  return image;
}

std::vector<std::uint8_t> EncodeQuadrantPhoto(int width, int height, int grain) {
  // One row buffer serves the whole picture. The encoder gets a pointer into it, good until the
  // next row is asked for.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  // The noise runs on from row to row, so the same arguments give the same stream as long as rows
  // are asked for in the same order.
  std::uint32_t noise = 1;
  const auto quadrantRow = [&](int y) {
    // Picks the first colour of the upper or lower pair. With an odd height the extra row goes to
    // the lower half: of 5 rows, 0 and 1 are upper.
    const int half = y < height / 2 ? 0 : 2;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* colour = kQuadrantColours[half + (x < width / 2 ? 0 : 1)];
      for (int c = 0; c < 3; ++c) {
        noise = noise * 1664525u + 1013904223u;
        // For grain 8 the remainder is 0 to 16, and taking off 8 gives -8 to 8. The shift uses the
        // upper bits, as the low bits of such a generator repeat quickly.
        const int offset = grain > 0 ? static_cast<int>(noise >> 16) % (2 * grain + 1) - grain : 0;
        row[static_cast<std::size_t>(x) * 3 + c] =
            static_cast<std::uint8_t>(std::clamp(colour[c] + offset, 0, 255));
      }
    }
    return static_cast<const std::uint8_t*>(row.data());
  };
  return packwriter::EncodeJpegRows(width, height, quadrantRow, kQuadrantPhotoOptions);
}

std::int32_t WritePackage(const std::string& path, const std::vector<std::uint8_t>& stream) {
  // The zero fill also makes the counts of title and description zero, so the fixed part ends at
  // 5654, where the stream begins.
  std::vector<std::uint8_t> bytes(kFixedPartSize + stream.size(), 0);
  const std::string caption = "Visit our site";
  std::copy(caption.begin(), caption.end(), bytes.begin());
  std::copy(stream.begin(), stream.end(), bytes.begin() + kFixedPartSize);
  testing_support::WriteBytes(path, bytes);
  return static_cast<std::int32_t>(kFixedPartSize);
}

Decoded DefaultDecoding(const std::vector<std::uint8_t>& stream) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error;
  // The error handler must be in place before the decompressor is created, since creation can
  // already report errors. The standard handler ends the process on a fatal error, so the stream
  // given here must be sound.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // Output sizes are read after the start call, which settles them.
  Decoded decoded{static_cast<int>(cinfo.output_width),
                  static_cast<int>(cinfo.output_height),
                  cinfo.output_components,
                  {}};
  const std::size_t rowBytes = static_cast<std::size_t>(decoded.width) * decoded.components;
  decoded.samples.resize(rowBytes * decoded.height);
  // Reading a line advances output_scanline, which both picks the next row's place and ends the
  // loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &decoded.samples[cinfo.output_scanline * rowBytes];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return decoded;
}

std::vector<std::uint8_t> BitmapBytes(const BitmapFile& f) {
  std::vector<std::uint8_t> bytes;
  // Where the pixels start in a file with a file header: an OS/2 picture with 256 colours gives 14
  // + 12 + 768 = 794.
  const std::uint32_t offBits = 14 + HeaderBytes(f) + static_cast<std::uint32_t>(f.table.size());
  if (f.fileHeader) {
    bytes = {'B', 'M'};
    PutU32(bytes, offBits + static_cast<std::uint32_t>(f.pixels.size()));
    PutU32(bytes, 0);
    PutU32(bytes, offBits);
  }
  PutU32(bytes, f.headerSize);
  if (f.headerSize == 12) {
    // The core header has 16-bit width and height, so larger or negative values do not survive
    // here.
    PutU16(bytes, static_cast<std::uint16_t>(f.width));
    PutU16(bytes, static_cast<std::uint16_t>(f.height));
    PutU16(bytes, 1);
    PutU16(bytes, f.bitCount);
  } else {
    PutU32(bytes, static_cast<std::uint32_t>(f.width));
    PutU32(bytes, static_cast<std::uint32_t>(f.height));
    PutU16(bytes, 1);
    PutU16(bytes, f.bitCount);
    PutU32(bytes, f.compression);
    PutU32(bytes, f.sizeImage);
    PutU32(bytes, 0);
    PutU32(bytes, 0);
    PutU32(bytes, f.clrUsed);
    PutU32(bytes, 0);
  }
  bytes.insert(bytes.end(), f.table.begin(), f.table.end());
  bytes.insert(bytes.end(), f.pixels.begin(), f.pixels.end());
  return bytes;
}

bool OpenExclusively(const std::string& path) {
  // A share mode of 0 makes the open fail while another handle is open. A missing file also gives
  // false, because OPEN_EXISTING creates nothing.
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// GlobalSize wants the handle, and callers hold the locked pointer, so the handle is looked up
// first.
std::size_t BlockSize(const void* block) { return GlobalSize(GlobalHandle(block)); }

MemorySection::MemorySection(int edge) : dc_(CreateCompatibleDC(nullptr)) {
  BITMAPINFO info{};
  // A positive height makes the section bottom-up: the first row in memory is the lowest one.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), edge, edge, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (section_) previous_ = SelectObject(dc_, section_);
}

// A bitmap cannot be deleted while it is selected, so the previous one goes back first. The
// section owns the texel memory, which goes with it.
MemorySection::~MemorySection() {
  if (section_) {
    SelectObject(dc_, previous_);
    DeleteObject(section_);
  }
  DeleteDC(dc_);
}

GlWindow::GlWindow() {
  WNDCLASSA windowClass{};
  // The window keeps one device context for life, so the pixel format and the context stay tied to
  // it.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kWindowClass;
  // For a second window in the same process this call fails, and the class registered earlier is
  // used.
  RegisterClassA(&windowClass);
  window_ = CreateWindowA(kWindowClass, "gl", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, windowClass.hInstance,
                          nullptr);
  if (!window_) return;
  dc_ = GetDC(window_);
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof(format);
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 24;
  format.cDepthBits = 16;
  const int chosen = ChoosePixelFormat(dc_, &format);
  // The pixel format has to be set before a context can be created. Returning early leaves
  // context_ null, and the destructor frees what exists.
  if (chosen == 0 || !SetPixelFormat(dc_, chosen, &format)) return;
  context_ = wglCreateContext(dc_);
  // A context that cannot be made current is dropped, so that IsCurrent tells the truth.
  if (context_ && !wglMakeCurrent(dc_, context_)) {
    wglDeleteContext(context_);
    context_ = nullptr;
  }
}

GlWindow::~GlWindow() {
  if (context_) {
    // The context is released from the thread before it is deleted, and the device context is
    // given back while its window still exists.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context_);
  }
  if (dc_) ReleaseDC(window_, dc_);
  if (window_) DestroyWindow(window_);
}

}  // namespace picture_fixtures
