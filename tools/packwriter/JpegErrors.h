// The library's error manager as the package writer uses it: fatal errors jump back to
// the caller's recovery point with their message kept, warnings are counted quietly
// (the caller decides which matter), and nothing is printed.
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace packwriter {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool endedEarly = false;  // the stream stopped before the picture did

  // Fills the manager and returns it for a compressor's or decompressor's `err`.
  jpeg_error_mgr* Attach();
};

}  // namespace packwriter
