/*
 * Checks how picture files are told from everything else a path can lead to. Device names are
 * judged from the path text alone, so those cases need no files. The reading test fills a scratch
 * folder, then expects either the exact bytes and no error, or a reason and no bytes.
 */
#include "writer/PictureFile.h"

#include <gtest/gtest.h>

#include "package/ScopedWin.h"
#include "tests/support/TestFiles.h"
#include "writer/ImagingComponent.h"
#include "writer/JpegEncoder.h"

namespace {

using packwriter::NamesADevice;
using packwriter::ReadPictureFile;
using testing_support::ScratchFolder;

TEST(PictureFile, DeviceNamesAreKnownInEveryFolderAndWithAnyExtension) {
  // Only the last component counts, without its extension and the spaces before it: "CON .jpg" is
  // a device, while "C:\CON\photo.jpg" is not. One digit must end a port name, so COM10 is
  // ordinary.
  const struct {
    const char* path;
    bool device;
  } cases[] = {
      {"COM1", true},
      {"aux", true},
      {"COM1.jpg", true},
      {"C:\\photos\\Nul.tar.gz", true},
      {"photos/lpt9", true},
      {"CON .jpg", true},
      {"C:PRN", true},
      {"COM\xC2\xB9.png", true},  // COM with a superscript one
      {"conout$", true},
      {"\\\\.\\pipe\\photos", true},
      {"COM10", false},
      {"CONSOLE.jpg", false},
      {"COMA.jpg", false},
      {"LPT", false},
      {"nul-and-void.jpg", false},
      {"C:\\CON\\photo.jpg", false},
      {"\\\\?\\C:\\photos\\photo.jpg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesADevice(c.path), c.device) << c.path;
}

// A file of `size` bytes of which nothing was written: it reads as zeros, and the
// disk below Wine keeps it as a hole.
void MakeSparseFile(const std::string& path, std::uint64_t size) {
  const package::FileHandle file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.IsOpen());
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  // Moving the pointer past the end does not change the size; SetEndOfFile then sets it at the
  // pointer.
  ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file.get()));
}

TEST(PictureFile, OnlyPicturesOnADiskAreReadAndNoneLargerThanAnyPicture) {
  ScratchFolder folder;
  const auto picture = packwriter::EncodeJpeg(packwriter::RgbImage(8, 8));
  testing_support::WriteBytes(folder.File("photo.jpg"), picture);
  testing_support::WriteBytes(folder.File("notes.jpg"), std::vector<std::uint8_t>(100000, 'n'));
  // One byte over the limit, so the refusal is tested right at its edge.
  MakeSparseFile(folder.File("huge.jpg"), packwriter::kMaxPictureFileBytes + 1);
  CreateDirectoryA(folder.File("album.jpg").c_str(), nullptr);

  const auto read = ReadPictureFile(folder.File("photo.jpg"));
  EXPECT_FALSE(read.error) << *read.error;
  EXPECT_EQ(read.bytes, picture);

  // COM1.jpg is never created, so its reason shows that the name is judged before the file is
  // looked for.
  const struct {
    std::string path;
    const char* reason;
  } refused[] = {
      {folder.File("huge.jpg"), "bytes; no picture the writer takes is larger than 1140850688"},
      {folder.File("notes.jpg"), packwriter::kNotAPicture},
      {folder.File("album.jpg"), "it is a folder"},
      {folder.File("missing.jpg"), "there is no such file"},
      {folder.File("COM1.jpg"), "the name is a device's"},
      // Wine gives its programs the machine's own devices, below Z:.
      {"Z:\\dev\\zero", "it is a device or a pipe, not a file on a disk"},
  };
  for (const auto& c : refused) {
    const auto result = ReadPictureFile(c.path);
    // Must stop the test here, since the next check dereferences the error.
    ASSERT_TRUE(result.error) << c.path;
    EXPECT_NE(result.error->find(c.reason), std::string::npos) << c.path << ": " << *result.error;
    EXPECT_TRUE(result.bytes.empty()) << c.path;
  }
}

}  // namespace
