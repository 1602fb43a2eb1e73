/*
 * Tells a picture's kind from its first bytes, and has WIC read the size or the pixels of its
 * first frame. Both readers start COM on the thread, then open the frame through the same helper,
 * and hold COM until the last interface is released. Decoding goes on to convert the frame to
 * premultiplied BGRA and copies its colour bytes into an RGB image. Failures travel as optional
 * strings, where a filled one means the step failed.
 */
#include "writer/ImagingComponent.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "writer/HeifDecoder.h"
#include "writer/PictureGeometry.h"
#include "writer/WebpDecoder.h"

namespace packwriter {

namespace {

using Microsoft::WRL::ComPtr;

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kBmpSignature[] = {'B', 'M'};
// The four bytes that GIF87a and GIF89a files have in common.
constexpr std::uint8_t kGifSignature[] = {'G', 'I', 'F', '8'};
// TIFF's number 42 as 16 bits, stored in the byte order that the two letters before it announce.
constexpr std::uint8_t kTiffLittleEndian[] = {'I', 'I', 42, 0};
constexpr std::uint8_t kTiffBigEndian[] = {'M', 'M', 0, 42};
constexpr int kPbgraBytes = 4;
// The premultiplied pixels' colour is the colour laid over black.
const GUID& kPixelFormat = GUID_WICPixelFormat32bppPBGRA;

// N comes from the array itself, which has no terminating zero to count. The size is tested first,
// so memcmp does not read past the end of a short or empty file.
template <std::size_t N>
bool StartsWith(const Stream& bytes, const std::uint8_t (&signature)[N]) {
  return bytes.size() >= N && std::memcmp(bytes.data(), signature, N) == 0;
}

// COM for this thread, for as long as the object lives.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    // S_FALSE, for COM already running in this model, is a success too and needs its own
    // CoUninitialize. RPC_E_CHANGED_MODE took no reference, so it must give none back.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  // A copy would call CoUninitialize a second time for one start.
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // RPC_E_CHANGED_MODE: COM already runs on this thread in the other model, which serves.
  bool ok() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// The step completes the sentence: "read" with E_INVALIDARG gives "the imaging component cannot
// read it (0x80070057)".
std::string Failed(const char* step, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string("the imaging component cannot ") + step + " it (" + code + ")";
}

// The file's first frame as the imaging component opens it; COM must run on the thread
// for as long as it is held.
struct FirstFrame {
  ComPtr<IWICImagingFactory> factory;
  // Reads the caller's bytes in place without copying them, so they must outlive this object.
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
};

std::optional<std::string> OpenFirstFrame(const Stream& bytes, FirstFrame& opened) {
  // The stream takes its length as a 32-bit DWORD; a longer file would have its size cut by the
  // cast below.
  if (bytes.size() > std::numeric_limits<DWORD>::max()) return std::string("the file is too large");
  HRESULT hr =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&opened.factory));
  if (FAILED(hr)) return Failed("start for", hr);
  hr = opened.factory->CreateStream(&opened.stream);
  if (SUCCEEDED(hr))
    hr = opened.stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                             static_cast<DWORD>(bytes.size()));
  if (FAILED(hr)) return Failed("read", hr);
  hr = opened.factory->CreateDecoderFromStream(opened.stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                               &opened.decoder);
  if (SUCCEEDED(hr)) hr = opened.decoder->GetFrame(0, &opened.frame);
  if (FAILED(hr)) return Failed("decode", hr);
  return std::nullopt;
}

}  // namespace

// The first match wins. A file shorter than a signature does not match it and falls through to the
// next test.
FileKind KindOfFile(const Stream& bytes) {
  if (LooksLikeJpeg(bytes)) return FileKind::kJpeg;
  if (StartsWith(bytes, kPngSignature)) return FileKind::kPng;
  if (StartsWith(bytes, kBmpSignature)) return FileKind::kBmp;
  if (StartsWith(bytes, kGifSignature)) return FileKind::kGif;
  if (StartsWith(bytes, kTiffLittleEndian) || StartsWith(bytes, kTiffBigEndian)) return FileKind::kTiff;
  if (LooksLikeHeif(bytes)) return FileKind::kHeif;
  if (LooksLikeWebp(bytes)) return FileKind::kWebp;
  return FileKind::kOther;
}

std::optional<PictureSize> ImagingComponentSize(const Stream& bytes) {
  // Declared before the frame, so destroyed after it: the interfaces must be released while COM
  // still runs.
  const ComScope com;
  FirstFrame opened;
  UINT width = 0, height = 0;
  // The order matters: the frame is opened only once COM runs, and asked for its size only if
  // opening returned no error.
  if (!com.ok() || OpenFirstFrame(bytes, opened) || FAILED(opened.frame->GetSize(&width, &height)))
    return std::nullopt;
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<std::string> DecodeWithImagingComponent(const Stream& bytes, RgbImage& image) {
  const ComScope com;
  if (!com.ok()) return std::string("COM does not start");
  FirstFrame opened;
  if (auto why = OpenFirstFrame(bytes, opened)) return why;
  const ComPtr<IWICImagingFactory>& factory = opened.factory;
  const ComPtr<IWICBitmapFrameDecode>& frame = opened.frame;
  ComPtr<IWICFormatConverter> converter;
  HRESULT hr = factory->CreateFormatConverter(&converter);
  // Whatever the frame's own format, palette or grey included, the pixels come out as four bytes
  // each: blue, green, red, alpha.
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame.Get(), kPixelFormat, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
  if (FAILED(hr)) return Failed("convert", hr);
  UINT width = 0, height = 0;
  hr = converter->GetSize(&width, &height);
  if (FAILED(hr) || width == 0 || height == 0) return Failed("size", hr);
  // Refuses a size before the buffer for it is allocated.
  if (auto why = CheckDecodable({static_cast<int>(width), static_cast<int>(height)})) return why;
  // Rows are packed without padding: 4000 x 3000 pixels give a stride of 16,000 and a buffer of
  // 48,000,000 bytes.
  const std::uint64_t stride = std::uint64_t{width} * kPbgraBytes;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride * height));
  hr = converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(pixels.size()),
                             pixels.data());
  if (FAILED(hr)) return Failed("decode", hr);

  // Replaced only after the copy has succeeded, so a failed decode leaves the caller's image as it
  // was.
  image = RgbImage(static_cast<int>(width), static_cast<int>(height));
  for (UINT y = 0; y < height; ++y) {
    const std::uint8_t* bgra = &pixels[y * stride];
    std::uint8_t* rgb = image.at(0, static_cast<int>(y));
    for (UINT x = 0; x < width; ++x, bgra += kPbgraBytes, rgb += 3) {
      // Swaps blue and red and drops alpha: white at alpha 128 arrives as 128, 128, 128, 128 and
      // becomes the grey 128, 128, 128.
      rgb[0] = bgra[2];
      rgb[1] = bgra[1];
      rgb[2] = bgra[0];
    }
  }
  return std::nullopt;
}

}  // namespace packwriter
