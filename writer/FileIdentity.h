// Which file a path names, whatever its spelling: the same file reached by another case,
// a short (8.3) name, "..\" steps, forward slashes or a hard link has the same volume and
// file index. The writer compares its output with its inputs by these, never by names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace packwriter {

struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool folder = false;

  bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
};

// Nothing when no file or folder can be found at `path` (a UTF-8 path).
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace packwriter
