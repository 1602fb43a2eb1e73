#include "writer/PicturePreparation.h"

#include "package/PackedDib.h"
#include "writer/Exif.h"
#include "writer/HeifDecoder.h"
#include "writer/ImagingComponent.h"
#include "writer/JpegDecoder.h"
#include "writer/JpegEncoder.h"
#include "writer/JpegRecoder.h"
#include "writer/JpegTransform.h"
#include "writer/WebpDecoder.h"

namespace packwriter {

namespace {

constexpr int kBitmapBytesPerPixel = 3;

PreparedPicture Refused(std::string why) {
  PreparedPicture refused;
  refused.error = std::move(why);
  return refused;
}

PreparedPicture Prepared(Stream stream, PictureSize size, std::string what) {
  PreparedPicture prepared;
  prepared.stream = std::move(stream);
  prepared.size = size;
  prepared.what = std::move(what);
  return prepared;
}

std::string SizeText(PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The saver decodes each picture into a 24-bit bitmap and takes none beyond its limit;
// a JPEG stream has no side longer than libjpeg's.
std::optional<std::string> CheckSaverTakes(PictureSize size) {
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(size.width) * kBitmapBytesPerPixel + 3) & ~3ull;
  const bool fitsJpeg = size.width <= kMaxJpegSide && size.height <= kMaxJpegSide;
  if (fitsJpeg && rowBytes * size.height <= package::kMaxPixelBytes) return std::nullopt;
  return SizeText(size) + " is more than the saver decodes; --max-size shrinks it";
}

// A photo whose stored picture would be more than the saver takes (no size limit shrinks
// it) is refused before any buffer of its size is made.
std::optional<std::string> CheckStoredTaken(PictureSize photo, const PrepareOptions& options) {
  return CheckSaverTakes(PlanFit(photo, options.fit.mode, options.limit).stored);
}

bool SaverShowsAsItIs(const JpegHeader& header) {
  switch (header.colourSpace) {
    case JpegColourSpace::kYCbCr:
    case JpegColourSpace::kRgb:
    case JpegColourSpace::kGrayscale:
      return header.precision == 8;
    default:
      return false;
  }
}

PictureSize Upright(const JpegHeader& header) {
  const bool turned = header.orientation >= 5;  // orientations 5..8 swap the axes
  return turned ? PictureSize{header.height, header.width} : PictureSize{header.width, header.height};
}

std::string Joined(std::string a, const std::string& b) {
  if (b.empty()) return a;
  return a.empty() ? b : a + ", " + b;
}

// "cropped to its centred square (--fit crop)".
std::string FitText(FitMode mode) {
  const FitName& fit = NameOfFit(mode);
  return std::string(fit.done) + " (--fit " + fit.name + ")";
}

// What fitting did to a photo of `photo` (which `reduced` decoded smaller), for its
// line: shrunk, and onto what.
std::string DescribeFit(const FitPlan& plan, FitMode asked, PictureSize photo, bool reduced) {
  std::string what;
  if (reduced || plan.photo.width < plan.source.width || plan.photo.height < plan.source.height)
    what = "shrunk from " + SizeText(photo);
  if (asked == FitMode::kCrop && plan.mode == FitMode::kBlur) what = Joined(what, "too thin to crop");
  if (plan.mode != FitMode::kStretch) what = Joined(what, FitText(plan.mode));
  return what;
}

// The caption drawn onto the picture as it is stored, under or over `photo`, the part of
// it the photo fills.
std::string WithCaption(RgbImage& image, PixelRect photo, const CaptionText& caption, std::string what) {
  if (caption.text.empty()) return what;
  const DrawnCaption drawn = DrawCaption(image, photo, caption.text);
  if (!drawn.box) return Joined(what, drawn.whyNone);
  return Joined(what, "captioned with \"" + caption.text + "\"");
}

// Decoded pixels, upright, fitted to their square and shrunk as the options ask,
// captioned, encoded as JPEG. `photo` is the upright photo's own size, which the pixels
// may have been decoded smaller than.
PreparedPicture EncodePixels(RgbImage image, PictureSize photo, int orientation, const JpegOptions& encoding,
                             const PrepareOptions& options, const CaptionText& caption, std::string what) {
  if (orientation != kUpright) {
    image = Orient(image, orientation);
    what = Joined(what, "turned upright");
  }
  const PictureSize size{image.width, image.height};
  const FitPlan plan = PlanFit(size, options.fit.mode, options.limit);
  if (auto why = CheckSaverTakes(plan.stored)) return Refused(*why);
  if (plan.mode != FitMode::kStretch || plan.stored != size) image = FitPixels(image, plan, options.fit);
  what = Joined(what, DescribeFit(plan, options.fit.mode, photo, size != photo));
  what = WithCaption(image, plan.photo, caption, what);
  return Prepared(WithFitNote(EncodeJpeg(image, encoding), plan.mode), plan.stored,
                  Joined(what, "encoded as JPEG"));
}

// A stream the saver shows as it is, with a restart marker at every row of MCUs: kept
// byte for byte when it has them already and reads without a flaw, else its
// coefficients re-coded. Either way the whole stream is read once, so a damaged file is
// refused here.
PreparedPicture KeptLosslessly(const Stream& stream, PictureSize size, std::string what) {
  if (InspectJpeg(stream).restartsEveryMcuRow) {
    const JpegCheck check = CheckJpegDecodes(stream);
    if (check.failure) return Refused(*check.failure);
    if (check.flawless) return Prepared(stream, size, std::move(what));
  }
  Stream recoded;
  if (auto why = RecodeWithRestarts(stream, recoded)) return Refused(*why);
  return Prepared(std::move(recoded), size, std::move(what));
}

// The upright stream cut to the square of `plan`, moved by less than half a coded block
// where that lets the blocks stay as they are; nothing where they cannot.
std::optional<Stream> CropToBlocks(const Stream& upright, const FitPlan& plan, PictureSize photo) {
  const auto block = CodedBlockSize(upright);
  if (!block) return std::nullopt;
  PixelRect square = plan.source;
  square.left = BlockAlignedOffset(square.left, block->width, photo.width - square.width);
  square.top = BlockAlignedOffset(square.top, block->height, photo.height - square.height);
  return CropLosslessly(upright, square);
}

// The picture with its coded blocks as they are, where its plan scales nothing: kept in
// its own shape or cropped, upright already or turned losslessly. Nothing where the
// blocks do not allow it; the picture is decoded then.
std::optional<PreparedPicture> KeptBlocks(const Stream& file, const JpegHeader& header, const FitPlan& plan,
                                          const std::string& kind) {
  const PictureSize photo = Upright(header);
  const bool ownShape = plan.mode == FitMode::kStretch && plan.stored == photo;
  const bool croppedOnly =
      plan.mode == FitMode::kCrop && plan.stored == PictureSize{plan.source.width, plan.source.height};
  if (!ownShape && !croppedOnly) return std::nullopt;
  if (auto why = CheckSaverTakes(plan.stored)) return Refused(*why);
  const Stream* upright = &file;
  std::optional<Stream> turned;
  if (header.orientation != kUpright) {
    turned = TransformLosslessly(file, header.orientation);
    if (!turned) return std::nullopt;
    upright = &*turned;
  }
  const std::string how =
      header.orientation == kUpright ? ", kept losslessly" : ", turned upright losslessly";
  if (ownShape) return KeptLosslessly(*upright, plan.stored, kind + how);
  const auto cropped = CropToBlocks(*upright, plan, photo);
  if (!cropped) return std::nullopt;
  PreparedPicture kept = KeptLosslessly(*cropped, plan.stored, kind + how + ", " + FitText(FitMode::kCrop));
  if (!kept.error) kept.stream = WithFitNote(kept.stream, FitMode::kCrop);
  return kept;
}

// Whatever was done to a picture, its line says why its caption lacks the date asked for.
PreparedPicture Noted(PreparedPicture prepared, const CaptionText& caption) {
  if (!prepared.error) prepared.what = Joined(prepared.what, caption.note);
  return prepared;
}

// A caption is drawn into the pixels: a captioned picture never keeps its coded blocks.
PreparedPicture StoreJpeg(const Stream& file, const JpegHeader& header, const CaptionText& caption,
                          const PrepareOptions& options) {
  const std::string kind = DescribeJpeg(header);
  const bool showable = SaverShowsAsItIs(header);
  const FitPlan plan = PlanFit(Upright(header), options.fit.mode, options.limit);
  if (showable && caption.text.empty()) {
    if (auto kept = KeptBlocks(file, header, plan, kind)) return std::move(*kept);
  }
  if (auto why = CheckSaverTakes(plan.stored)) return Refused(*why);
  if (auto why = CheckDecodable({header.width, header.height})) return Refused(*why);
  RgbImage image;
  if (auto why = DecodeJpeg(file, image, DecodeScaleDenominator(plan))) return Refused(*why);
  JpegOptions encoding{.quality = kReencodeQuality, .subsampleChroma = header.chromaSubsampled};
  if (header.colourSpace == JpegColourSpace::kGrayscale) encoding.colour = JpegColour::kGrayscale;
  std::string what = kind;
  if (!showable) what = Joined(what, "converted to colour");
  return EncodePixels(std::move(image), Upright(header), header.orientation, encoding, options, caption,
                      what);
}

PreparedPicture PrepareJpeg(const Stream& file, const PrepareOptions& options) {
  const JpegHeader header = InspectJpeg(file);
  if (!header.readable) return Refused("not a readable JPEG file (" + header.failure + ")");
  if (auto why = CheckHoldsEveryBlock(header, file.size())) return Refused(*why);
  const CaptionText caption = CaptionFor(options.caption, header.dateTaken, options.name);
  return Noted(StoreJpeg(file, header, caption, options), caption);
}

using PixelDecoder = std::optional<std::string> (*)(const Stream&, RgbImage&);
using ExifFinder = Stream (*)(const Stream&);
using SizeReader = std::optional<PictureSize> (*)(const Stream&);

// How each kind of file other than JPEG is decoded, and whether its pictures are photos:
// drawings and screenshots keep their sharp colour edges, a phone's photo has half the
// colour samples each way already. Where a camera's EXIF block is looked for (the date
// taken): the others are not read for one.
struct DecodedKind {
  FileKind kind;
  const char* name;
  PixelDecoder decode;
  bool photo;
  ExifFinder findExif;
  SizeReader size;  // from the header, before any pixel is decoded
};

constexpr DecodedKind kDecodedKinds[] = {
    {FileKind::kPng, "PNG", DecodeWithImagingComponent, false, nullptr, ImagingComponentSize},
    {FileKind::kBmp, "BMP", DecodeWithImagingComponent, false, nullptr, ImagingComponentSize},
    {FileKind::kGif, "GIF", DecodeWithImagingComponent, false, nullptr, ImagingComponentSize},
    {FileKind::kTiff, "TIFF", DecodeWithImagingComponent, false, nullptr, ImagingComponentSize},
    {FileKind::kHeif, "HEIF", DecodeHeif, true, HeifExif, HeifSize},
    {FileKind::kWebp, "WebP", DecodeWebp, false, WebpExif, WebpSize},
};

const DecodedKind* FindDecodedKind(FileKind kind) {
  for (const auto& decoded : kDecodedKinds) {
    if (decoded.kind == kind) return &decoded;
  }
  return nullptr;
}

// Only a caption that asks for it looks for the date.
DateTaken DateTakenOf(const Stream& file, const DecodedKind& kind, const PrepareOptions& options) {
  if (options.caption.content == CaptionContent::kNone || options.caption.content == CaptionContent::kName)
    return {};
  if (!kind.findExif) return {std::nullopt, kNoExifDate};
  const Stream exif = kind.findExif(file);
  return exif.empty() ? DateTaken{std::nullopt, kNoExifDate} : ReadExif(exif.data(), exif.size()).dateTaken;
}

// Decoded pixels come upright: HEIF applies its own rotation, the others have none.
PreparedPicture PrepareDecoded(const Stream& file, const DecodedKind& kind, const PrepareOptions& options) {
  if (const auto size = kind.size(file)) {
    if (auto why = CheckStoredTaken(*size, options)) return Refused(*why);
  }
  RgbImage image;
  if (auto why = kind.decode(file, image)) return Refused(std::string(kind.name) + ": " + *why);
  const JpegOptions encoding{.quality = kReencodeQuality, .subsampleChroma = kind.photo};
  const CaptionText caption = CaptionFor(options.caption, DateTakenOf(file, kind, options), options.name);
  const PictureSize size{image.width, image.height};
  return Noted(EncodePixels(std::move(image), size, kUpright, encoding, options, caption, kind.name),
               caption);
}

}  // namespace

PreparedPicture PreparePicture(const Stream& file, const PrepareOptions& options) {
  const FileKind kind = KindOfFile(file);
  if (kind == FileKind::kJpeg) return PrepareJpeg(file, options);
  if (const DecodedKind* decoded = FindDecodedKind(kind)) return PrepareDecoded(file, *decoded, options);
  return Refused(file.empty() ? "the file is empty" : kNotAPicture);
}

}  // namespace packwriter
