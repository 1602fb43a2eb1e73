#include "writer/HeifDecoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "writer/PictureGeometry.h"
#include "writer/RgbaPixels.h"

namespace packwriter {

namespace {

// The file type box that opens every ISO media file: its size, "ftyp", the major brand,
// a minor version, then the compatible brands, four bytes each.
constexpr std::size_t kBoxTypeAt = 4;
constexpr std::size_t kMajorBrandAt = 8;
constexpr std::size_t kCompatibleBrandsAt = 16;
constexpr std::size_t kBrandBytes = 4;
constexpr std::string_view kFileTypeBox = "ftyp";
// Brands of HEIF still images and image sequences, of any codec (an AV1 one is then
// refused by the decoder with its reason).
constexpr std::array<std::string_view, 10> kHeifBrands = {"heic", "heix", "heim", "heis", "hevc",
                                                          "hevx", "hevm", "hevs", "mif1", "msf1"};
// The Exif item: the distance to its TIFF structure (four bytes, big-endian), then the block.
constexpr char kExifItemType[] = "Exif";
constexpr std::size_t kTiffOffsetBytes = 4;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
         bytes[3];
}

bool IsHeifBrand(const std::uint8_t* brand) {
  const std::string_view name(reinterpret_cast<const char*>(brand), kBrandBytes);
  return std::find(kHeifBrands.begin(), kHeifBrands.end(), name) != kHeifBrands.end();
}

struct HeifDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
  void operator()(const heif_image* image) const { heif_image_release(image); }
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
template <typename T>
using HeifOwner = std::unique_ptr<T, HeifDeleter>;

std::string Undecodable(const std::string& why) { return "the file does not decode (" + why + ")"; }

std::string Failed(const heif_error& error) {
  return Undecodable(error.message ? error.message : "unknown error");
}

// The most coded bytes an HEVC image can need a pixel: its samples stored as they are
// (PCM blocks, or lossless coding) take at most 6 bytes at 16 bits in 4:4:4; 8 leaves room
// for the slices' headers and the entropy coder's worst case. The boxes around them,
// the parameter sets and a grid's tiles beyond the picture's edge take what the second
// bound leaves.
constexpr std::uint64_t kMaxCodedBytesPerPixel = 8;
constexpr std::uint64_t kContainerBytes = 64 * 1024;

std::uint64_t PixelsOf(const heif_image_handle* image) {
  return std::uint64_t(std::max(0, heif_image_handle_get_width(image))) *
         std::uint64_t(std::max(0, heif_image_handle_get_height(image)));
}

using RelatedIds = int (*)(const heif_image_handle*, heif_item_id*, int);
using RelatedHandle = heif_error (*)(const heif_image_handle*, heif_item_id, heif_image_handle**);

int AuxiliaryIds(const heif_image_handle* image, heif_item_id* ids, int count) {
  return heif_image_handle_get_list_of_auxiliary_image_IDs(image, 0, ids, count);
}

// The pixels of the images that hang off `image`: its thumbnails, or its alpha and depth
// images and any other auxiliary one.
std::uint64_t PixelsOfRelated(const heif_image_handle* image, int count, RelatedIds list, RelatedHandle get) {
  std::vector<heif_item_id> ids(static_cast<std::size_t>(std::max(0, count)));
  ids.resize(static_cast<std::size_t>(list(image, ids.data(), static_cast<int>(ids.size()))));
  std::uint64_t pixels = 0;
  for (const heif_item_id id : ids) {
    heif_image_handle* related = nullptr;
    if (get(image, id, &related).code == heif_error_Ok) pixels += PixelsOf(related);
    if (related) heif_image_handle_release(related);
  }
  return pixels;
}

// What the metadata of `image` holds: EXIF, XMP and other blocks, and its colour profile.
std::uint64_t MetadataBytesOf(const heif_image_handle* image) {
  std::vector<heif_item_id> ids(
      static_cast<std::size_t>(heif_image_handle_get_number_of_metadata_blocks(image, nullptr)));
  ids.resize(static_cast<std::size_t>(heif_image_handle_get_list_of_metadata_block_IDs(
      image, nullptr, ids.data(), static_cast<int>(ids.size()))));
  std::uint64_t bytes = heif_image_handle_get_raw_color_profile_size(image);
  for (const heif_item_id id : ids) bytes += heif_image_handle_get_metadata_size(image, id);
  return bytes;
}

// The bytes that every image of the file, its thumbnails and auxiliary images included,
// and their metadata can need at most.
std::uint64_t MostBytesNeeded(heif_context* context) {
  std::vector<heif_item_id> ids(
      static_cast<std::size_t>(heif_context_get_number_of_top_level_images(context)));
  ids.resize(static_cast<std::size_t>(
      heif_context_get_list_of_top_level_image_IDs(context, ids.data(), static_cast<int>(ids.size()))));
  std::uint64_t pixels = 0, metadata = 0;
  for (const heif_item_id id : ids) {
    heif_image_handle* image = nullptr;
    if (heif_context_get_image_handle(context, id, &image).code != heif_error_Ok) continue;
    pixels += PixelsOf(image) +
              PixelsOfRelated(image, heif_image_handle_get_number_of_thumbnails(image),
                              heif_image_handle_get_list_of_thumbnail_IDs, heif_image_handle_get_thumbnail) +
              PixelsOfRelated(image, heif_image_handle_get_number_of_auxiliary_images(image, 0), AuxiliaryIds,
                              heif_image_handle_get_auxiliary_image_handle);
    metadata += MetadataBytesOf(image);
    heif_image_handle_release(image);
  }
  return pixels * kMaxCodedBytesPerPixel + metadata + kContainerBytes;
}

// The HEVC decoder's time grows with the square of a coded unit's size when the unit is
// full of emulation prevention bytes, minutes for a few megabytes: a file far larger
// than its pictures can need is refused before any of it is decoded.
std::optional<std::string> CheckCodedSize(heif_context* context, std::size_t fileBytes) {
  const std::uint64_t most = MostBytesNeeded(context);
  if (fileBytes <= most) return std::nullopt;
  return Undecodable("it is " + std::to_string(fileBytes) + " bytes, more than its pictures can need (" +
                     std::to_string(most) + "): a damaged file");
}

// A HEIF file read from memory, and its primary image: the file's bytes must outlive it.
struct PrimaryImage {
  HeifOwner<heif_context> context;
  HeifOwner<heif_image_handle> handle;
};

std::optional<std::string> OpenPrimaryImage(const Stream& bytes, PrimaryImage& file) {
  if (bytes.size() > INT_MAX) return std::string("the file is too large");
  file.context.reset(heif_context_alloc());
  if (!file.context) return std::string("the HEIF decoder does not start");
  heif_error error =
      heif_context_read_from_memory_without_copy(file.context.get(), bytes.data(), bytes.size(), nullptr);
  if (error.code != heif_error_Ok) return Failed(error);
  heif_image_handle* primary = nullptr;
  error = heif_context_get_primary_image_handle(file.context.get(), &primary);
  file.handle.reset(primary);
  if (error.code != heif_error_Ok) return Failed(error);
  return std::nullopt;
}

}  // namespace

