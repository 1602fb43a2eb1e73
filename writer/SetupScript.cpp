/*
 * Turns one saver's texts, version and song names into the text of an NSIS include file, and
 * checks the version and publisher before they get there. SetupDefines does the assembling: it
 * shapes a value first (ampersands doubled, a long description cut), escapes it second and wraps
 * it in a define last. A text goes through one of two escapers, NsisText or NsisVerbatim,
 * according to the field that will use it. Nothing here touches the disk or keeps state, so the
 * functions can be called in any order.
 */
#include "writer/SetupScript.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

namespace packwriter {

namespace {

constexpr std::string_view kPreprocessorAfterDollar = "{%\\";
constexpr std::string_view kNoText = "$$$NoText";
constexpr std::string_view kVerbatimDollar = "${U+24}{U+24}";
constexpr std::string_view kLineEnd = "$\\r$\\n";
constexpr std::size_t kMaxWelcomeDescription = 600;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr int kMaxVersionPart = std::numeric_limits<std::uint16_t>::max();
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr unsigned char kFirstPrintable = 0x20;

// UTF-8: a byte of 10xxxxxx continues a character; ASCII is below 0x80.
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationMark = 0x80;
constexpr unsigned char kFirstBeyondAscii = 0x80;

// True for each byte of a character but its first, so counting the bytes where this is false
// counts characters: "é" is C3 A9, and only A9 matches.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & kContinuationMask) == kContinuationMark;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= kFirstBeyondAscii) return false;
  }
  return true;
}

std::string Doubled(std::string_view text, char c) {
  std::string out;
  for (const char k : text) {
    out += k;
    if (k == c) out += k;
  }
  return out;
}

// The whole of `text` must be the number: "7x" stops early and fails, "-1" parses but fails the
// range, and 99999999999 fails as out of range for an int. `value` may be changed even on failure,
// so callers pass a scratch variable.
bool ParsePart(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end && value >= 0 && value <= kMaxVersionPart;
}

// Puts `value` between the quotes as it is, so the caller must already have escaped it or know
// that it needs no escaping.
std::string Define(std::string_view name, std::string_view value) {
  return "!define " + std::string(name) + " \"" + std::string(value) + "\"\n";
}

}  // namespace

std::string StagedSongName(std::size_t index) { return "song" + std::to_string(index + 1); }

std::string NsisText(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const char c = utf8[at];
    const char next = at + 1 < utf8.size() ? utf8[at + 1] : '\0';
    switch (c) {
      case '$':
        // "$5" becomes "$$5", but "${A}" becomes "$$$NoText{A}", as the pair "${" must not appear.
        // A "$" at the very end has no next character and takes the plain form.
        out += next != '\0' && kPreprocessorAfterDollar.find(next) != std::string_view::npos ? kNoText : "$$";
        break;
      case '"':
        out += "$\\\"";
        break;
      case '\r':
        // A CR before an LF writes nothing, as the LF then writes the line end: CR LF, a lone CR
        // and a lone LF each give exactly one.
        if (next != '\n') out += kLineEnd;
        break;
      case '\n':
        out += kLineEnd;
        break;
      case '\t':
        out += "$\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Only "$" is rewritten here. A double quote would end the define's string early, so texts with
// one must be kept out beforehand, as WhyNoPublisher does for the publisher.
std::string NsisVerbatim(std::string_view utf8) {
  std::string out;
  for (const char c : utf8) {
    if (c == '$') {
      out += kVerbatimDollar;
    } else {
      out += c;
    }
  }
  return out;
}

std::string WelcomeDescription(std::string_view utf8) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    if (IsContinuationByte(utf8[at])) continue;
    // True at the first byte of character 601, so the cut never falls inside a character and a
    // text of exactly 600 comes back whole. Spaces and control characters left at the end of the
    // cut go before the ellipsis is added.
    if (characters++ == kMaxWelcomeDescription) {
      std::string cut(utf8.substr(0, at));
      while (!cut.empty() && static_cast<unsigned char>(cut.back()) <= kFirstPrintable) cut.pop_back();
      return cut + std::string(kEllipsis);
    }
  }
  return std::string(utf8);
}

std::optional<std::string> WhyNoPublisher(std::string_view utf8) {
  bool bad = utf8.empty();
  // The cast matters: where char is signed, the bytes of "é" are negative and would count as
  // control characters.
  for (const char c : utf8) bad = bad || c == '"' || static_cast<unsigned char>(c) < kFirstPrintable;
  if (!bad) return std::nullopt;
  return "'" + std::string(utf8) + "': a publisher is a line of text without double quotes";
}

bool ParseSetupVersion(std::string_view text, SetupVersion& version) {
  const auto dot = text.find('.');
  // Parsed into a copy, so `version` keeps its old value unless both parts are good. The split is
  // at the first dot, which makes "1.2.3" fail: its minor part would be "2.3".
  SetupVersion parsed;
  if (dot == std::string_view::npos || !ParsePart(text.substr(0, dot), parsed.major) ||
      !ParsePart(text.substr(dot + 1), parsed.minor))
    return false;
  version = parsed;
  return true;
}

std::string SetupDefines(const SetupTexts& texts) {
  // These values are still unescaped. "Cats & Dogs" is doubled to "Cats && Dogs", the form in
  // which Windows controls show one ampersand.
  const std::pair<std::string_view, std::string> values[] = {
      {"SAVER_TITLE", texts.title},
      {"SAVER_TITLE_DA", Doubled(texts.title, '&')},
      {"SAVER_DESCRIPTION", WelcomeDescription(texts.description)},
      {"SAVER_CODEPAGE", std::to_string(texts.codePage)},
      {"SAVER_TITLE_IS_ASCII", IsAscii(texts.title) ? "1" : "0"},
      {"SAVER_PUBLISHER", texts.publisher},
      {"SAVER_VERSION_MAJOR", std::to_string(texts.version.major)},
      {"SAVER_VERSION_MINOR", std::to_string(texts.version.minor)},
  };
  std::string out(kByteOrderMark);
  // Escaping comes after the cut in WelcomeDescription, so the limit counts the author's
  // characters and no escape sequence is cut in half.
  for (const auto& [name, value] : values) out += Define(name, NsisText(value));
  const std::pair<std::string_view, std::string_view> files[] = {
      {"SAVER_PROGRAM", StagedNames::kSaver},
      {"SAVER_PACKAGE", StagedNames::kPackage},
      {"SAVER_UNINSTALLER", StagedNames::kUninstaller},
      {"SAVER_ICON", StagedNames::kIcon},
      {"SAVER_SIDE_PICTURE", StagedNames::kSidePicture},
      {"SETUP_OUTFILE", StagedNames::kSetup},
  };
  for (const auto& [name, file] : files) out += Define(name, file);
  // Not passed through NsisText, which would escape the "$" signs that NsisVerbatim has just
  // written.
  out += Define("VERBATIM_TITLE", NsisVerbatim(texts.title));
  out += Define("VERBATIM_PUBLISHER", NsisVerbatim(texts.publisher));
  // Written even when there are no songs, with an empty body, since NSIS stops at the insertion of
  // a macro that does not exist. Entry k pairs staged file k with installed name k, so both must
  // be in the same order.
  out += "!macro SAVER_SONGS\n";
  for (std::size_t k = 0; k < texts.songNames.size(); ++k) {
    out += "  !insertmacro Song \"" + StagedSongName(k) + "\" \"" + NsisText(texts.songNames[k]) + "\"\n";
  }
  out += "!macroend\n";
  return out;
}

}  // namespace packwriter
