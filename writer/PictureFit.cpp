#include "writer/PictureFit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "package/JpegMarkers.h"

namespace packwriter {

namespace {

using package::BigEndian16;
using package::kMarkerPrefix;
using package::kSegmentLengthSize;

constexpr int kChannels = 3;

// A crop keeps at least a quarter of the photo: a thinner one is fitted whole instead.
constexpr int kMaxCropAspect = 4;

// Each side's margin of a mat, as a share of the photo's larger side.
constexpr double kMatMarginShare = 0.04;

// The blur: the photo's covering square reduced to an edge this many times smaller (at
// least kLeastBlurEdge), blurred by a box of this radius three times over (close to a
// Gaussian of some 2.5 reduced pixels, a fortieth of the edge), darkened, and enlarged.
constexpr int kBlurReduction = 16;
constexpr int kLeastBlurEdge = 4;
constexpr int kBlurRadius = 2;
constexpr int kBlurPasses = 3;
constexpr double kBlurShade = 0.6;

// The JPEG decoder's reduced scales, the smallest first.
constexpr int kDecodeScaleDenominators[] = {8, 4, 2};

constexpr std::uint8_t kCommentMarker = 0xFE;
constexpr std::uint8_t kFirstAppMarker = 0xE0;  // APP0: the JFIF header, which stays first
constexpr std::string_view kFitNotePrefix = "TrivoluxPack fit: ";

PixelRect Whole(PictureSize size) { return {0, 0, size.width, size.height}; }

PixelRect Centred(PictureSize part, int edge) {
  return {(edge - part.width) / 2, (edge - part.height) / 2, part.width, part.height};
}

// The smallest edge the size limit allows, or nothing without one.
std::optional<int> EdgeLimit(const SizeLimit& limit) {
  std::optional<int> edge;
  if (limit.box) edge = std::min(limit.box->width, limit.box->height);
  if (limit.textureEdge)
    edge = std::min(edge.value_or(*limit.textureEdge), static_cast<int>(*limit.textureEdge));
  return edge;
}

int Limited(int edge, const SizeLimit& limit) { return std::min(edge, EdgeLimit(limit).value_or(edge)); }

FitPlan OwnShapePlan(PictureSize photo, const SizeLimit& limit) {
  PictureSize stored = photo;
  if (limit.box) stored = FitWithin(stored, *limit.box);
  if (limit.textureEdge) stored = SmallestSizeForTexture(stored, *limit.textureEdge);
  return {FitMode::kStretch, stored, Whole(photo), Whole(stored)};
}

FitPlan BlurPlan(PictureSize photo, const SizeLimit& limit) {
  const int edge = Limited(std::max(photo.width, photo.height), limit);
  return {FitMode::kBlur, {edge, edge}, Whole(photo), Centred(FitWithin(photo, {edge, edge}), edge)};
}

int MatMargin(int side) { return std::max(1, static_cast<int>(std::lround(side * kMatMarginShare))); }

// Margins of a share of the photo's side; a square cut down by the limit keeps the share.
FitPlan MatPlan(PictureSize photo, const SizeLimit& limit) {
  const int side = std::max(photo.width, photo.height);
  int margin = MatMargin(side);
  int edge = side + 2 * margin;
  if (Limited(edge, limit) < edge) {
    edge = Limited(edge, limit);
    margin = std::max(1, static_cast<int>(std::lround(edge * kMatMarginShare / (1 + 2 * kMatMarginShare))));
    margin = std::min(margin, (edge - 1) / 2);
  }
  const int inner = edge - 2 * margin;
  return {FitMode::kMat, {edge, edge}, Whole(photo), Centred(FitWithin(photo, {inner, inner}), edge)};
}

FitPlan CropPlan(PictureSize photo, const SizeLimit& limit) {
  const int shorter = std::min(photo.width, photo.height);
  const int longer = std::max(photo.width, photo.height);
  if (shorter < 2 || shorter * kMaxCropAspect < longer) return BlurPlan(photo, limit);
  const int offset = (longer - shorter) / 2;
  const PixelRect square = photo.width > photo.height ? PixelRect{offset, 0, shorter, shorter}
                                                      : PixelRect{0, offset, shorter, shorter};
  const int edge = Limited(shorter, limit);
  return {FitMode::kCrop, {edge, edge}, square, Whole({edge, edge})};
}

RgbImage Cropped(const RgbImage& image, PixelRect part) {
  RgbImage cropped(part.width, part.height);
  for (int y = 0; y < part.height; ++y)
    std::copy_n(image.at(part.left, part.top + y), static_cast<std::size_t>(part.width) * kChannels,
                cropped.at(0, y));
  return cropped;
}

// `part` of the picture at `size`; a photo of 24 MP is not copied on the way.
RgbImage Scaled(const RgbImage& image, PixelRect part, PictureSize size) {
  const PictureSize whole{image.width, image.height};
  if (part == Whole(whole)) return size == whole ? image : Resample(image, size);
  RgbImage cropped = Cropped(image, part);
  if (PictureSize{cropped.width, cropped.height} == size) return cropped;
  return Resample(cropped, size);
}

// One box pass along the rows or along the columns, the picture's edge repeated beyond it.
void BoxPass(RgbImage& image, bool alongRows) {
  const int length = alongRows ? image.width : image.height;
  const int lines = alongRows ? image.height : image.width;
  const int window = 2 * kBlurRadius + 1;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(length) * kChannels);
  for (int l = 0; l < lines; ++l) {
    const auto pixel = [&](int i) { return alongRows ? image.at(i, l) : image.at(l, i); };
    for (int i = 0; i < length; ++i)
      std::copy_n(pixel(i), kChannels, &line[static_cast<std::size_t>(i) * kChannels]);
    for (int i = 0; i < length; ++i) {
      int sum[kChannels] = {};
      for (int k = i - kBlurRadius; k <= i + kBlurRadius; ++k) {
        const std::uint8_t* in = &line[static_cast<std::size_t>(std::clamp(k, 0, length - 1)) * kChannels];
        for (int c = 0; c < kChannels; ++c) sum[c] += in[c];
      }
      for (int c = 0; c < kChannels; ++c)
        pixel(i)[c] = static_cast<std::uint8_t>((sum[c] + window / 2) / window);
    }
  }
}

// The blurred, darkened copy of `photo` that covers an `edge` square: its centred square,
// reduced, blurred and enlarged.
RgbImage BlurredCover(const RgbImage& photo, int edge) {
  const int side = std::min(photo.width, photo.height);
  const PixelRect square{(photo.width - side) / 2, (photo.height - side) / 2, side, side};
  const int reduced = std::min(side, std::max(kLeastBlurEdge, edge / kBlurReduction));
  RgbImage small = Scaled(photo, square, {reduced, reduced});
  for (int pass = 0; pass < kBlurPasses; ++pass) {
    BoxPass(small, true);
    BoxPass(small, false);
  }
  for (std::uint8_t& sample : small.rgb) sample = static_cast<std::uint8_t>(std::lround(sample * kBlurShade));
  return Resample(small, {edge, edge});
}

RgbImage MatOf(PictureSize size, Colour colour) {
  RgbImage mat(size.width, size.height);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      std::uint8_t* p = mat.at(x, y);
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
  return mat;
}

void Paste(RgbImage& onto, const RgbImage& part, PixelRect at) {
  for (int y = 0; y < at.height; ++y)
    std::copy_n(part.at(0, y), static_cast<std::size_t>(at.width) * kChannels, onto.at(at.left, at.top + y));
}

// A marker segment of a stream's header: its marker code, where its prefix stands and
// where the segment ends.
struct Segment {
  std::uint8_t marker = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The segments between the start-of-image marker and the first scan (that scan's own
// header last); empty when the header does not read as one.
std::vector<Segment> HeaderSegments(const Stream& stream) {
  std::vector<Segment> segments;
  std::size_t at = 2;
  while (at + 2 + kSegmentLengthSize <= stream.size() && stream[at] == kMarkerPrefix) {
    const std::size_t length = BigEndian16(&stream[at + 2]);
    const Segment segment{stream[at + 1], at, at + 2 + length};
    if (length < kSegmentLengthSize || segment.end > stream.size()) break;
    segments.push_back(segment);
    if (segment.marker == package::kStartOfScan) return segments;
    at = segment.end;
  }
  return {};
}

std::string_view PayloadOf(const Stream& stream, const Segment& segment) {
  const std::size_t from = segment.begin + 2 + kSegmentLengthSize;
  return {reinterpret_cast<const char*>(stream.data()) + from, segment.end - from};
}

bool IsFitNote(const Stream& stream, const Segment& segment) {
  return segment.marker == kCommentMarker && PayloadOf(stream, segment).starts_with(kFitNotePrefix);
}

}  // namespace

const FitName& NameOfFit(FitMode mode) {
  for (const auto& known : kFitNames) {
    if (known.mode == mode) return known;
  }
  return kFitNames[0];
}

std::optional<FitMode> FitOfName(std::string_view name) {
  for (const auto& known : kFitNames) {
    if (known.name == name) return known.mode;
  }
  return std::nullopt;
}

PictureSize SmallestSizeForTexture(PictureSize photo, std::int32_t textureEdge) {
  const std::int64_t sum = std::int64_t{photo.width} + photo.height;
  const std::int64_t least = 2 * std::int64_t{textureEdge};  // sides that sum to less give a smaller texture
  if (sum <= least + 1) return photo;
  const bool wide = photo.width >= photo.height;
  const int longer = wide ? photo.width : photo.height;
  const int shorter = wide ? photo.height : photo.width;
  for (auto side = static_cast<int>((longer * least + sum - 1) / sum);; ++side) {
    const int other =
        std::max(1, static_cast<int>(std::llround(static_cast<double>(shorter) * side / longer)));
    if (side + other >= least) return wide ? PictureSize{side, other} : PictureSize{other, side};
  }
}

int BlockAlignedOffset(int offset, int block, int room) {
  const int below = offset / block * block;
  const int above = below + block;
  return above <= room && above - offset < offset - below ? above : below;
}

FitPlan PlanFit(PictureSize photo, FitMode mode, const SizeLimit& limit) {
  if (photo.width == photo.height) return OwnShapePlan(photo, limit);
  switch (mode) {
    case FitMode::kBlur:
      return BlurPlan(photo, limit);
    case FitMode::kMat:
      return MatPlan(photo, limit);
    case FitMode::kCrop:
      return CropPlan(photo, limit);
    case FitMode::kStretch:
      break;
  }
  return OwnShapePlan(photo, limit);
}

int DecodeScaleDenominator(const FitPlan& plan) {
  for (const int denominator : kDecodeScaleDenominators) {
    if (plan.source.width / denominator >= plan.photo.width &&
        plan.source.height / denominator >= plan.photo.height)
      return denominator;
  }
  return 1;
}

RgbImage FitPixels(const RgbImage& photo, const FitPlan& plan, const FitOptions& options) {
  if (plan.mode == FitMode::kStretch || plan.mode == FitMode::kCrop)
    return Scaled(photo, plan.source, plan.stored);
  const RgbImage shown = Scaled(photo, plan.source, {plan.photo.width, plan.photo.height});
  RgbImage stored =
      plan.mode == FitMode::kMat ? MatOf(plan.stored, options.mat) : BlurredCover(shown, plan.stored.width);
  Paste(stored, shown, plan.photo);
  return stored;
}

Stream WithFitNote(const Stream& stream, FitMode mode) {
  const std::vector<Segment> segments = HeaderSegments(stream);
  if (mode == FitMode::kStretch || segments.empty()) return stream;
  const std::string note = std::string(kFitNotePrefix) + NameOfFit(mode).name;
  const std::size_t length = kSegmentLengthSize + note.size();
  Stream noted(stream.begin(), stream.begin() + 2);
  bool written = false;
  for (const Segment& segment : segments) {
    if (!written && segment.marker != kFirstAppMarker) {
      noted.insert(noted.end(), {kMarkerPrefix, kCommentMarker, static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(length & 0xFF)});
      noted.insert(noted.end(), note.begin(), note.end());
      written = true;
    }
    if (!IsFitNote(stream, segment))
      noted.insert(noted.end(), stream.begin() + segment.begin, stream.begin() + segment.end);
  }
  noted.insert(noted.end(), stream.begin() + segments.back().end, stream.end());
  return noted;
}

std::optional<FitMode> FitNoteOf(const Stream& stream) {
  for (const Segment& segment : HeaderSegments(stream)) {
    if (IsFitNote(stream, segment))
      return FitOfName(PayloadOf(stream, segment).substr(kFitNotePrefix.size()));
  }
  return std::nullopt;
}

}  // namespace packwriter
