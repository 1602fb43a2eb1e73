// Captions drawn into a picture's pixels: the date the photo was taken, its file's name,
// or both, in antialiased text sized to the picture, where CaptionLayout.h places them.
// The text is drawn by Windows' GDI in a font of the system's sans-serif kind, so any
// character that the system's fonts hold comes out; the pixels are the caption, the
// package holds no text of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "writer/JpegEncoder.h"
#include "writer/PhotoDate.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

enum class CaptionContent { kNone, kDate, kName, kDateAndName };

// The values --caption takes.
struct CaptionContentName {
  std::string_view name;
  CaptionContent content;
};
inline constexpr CaptionContentName kCaptionContents[] = {
    {"none", CaptionContent::kNone},
    {"date", CaptionContent::kDate},
    {"name", CaptionContent::kName},
    {"date,name", CaptionContent::kDateAndName},
};

struct CaptionOptions {
  CaptionContent content = CaptionContent::kNone;
  DateFormat dateFormat = DateFormat::kLong;

  bool operator==(const CaptionOptions&) const = default;
};

// What one photo's caption says, in UTF-8 (empty: no caption), and for the writer's
// report why its date is missing when one was asked for.
struct CaptionText {
  std::string text;
  std::string note;
};

// The caption of a photo taken on `date` whose file is named `name` (without extension).
CaptionText CaptionFor(const CaptionOptions& options, const DateTaken& date, std::string_view name);

struct DrawnCaption {
  std::optional<PixelRect> box;  // every pixel it may have changed
  std::string whyNone;           // when it drew nothing, for a person
};

// Draws the caption `text` (UTF-8) onto `picture`, whose photo lies at `photo`. A text too
// wide for the photo is drawn smaller, down to a limit, and then cut short with an ellipsis.
DrawnCaption DrawCaption(RgbImage& picture, PixelRect photo, std::string_view text);

}  // namespace packwriter
