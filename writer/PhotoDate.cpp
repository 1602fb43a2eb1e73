/*
 * Turns the leading day of an EXIF date text into a checked calendar date, and such a date into
 * caption text. Parsing goes from length to the unknown marks, then separators, digits and the
 * calendar, and stops at the first step that fails. Formatting checks nothing itself and relies on
 * a date with a real month.
 */
#include "writer/PhotoDate.h"

#include <array>
#include <cstdio>

namespace packwriter {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

// "YYYY:MM:DD": where each part of the day stands in an EXIF date and what lies between.
constexpr std::size_t kYearAt = 0, kMonthAt = 5, kDayAt = 8, kDayLength = 10;
constexpr std::size_t kSeparatorsAt[] = {4, 7};
// The years a photo can have been taken in: photography is younger than 1800.
constexpr int kFirstYear = 1800, kLastYear = 9999;

// 2000 is a leap year, being divisible by 400, while 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The caller makes sure that `at + count` lies within `text`. On failure `value` keeps the digits
// read so far.
bool ReadDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t k = at; k < at + count; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    value = value * 10 + (text[k] - '0');
  }
  return true;
}

bool SaysUnknown(std::string_view day) {
  return day.find_first_not_of(" :") == std::string_view::npos || day == "0000:00:00";
}

std::string Printed(const char* format, int a, int b, int c) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

std::optional<CalendarDate> ParseExifDate(std::string_view text, bool& unknown) {
  unknown = false;
  // Text after the tenth character is ignored, so a time may follow or be absent.
  if (text.size() < kDayLength) return std::nullopt;
  const std::string_view day = text.substr(0, kDayLength);
  // This comes before the separator test, which blanks would fail without `unknown` being set.
  if (SaysUnknown(day)) {
    unknown = true;
    return std::nullopt;
  }
  const char separator = day[kSeparatorsAt[0]];
  // Both separators must be the same, so "2025:07-14" is refused.
  if ((separator != ':' && separator != '-') || day[kSeparatorsAt[1]] != separator) return std::nullopt;
  CalendarDate date;
  if (!ReadDigits(day, kYearAt, 4, date.year) || !ReadDigits(day, kMonthAt, 2, date.month) ||
      !ReadDigits(day, kDayAt, 2, date.day))
    return std::nullopt;
  // The month is tested before DaysInMonth uses it as a table index. 2023:02:29 fails here, as
  // that February has 28 days.
  if (date.year < kFirstYear || date.year > kLastYear || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month))
    return std::nullopt;
  return date;
}

std::string FormatDate(CalendarDate date, DateFormat format) {
  // The name is looked up for numeric formats too, so the month must be 1..12 whatever the format.
  const std::string month(kMonthNames[static_cast<std::size_t>(date.month - 1)]);
  switch (format) {
    case DateFormat::kLong:
      return std::to_string(date.day) + " " + month + " " + std::to_string(date.year);
    case DateFormat::kLongUs:
      return month + " " + std::to_string(date.day) + ", " + std::to_string(date.year);
    case DateFormat::kIso:
      return Printed("%04d-%02d-%02d", date.year, date.month, date.day);
    case DateFormat::kDotted:
      return Printed("%02d.%02d.%04d", date.day, date.month, date.year);
    case DateFormat::kSlashedDayFirst:
      return Printed("%02d/%02d/%04d", date.day, date.month, date.year);
    case DateFormat::kSlashedMonthFirst:
      break;
  }
  return Printed("%02d/%02d/%04d", date.month, date.day, date.year);
}

}  // namespace packwriter
