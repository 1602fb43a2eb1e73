// Fitting a photo to the square that the saver shows it on: every face and page is a
// square, and a picture of another shape is stretched to it. One mode for a package:
//
//   blur     the whole photo, in its own proportions, centred on a square whose rest is a
//            blurred, darkened copy of the photo scaled to cover it (as photo frames do)
//   mat      the whole photo on a plain square of the mat's colour, a narrow margin all
//            round, as a print mounted in an album
//   crop     the largest centred square of the photo; a photo too thin for one (its square
//            would keep less than a quarter of it, or a single pixel) is fitted as by blur
//   stretch  the photo kept in its own shape: the saver stretches it, as it always did
//
// A photo that is square already keeps its shape under every mode. The square's edge is
// the photo's larger side (the shorter one for crop; the larger one and the mat's margins
// for mat), within the size limit; the photo is scaled only where the limit asks it.
//
// The size limit is a box (--max-size WxH) or the largest texture the saver makes of the
// package's pictures: a square then gets that edge, a stretched photo the smallest size of
// its aspect that still gives the saver that texture. Here too the pure geometry (the
// plan) and the pixel work that follows it; the plan also says where the photo lies in the
// stored picture, for a caption drawn below or over it.
//
// What was done is recorded in the stored stream itself, in a comment segment reading
// "TrivoluxPack fit: blur" (mat, crop): the package's layout has no room for it, and a
// decoder skips comments. A picture kept in its own shape gets none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "writer/JpegHeader.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

enum class FitMode { kBlur, kMat, kCrop, kStretch };

struct FitName {
  FitMode mode;
  const char* name;  // on the command line and in the stream's note
  const char* done;  // what was done to a photo, for a person
};

inline constexpr FitName kFitNames[] = {
    {FitMode::kBlur, "blur", "fitted whole on a blurred copy of itself"},
    {FitMode::kMat, "mat", "fitted whole on a mat"},
    {FitMode::kCrop, "crop", "cropped to its centred square"},
    {FitMode::kStretch, "stretch", "kept in its own shape, for the saver to stretch"},
};

const FitName& NameOfFit(FitMode mode);
std::optional<FitMode> FitOfName(std::string_view name);

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

// A warm off-white, as album pages and mounts are.
inline constexpr Colour kDefaultMatColour{0xF2, 0xEC, 0xE0};

struct FitOptions {
  FitMode mode = FitMode::kStretch;
  Colour mat = kDefaultMatColour;
};

// How large a stored picture may be. Neither: kept whole.
struct SizeLimit {
  std::optional<PictureSize> box;           // --max-size WxH
  std::optional<std::int32_t> textureEdge;  // the largest texture the saver makes of the package's pictures

  bool operator==(const SizeLimit&) const = default;
};

// What fitting makes of an upright photo of some size.
struct FitPlan {
  FitMode mode = FitMode::kStretch;  // as done: kStretch for a photo kept in its own shape
  PictureSize stored;                // the picture as stored
  PixelRect source;                  // the part of the photo that is shown: all of it but for crop
  PixelRect photo;                   // where that part lies in the stored picture, scaled to its size
};

FitPlan PlanFit(PictureSize photo, FitMode mode, const SizeLimit& limit);

// The smallest size of the aspect of `photo` whose texture (the largest power of two not
// above the mean of its sides, as the saver makes it) is still `textureEdge`; the photo's
// own size when that is smaller already. No side below one pixel.
PictureSize SmallestSizeForTexture(PictureSize photo, std::int32_t textureEdge);

// A crop's offset (0..`room`) moved to a multiple of `block`, the stream's coded block, so
// that the crop can keep the coded blocks as they are: the multiple nearest `offset` that
// is at most `room`. The square stays centred within half a block.
int BlockAlignedOffset(int offset, int block, int room);

// The denominator of the smallest decoding scale (1/8, 1/4, 1/2 or 1/1, as the JPEG
// decoder scales) at which the photo's shown part still has at least the pixels the plan
// gives it: a 24 MP photo bound for a 2048 square decodes at half its size.
int DecodeScaleDenominator(const FitPlan& plan);

// The stored picture `plan` describes, from the upright photo's pixels. Scaling is
// Lanczos-filtered; the blur is a small copy blurred three times by a box and enlarged.
RgbImage FitPixels(const RgbImage& photo, const FitPlan& plan, const FitOptions& options);

// The stream with the note of `mode` in a comment segment after its JFIF header (any note
// it had replaced); the stream as it is for kStretch.
Stream WithFitNote(const Stream& stream, FitMode mode);

// The mode a stream's note names, or nothing when it has none (a picture in its own
// shape, or one written by an older writer or another tool).
std::optional<FitMode> FitNoteOf(const Stream& stream);

}  // namespace packwriter
