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
// time, memory and file. What remains of a large photo's cost is reading its entropy-
// coded data, which one decoder can only do from start to end: a stream that restarts
// at rows of blocks is cut into slices (JpegSlices.h) that decode side by side, each
// into its own rows of the file. The package is mapped, not read: every decoder reads
// the stream where it lies, and the decoder's fast path, which wants a few kilobytes
// ahead, always has them. ExtractPackedDib takes the same path with the picture's own
// block in place of the file: each band is decoded where its rows lie in the block, so
// nothing is written, copied or read back.
#include "package/ImageExtract.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "package/FaceTexture.h"
#include "package/JpegSlices.h"
#include "package/LittleEndian.h"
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
// A picture is cut into this many slices for each of its decoders where it is large
// enough (kLeastMcusPerSlice), so that the decoders share out the work as they go.
constexpr int kSlicesPerDecoder = 4;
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

// The standard error manager whose error_exit jumps back to the recovery point that its
// Decompressor's holder sets, so a damaged stream ends the call instead of the process.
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

// Where a decoder's rows go: after the headers of the bitmap file, or, when `pixels` is
// set, into the bottom-up pixel rows of a bitmap in memory.
struct RowsDestination {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::uint8_t* pixels = nullptr;
};

// How the bands reach the file.
enum class Writing {
  // Written from a thread of the process's pool, so the file system's copy of one band
  // overlaps the decoding of the next; the pool's threads outlive a call, so a small
  // picture pays no thread start.
  kOverlapped,
  // Written from the decoder's own thread, between bands: for the slices of a picture,
  // which keep the processors busy themselves, so that a writer each would only compete
  // with them.
  kInTurn,
};

// Puts the bands of one decoder in place, or writes them. Two bands take turns: the
// decoder fills one while the other is being written. Nothing here is shared between
// calls, so several extractions may run at once.
class BandWriter {
 public:
  BandWriter(const RowsDestination& to, std::uint32_t rowStride, Writing writing)
      : to_(to), rowStride_(rowStride), writing_(writing) {}
  ~BandWriter() { Finish(); }
  BandWriter(const BandWriter&) = delete;
  BandWriter& operator=(const BandWriter&) = delete;

  // Both bands, zero-filled, and the pool's work when overlapped; false when any is not
  // to be had. In place, there is nothing to start.
  bool Start(std::size_t bandBytes) {
    if (InPlace()) return true;
    for (auto& band : bands_) {
      band.reset(new (std::nothrow) std::uint8_t[bandBytes]());
      if (!band) return false;
    }
    if (writing_ == Writing::kInTurn) return true;
    work_ = CreateThreadpoolWork(WriteBand, this, nullptr);
    return work_ != nullptr;
  }

  // Where the decoder may put the band of rows that has `rowsBelow` rows of the picture
  // under it: the free band, or those rows themselves.
  std::uint8_t* BandAt(std::uint32_t rowsBelow) const {
    return InPlace() ? to_.pixels + std::size_t{rowsBelow} * rowStride_ : bands_[free_].get();
  }

