#include "scene/PictureBatch.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "package/ImageExtract.h"
#include "package/PackageLayout.h"

namespace scene {

namespace {

// Never more workers than face slots: no batch holds more pictures.
constexpr std::size_t kPictureWorkerLimit = package::kFaceSlotCount;

// Beyond a few decoders, starting their threads costs more than they save.
constexpr std::size_t kDecodersPerPictureLimit = 4;

std::size_t Processors() {
  return static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// One worker per picture, but no more than the processors can run at once: every
// worker holds a whole decoded picture, so extra ones would only add memory.
std::size_t WorkerCount(std::size_t pictures) {
  return std::min({pictures, Processors(), kPictureWorkerLimit});
}

// The processors that one picture each leaves over go to more decoders for each
// picture, which share its slices: a few large photos then keep them all busy.
int DecodersPerPicture(std::size_t pictures) {
  return static_cast<int>(
      std::clamp<std::size_t>(Processors() / std::max<std::size_t>(pictures, 1), 1, kDecodersPerPictureLimit));
}

}  // namespace

PictureBatch::PictureBatch(const char* packagePath, std::vector<PictureJob> jobs, std::int32_t edgeLimit,
                           HWND window)
    : packagePath_(packagePath),
      edgeLimit_(edgeLimit),
      window_(window),
      target_(targetPromise_.get_future().share()) {
  pictures_.reserve(jobs.size());
  done_.reserve(jobs.size());
  for (const PictureJob& job : jobs) pictures_.push_back({job, nullptr, {}});
  const std::size_t workers = WorkerCount(pictures_.size());
  try {
    for (std::size_t w = 0; w < workers; ++w)
      workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
  } catch (const std::system_error&) {
    // The workers that did start share the pictures; with none, StartTextures does the work.
  }
}

PictureBatch::~PictureBatch() {
  for (std::jthread& worker : workers_) worker.request_stop();
  if (!targetGiven_) targetPromise_.set_value(std::nullopt);
  workers_.clear();  // joins them
}

void PictureBatch::StartTextures(const TextureTarget& target) {
  targetGiven_ = true;
  targetPromise_.set_value(target);
  if (workers_.empty()) Work({});
}

std::vector<DonePicture> PictureBatch::TakeDone() {
  std::vector<std::size_t> done;
  {
    std::lock_guard<std::mutex> lock(doneLock_);
    done.assign(done_.begin() + static_cast<std::ptrdiff_t>(taken_), done_.end());
  }
  taken_ += done.size();
  std::vector<DonePicture> pictures;
  for (const std::size_t i : done) pictures.push_back({pictures_[i].job, std::move(pictures_[i].texture)});
  return pictures;
}

// Takes pictures until none is left or the batch stops: each is decoded at once, and made
// a texture as soon as the scene's context has told what a texture may be.
void PictureBatch::Work(std::stop_token stop) {
  const package::ExtractOptions options{edgeLimit_, stop, DecodersPerPicture(pictures_.size())};
  for (std::size_t i = nextPicture_++; i < pictures_.size() && !stop.stop_requested(); i = nextPicture_++) {
    Picture& picture = pictures_[i];
    // Each picture maps the package for itself, and unmaps it once decoded: one view for
    // the batch, which lives as long as the scene shows its pictures, would keep every
    // page read of every photo resident.
    picture.dib =
        package::ExtractPackedDib(packagePath_.c_str(), static_cast<std::int32_t>(picture.job.offset), options);
    const std::optional<TextureTarget>& target = target_.get();
    if (target && picture.dib && !stop.stop_requested())
      MakeOpaqueFaceTexture(*target, picture.dib, picture.texture);
    picture.dib.reset();
    MarkDone(i);
  }
}

void PictureBatch::MarkDone(std::size_t picture) {
  {
    std::lock_guard<std::mutex> lock(doneLock_);
    done_.push_back(picture);
  }
  PostMessageA(window_, kPictureReadyMessage, 0, 0);
}

}  // namespace scene