bool LooksLikeHeif(const Stream& bytes) {
  if (bytes.size() < kCompatibleBrandsAt ||
      std::memcmp(&bytes[kBoxTypeAt], kFileTypeBox.data(), kFileTypeBox.size()) != 0) {
    return false;
  }
  const std::size_t boxEnd = std::min<std::size_t>(BigEndian32(bytes.data()), bytes.size());
  if (IsHeifBrand(&bytes[kMajorBrandAt])) return true;
  for (std::size_t at = kCompatibleBrandsAt; at + kBrandBytes <= boxEnd; at += kBrandBytes) {
    if (IsHeifBrand(&bytes[at])) return true;
  }
  return false;
}

std::optional<PictureSize> HeifSize(const Stream& bytes) {
  PrimaryImage file;
  if (OpenPrimaryImage(bytes, file)) return std::nullopt;
  return PictureSize{heif_image_handle_get_width(file.handle.get()),
                     heif_image_handle_get_height(file.handle.get())};
}

std::optional<std::string> DecodeHeif(const Stream& bytes, RgbImage& image) {
  PrimaryImage file;
  if (auto why = OpenPrimaryImage(bytes, file)) return why;
  heif_image_handle* const primary = file.handle.get();
  // The size with the rotation applied, before any pixel is decoded.
  const PictureSize size{heif_image_handle_get_width(primary), heif_image_handle_get_height(primary)};
  if (size.width <= 0 || size.height <= 0) return Undecodable("its image has no size");
  if (auto why = CheckDecodable(size)) return why;
  if (auto why = CheckCodedSize(file.context.get(), bytes.size())) return why;

  const HeifOwner<heif_decoding_options> options(heif_decoding_options_alloc());
  options->ignore_transformations = 0;
  options->convert_hdr_to_8bit = 1;
  heif_image* decoded = nullptr;
  const heif_error error =
      heif_decode_image(primary, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
  const HeifOwner<const heif_image> pixels(decoded);
  if (error.code != heif_error_Ok) return Failed(error);
  int stride = 0;
  const std::uint8_t* rows = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(decoded, heif_channel_interleaved);
  const int height = heif_image_get_height(decoded, heif_channel_interleaved);
  if (!rows || width != size.width || height != size.height || stride < width * kRgbaBytes)
    return Undecodable("its image does not decode to its size");
  image = LaidOverBlack(rows, width, height, static_cast<std::size_t>(stride),
                        heif_image_handle_is_premultiplied_alpha(primary) != 0);
  return std::nullopt;
}

Stream HeifExif(const Stream& bytes) {
  PrimaryImage file;
  if (OpenPrimaryImage(bytes, file)) return {};
  heif_image_handle* const primary = file.handle.get();
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(primary, kExifItemType, &id, 1) != 1) return {};
  Stream item(heif_image_handle_get_metadata_size(primary, id));
  if (item.size() < kTiffOffsetBytes ||
      heif_image_handle_get_metadata(primary, id, item.data()).code != heif_error_Ok)
    return {};
  // The item begins with the distance from its fifth byte to the TIFF structure.
  const std::size_t tiffAt = kTiffOffsetBytes + BigEndian32(item.data());
  if (tiffAt > item.size()) return {};
  return Stream(item.begin() + static_cast<std::ptrdiff_t>(tiffAt), item.end());
}

}  // namespace packwriter