  // Hands the free band, `rows` rows with `rowsBelow` rows under them, over to be written
  // once the other one is written; the other one becomes free. False when an earlier
  // write failed.
  bool Submit(std::uint32_t rowsBelow, std::uint32_t rows) {
    if (InPlace()) return true;
    if (work_) WaitForThreadpoolWorkCallbacks(work_, FALSE);
    if (failed_) return false;
    job_ = {bands_[free_].get(), kBmpHeadersSize + rowsBelow * rowStride_, rows * rowStride_};
    if (work_) {
      SubmitThreadpoolWork(work_);
    } else {
      Write();
    }
    free_ ^= 1;
    return !failed_;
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

  // The decoder fills the rows of a picture in memory where they lie: nothing is written.
  bool InPlace() const { return to_.pixels != nullptr; }

  void Write() {
    if (!WriteAt(to_.file, job_.offset, job_.band, job_.bytes)) failed_ = true;
  }

  static void CALLBACK WriteBand(PTP_CALLBACK_INSTANCE, void* self, PTP_WORK) {
    static_cast<BandWriter*>(self)->Write();
  }

  RowsDestination to_;
  std::uint32_t rowStride_;
  Writing writing_;
  std::array<std::unique_ptr<std::uint8_t[]>, 2> bands_;
  int free_ = 0;
  PTP_WORK work_ = nullptr;
  Job job_{};  // the band being written
  bool failed_ = false;
};

// What the whole decoded picture is, as the file holds it: read from the stream's header
// at the scale that its texture needs.
struct PicturePlan {
  std::uint32_t width = 0, height = 0;
  std::uint32_t rowStride = 0;  // width x 3 rounded up to whole 32-bit words
  std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
  unsigned scaleDenominator = 1;
  // Decoded rows per row of MCUs, when every decoded row depends on its own row of MCUs
  // alone (no component is upsampled across rows at this scale); 0 otherwise, and the
  // picture is then never cut.
  std::uint32_t rowsPerMcuRow = 0;
};

// The rows one decoder writes: a slice's, or all of them.
struct RowSpan {
  std::uint32_t first = 0;  // counted from the top of the picture
  std::uint32_t count = 0;
};

// The bytes a decoder reads, in order: a slice's header, its entropy-coded data and an
// end-of-image marker; or the whole stream as one part.
using SourceParts = std::array<std::span<const std::uint8_t>, 3>;

constexpr std::uint8_t kEndOfImage[] = {0xFF, 0xD9};

// A source manager that hands the parts over one after the other. Past the last one it
// inserts an end-of-image marker, with the library's warning, as its own sources do at
// the end of a file: a truncated stream decodes as far as it goes.
struct PartsSource {
  jpeg_source_mgr manager;  // first: the library sees only this
  SourceParts parts;
  std::size_t next = 0;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillFromNextPart(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<PartsSource*>(cinfo->src);
  while (source->next < source->parts.size() && source->parts[source->next].empty()) ++source->next;
  if (source->next < source->parts.size()) {
    source->manager.next_input_byte = source->parts[source->next].data();
    source->manager.bytes_in_buffer = source->parts[source->next].size();
    ++source->next;
  } else {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->manager.next_input_byte = kEndOfImage;
    source->manager.bytes_in_buffer = sizeof kEndOfImage;
  }
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr& manager = *cinfo->src;
  if (count <= 0) return;
  auto bytes = static_cast<std::size_t>(count);
  while (bytes > manager.bytes_in_buffer) {
    bytes -= manager.bytes_in_buffer;
    FillFromNextPart(cinfo);
  }
  manager.next_input_byte += bytes;
  manager.bytes_in_buffer -= bytes;
}

void UsePartsSource(jpeg_decompress_struct& cinfo, PartsSource& source, const SourceParts& parts) {
  source = {};
  source.parts = parts;
  source.manager.init_source = InitSource;
  source.manager.fill_input_buffer = FillFromNextPart;
  source.manager.skip_input_data = SkipInput;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = TermSource;
  cinfo.src = &source.manager;
}

// A decompressor whose errors jump back to `errors.recovery`, which the function that
// holds it sets before anything else: the jump lands in the frame that holds it and
// skips no destructor (whatever lies between lives in the library's C frames), and the
// decompressor is destroyed with it on either way out. Destroying one that was never
// created does nothing.
struct Decompressor {
  jpeg_decompress_struct cinfo{};
  JumpingErrorManager errors;
  PartsSource source;

