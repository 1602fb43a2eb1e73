// The library's error manager as the package writer uses it: fatal errors jump back to
// the caller's recovery point with their message kept, warnings are noted quietly, and
// nothing is printed. A warning that data was lost (a scan cut short, corrupt coded
// data, a missing restart marker) makes the stream damaged: the library would fill the
// rest of the picture with grey and go on, but a package must not hold such a picture.
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <optional>
#include <string>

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
  std::string lostData;     // the library's text of the first warning that data was lost
  bool warned = false;      // any warning, also of a harmless flaw such as stray bytes

  // Fills the manager and returns it for a compressor's or decompressor's `err`.
  jpeg_error_mgr* Attach();

  // Why the stream decoded so far is damaged, or nothing.
  std::optional<std::string> Damage() const;
};

// Notes as lost data any coefficient that no scan of a progressive stream coded (a file
// cut between two scans and closed with an end marker): call once the stream has been
// read to its end.
void NoteUncodedCoefficients(const jpeg_decompress_struct& cinfo, JpegErrors& errors);

}  // namespace packwriter
