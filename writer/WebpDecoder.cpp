/*
 * Turns the bytes of a WebP file into an RGB image without alpha through libwebp, and separately
 * reads its size or its EXIF payload. To decode, the size in the header is checked first, the
 * demuxer then finds the first frame, DecodeFrame yields its pixels and OnCanvas puts them where
 * the file places them. Demuxer and iterators point into the caller's bytes, which must stay
 * unchanged while they are in use. A failure comes back as text, not as an exception of its own.
 */
#include "writer/WebpDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "writer/PictureGeometry.h"
#include "writer/RgbaPixels.h"

namespace packwriter {

namespace {

// "RIFF", the chunk's size, then the form "WEBP".
constexpr char kRiff[] = "RIFF";
constexpr char kWebpForm[] = "WEBP";
constexpr std::size_t kFormAt = 8;
constexpr std::size_t kFourCc = 4;
constexpr int kRgbBytes = 3;

constexpr char kExifChunk[] = "EXIF";

// A frame as the demuxer points at it, released with it.
struct FrameIterator : WebPIterator {
  // Zeroing the base gives the destructor defined fields to release even when no frame was
  // fetched.
  FrameIterator() : WebPIterator{} {}
  ~FrameIterator() { WebPDemuxReleaseIterator(this); }
  // A copy would release the same frame a second time.
  FrameIterator(const FrameIterator&) = delete;
  FrameIterator& operator=(const FrameIterator&) = delete;
};

struct DemuxDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

std::string Damaged(const char* what) { return std::string("the file does not decode (") + what + ")"; }

// The frame's own pixels in a buffer of its own size, its alpha laid over black there.
std::optional<std::string> DecodeFrame(const WebPIterator& frame, RgbImage& pixels) {
  const std::uint8_t* coded = frame.fragment.bytes;
  const std::size_t size = frame.fragment.size;
  // Without alpha the pixels go straight into the image's own storage. The stride is width * 3, so
  // 5 pixels take 15 bytes and the rows must be packed without padding.
  if (!frame.has_alpha) {
    pixels = RgbImage(frame.width, frame.height);
    if (!WebPDecodeRGBInto(coded, size, pixels.rgb.data(), pixels.rgb.size(), frame.width * kRgbBytes))
      return Damaged("its picture does not decode");
    return std::nullopt;
  }
  // The alpha has to be decoded along with the colours before it can be laid over black. The cast
  // comes first so that the whole product is computed as size_t, not int.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame.width) * frame.height * kRgbaBytes);
  if (!WebPDecodeRGBAInto(coded, size, rgba.data(), rgba.size(), frame.width * kRgbaBytes))
    return Damaged("its picture does not decode");
  pixels = LaidOverBlack(std::move(rgba), frame.width, frame.height);
  return std::nullopt;
}

// An animation's first frame where the file places it on its canvas, which is
// transparent, and so black, around it; a still picture is its canvas.
RgbImage OnCanvas(RgbImage frame, int left, int top, PictureSize canvas) {
  if (left == 0 && top == 0 && frame.width == canvas.width && frame.height == canvas.height) return frame;
  RgbImage image(canvas.width, canvas.height);
  // Clips the frame at the canvas's right and bottom edges: 100 pixels at left 30 on a canvas 120
  // wide copy min(100, 90) = 90 per row.
  const int width = std::min(frame.width, canvas.width - left),
            height = std::min(frame.height, canvas.height - top);
  for (int y = 0; y < height; ++y) std::copy_n(frame.at(0, y), width * kRgbBytes, image.at(left, top + y));
  return image;
}

}  // namespace

bool LooksLikeWebp(const Stream& bytes) {
  // The length test comes first and guards both comparisons, which read up to byte 12. Bytes 4 to
  // 7, the chunk's size, are not examined.
  return bytes.size() >= kFormAt + kFourCc && std::memcmp(bytes.data(), kRiff, kFourCc) == 0 &&
         std::memcmp(&bytes[kFormAt], kWebpForm, kFourCc) == 0;
}

std::optional<PictureSize> WebpSize(const Stream& bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  return PictureSize{features.width, features.height};
}

std::optional<std::string> DecodeWebp(const Stream& bytes, RgbImage& image) {
  const auto size = WebpSize(bytes);
  if (!size) return Damaged("its header does not read");
  // The canvas's size, before any pixel is decoded.
  if (auto why = CheckDecodable(*size)) return why;

  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer(WebPDemux(&data));
  if (!demuxer) return Damaged("its chunks do not read");
  // Declared after the demuxer, so it is destroyed first: the frame is released while its demuxer
  // still exists.
  FrameIterator frame;
  // libwebp counts frames from 1; 0 would ask for the last one.
  if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame)) return Damaged("it has no picture");
  RgbImage pixels;
  if (auto why = DecodeFrame(frame, pixels)) return why;
  const PictureSize canvas{static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)),
                           static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT))};
  // `image` is assigned only here, so each earlier return leaves the caller's image as it was.
  image = OnCanvas(std::move(pixels), frame.x_offset, frame.y_offset, canvas);
  return std::nullopt;
}

Stream WebpExif(const Stream& bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer(WebPDemux(&data));
  if (!demuxer) return {};
  WebPChunkIterator chunk;
  Stream exif;
  // The payload is copied out, so the result stays valid after the iterator and demuxer are gone.
  // Without such a chunk `exif` stays empty.
  if (WebPDemuxGetChunk(demuxer.get(), kExifChunk, 1, &chunk))
    exif.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return exif;
}

}  // namespace packwriter
