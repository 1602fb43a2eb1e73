#include "writer/JpegErrors.h"

#include <algorithm>
#include <iterator>

#include <jerror.h>

namespace packwriter {

namespace {

// The warnings that say part of the coded picture is missing or unusable; the others
// (stray bytes between segments, an unknown JFIF revision or Adobe transform, a bad ICC
// marker) leave every coefficient as it was coded.
constexpr int kLostDataWarnings[] = {
    JWRN_HIT_MARKER,    JWRN_JPEG_EOF,       JWRN_MUST_RESYNC,
    JWRN_HUFF_BAD_CODE, JWRN_ARITH_BAD_CODE, JWRN_BOGUS_PROGRESSION,
};

constexpr char kUncodedCoefficients[] = "a coefficient of the picture is in none of its scans";

[[noreturn]] void JumpBackWithMessage(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

bool LosesData(int code) {
  return std::find(std::begin(kLostDataWarnings), std::end(kLostDataWarnings), code) !=
         std::end(kLostDataWarnings);
}

// Level -1 is a warning; higher levels only trace.
void NoteWarning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  errors->warned = true;
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF) errors->endedEarly = true;
  if (!LosesData(code) || !errors->lostData.empty()) return;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  errors->lostData = text;
}

}  // namespace

jpeg_error_mgr* JpegErrors::Attach() {
  jpeg_std_error(&manager);
  manager.error_exit = JumpBackWithMessage;
  manager.emit_message = NoteWarning;
  return &manager;
}

std::optional<std::string> JpegErrors::Damage() const {
  if (endedEarly) return std::string(kEndedEarly);
  if (!lostData.empty()) return "the picture's coded data is damaged or cut short (" + lostData + ")";
  return std::nullopt;
}

// coef_bits holds, for each component and coefficient, the bit position its scans
// reached; -1 is a coefficient that no scan coded.
void NoteUncodedCoefficients(const jpeg_decompress_struct& cinfo, JpegErrors& errors) {
  if (!cinfo.progressive_mode || !cinfo.coef_bits || !errors.lostData.empty()) return;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const int* bits = cinfo.coef_bits[c];
    if (std::any_of(bits, bits + DCTSIZE2, [](int b) { return b < 0; })) {
      errors.lostData = kUncodedCoefficients;
      return;
    }
  }
}

}  // namespace packwriter
