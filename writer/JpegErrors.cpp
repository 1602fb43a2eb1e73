#include "writer/JpegErrors.h"

#include <jerror.h>

namespace packwriter {

namespace {

[[noreturn]] void JumpBackWithMessage(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Level -1 is a warning; higher levels only trace.
void NoteWarning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  errors->warned = true;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) errors->endedEarly = true;
}

}  // namespace

jpeg_error_mgr* JpegErrors::Attach() {
  jpeg_std_error(&manager);
  manager.error_exit = JumpBackWithMessage;
  manager.emit_message = NoteWarning;
  return &manager;
}

}  // namespace packwriter
