// Reading a picture file as the writer takes it: only a file on a disk is read (a
// device such as COM1, AUX or CON, or a pipe, would wait for input that may never come),
// its kind is told from its first bytes, and a file larger than any picture the writer
// takes is refused before any of it is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "writer/JpegHeader.h"
#include "writer/PictureGeometry.h"

namespace packwriter {

// The largest file taken: the largest picture decoded here as an uncompressed bitmap of
// 4 bytes a pixel (a 32-bit BMP or an 8-bit RGBA TIFF), and room for its metadata.
inline constexpr std::uint64_t kMaxPictureFileBytes = kMaxDecodedPixels * 4 + (std::uint64_t{64} << 20);

// Whether Windows takes `path` for a device rather than a file: its last part is CON,
// PRN, AUX, NUL, COM0..COM9, LPT0..LPT9 (with the superscript digits 1 to 3 too),
// CONIN$ or CONOUT$, in any case, with or without an extension and trailing spaces; or
// it names the device namespace (\\.\).
bool NamesADevice(std::string_view path);
inline constexpr char kNamesADevice[] = "the name is a device's, not a file's on a disk";

struct PictureFileBytes {
  std::optional<std::string> error;  // why the file is not read; then `bytes` is empty
  Stream bytes;
};

PictureFileBytes ReadPictureFile(const std::string& path);

}  // namespace packwriter
