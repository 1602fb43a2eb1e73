#include "scene/PictureBatch.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "package/ImageExtract.h"

namespace scene {

namespace {

// One worker per picture, but no more than the processors can run at once: every
// worker holds a whole decoded picture, so extra ones would only add memory.
std::size_t WorkerCount(std::size_t pictures) {
  const auto processors = static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency()));
  return std::min({pictures, processors, static_cast<std::size_t>(kPictureWorkerLimit)});
}

void ReleaseSection(package::FaceTexture& texture) {
  if (texture.section) DeleteObject(texture.section);
  texture = {};
}

}  // namespace

PictureBatch::PictureBatch(const char* packagePath, const ImageTempPaths& tempPaths,
                           std::vector<PictureJob> jobs)
    : packagePath_(packagePath), target_(targetPromise_.get_future().share()), tempPaths_(tempPaths) {
  pictures_.reserve(jobs.size());
  done_.reserve(jobs.size());
  for (const PictureJob& job : jobs) pictures_.push_back({job, nullptr, {}});
  const std::size_t workers = WorkerCount(pictures_.size());
  try {
    for (std::size_t w = 0; w < workers; ++w) workers_.emplace_back(&PictureBatch::Work, this, tempPaths_[w]);
  } catch (const std::system_error&) {
    // The workers that did start share the pictures; with none, CollectNext does the work.
  }
}

PictureBatch::~PictureBatch() {
  if (!targetGiven_) targetPromise_.set_value(std::nullopt);
  Join();
  for (Picture& picture : pictures_) {
    if (picture.dib) package::FreePackedDib(picture.dib);
    ReleaseSection(picture.texture);
  }
}

void PictureBatch::StartTextures(const TextureTarget& target) {
  targetGiven_ = true;
  targetPromise_.set_value(target);
}

std::optional<int> PictureBatch::CollectNext(FaceSlots& slots) {
  if (collected_ == pictures_.size()) return std::nullopt;
  if (workers_.empty() && nextPicture_ < pictures_.size()) Work(tempPaths_[0]);
  Picture& picture = pictures_[WaitForDone(collected_++)];
  FaceSlot& slot = slots[static_cast<std::size_t>(picture.job.slot)];
  slot.texture = std::exchange(picture.texture, {});
  slot.picture = picture.job.offset;
  return picture.job.slot;
}

// Takes pictures until none is left: each is decoded and loaded at once, and made a
// texture as soon as the scene's context has told what a texture may be.
void PictureBatch::Work(const char* tempPath) {
  for (std::size_t i = nextPicture_++; i < pictures_.size(); i = nextPicture_++) {
    Picture& picture = pictures_[i];
    if (package::ExtractImage(packagePath_.c_str(), tempPath, static_cast<std::int32_t>(picture.job.offset)))
      picture.dib = package::LoadPackedDib(tempPath);
    const std::optional<TextureTarget>& target = target_.get();
    if (target && picture.dib) MakeOpaqueFaceTexture(*target, picture.dib, picture.texture);
    MarkDone(i);
  }
  // The decoded pictures are not left in the temp folder.
  DeleteFileA(tempPath);
}

void PictureBatch::MarkDone(std::size_t picture) {
  {
    std::lock_guard<std::mutex> lock(doneLock_);
    done_.push_back(picture);
  }
  pictureDone_.notify_one();
}

std::size_t PictureBatch::WaitForDone(std::size_t n) {
  std::unique_lock<std::mutex> lock(doneLock_);
  pictureDone_.wait(lock, [this, n] { return done_.size() > n; });
  return done_[n];
}

void PictureBatch::Join() {
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

}  // namespace scene
