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

struct TransformerCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferFreer {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

}  // namespace

std::optional<Stream> TransformLosslessly(const Stream& stream, int orientation) {
  if (orientation <= kUpright || orientation > kLastOrientation) return std::nullopt;
  const std::unique_ptr<void, TransformerCloser> transformer(tjInitTransform());
  if (!transformer) return std::nullopt;
  tjtransform transform{};
  transform.op = kTransformOfOrientation[orientation];
  transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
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

}  // namespace packwriter
