// A bounded, seeded run of damaged HEIC and WebP files through the package writer's
// preparation, which hands them to libheif with libde265 and to libwebp: nothing may
// crash or hang, and whatever is taken must be a stream the saver decodes. Each is asked
// for a caption of its date and name, so that the damage reaches the EXIF blocks too. The seed
// makes every run the same, so a failure names a case that can be replayed.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/Damage.h"
#include "tests/writer/PhotoFixtures.h"
#include "writer/PackageWriter.h"
#include "writer/PicturePreparation.h"

namespace {

constexpr std::uint32_t kSeed = 20270101;
constexpr int kDamagedFilesOfEachKind = 500;

struct Outcome {
  int taken = 0;
  int refused = 0;
};

Outcome PrepareDamaged(const std::vector<const char*>& seeds, testing_support::Damage& damage) {
  std::vector<photo_fixtures::Stream> files;
  for (const char* name : seeds) files.push_back(photo_fixtures::MadePictureFile(name));
  packwriter::PrepareOptions captioned;
  captioned.caption.content = packwriter::CaptionContent::kDateAndName;
  captioned.name = "damaged";
  Outcome outcome;
  for (int i = 0; i < kDamagedFilesOfEachKind; ++i) {
    const auto prepared = packwriter::PreparePicture(damage.Apply(files[i % files.size()]), captioned);
    if (prepared.error) {
      ++outcome.refused;
      continue;
    }
    ++outcome.taken;
    EXPECT_EQ(packwriter::CheckJpegStream(prepared.stream), std::nullopt)
        << seeds[i % files.size()] << " case " << i << " was taken as a stream that does not decode";
  }
  return outcome;
}

TEST(PictureFormatMutation, DamagedHeifAndWebpFilesNeverCrash) {
  testing_support::Damage damage(kSeed);
  const Outcome heif = PrepareDamaged({"turned.heic", "ten-bit.heic", "alpha.heic", "dated.heic"}, damage);
  const Outcome webp =
      PrepareDamaged({"lossy-alpha.webp", "lossless-alpha.webp", "animated.webp", "digitized.webp"}, damage);
  std::printf("damaged HEIF files: %d taken, %d refused; damaged WebP files: %d taken, %d refused\n",
              heif.taken, heif.refused, webp.taken, webp.refused);
  // Most damage is seen; some lands where a decoder cannot tell (inside coded pixels).
  EXPECT_GT(heif.refused, kDamagedFilesOfEachKind / 2);
  EXPECT_GT(webp.refused, kDamagedFilesOfEachKind / 2);
}

}  // namespace
