#include "writer/WebpDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "writer/PictureGeometry.h"
#include "writer/RgbaPixels.h"

namespace packwriter {

namespace {

// "RIFF", the chunk's size, then the form "WEBP".
constexpr char kRiff[] = "RIFF";
constexpr char kWebpForm[] = "WEBP";
constexpr std::size_t kFormAt = 8;
constexpr std::size_t kFourCc = 4;

constexpr char kExifChunk[] = "EXIF";

struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

struct DemuxDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

std::string Damaged(const char* what) { return std::string("the file does not decode (") + what + ")"; }

}  // namespace

bool LooksLikeWebp(const Stream& bytes) {
  return bytes.size() >= kFormAt + kFourCc && std::memcmp(bytes.data(), kRiff, kFourCc) == 0 &&
         std::memcmp(&bytes[kFormAt], kWebpForm, kFourCc) == 0;
}

std::optional<std::string> DecodeWebp(const Stream& bytes, RgbImage& image) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
    return Damaged("its header does not read");
  // The canvas's size, before any pixel is decoded.
  if (auto why = CheckDecodable({features.width, features.height})) return why;

  // The animation decoder takes still pictures too, and lays an animation's first frame
  // on its canvas where the file places it.
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return Damaged("the decoder does not start");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return Damaged("its chunks do not read");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.frame_count == 0)
    return Damaged("it has no picture");
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
    return Damaged("its picture does not decode");
  const int width = static_cast<int>(info.canvas_width), height = static_cast<int>(info.canvas_height);
  image = LaidOverBlack(canvas, width, height, static_cast<std::size_t>(width) * kRgbaBytes, false);
  return std::nullopt;
}

Stream WebpExif(const Stream& bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer(WebPDemux(&data));
  if (!demuxer) return {};
  WebPChunkIterator chunk;
  Stream exif;
  if (WebPDemuxGetChunk(demuxer.get(), kExifChunk, 1, &chunk))
    exif.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return exif;
}

}  // namespace packwriter
