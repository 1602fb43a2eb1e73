#include "writer/FileIdentity.h"

#include <windows.h>

#include "package/ScopedWin.h"
#include "writer/LongPath.h"
#include "writer/TextEncoding.h"

namespace packwriter {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  // No access asked, only the file's information: a file that others hold open, even
  // without sharing, can still be named. Backup semantics open folders as well.
  const package::FileHandle file(CreateFileW(FilePath(path).c_str(), 0,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file.IsOpen() || !GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  FileIdentity identity;
  identity.volume = information.dwVolumeSerialNumber;
  identity.index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  identity.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return identity;
}

}  // namespace packwriter
