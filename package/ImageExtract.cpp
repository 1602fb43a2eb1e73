// ExtractImage: one JPEG stream of the package, decoded by libjpeg, becomes a 24-bit
// bitmap file. The decoder delivers rows top-down but a bitmap stores them bottom-up.
// Rather than hold the whole picture until its bottom row is known, the file is sized
// first and each band of rows goes straight to its final place: decoded into a small
// reused buffer in the file's row order and written with one call. Memory stays two
// bands, which the cache keeps warm, instead of an image-sized array whose fresh pages
// would each be faulted in and then copied once more. Copying a band into the file
// system's cache costs about a quarter of decoding it, so that copy runs on another
// thread while the next band decodes. The library produces blue-green-red itself, so
// a row is stored as decoded. A picture far larger than its face texture needs is
// decoded at a fraction of its size in the DCT domain, which costs a fraction of the
// time, memory and file.
#include "package/ImageExtract.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <jpeglib.h>

#include "package/FaceTexture.h"
#include "package/PackedDib.h"
#include "package/ScopedWin.h"

namespace package {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBmpHeadersSize = kFileHeaderSize + kInfoHeaderSize;
constexpr std::uint16_t kBmpBitCount = 24;
constexpr std::uint8_t kDotsPerCentimetre = 2;
constexpr std::int32_t kCentimetresPerMetre = 100;
// Rows decoded between two writes: enough for few system calls, little enough to stay
// in the cache between decoding and writing.
constexpr std::uint32_t kBandBytes = 256 * 1024;

// With an edge limit, the most pixels a decoded picture may hold per texel of the
// largest texture, counting at least 1024 x 1024 texels since the decoder cannot scale
// below 1/8: a photo of a sensible size is well within it (12000x9000 decodes to
// 1500x1125), while a damaged header that claims a giant picture is refused before it
// costs anything.
constexpr std::uint64_t kDecodedPixelsPerTexel = 4;
constexpr std::uint64_t kLeastTexelsCounted = 1024 * 1024;

static_assert(kMaxPixelBytes <= INT32_MAX - kBmpHeadersSize, "the file size must fit bfSize");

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

bool WriteAt(HANDLE file, std::uint32_t offset, const void* bytes, std::uint32_t count) {
  OVERLAPPED at{};
  at.Offset = offset;
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, &at) && written == count;
}

// Writes the bands on a thread of the process's pool, so the file system's copy of one
// band overlaps the decoding of the next; the pool's threads outlive a call, so a
// small picture pays no thread start. Two bands take turns: the decoder fills one while
// the other is being written. Nothing here is shared between calls, so several
// extractions may run at once.
class BandWriter {
 public:
  explicit BandWriter(HANDLE file) : file_(file) {}
  ~BandWriter() { Finish(); }
  BandWriter(const BandWriter&) = delete;
  BandWriter& operator=(const BandWriter&) = delete;

  // Both bands, zero-filled, and the pool's work item; false when either is not to be had.
  bool Start(std::size_t bandBytes) {
    for (auto& band : bands_) {
      band.reset(new (std::nothrow) std::uint8_t[bandBytes]());
      if (!band) return false;
    }
    work_ = CreateThreadpoolWork(WriteBand, this, nullptr);
    return work_ != nullptr;
  }

  // The band that the decoder may fill now.
  std::uint8_t* FreeBand() const { return bands_[free_].get(); }

  // Hands the free band over to be written at `offset` once the other one is written;
  // the other one becomes free. False when an earlier write failed.
  bool Submit(std::uint32_t offset, std::uint32_t bytes) {
    WaitForThreadpoolWorkCallbacks(work_, FALSE);
    if (failed_) return false;
    job_ = {bands_[free_].get(), offset, bytes};
    SubmitThreadpoolWork(work_);
    free_ ^= 1;
    return true;
  }

  // Waits for the last band. True when every band was written.
  bool Finish() {
    if (work_) {
      WaitForThreadpoolWorkCallbacks(work_, FALSE);
      CloseThreadpoolWork(std::exchange(work_, nullptr));
    }
    return !failed_;
  }

 private:
  struct Job {
    const std::uint8_t* band;
    std::uint32_t offset, bytes;
  };

  static void CALLBACK WriteBand(PTP_CALLBACK_INSTANCE, void* self, PTP_WORK) {
    auto& writer = *static_cast<BandWriter*>(self);
    const Job& job = writer.job_;
    if (!WriteAt(writer.file_, job.offset, job.band, job.bytes)) writer.failed_ = true;
  }

  HANDLE file_;
  std::array<std::unique_ptr<std::uint8_t[]>, 2> bands_;
  int free_ = 0;
  PTP_WORK work_ = nullptr;
  Job job_{};  // the band being written
  bool failed_ = false;
};

