// LoadPackedDib: a bitmap file into one global memory block (header, colour table,
// pixels), read with the plain Win32 file calls. Every size a header claims is
// checked before memory is taken, and GDI never reads past the block: an uncompressed
// bitmap's pixel area always holds all the rows its width and height ask for.
#include "package/PackedDib.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "package/LittleEndian.h"
#include "package/ScopedWin.h"

namespace package {

namespace {

constexpr WORD kBitmapFileType = 0x4D42;  // "BM"
constexpr LONG kFileHeaderSize = 14;
constexpr LONG kFileOffBitsAt = 10;
constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kInfoHeaderSize = 40;
constexpr std::uint32_t kMaskBytes = 12;
constexpr std::uint32_t kCoreEntryBytes = 3;
constexpr std::uint32_t kEntryBytes = 4;
constexpr std::uint32_t kMaxColorCount = 0xFFFF;  // the count is a 16-bit value

// The 12-byte OS/2 1.x header: size u32, width u16, height u16, planes u16, bit count u16.
constexpr int kCoreWidthAt = 4;
constexpr int kCoreHeightAt = 6;
constexpr int kCorePlanesAt = 8;
constexpr int kCoreBitCountAt = 10;

// _lopen, not OpenFile: OpenFile's structure holds at most 127 characters of path,
// and a picture file in a deep temp folder has more.
HFileHandle OpenForReading(const char* path) { return HFileHandle(_lopen(path, OF_READ)); }

// Bytes actually read, 0 on an error.
std::uint32_t ReadUpTo(HFILE file, void* buffer, std::uint32_t count) {
  const long read = _hread(file, static_cast<LPVOID>(buffer), static_cast<long>(count));
  return read > 0 ? static_cast<std::uint32_t>(read) : 0;
}

// Reads `count` bytes; what the file lacks is zero-filled.
void ReadOrZero(HFILE file, std::uint8_t* buffer, std::uint32_t count) {
  const std::uint32_t read = ReadUpTo(file, buffer, count);
  std::memset(buffer + read, 0, count - read);
}

// Zeroes the area first, so what a short file lacks is black; faulting in the fresh
// pages of a large block ahead of the read also costs less than faulting them inside it.
void ReadIntoZeroed(HFILE file, std::uint8_t* buffer, std::uint32_t count) {
  std::memset(buffer, 0, count);
  ReadUpTo(file, buffer, count);
}

// bfOffBits of the file header, or 0 (with the file back at `start`) when the file
// begins with the info header itself.
std::uint32_t ReadPixelOffset(HFILE file, LONG start) {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  ReadUpTo(file, bytes.data(), kFileHeaderSize);
  if (LittleEndian16(bytes.data()) == kBitmapFileType) return LittleEndian32(bytes.data() + kFileOffBitsAt);
  _llseek(file, start, FILE_BEGIN);
  return 0;
}

BITMAPINFOHEADER InfoHeaderFromCore(const std::uint8_t* core) {
  BITMAPINFOHEADER header{};
  header.biSize = kInfoHeaderSize;
  header.biWidth = LittleEndian16(core + kCoreWidthAt);
  header.biHeight = LittleEndian16(core + kCoreHeightAt);
  header.biPlanes = LittleEndian16(core + kCorePlanesAt);
  header.biBitCount = LittleEndian16(core + kCoreBitCountAt);
  header.biClrUsed = header.biClrImportant = DibColorCount(header);
  return header;
}

struct HeaderRead {
  BITMAPINFOHEADER header;
  bool os2;
};

// The 40-byte info header, converted from an OS/2 1.x header when the file has one
// (the file is then left just after the 12 bytes it holds). Other header sizes: none.
std::optional<HeaderRead> ReadInfoHeader(HFILE file) {
  std::array<std::uint8_t, kInfoHeaderSize> bytes{};
  if (ReadUpTo(file, bytes.data(), kInfoHeaderSize) < kInfoHeaderSize) return std::nullopt;
  switch (LittleEndian32(bytes.data())) {
    case kCoreHeaderSize:
      _llseek(file, static_cast<LONG>(kCoreHeaderSize) - static_cast<LONG>(kInfoHeaderSize), FILE_CURRENT);
      return HeaderRead{InfoHeaderFromCore(bytes.data()), true};
    case kInfoHeaderSize: {
      HeaderRead read{{}, false};
      std::memcpy(&read.header, bytes.data(), kInfoHeaderSize);
      return read;
    }
    default:
      return std::nullopt;
  }
}

bool IsUncompressed(const BITMAPINFOHEADER& header) {
  return header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS;
}

// Rows rounded up to whole 32-bit words, times the rows; none for a top-down bitmap or
// a picture beyond kMaxPixelBytes.
std::optional<std::uint32_t> ImageSize(const BITMAPINFOHEADER& header) {
  if (header.biWidth < 0 || header.biHeight < 0) return std::nullopt;
  const std::uint64_t rowBytes = (std::uint64_t{header.biBitCount} * header.biWidth + 31) / 32 * 4;
  const auto rows = static_cast<std::uint64_t>(header.biHeight);
  if (rows != 0 && rowBytes > kMaxPixelBytes / rows) return std::nullopt;
  return static_cast<std::uint32_t>(rowBytes * rows);
}

// Fills in biSizeImage and biClrUsed; false when the header claims more than a
// PackedDib may hold. A stated biSizeImage too small for the rows is raised to fit them.
bool CompleteHeader(BITMAPINFOHEADER& header) {
  const auto imageSize = ImageSize(header);
  if (!imageSize || header.biSizeImage > kMaxPixelBytes || DibColorCount(header) > kMaxColorCount)
    return false;
  if (header.biSizeImage == 0 || (IsUncompressed(header) && header.biSizeImage < *imageSize))
    header.biSizeImage = *imageSize;
  header.biClrUsed = DibColorCount(header);
  return true;
}

// Grows `block` to `bytes`, wherever the memory manager moves it; false (with the
// block as it was) when there is no memory for it.
bool GrowBlock(PackedDib& block, std::uint32_t bytes) {
  void* grown = GlobalReAlloc(block.get(), bytes, GMEM_MOVEABLE);
  if (!grown) return false;
  block.release();
  block.reset(static_cast<BITMAPINFOHEADER*>(grown));
  return true;
}

std::uint8_t* BlockBytes(const PackedDib& block) { return reinterpret_cast<std::uint8_t*>(block.get()); }

// OS/2 entries are blue, green, red; widened in place from the last one down, so no
// entry is overwritten before it has moved.
void ReadCoreColorTable(HFILE file, std::uint8_t* table, std::uint32_t count) {
  ReadOrZero(file, table, count * kCoreEntryBytes);
  for (std::uint32_t i = count; i-- > 0;) {
    std::memmove(table + i * kEntryBytes, table + i * kCoreEntryBytes, kCoreEntryBytes);
    table[i * kEntryBytes + 3] = 0;
  }
}

}  // namespace

std::uint32_t DibColorCount(const BITMAPINFOHEADER& header) {
  if (header.biClrUsed != 0) return header.biClrUsed;
  return header.biBitCount <= 8 ? 1u << header.biBitCount : 0;
}

std::uint32_t DibTableBytes(const BITMAPINFOHEADER& header) {
  const std::uint32_t entries = DibColorCount(header) * kEntryBytes;
  return header.biCompression == BI_BITFIELDS ? entries + kMaskBytes : entries;
}

const std::uint8_t* DibPixels(const BITMAPINFOHEADER* dib) {
  return reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize + DibTableBytes(*dib);
}

PackedDib AllocatePackedDib(std::uint32_t bytes) {
  return PackedDib(static_cast<BITMAPINFOHEADER*>(GlobalAlloc(GMEM_ZEROINIT, bytes)));
}

PackedDib LoadPackedDib(const char* path) {
  const HFileHandle file = OpenForReading(path);
  if (!file.IsOpen()) return nullptr;
  const LONG start = _llseek(file.get(), 0, FILE_CURRENT);
  const std::uint32_t pixelOffset = ReadPixelOffset(file.get(), start);
  auto read = ReadInfoHeader(file.get());
  if (!read || !CompleteHeader(read->header)) return nullptr;
  const BITMAPINFOHEADER& header = read->header;
  const std::uint32_t tableBytes = DibTableBytes(header);

  PackedDib block = AllocatePackedDib(kInfoHeaderSize + tableBytes);
  if (!block) return nullptr;
  std::memcpy(block.get(), &header, kInfoHeaderSize);
  if (read->os2)
    ReadCoreColorTable(file.get(), BlockBytes(block) + kInfoHeaderSize, DibColorCount(header));
  else
    ReadOrZero(file.get(), BlockBytes(block) + kInfoHeaderSize, tableBytes);

  if (pixelOffset != 0 &&
      _llseek(file.get(), start + static_cast<LONG>(pixelOffset), FILE_BEGIN) == HFILE_ERROR)
    return nullptr;
  if (!GrowBlock(block, kInfoHeaderSize + tableBytes + header.biSizeImage)) return nullptr;
  ReadIntoZeroed(file.get(), BlockBytes(block) + kInfoHeaderSize + tableBytes, header.biSizeImage);
  return block;
}

void DrawPackedDib(HDC dc, int x, int y, int width, int height, const BITMAPINFOHEADER* dib, int sourceX,
                   int sourceY, int sourceWidth, int sourceHeight, DWORD rasterOperation) {
  if (!dib) {
    PatBlt(dc, x, y, width, height, rasterOperation);
    return;
  }
  StretchDIBits(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, DibPixels(dib),
                reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, rasterOperation);
}

}  // namespace package
