// A look inside any package file, whoever wrote it: only the layout
// (package/PackageLayout.h) is assumed, nothing of how this writer places things. Serves
// --show (settings, texts, links and every picture's size and kind, and how this writer
// fitted it where its stream says so) and --extract (the pictures as JPEG files).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/PackageReader.h"
#include "writer/JpegHeader.h"
#include "writer/PackageWriter.h"

namespace packwriter {

struct PackageView {
  std::uint64_t fileSize = 0;
  std::string linkCaption;
  std::string linkTarget;
  std::array<std::string, package::kFunctionKeyCount> functionKeyLinks;
  std::string bannerText;
  package::SceneSettings settings;
  std::string title;
  std::string description;
  std::uint32_t directoryPosition = 0;
  std::vector<DirectoryEntry> directory;  // the entries the saver reads for this shape
  std::vector<std::string> problems;      // where the file breaks the layout's rules
};

// Why `path` is not a package at all (unreadable, or shorter than its fixed part), or
// nothing with `view` filled. A package that breaks lesser rules is read as far as it
// goes, with its problems named.
std::optional<std::string> ReadPackageView(const std::string& path, PackageView& view);

// The stream of a directory entry: its `size` bytes when they lie within the file;
// otherwise, since the saver itself goes by the offset alone, from the offset to the
// stream's end-of-image marker (or the file's end). Empty for an entry without a picture
// or one beyond the file.
Stream ReadPictureStream(const std::string& path, const PackageView& view, const DirectoryEntry& entry);

// Length of the JPEG stream at the start of `bytes`, up to and with its end-of-image
// marker; all of `bytes` when no such marker ends it.
std::size_t JpegStreamLength(const Stream& bytes);

// Why the file at `path` is not a package whose layout reads as one (its shape and
// picture count known, its texts and directory within the file, every picture entry
// pointing at a JPEG stream's start inside it), or nothing when it is one. The writer
// replaces no other file: a photo or a document given as the package's name stays.
std::optional<std::string> WhyNotAPackage(const std::string& path);

// The report of --show, in UTF-8: the package's texts are read in `codePage`.
std::string DescribePackage(const std::string& path, const PackageView& view, unsigned codePage);

// The file name --extract gives picture `index`: "picture-0007.jpg". Names sort in
// directory order, so --pictures takes the folder back in the same order.
std::string ExtractedName(std::size_t index);

}  // namespace packwriter
