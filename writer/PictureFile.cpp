#include "writer/PictureFile.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "package/ScopedWin.h"
#include "writer/ImagingComponent.h"
#include "writer/LongPath.h"
#include "writer/ReplacingFile.h"

namespace packwriter {

namespace {

// The names Windows gives to devices in every folder, upper case, and the superscript
// digits 1 to 3 (UTF-8) that COM and LPT take as well as 0 to 9.
constexpr std::array<std::string_view, 6> kDeviceNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
constexpr std::array<std::string_view, 2> kNumberedDevices = {"COM", "LPT"};
constexpr std::array<std::string_view, 3> kSuperscriptDigits = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
constexpr std::array<std::string_view, 2> kDeviceNamespaces = {"\\\\.\\", "//./"};

// Enough of a file to tell its kind by: a HEIF file's brands follow its first 16 bytes.
constexpr std::size_t kHeadBytes = 4096;
constexpr DWORD kReadChunk = 64u << 20;

std::string_view LastPart(std::string_view path) {
  const auto separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return path.substr(separator + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(2);  // C:NUL, on a drive's current folder
  return path;
}

// The part of a name Windows compares with the device names: up to its first dot or
// colon, without trailing spaces, in upper case.
std::string DeviceStem(std::string_view name) {
  std::string stem(name.substr(0, name.find_first_of(".:")));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  return stem;
}

bool IsNumberedDevice(std::string_view stem) {
  for (const auto prefix : kNumberedDevices) {
    if (!stem.starts_with(prefix)) continue;
    const std::string_view digit = stem.substr(prefix.size());
    if (digit.size() == 1 && std::isdigit(static_cast<unsigned char>(digit[0]))) return true;
    if (std::find(kSuperscriptDigits.begin(), kSuperscriptDigits.end(), digit) != kSuperscriptDigits.end())
      return true;
  }
  return false;
}

PictureFileBytes Refused(std::string why) { return {std::move(why), {}}; }

constexpr char kNotADiskFile[] = "it is a device or a pipe, not a file on a disk";

std::string CannotRead(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "there is no such file";
  return "cannot read the file (" + SystemErrorText(error) + ")";
}

// Reads `count` bytes into `to`; fewer when the file ends sooner (it shrank meanwhile).
std::size_t ReadInto(HANDLE file, std::uint8_t* to, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, kReadChunk));
    if (!ReadFile(file, to + done, chunk, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

bool NamesADevice(std::string_view path) {
  for (const auto prefix : kDeviceNamespaces) {
    if (path.starts_with(prefix)) return true;
  }
  const std::string stem = DeviceStem(LastPart(path));
  return std::find(kDeviceNames.begin(), kDeviceNames.end(), stem) != kDeviceNames.end() ||
         IsNumberedDevice(stem);
}

PictureFileBytes ReadPictureFile(const std::string& path) {
  if (NamesADevice(path)) return Refused(kNamesADevice);
  const std::wstring name = FilePath(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Refused("it is a folder (--pictures takes the pictures in a folder)");
  const package::FileHandle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsOpen()) return Refused(CannotRead(GetLastError()));
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return Refused(kNotADiskFile);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return Refused(CannotRead(GetLastError()));
  const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
  if (bytes > kMaxPictureFileBytes) {
    return Refused("the file is " + std::to_string(bytes) +
                   " bytes; no picture the writer takes is larger than " +
                   std::to_string(kMaxPictureFileBytes));
  }
  Stream head(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kHeadBytes)));
  head.resize(ReadInto(file.get(), head.data(), head.size()));
  if (!head.empty() && KindOfFile(head) == FileKind::kOther) return Refused(kNotAPicture);
  PictureFileBytes read;
  read.bytes = std::move(head);
  const std::size_t headSize = read.bytes.size();
  if (headSize < bytes) {
    read.bytes.resize(static_cast<std::size_t>(bytes));
    read.bytes.resize(headSize +
                      ReadInto(file.get(), read.bytes.data() + headSize, read.bytes.size() - headSize));
  }
  return read;
}

}  // namespace packwriter
