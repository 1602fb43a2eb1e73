// The date a photo was taken, as its camera or phone wrote it into the EXIF block, and the
// forms a caption writes it in. Only the day counts: a caption shows no time of day.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace packwriter {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31

  bool operator==(const CalendarDate&) const = default;
};

// What a photo says of when it was taken: a date, or for a person why there is none.
struct DateTaken {
  std::optional<CalendarDate> date;
  std::string whyNone;  // "the photo has no EXIF date" and the like; empty with a date
};

// The day of an EXIF date and time, "2025:07:14 09:30:00" (or with '-' between the parts
// of the day, as some programs write it). Nothing for a date that is no day of the
// calendar; `unknown` is set instead when the camera said it did not know (blanks or
// zeros, as the EXIF format has it).
std::optional<CalendarDate> ParseExifDate(std::string_view text, bool& unknown);

enum class DateFormat { kLong, kLongUs, kIso, kDotted, kSlashedDayFirst, kSlashedMonthFirst };

// The forms --date-format takes, each named as a person asks for it, with an example.
struct DateFormatName {
  std::string_view name;
  DateFormat format;
  std::string_view example;
};
inline constexpr DateFormatName kDateFormats[] = {
    {"long", DateFormat::kLong, "14 July 2025"},
    {"long-us", DateFormat::kLongUs, "July 14, 2025"},
    {"iso", DateFormat::kIso, "2025-07-14"},
    {"dd.mm.yyyy", DateFormat::kDotted, "14.07.2025"},
    {"dd/mm/yyyy", DateFormat::kSlashedDayFirst, "14/07/2025"},
    {"mm/dd/yyyy", DateFormat::kSlashedMonthFirst, "07/14/2025"},
};

// `date` as `format` writes it; month names in English.
std::string FormatDate(CalendarDate date, DateFormat format);

}  // namespace packwriter
