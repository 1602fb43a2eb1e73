#include "writer/Caption.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "package/ScopedWin.h"
#include "writer/CaptionLayout.h"
#include "writer/TextEncoding.h"

namespace packwriter {

namespace {

constexpr char kDateNameSeparator[] = " \xC2\xB7 ";  // a middle dot between spaces
// Windows' own sans-serif face since Vista; where it is missing the font mapper takes the
// system's nearest of the same kind (under Wine, DejaVu Sans).
constexpr wchar_t kFaceName[] = L"Segoe UI";
// Text is drawn this many times larger (at most) and averaged down, so that it is smooth
// at every size, whatever a font says of smoothing its small sizes: an em of at least
// kRenderedEm pixels is drawn.
constexpr int kRenderedEm = 48;
constexpr int kMaxSupersampling = 4;
// A long text is drawn smaller down to this share of its height, then cut short.
constexpr double kMinShrink = 0.7;
constexpr UINT kTextFormat = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr int kCanvasBytesPerPixel = 4;
constexpr int kCoverageChannel = 1;  // green: of grey text on black, all three are alike

using package::GdiObject;
using package::ScopedSelectObject;

HFONT CreateCaptionFont(int emPixels) {
  LOGFONTW font{};
  font.lfHeight = -emPixels;
  font.lfWeight = FW_SEMIBOLD;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = ANTIALIASED_QUALITY;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::wcsncpy(font.lfFaceName, kFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

int TextWidth(HDC dc, const std::wstring& text, int emPixels) {
  const GdiObject<HFONT> font(CreateCaptionFont(emPixels));
  const ScopedSelectObject selected(dc, font.get());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The em that fits `text` into `width` pixels, no smaller than the shrinking allows.
int FittingEm(HDC dc, const std::wstring& text, int emPixels, int width) {
  const int natural = TextWidth(dc, text, emPixels);
  if (natural <= width) return emPixels;
  const int smallest = static_cast<int>(emPixels * kMinShrink);
  return std::max(smallest, static_cast<int>(static_cast<long long>(emPixels) * width / natural));
}

// The average of each `scale` x `scale` block of the canvas's coverage channel.
TextCoverage Averaged(const std::uint8_t* canvas, PictureSize area, int scale) {
  TextCoverage coverage{area.width, area.height,
                        std::vector<std::uint8_t>(static_cast<std::size_t>(area.width) * area.height)};
  const std::size_t canvasWidth = static_cast<std::size_t>(area.width) * scale;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      int sum = 0;
      for (int sy = 0; sy < scale; ++sy) {
        const std::uint8_t* row = canvas + ((static_cast<std::size_t>(y) * scale + sy) * canvasWidth +
                                            static_cast<std::size_t>(x) * scale) *
                                               kCanvasBytesPerPixel;
        for (int sx = 0; sx < scale; ++sx) sum += row[sx * kCanvasBytesPerPixel + kCoverageChannel];
      }
      coverage.alpha[static_cast<std::size_t>(y) * area.width + x] =
          static_cast<std::uint8_t>((sum + scale * scale / 2) / (scale * scale));
    }
  }
  return coverage;
}

// White text on black in a 32-bit DIB section `scale` times the area's size, centred on
// one line, then averaged down to the area. Empty when GDI cannot make the canvas.
TextCoverage RenderText(const std::wstring& text, PictureSize area, int emPixels) {
  const int scale = std::clamp((kRenderedEm + emPixels - 1) / emPixels, 1, kMaxSupersampling);
  const PictureSize canvas{area.width * scale, area.height * scale};
  const package::MemoryDC dc(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = canvas.width;
  info.bmiHeader.biHeight = -canvas.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = kCanvasBytesPerPixel * 8;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const GdiObject<HBITMAP> bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dc.get() || !bitmap.get() || !bits) return {};
  std::fill_n(static_cast<std::uint8_t*>(bits),
              static_cast<std::size_t>(canvas.width) * canvas.height * kCanvasBytesPerPixel, 0);
  const ScopedSelectObject selectedBitmap(dc.get(), bitmap.get());
  const GdiObject<HFONT> font(CreateCaptionFont(FittingEm(dc.get(), text, emPixels * scale, canvas.width)));
  const ScopedSelectObject selectedFont(dc.get(), font.get());
  SetTextColor(dc.get(), RGB(255, 255, 255));
  SetBkMode(dc.get(), TRANSPARENT);
  RECT rect{0, 0, canvas.width, canvas.height};
  DrawTextW(dc.get(), text.data(), static_cast<int>(text.size()), &rect, kTextFormat);
  GdiFlush();
  return Averaged(static_cast<const std::uint8_t*>(bits), area, scale);
}

}  // namespace

CaptionText CaptionFor(const CaptionOptions& options, const DateTaken& taken, std::string_view name) {
  const bool date =
      options.content == CaptionContent::kDate || options.content == CaptionContent::kDateAndName;
  const bool named =
      options.content == CaptionContent::kName || options.content == CaptionContent::kDateAndName;
  CaptionText caption;
  if (date && taken.date) caption.text = FormatDate(*taken.date, options.dateFormat);
  if (date && !taken.date)
    caption.note = (named ? "no date in the caption: " : "no date caption: ") + taken.whyNone;
  if (named && !name.empty())
    caption.text += (caption.text.empty() ? "" : kDateNameSeparator) + std::string(name);
  return caption;
}

DrawnCaption DrawCaption(RgbImage& picture, PixelRect photo, std::string_view text) {
  const auto placement = PlaceCaption({picture.width, picture.height}, photo);
  if (!placement) return {std::nullopt, "too small for a caption"};
  const TextCoverage coverage =
      RenderText(WideFromUtf8(text), {placement->text.width, placement->text.height}, placement->textHeight);
  if (coverage.alpha.empty()) return {std::nullopt, "no caption: Windows could not draw its text"};
  LayCaption(picture, *placement, coverage, ChooseInk(picture, *placement));
  return {placement->box, {}};
}

}  // namespace packwriter
