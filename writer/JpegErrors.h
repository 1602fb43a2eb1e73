// The library's error manager as the package writer uses it: fatal errors jump back to
// the caller's recovery point with their message kept, warnings are counted quietly
// (the caller decides which matter), and nothing is printed.
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace packwriter {

// A picture that ends early decodes with its missing rows filled in grey: for the
// library a warning, for a package a damaged file.
inline constexpr char kEndedEarly[] = "the file ends before the picture does (a damaged or cut-off file)";

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool endedEarly = false;  // the stream stopped before the picture did
  bool warned = false;      // the library stepped over a flaw: corrupt data, a missing restart marker

  // Fills the manager and returns it for a compressor's or decompressor's `err`.
  jpeg_error_mgr* Attach();
};

}  // namespace packwriter
