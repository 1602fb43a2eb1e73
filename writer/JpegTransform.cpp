#include "writer/JpegTransform.h"

#include <memory>

#include <turbojpeg.h>

namespace packwriter {

namespace {

// The transform that stands a picture of each EXIF orientation upright, 1 to 8.
constexpr int kTransformOfOrientation[] = {
    TJXOP_NONE,      TJXOP_NONE,  TJXOP_HFLIP,      TJXOP_ROT180, TJXOP_VFLIP,
    TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270,
};

// Any TurboJPEG handle, a transformer or a decompressor.
struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferFreer {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

std::optional<Stream> Transformed(const Stream& stream, tjtransform transform) {
  const std::unique_ptr<void, HandleCloser> transformer(tjInitTransform());
  if (!transformer) return std::nullopt;
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  // Without the flag a stream that loses coded data would come out whole, its missing
  // blocks turned into flat grey ones that no later check could tell from a picture's.
  const int failed = tjTransform(transformer.get(), stream.data(), static_cast<unsigned long>(stream.size()),
                                 1, &output, &outputSize, &transform, TJFLAG_STOPONWARNING);
  const std::unique_ptr<unsigned char, BufferFreer> owned(output);
  if (failed != 0 || !output) return std::nullopt;
  return Stream(output, output + outputSize);
}

}  // namespace

std::optional<Stream> TransformLosslessly(const Stream& stream, int orientation) {
  if (orientation <= kUpright || orientation > kLastOrientation) return std::nullopt;
  tjtransform transform{};
  transform.op = kTransformOfOrientation[orientation];
  transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
  return Transformed(stream, transform);
}

std::optional<PictureSize> CodedBlockSize(const Stream& stream) {
  const std::unique_ptr<void, HandleCloser> decompressor(tjInitDecompress());
  int width = 0, height = 0, subsampling = -1, colourspace = 0;
  if (!decompressor ||
      tjDecompressHeader3(decompressor.get(), stream.data(), static_cast<unsigned long>(stream.size()),
                          &width, &height, &subsampling, &colourspace) != 0 ||
      subsampling < 0 || subsampling >= TJ_NUMSAMP)
    return std::nullopt;
  return PictureSize{tjMCUWidth[subsampling], tjMCUHeight[subsampling]};
}

std::optional<Stream> CropLosslessly(const Stream& stream, PixelRect part) {
  const auto block = CodedBlockSize(stream);
  if (!block || part.left % block->width != 0 || part.top % block->height != 0) return std::nullopt;
  tjtransform transform{};
  transform.r = {part.left, part.top, part.width, part.height};
  transform.op = TJXOP_NONE;
  transform.options = TJXOPT_CROP | TJXOPT_COPYNONE;
  return Transformed(stream, transform);
}

}  // namespace packwriter
