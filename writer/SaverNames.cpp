/*
 * Judges names by their text alone and answers with the tail of a sentence, or with nothing when
 * the name will do. WhyNoFileName looks in turn for forbidden characters, for spaces or a dot at
 * the ends and for device names, and the first test that fails gives the answer.
 * WhyTitleNamesNoSaver puts the quoted title in front of that answer. Callers add their own
 * subject too, so each text has to go on reading as a predicate.
 */
#include "writer/SaverNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>

namespace packwriter {

namespace {

constexpr std::string_view kNotInFileNames = "<>:\"/\\|?*";
constexpr unsigned char kFirstPrintable = 0x20;

// Windows opens a device for these names, with any extension.
constexpr std::array<std::string_view, 4> kDeviceNames = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> kNumberedDevices = {"COM", "LPT"};

bool IsForbidden(unsigned char c) {
  return c < kFirstPrintable || kNotInFileNames.find(c) != std::string_view::npos;
}

// A character as a person writes it in quotes: '/', '\t', '\x01'.
std::string Shown(unsigned char c) {
  switch (c) {
    case '\t':
      return "'\\t'";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    default:
      break;
  }
  if (c >= kFirstPrintable) return std::string("'") + static_cast<char>(c) + "'";
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "'\\x%02x'", c);
  return escaped;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// What follows the first dot does not count: "com1.tar.gz" gives the stem "COM1", three letters of
// the list and a digit, and is refused, while "COM10" has five characters and passes.
bool IsDeviceName(std::string_view name) {
  const std::string stem = Upper(name.substr(0, name.find('.')));
  if (std::find(kDeviceNames.begin(), kDeviceNames.end(), stem) != kDeviceNames.end()) return true;
  return stem.size() == 4 && std::isdigit(static_cast<unsigned char>(stem[3])) &&
         std::find(kNumberedDevices.begin(), kNumberedDevices.end(), std::string_view(stem).substr(0, 3)) !=
             kNumberedDevices.end();
}

}  // namespace

std::optional<std::string> WhyNoFileName(std::string_view utf8Name) {
  // Every byte of a character beyond ASCII is 0x80 or above in UTF-8: only ASCII is looked at.
  std::set<unsigned char> forbidden;
  // The set drops repeats and sorts by byte value: "a?b/c?" is reported as '/' '?', each once.
  for (const char c : utf8Name) {
    if (IsForbidden(static_cast<unsigned char>(c))) forbidden.insert(static_cast<unsigned char>(c));
  }
  if (!forbidden.empty()) {
    std::string held;
    for (const unsigned char c : forbidden) {
      if (!held.empty()) held += ' ';
      held += Shown(c);
    }
    return "holds " + held + ", which a file name cannot";
  }
  // front() and back() need a character to look at. An empty name passes this test and the others,
  // and gives nothing.
  if (!utf8Name.empty() && (utf8Name.front() == ' ' || utf8Name.back() == ' ' || utf8Name.back() == '.'))
    return "begins or ends with a space or ends with a dot, which a file name cannot";
  if (IsDeviceName(utf8Name)) return "is a device name of Windows, which a file name cannot be";
  return std::nullopt;
}

std::optional<std::string> WhyTitleNamesNoSaver(std::string_view utf8Title) {
  if (utf8Title.empty()) return std::nullopt;
  const auto why = WhyNoFileName(utf8Title);
  if (!why) return std::nullopt;
  return "title \"" + std::string(utf8Title) + "\" " + *why;
}

}  // namespace packwriter