struct BmpWriter {
  std::uint32_t dataWidth = 0;  // output width x output components
  std::uint32_t rowStride = 0;  // dataWidth rounded up to whole 32-bit words
  std::uint32_t bandRows = 0;   // rows a band holds, bottom row first
  JSAMPARRAY bandRowPointers = nullptr;
  BandWriter* bands = nullptr;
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

std::uint32_t FileSize(const jpeg_decompress_struct& cinfo, const BmpWriter& writer) {
  return kBmpHeadersSize + writer.rowStride * cinfo.output_height;
}

bool ExceedsWhatTexturesNeed(const jpeg_decompress_struct& cinfo, std::int32_t edgeLimit) {
  const auto texels = std::max(static_cast<std::uint64_t>(edgeLimit) * static_cast<std::uint64_t>(edgeLimit),
                               kLeastTexelsCounted);
  return edgeLimit > 0 && static_cast<std::uint64_t>(cinfo.output_width) * cinfo.output_height >
                              kDecodedPixelsPerTexel * texels;
}

// Sizes the rows and the bands and starts their writer. The bands' pad bytes are
// cleared once: the decoder never writes them. False when the picture is larger than
// any bitmap the loader takes or than a texture under `edgeLimit` could use, or the
// writer cannot start.
bool StartBmpWriter(jpeg_decompress_struct& cinfo, std::int32_t edgeLimit, BandWriter& bands,
                    BmpWriter& writer) {
  jpeg_calc_output_dimensions(&cinfo);
  if (ExceedsWhatTexturesNeed(cinfo, edgeLimit)) return false;
  writer.dataWidth = cinfo.output_width * static_cast<std::uint32_t>(cinfo.output_components);
  writer.rowStride = (writer.dataWidth + 3) & ~3u;
  if (static_cast<std::uint64_t>(writer.rowStride) * cinfo.output_height > kMaxPixelBytes) return false;
  writer.bandRows = std::clamp<std::uint32_t>(kBandBytes / writer.rowStride, 1, cinfo.output_height);
  writer.bandRowPointers = static_cast<JSAMPARRAY>((*cinfo.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, writer.bandRows * sizeof(JSAMPROW)));
  writer.bands = &bands;
  return bands.Start(std::size_t{writer.bandRows} * writer.rowStride);
}

// The file takes its final length before any row reaches it, so every band lands at
// its own offset and nothing of a longer earlier file is left behind.
bool SizeFile(HANDLE file, std::uint32_t size) {
  LARGE_INTEGER end{};
  end.QuadPart = size;
  return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Decodes the next rows, up to a band of them, each into the band from its end
// backwards, so the band holds them bottom-up as the file does; then hands the band
// over to be written where those rows lie in the file. False once a write has failed.
bool WriteNextBand(jpeg_decompress_struct& cinfo, const BmpWriter& writer) {
  const JDIMENSION firstRow = cinfo.output_scanline;
  const JDIMENSION rows = std::min<JDIMENSION>(writer.bandRows, cinfo.output_height - firstRow);
  std::uint8_t* band = writer.bands->FreeBand();
  for (JDIMENSION i = 0; i < rows; ++i) writer.bandRowPointers[i] = band + (rows - 1 - i) * writer.rowStride;
  for (JDIMENSION done = 0; done < rows;)
    done += jpeg_read_scanlines(&cinfo, writer.bandRowPointers + done, rows - done);
  const std::uint32_t rowsBelow = cinfo.output_height - firstRow - rows;
  return writer.bands->Submit(kBmpHeadersSize + rowsBelow * writer.rowStride, rows * writer.rowStride);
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
  PutU32(&h[2], FileSize(cinfo, writer));  // bfSize
  PutU32(&h[10], kBmpHeadersSize);         // bfOffBits
  PutU32(&h[14], kInfoHeaderSize);         // biSize
  PutU32(&h[18], cinfo.output_width);      // biWidth
  PutU32(&h[22], cinfo.output_height);     // biHeight
  PutU16(&h[26], 1);                       // biPlanes
  PutU16(&h[28], kBmpBitCount);            // biBitCount
  PutU32(&h[38], static_cast<std::uint32_t>(PelsPerMeter(cinfo, cinfo.X_density)));
  PutU32(&h[42], static_cast<std::uint32_t>(PelsPerMeter(cinfo, cinfo.Y_density)));
  return h;
}

bool WriteHeaders(const jpeg_decompress_struct& cinfo, const BmpWriter& writer, HANDLE bmp) {
  const auto headers = BmpHeaders(cinfo, writer);
  return SizeFile(bmp, FileSize(cinfo, writer)) && WriteAt(bmp, 0, headers.data(), kBmpHeadersSize);
}

// The BMP file, opened for writing from its start. An existing file (the caller reuses
// one temporary file for every picture) is overwritten in place and cut to length:
// reusing its cached pages costs far less than freeing them by truncating at open and
// allocating them again.
HANDLE OpenForOverwrite(const char* path) {
  return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The scale at which the picture is decoded: the smallest that still gives its texture.
void RequestScale(jpeg_decompress_struct& cinfo, std::int32_t edgeLimit) {
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(DecodeScaleDenominator(
      static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), edgeLimit));
}

// Everything between setjmp and a jump back lives in the decompressor or in plain
// locals, so the jump skips no destructor; the band writer, whose thread may still be
// writing, belongs to the caller and is stopped there.
bool DecodeToBmp(std::FILE* package, HANDLE bmp, BandWriter& bands, const ExtractOptions& options) {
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
  RequestScale(cinfo, options.edgeLimit);
  BmpWriter writer;
  if (!RequestBgrOutput(cinfo) || !StartBmpWriter(cinfo, options.edgeLimit, bands, writer)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  bool written = WriteHeaders(cinfo, writer, bmp);
  while (written && cinfo.output_scanline < cinfo.output_height) {
    written = !options.stop.stop_requested() && WriteNextBand(cinfo, writer);
  }
  written = bands.Finish() && written;
  if (written) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return written;
}

}  // namespace

int ExtractImage(const char* packagePath, const char* bmpPath, std::int32_t streamOffset,
                 const ExtractOptions& options) {
  const StdioFile package(std::fopen(packagePath, "rb"));
  if (!package.IsOpen() || std::fseek(package.get(), streamOffset, SEEK_SET) != 0) return 0;
  FileHandle bmp(OpenForOverwrite(bmpPath));
  if (!bmp.IsOpen()) return 0;
  BandWriter bands(bmp.get());
  return DecodeToBmp(package.get(), bmp.get(), bands, options) && bmp.Close() ? 1 : 0;
}

}  // namespace package
