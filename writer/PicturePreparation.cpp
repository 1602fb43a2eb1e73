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

// The saver decodes each picture into a 24-bit bitmap and takes none beyond its limit;
// a JPEG stream has no side longer than libjpeg's.
std::optional<std::string> CheckSaverTakes(PictureSize size) {
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(size.width) * kBitmapBytesPerPixel + 3) & ~3ull;
  const bool fitsJpeg = size.width <= kMaxJpegSide && size.height <= kMaxJpegSide;
  if (fitsJpeg && rowBytes * size.height <= package::kMaxPixelBytes) return std::nullopt;
  return std::to_string(size.width) + "x" + std::to_string(size.height) +
         " is more than the saver decodes; --max-size shrinks it";
}

// Without a size to shrink to, a picture larger than the saver takes is refused before
// any buffer of its size is made.
std::optional<std::string> CheckTakenUnshrunk(PictureSize size, const PrepareOptions& options) {
  return options.maxSize ? std::nullopt : CheckSaverTakes(size);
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

bool TooLarge(PictureSize size, const PrepareOptions& options) {
  return options.maxSize && FitWithin(size, *options.maxSize) != size;
}

std::string Joined(std::string a, const std::string& b) {
  if (b.empty()) return a;
  return a.empty() ? b : a + ", " + b;
}

// The caption drawn onto the picture as it is stored, under or over `photo`, the part of
// it the photo fills.
std::string WithCaption(RgbImage& image, PixelRect photo, const CaptionText& caption, std::string what) {
  if (caption.text.empty()) return what;
  const DrawnCaption drawn = DrawCaption(image, photo, caption.text);
  if (!drawn.box) return Joined(what, drawn.whyNone);
  return Joined(what, "captioned with \"" + caption.text + "\"");
}

// Decoded pixels, upright, shrunk when asked, captioned, encoded as JPEG.
PreparedPicture EncodePixels(RgbImage image, int orientation, const JpegOptions& encoding,
                             const PrepareOptions& options, const CaptionText& caption, std::string what) {
  if (orientation != kUpright) {
    image = Orient(image, orientation);
    what = Joined(what, "turned upright");
  }
  const PictureSize size{image.width, image.height};
  if (TooLarge(size, options)) {
    const PictureSize fitted = FitWithin(size, *options.maxSize);
    image = Resample(image, fitted);
    what = Joined(what, "shrunk from " + std::to_string(size.width) + "x" + std::to_string(size.height));
  }
  if (auto why = CheckSaverTakes({image.width, image.height})) return Refused(*why);
  what = WithCaption(image, {0, 0, image.width, image.height}, caption, what);
  return Prepared(EncodeJpeg(image, encoding), {image.width, image.height}, Joined(what, "encoded as JPEG"));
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

// Whatever was done to a picture, its line says why its caption lacks the date asked for.
PreparedPicture Noted(PreparedPicture prepared, const CaptionText& caption) {
  if (!prepared.error) prepared.what = Joined(prepared.what, caption.note);
  return prepared;
}

PreparedPicture StoreJpeg(const Stream& file, const JpegHeader& header, const CaptionText& caption,
                          const PrepareOptions& options) {
  const std::string kind = DescribeJpeg(header);
  const bool showable = SaverShowsAsItIs(header);
  const bool tooLarge = TooLarge(Upright(header), options);
  if (showable && !tooLarge && caption.text.empty()) {
    if (auto why = CheckSaverTakes(Upright(header))) return Refused(*why);
    if (header.orientation == kUpright)
      return KeptLosslessly(file, Upright(header), kind + ", kept losslessly");
    if (auto turned = TransformLosslessly(file, header.orientation))
      return KeptLosslessly(*turned, Upright(header), kind + ", turned upright losslessly");
  }
  if (auto why = CheckTakenUnshrunk(Upright(header), options)) return Refused(*why);
  if (auto why = CheckDecodable({header.width, header.height})) return Refused(*why);
  RgbImage image;
  if (auto why = DecodeJpeg(file, image)) return Refused(*why);
  JpegOptions encoding{.quality = kReencodeQuality, .subsampleChroma = header.chromaSubsampled};
  if (header.colourSpace == JpegColourSpace::kGrayscale) encoding.colour = JpegColour::kGrayscale;
  std::string what = kind;
  if (!showable) what = Joined(what, "converted to colour");
  return EncodePixels(std::move(image), header.orientation, encoding, options, caption, what);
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
    if (auto why = CheckTakenUnshrunk(*size, options)) return Refused(*why);
  }
  RgbImage image;
  if (auto why = kind.decode(file, image)) return Refused(std::string(kind.name) + ": " + *why);
  const JpegOptions encoding{.quality = kReencodeQuality, .subsampleChroma = kind.photo};
  const CaptionText caption = CaptionFor(options.caption, DateTakenOf(file, kind, options), options.name);
  return Noted(EncodePixels(std::move(image), kUpright, encoding, options, caption, kind.name), caption);
}

}  // namespace

PreparedPicture PreparePicture(const Stream& file, const PrepareOptions& options) {
  const FileKind kind = KindOfFile(file);
  if (kind == FileKind::kJpeg) return PrepareJpeg(file, options);
  if (const DecodedKind* decoded = FindDecodedKind(kind)) return PrepareDecoded(file, *decoded, options);
  return Refused(file.empty() ? "the file is empty" : kNotAPicture);
}

}  // namespace packwriter
