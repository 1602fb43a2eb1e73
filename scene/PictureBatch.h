// The pictures of one creation or one slideshow reload, decoded side by side: each
// picture is extracted into a bitmap file (at the size its face texture needs, not at
// the size of the photo), loaded and turned into an opaque face texture by a worker on
// the process's thread pool, one temporary file per worker, deleted as soon as the
// picture is loaded. The scene window's thread starts a batch as soon as it knows the
// pictures and goes on answering its messages; each worker posts kPictureReadyMessage to
// the window when a picture is done, and the window takes the textures as they come. No
// worker ever touches OpenGL, the window's messages or the face slots themselves. A
// batch that goes away stops its workers at their next band of rows and waits for them,
// so nothing of it outlives it: no running worker, no texture, no file.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "package/FaceTexture.h"
#include "package/PackedDib.h"
#include "package/ScopedWin.h"
#include "scene/FaceSlots.h"
#include "scene/ImageTempPath.h"

namespace scene {

// Posted to the batch's window each time a worker is done with a picture.
inline constexpr UINT kPictureReadyMessage = WM_APP + 1;

struct PictureJob {
  int slot;
  std::uint32_t offset;  // of the picture's stream in the package
  bool operator==(const PictureJob&) const = default;
};

// A picture the batch is done with, and the texture made of it: empty when the picture
// could not be read.
struct DonePicture {
  PictureJob job;
  package::FaceTexture texture;
};

class PictureBatch {
 public:
  // Starts extracting and loading every job's picture, decoded only as large as a face
  // texture of at most `edgeLimit` texels needs; each worker decodes into its own file
  // of `tempPaths`. Every picture done is announced to `window`.
  PictureBatch(const char* packagePath, const ImageTempPaths& tempPaths, std::vector<PictureJob> jobs,
               std::int32_t edgeLimit, HWND window);
  // Stops the workers and waits for them; frees whatever nobody took.
  ~PictureBatch();
  PictureBatch(const PictureBatch&) = delete;
  PictureBatch& operator=(const PictureBatch&) = delete;

  // Lets the workers go on from loaded pictures to face textures.
  void StartTextures(const TextureTarget& target);
  // The pictures done since the last call, in the order they got done; never waits.
  std::vector<DonePicture> TakeDone();
  // Every picture has been taken.
  bool IsComplete() const { return taken_ == pictures_.size(); }

 private:
  struct Picture {
    PictureJob job;
    package::PackedDib dib;
    package::FaceTexture texture;
  };

  void Work(std::stop_token stop, const char* tempPath);
  void MarkDone(std::size_t picture);

  std::string packagePath_;
  std::int32_t edgeLimit_;
  HWND window_;
  std::vector<Picture> pictures_;
  std::atomic<std::size_t> nextPicture_{0};
  std::atomic<std::size_t> nextWorker_{0};  // which of the temporary files the next worker takes
  std::mutex doneLock_;
  std::vector<std::size_t> done_;  // pictures in the order they got done; guarded by doneLock_
  std::size_t taken_ = 0;
  std::promise<std::optional<TextureTarget>> targetPromise_;
  std::shared_future<std::optional<TextureTarget>> target_;
  bool targetGiven_ = false;
  const ImageTempPaths tempPaths_;  // a copy: the workers use it to the end
  std::stop_source stop_;
  package::PoolWork workers_;  // last: it goes first, before what its workers use
};

}  // namespace scene
