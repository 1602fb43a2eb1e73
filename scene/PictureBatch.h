// The pictures of one creation or one slideshow reload, decoded side by side: each
// picture is decoded straight into memory (at the size its face texture needs, not at
// the size of the photo) and turned into an opaque face texture on a worker thread; no
// picture passes through a file. The scene window's thread starts a batch as soon as it
// knows the pictures and goes on answering its messages; each worker posts
// kPictureReadyMessage to the window when a picture is done, and the window takes the
// textures as they come. No worker ever touches OpenGL, the window's messages or the
// face slots themselves. A batch that goes away stops its workers at their next band of
// rows and waits for them, so nothing of it outlives it: no thread, no picture, no
// texture.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "package/FaceTexture.h"
#include "package/PackedDib.h"
#include "scene/FaceSlots.h"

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
  // Starts decoding every job's picture, only as large as a face texture of at most
  // `edgeLimit` texels needs. Every picture done is announced to `window`.
  PictureBatch(const char* packagePath, std::vector<PictureJob> jobs, std::int32_t edgeLimit, HWND window);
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

  void Work(std::stop_token stop);
  void MarkDone(std::size_t picture);

  std::string packagePath_;
  std::int32_t edgeLimit_;
  HWND window_;
  std::vector<Picture> pictures_;
  std::atomic<std::size_t> nextPicture_{0};
  std::mutex doneLock_;
  std::vector<std::size_t> done_;  // pictures in the order they got done; guarded by doneLock_
  std::size_t taken_ = 0;
  std::promise<std::optional<TextureTarget>> targetPromise_;
  std::shared_future<std::optional<TextureTarget>> target_;
  bool targetGiven_ = false;
  std::vector<std::jthread> workers_;  // last: they go first, before what they use
};

}  // namespace scene
