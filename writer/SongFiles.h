// The songs a setup program installs beside the package: which files the saver can play,
// and the names under which it finds them. The saver plays the files "juk?????.*" of its
// data folder in name order, or shuffled when the first name has "_" as its fourth
// character; so the songs are numbered in the order given, "juk00001.mp3" and up, or
// "juk_0001.mp3" and up to shuffle. The extension follows the content, as MCI picks its
// device by the extension: waveaudio for ".wav", MPEGVideo for ".mp3".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "writer/PictureFolder.h"

namespace packwriter {

enum class SongKind { kWave, kMpegAudio };

// How many first bytes of a file SongKindOf needs.
inline constexpr std::size_t kSongHeadSize = 12;

// What the file starting with `head` holds: a RIFF/WAVE file, or MPEG audio (an ID3 tag,
// or a frame header whose version, layer, bit rate and sample rate are all real ones);
// nothing for anything else.
std::optional<SongKind> SongKindOf(const std::vector<std::uint8_t>& head);

// How many songs the saver can number: juk00001 .. juk99999, shuffled juk_0001 .. juk_9999.
std::size_t MaxSongs(bool shuffled);

// The name of song `index` (0 for the first) of a setup program.
std::string SongFileName(std::size_t index, bool shuffled, SongKind kind);

// ".mp3" and ".wav" in any case: what --songs takes from a folder.
bool HasSongExtension(std::string_view name);

// A folder's song files, in the order Explorer shows their names.
FolderListing ListSongFiles(const std::string& folder);

}  // namespace packwriter
