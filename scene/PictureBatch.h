// The pictures of one creation or one slideshow reload, decoded side by side: each
// picture is extracted into a bitmap file, loaded and turned into an opaque face texture
// on a worker thread, one temporary file per worker. The scene window's thread starts a
// batch as soon as it knows the pictures, builds its rendering context meanwhile, and
// collects the textures when it needs them; no worker ever touches OpenGL, the window's
// messages or the face slots themselves. Once every texture is collected the workers
// still delete their files: the batch is kept until the next one or the teardown, so
// that waiting for that is never in the way of a frame.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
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
#include "scene/ImageTempPath.h"

namespace scene {

struct PictureJob {
  int slot;
  std::uint32_t offset;  // of the picture's stream in the package
};

class PictureBatch {
 public:
  // Starts extracting and loading every job's picture; each worker decodes into its own
  // file of `tempPaths` and deletes it when it has no job left.
  PictureBatch(const char* packagePath, const ImageTempPaths& tempPaths, std::vector<PictureJob> jobs);
  // Waits for the workers and frees whatever no slot took.
  ~PictureBatch();
  PictureBatch(const PictureBatch&) = delete;
  PictureBatch& operator=(const PictureBatch&) = delete;

  // Lets the workers go on from loaded pictures to face textures.
  void StartTextures(const TextureTarget& target);
  // Waits for the next picture to be done, in the order they get done, and gives its
  // texture to its job's slot, which is empty (a picture that could not be read leaves
  // it empty). Returns that slot; nothing once every picture is collected.
  // StartTextures must have been called.
  std::optional<int> CollectNext(FaceSlots& slots);

 private:
  struct Picture {
    PictureJob job;
    package::PackedDib dib = nullptr;
    package::FaceTexture texture;
  };

  void Work(const char* tempPath);
  void MarkDone(std::size_t picture);
  // The n-th picture to get done (counting from 0), once it is.
  std::size_t WaitForDone(std::size_t n);
  void Join();

  std::string packagePath_;
  std::vector<Picture> pictures_;
  std::atomic<std::size_t> nextPicture_{0};
  std::mutex doneLock_;
  std::condition_variable pictureDone_;
  std::vector<std::size_t> done_;  // pictures in the order they got done; guarded by doneLock_
  std::size_t collected_ = 0;
  std::promise<std::optional<TextureTarget>> targetPromise_;
  std::shared_future<std::optional<TextureTarget>> target_;
  bool targetGiven_ = false;
  std::vector<std::thread> workers_;
  const ImageTempPaths tempPaths_;  // a copy: the workers use it to the end
};

}  // namespace scene