  Decompressor() {
    cinfo.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = JumpBack;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // Creates the decompressor on `parts` and reads the stream's header.
  void ReadHeader(const SourceParts& parts) {
    jpeg_create_decompress(&cinfo);
    UsePartsSource(cinfo, source, parts);
    jpeg_read_header(&cinfo, TRUE);
  }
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

bool ExceedsWhatTexturesNeed(const jpeg_decompress_struct& cinfo, std::int32_t edgeLimit) {
  const auto texels = std::max(static_cast<std::uint64_t>(edgeLimit) * static_cast<std::uint64_t>(edgeLimit),
                               kLeastTexelsCounted);
  return edgeLimit > 0 && static_cast<std::uint64_t>(cinfo.output_width) * cinfo.output_height >
                              kDecodedPixelsPerTexel * texels;
}

std::int32_t PelsPerMeter(const jpeg_decompress_struct& cinfo, std::uint16_t density) {
  return cinfo.density_unit == kDotsPerCentimetre ? density * kCentimetresPerMetre : 0;
}

// Decoded rows per row of MCUs when no component is upsampled across rows: every
// component's blocks then decode to as many rows as the largest one's.
std::uint32_t RowsPerMcuRowStandingAlone(const jpeg_decompress_struct& cinfo) {
  const int rows = cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    if (component.v_samp_factor * component.DCT_scaled_size != rows) return 0;
  }
  return cinfo.num_components == 1 ? static_cast<std::uint32_t>(cinfo.min_DCT_scaled_size)
                                   : static_cast<std::uint32_t>(rows);
}

// The scale at which the picture is decoded: the smallest that still gives its texture.
void RequestScale(jpeg_decompress_struct& cinfo, unsigned denominator) {
  cinfo.scale_num = 1;
  cinfo.scale_denom = denominator;
}

unsigned ScaleFor(const jpeg_decompress_struct& cinfo, std::int32_t edgeLimit) {
  return static_cast<unsigned>(DecodeScaleDenominator(static_cast<int>(cinfo.image_width),
                                                      static_cast<int>(cinfo.image_height), edgeLimit));
}

// Reads the header and plans the picture. Nothing when the stream cannot be read, has no
// 24-bit picture, or is larger than any bitmap the loader takes or than a texture under
// the edge limit could use.
std::optional<PicturePlan> PlanPicture(std::span<const std::uint8_t> stream, std::int32_t edgeLimit) {
  Decompressor decompressor;
  jpeg_decompress_struct& cinfo = decompressor.cinfo;
  if (setjmp(decompressor.errors.recovery)) return std::nullopt;
  decompressor.ReadHeader({stream});
  RequestScale(cinfo, ScaleFor(cinfo, edgeLimit));
  std::optional<PicturePlan> plan;
  if (RequestBgrOutput(cinfo)) {
    jpeg_calc_output_dimensions(&cinfo);
    const std::uint32_t rowStride = (cinfo.output_width * 3 + 3) & ~3u;
    if (!ExceedsWhatTexturesNeed(cinfo, edgeLimit) &&
        static_cast<std::uint64_t>(rowStride) * cinfo.output_height <= kMaxPixelBytes) {
      plan = PicturePlan{cinfo.output_width,
                         cinfo.output_height,
                         rowStride,
                         PelsPerMeter(cinfo, cinfo.X_density),
                         PelsPerMeter(cinfo, cinfo.Y_density),
                         cinfo.scale_denom,
                         RowsPerMcuRowStandingAlone(cinfo)};
    }
  }
  return plan;
}

// One decoder's rows on their way to their destination.
struct BandRows {
  const PicturePlan* plan = nullptr;
  RowSpan rows;
  std::uint32_t bandRows = 0;  // rows a band holds, bottom row first
  JSAMPARRAY bandRowPointers = nullptr;
  BandWriter* bands = nullptr;
};

// Sizes the bands and starts their writer; false when it cannot start. The bands' pad
// bytes are cleared once: the decoder never writes them.
bool StartBands(jpeg_decompress_struct& cinfo, BandWriter& bands, BandRows& writer) {
  writer.bandRows = std::clamp<std::uint32_t>(kBandBytes / writer.plan->rowStride, 1, writer.rows.count);
  writer.bandRowPointers = static_cast<JSAMPARRAY>((*cinfo.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, writer.bandRows * sizeof(JSAMPROW)));
  writer.bands = &bands;
  return bands.Start(std::size_t{writer.bandRows} * writer.plan->rowStride);
}

// Decodes the next rows, up to a band of them, each into the band from its end
// backwards, so the band holds them bottom-up as the bitmap does; then hands the band
// over to be written where those rows lie in the file (in memory they lie there
// already). False once a write has failed.
bool WriteNextBand(jpeg_decompress_struct& cinfo, const BandRows& writer) {
  const JDIMENSION firstRow = cinfo.output_scanline;
  const JDIMENSION rows = std::min<JDIMENSION>(writer.bandRows, writer.rows.count - firstRow);
  const std::uint32_t stride = writer.plan->rowStride;
  const std::uint32_t rowsBelow = writer.plan->height - (writer.rows.first + firstRow + rows);
  std::uint8_t* band = writer.bands->BandAt(rowsBelow);
  for (JDIMENSION i = 0; i < rows; ++i) writer.bandRowPointers[i] = band + (rows - 1 - i) * stride;
  for (JDIMENSION done = 0; done < rows;)
    done += jpeg_read_scanlines(&cinfo, writer.bandRowPointers + done, rows - done);
  return writer.bands->Submit(rowsBelow, rows);
}

// Decodes the stream that `parts` make up into `rows` of the picture. The decompressor
// goes before the band writer, whose thread may still be writing a band.
bool DecodeRows(const SourceParts& parts, const PicturePlan& plan, RowSpan rows, const RowsDestination& to,
                Writing writing, std::stop_token stop) {
  BandWriter bands(to, plan.rowStride, writing);
  Decompressor decompressor;
  jpeg_decompress_struct& cinfo = decompressor.cinfo;
  if (setjmp(decompressor.errors.recovery)) return false;
  decompressor.ReadHeader(parts);
  RequestScale(cinfo, plan.scaleDenominator);
  BandRows writer{&plan, rows};
  bool written = RequestBgrOutput(cinfo);
  if (written) {
    jpeg_start_decompress(&cinfo);
    written = cinfo.output_width == plan.width && cinfo.output_height == rows.count &&
              StartBands(cinfo, bands, writer);
  }
  while (written && cinfo.output_scanline < cinfo.output_height) {
    written = !stop.stop_requested() && WriteNextBand(cinfo, writer);
  }
  written = bands.Finish() && written;
  if (written) jpeg_finish_decompress(&cinfo);
  return written;
}

// The rows of the picture that `slice` decodes to.
RowSpan SliceRows(const JpegSlice& slice, const PicturePlan& plan) {
  const std::uint32_t first = slice.firstMcuRow * plan.rowsPerMcuRow;
  return {first, std::min(plan.height, first + slice.mcuRows * plan.rowsPerMcuRow) - first};
}

// Decodes every slice with up to `decoders` decoders side by side: this thread and
// each other one on a thread of its own take the next slice left until none is.
// Threads started at the same time start late, and a decoder's pace follows the
// machine's load: a picture cut into more slices than decoders is therefore done when
// its slices are, not when its slowest decoder is, and a decoder whose thread cannot
// start leaves its share to the others. True when every slice is in.
bool DecodeSlices(std::span<const std::uint8_t> stream, const JpegSlicing& slicing, const PicturePlan& plan,
                  const RowsDestination& to, int decoders, std::stop_token stop) {
  const std::size_t count = slicing.slices.size();
  std::vector<std::vector<std::uint8_t>> headers;
  for (const JpegSlice& slice : slicing.slices) headers.push_back(SliceHeader(stream, slicing, slice));
  const auto decode = [&](std::size_t k) {
    const JpegSlice& slice = slicing.slices[k];
    const SourceParts parts = {headers[k], stream.subspan(slice.dataBegin, slice.dataEnd - slice.dataBegin),
                               kEndOfImage};
    return DecodeRows(parts, plan, SliceRows(slice, plan), to, Writing::kInTurn, stop);
  };
  std::atomic<std::size_t> nextSlice{0};
  std::atomic<bool> failed{false};
  const auto decodeInTurn = [&] {
    for (std::size_t k = nextSlice++; k < count && !failed; k = nextSlice++) {
      if (!decode(k)) failed = true;
    }
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t helperCount = std::min(count, static_cast<std::size_t>(decoders)) - 1;
    try {
      while (helpers.size() < helperCount) helpers.emplace_back(decodeInTurn);
    } catch (const std::system_error&) {
      // The decoders that did start share the slices.
    }
    decodeInTurn();
  }
  return !failed;
}

bool SlicesCoverThePicture(const JpegSlicing& slicing, const PicturePlan& plan) {
  std::uint32_t rows = 0;
  for (const JpegSlice& slice : slicing.slices) rows += SliceRows(slice, plan).count;
  return slicing.slices.size() >= 2 && rows == plan.height;
}

std::uint32_t PixelBytes(const PicturePlan& plan) { return plan.rowStride * plan.height; }
std::uint32_t FileSize(const PicturePlan& plan) { return kBmpHeadersSize + PixelBytes(plan); }

// The info header of the 24-bit bottom-up bitmap, which has no colour table; its
// biSizeImage is left 0, as the format allows for uncompressed rows.
BITMAPINFOHEADER InfoHeader(const PicturePlan& plan) {
  BITMAPINFOHEADER info{};
  info.biSize = kInfoHeaderSize;
  info.biWidth = static_cast<LONG>(plan.width);
  info.biHeight = static_cast<LONG>(plan.height);
  info.biPlanes = 1;
  info.biBitCount = kBmpBitCount;
  info.biCompression = BI_RGB;
  info.biXPelsPerMeter = plan.xPelsPerMeter;
  info.biYPelsPerMeter = plan.yPelsPerMeter;
  return info;
}

// File header and info header of the bitmap file.
std::array<std::uint8_t, kBmpHeadersSize> BmpHeaders(const PicturePlan& plan) {
  std::array<std::uint8_t, kBmpHeadersSize> h{};
  h[0] = 'B';
  h[1] = 'M';
  PutLittleEndian(&h[2], FileSize(plan), 4);    // bfSize
  PutLittleEndian(&h[10], kBmpHeadersSize, 4);  // bfOffBits
  const BITMAPINFOHEADER info = InfoHeader(plan);
  std::memcpy(&h[kFileHeaderSize], &info, kInfoHeaderSize);
  return h;
}

// The file takes its final length before any row reaches it, so every band lands at
// its own offset and nothing of a longer earlier file is left behind.
bool SizeFile(HANDLE file, std::uint32_t size) {
  LARGE_INTEGER end{};
  end.QuadPart = size;
  return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool WriteHeaders(const PicturePlan& plan, HANDLE bmp) {
  const auto headers = BmpHeaders(plan);
  return SizeFile(bmp, FileSize(plan)) && WriteAt(bmp, 0, headers.data(), kBmpHeadersSize);
}

// The BMP file, opened for writing from its start. An existing file (the caller reuses
// one temporary file for every picture) is overwritten in place and cut to length:
// reusing its cached pages costs far less than freeing them by truncating at open and
// allocating them again.
HANDLE OpenForOverwrite(const char* path) {
  return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Decodes the planned picture's rows into `to`: in slices side by side where the stream
// and the options allow, else whole.
bool DecodePicture(std::span<const std::uint8_t> stream, const PicturePlan& plan, const RowsDestination& to,
                   const ExtractOptions& options) {
  if (plan.rowsPerMcuRow != 0 && options.decoders > 1) {
    const JpegSlicing slicing = CutIntoSlices(stream, options.decoders * kSlicesPerDecoder, kLeastMcusPerSlice);
    if (SlicesCoverThePicture(slicing, plan))
      return DecodeSlices(stream, slicing, plan, to, options.decoders, options.stop);
  }
  return DecodeRows({stream}, plan, {0, plan.height}, to, Writing::kOverlapped, options.stop);
}

bool DecodeToBmp(std::span<const std::uint8_t> stream, HANDLE bmp, const ExtractOptions& options) {
  const std::optional<PicturePlan> plan = PlanPicture(stream, options.edgeLimit);
  return plan && WriteHeaders(*plan, bmp) && DecodePicture(stream, *plan, {.file = bmp}, options);
}

// The block LoadPackedDib makes of the bitmap file, whose biSizeImage it fills in.
PackedDib DecodeToPackedDib(std::span<const std::uint8_t> stream, const ExtractOptions& options) {
  const std::optional<PicturePlan> plan = PlanPicture(stream, options.edgeLimit);
  if (!plan) return nullptr;
  PackedDib dib = AllocatePackedDib(kInfoHeaderSize + PixelBytes(*plan));
  if (!dib) return nullptr;
  *dib = InfoHeader(*plan);
  dib->biSizeImage = PixelBytes(*plan);
  auto* pixels = reinterpret_cast<std::uint8_t*>(dib.get()) + kInfoHeaderSize;
  return DecodePicture(stream, *plan, {.pixels = pixels}, options) ? std::move(dib) : nullptr;
}

// The stream at `streamOffset` of the mapped package; empty for an offset outside it.
std::span<const std::uint8_t> StreamAt(const MappedFile& package, std::int32_t streamOffset) {
  if (streamOffset < 0 || static_cast<std::size_t>(streamOffset) >= package.bytes().size()) return {};
  return package.bytes().subspan(static_cast<std::size_t>(streamOffset));
}

}  // namespace

int ExtractImage(const char* packagePath, const char* bmpPath, std::int32_t streamOffset,
                 const ExtractOptions& options) {
  const MappedFile package(packagePath);
  const std::span<const std::uint8_t> stream = StreamAt(package, streamOffset);
  if (stream.empty()) return 0;
  FileHandle bmp(OpenForOverwrite(bmpPath));
  if (!bmp.IsOpen()) return 0;
  return DecodeToBmp(stream, bmp.get(), options) && bmp.Close() ? 1 : 0;
}

PackedDib ExtractPackedDib(const char* packagePath, std::int32_t streamOffset, const ExtractOptions& options) {
  const MappedFile package(packagePath);
  const std::span<const std::uint8_t> stream = StreamAt(package, streamOffset);
  return stream.empty() ? nullptr : DecodeToPackedDib(stream, options);
}

}  // namespace package
