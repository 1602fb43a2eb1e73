// The date a photo was taken, read from the EXIF block of a JPEG, HEIC or WebP file, and
// the forms a caption writes it in. EXIF blocks come from cameras, phones and anyone who
// edits a file, so the reader is run on damaged ones with the block's end against memory
// that may not be read: any read beyond it fails the test at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/writer/PhotoFixtures.h"
#include "writer/Exif.h"
#include "writer/JpegEncoder.h"
#include "writer/PicturePreparation.h"

namespace {

using namespace photo_fixtures;
using packwriter::CalendarDate;
using packwriter::DateFormat;
using packwriter::ExifFacts;
using packwriter::kDamagedExifBlock;
using packwriter::kDamagedExifDate;
using packwriter::kNoExifDate;

// Nineteen characters, and ExifBlock adds a NUL, so the date takes 20 bytes and its text is stored
// outside the directory entry. The offset and count cases below rely on that.
constexpr char kJuly14[] = "2025:07:14 09:30:00";
constexpr CalendarDate kJuly14Date{2025, 7, 14};

// A copy of the bytes that ends where readable memory ends: the next page is no-access.
class Fenced {
 public:
  // Copies the bytes flush against a no-access page, so a read even one byte past the end faults
  // instead of returning whatever lies there. VirtualProtect works on whole pages, so the fence
  // needs a page of its own after the readable ones.
  explicit Fenced(const Stream& bytes) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    // Rounds the size up to whole pages and adds one more, so an empty block still has readable
    // memory before the fence. With 4096-byte pages, 94 bytes give 4096 + 4096 = 8192, and 0 bytes
    // give 4096.
    const std::size_t readable = (bytes.size() + page - 1) / page * page + page;
    base_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, readable + page, MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(base_ + readable, page, PAGE_NOACCESS, &old);
    // Aligns the end of the data, not its start, with the fence. 94 bytes in 8192 readable ones
    // start at 8098; an empty block starts on the fence itself, where no byte may be read.
    data_ = base_ + readable - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  // MEM_RELEASE takes the base address VirtualAlloc returned and a size of 0, so base_ is kept
  // apart from data_. Copying is deleted because two owners would release the same memory twice.
  ~Fenced() { VirtualFree(base_, 0, MEM_RELEASE); }
  Fenced(const Fenced&) = delete;
  Fenced& operator=(const Fenced&) = delete;
  ExifFacts Read() const { return packwriter::ReadExif(data_, size_); }

 private:
  std::uint8_t* base_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Takes the block by value, so a freshly built one is changed and handed back without touching
// another. `tiffAt` counts from the TIFF structure, not from the start of the block.
Stream Damaged(Stream block, std::size_t tiffAt, std::uint32_t value, int bytes, bool bigEndian) {
  PutExifNumber(block, tiffAt, value, bytes, bigEndian);
  return block;
}

// Runs each case in both byte orders. The table pins down two different answers when there is no
// date: kNoExifDate where none was recorded, and kDamagedExifDate or kDamagedExifBlock where
// something is there but cannot be used.
TEST(PhotoDate, TheDateTakenIsReadFromEveryWellFormedOrDamagedExifBlock) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; building the block
    // on demand lets one row serve both byte orders.
    Stream (*block)(bool bigEndian);
    std::optional<CalendarDate> date;
    const char* whyNone;
  };
  using D = ExifDates;
  const Case cases[] = {
      {"DateTimeOriginal",
       [](bool be) {
         return ExifBlock(1, D{kJuly14, {}}, be);
       },
       kJuly14Date, ""},
      {"only DateTimeDigitized",
       [](bool be) {
         // With no original date, the digitized one becomes the first entry of the EXIF directory.
         // 2024 is a leap year, so its 29 February has to be accepted, unlike that of 2023 further
         // down.
         return ExifBlock(1, D{{}, "2024:02:29 18:00:00"}, be);
       },
       CalendarDate{2024, 2, 29}, ""},
      {"both: the original counts",
       [](bool be) {
         return ExifBlock(1, D{kJuly14, "2025:07:20 10:00:00"}, be);
       },
       kJuly14Date, ""},
      {"a damaged original gives way to the digitized date",
       [](bool be) {
         // Month 13 and day 40 are both out of range, so the second date has to be used instead of
         // reporting damage.
         return ExifBlock(1, D{"2025:13:40 09:30:00", kJuly14}, be);
       },
       kJuly14Date, ""},
      {"dashes between the parts of the day",
       [](bool be) {
         return ExifBlock(1, D{"2025-07-14 09:30", {}}, be);
       },
       kJuly14Date, ""},
      {"without the Exif signature, as WebP stores it",
       [](bool be) {
         const Stream block = ExifBlock(1, D{kJuly14, {}}, be);
         // Drops the six signature bytes, so the block starts directly with the byte order mark of
         // the TIFF structure.
         return Stream(block.begin() + kExifTiffAt, block.end());
       },
       kJuly14Date, ""},
      {"no date tag", [](bool be) { return ExifBlock(6, D{}, be); }, std::nullopt, kNoExifDate},
      {"blanks: the camera did not know",
       [](bool be) {
         return ExifBlock(1, D{"    :  :     :  :  ", {}}, be);
       },
       std::nullopt, kNoExifDate},
      {"zeros: the camera did not know",
       [](bool be) {
         return ExifBlock(1, D{"0000:00:00 00:00:00", {}}, be);
       },
       std::nullopt, kNoExifDate},
      {"29 February of a common year",
       [](bool be) {
         return ExifBlock(1, D{"2023:02:29 12:00:00", {}}, be);
       },
       std::nullopt, kDamagedExifDate},
      {"letters for the month",
       [](bool be) {
         return ExifBlock(1, D{"2025:JL:14 09:30:00", {}}, be);
       },
       std::nullopt, kDamagedExifDate},
      {"too short to be a date",
       [](bool be) {
         return ExifBlock(1, D{"2025:07", {}}, be);
       },
       std::nullopt, kDamagedExifDate},
      {"a date that is not text",
       [](bool be) {
         // Changes the entry's type from 2 (ASCII) to 3 (SHORT); its count and offset still point
         // at a perfectly good date text.
         return Damaged(ExifBlock(1, D{kJuly14, {}}, be), kExifFirstDateEntryAt + 2, 3, 2, be);
       },
       std::nullopt, kDamagedExifDate},
      {"the date's text beyond the block",
       [](bool be) {
         // The TIFF structure with one date is 88 bytes long, so offset 5000 lies far outside it.
         return Damaged(ExifBlock(1, D{kJuly14, {}}, be), kExifFirstDateEntryAt + 8, 5000, 4, be);
       },
       std::nullopt, kDamagedExifDate},
      {"the date's text where offset and count wrap round",
       [](bool be) {
         // In 32 bits, 0xFFFFFFF0 plus the count of 20 wraps round to 4, which looks as if it were
         // inside the block. A bounds check that adds the two in 32 bits would let it through.
         return Damaged(ExifBlock(1, D{kJuly14, {}}, be), kExifFirstDateEntryAt + 8, 0xFFFFFFF0u, 4, be);
       },
       std::nullopt, kDamagedExifDate},
      {"the date's count beyond the block",
       [](bool be) {
         // The offset stays a valid 68 and only the count is huge; 68 + 0xFFFFFFFF wraps round to
         // 67 in 32 bits.
         return Damaged(ExifBlock(1, D{kJuly14, {}}, be), kExifFirstDateEntryAt + 4, 0xFFFFFFFFu, 4, be);
       },
       std::nullopt, kDamagedExifDate},
      {"the EXIF directory beyond the block",
       [](bool be) {
         return Damaged(ExifBlock(1, D{kJuly14, {}}, be), kExifPointerValueAt, 90000, 4, be);
       },
       std::nullopt, kDamagedExifBlock},
      {"the EXIF directory pointing back at the first one",
       [](bool be) {
         // The first directory is then read as the EXIF one. It is well formed but holds no date
         // tag, so the answer is a missing date, not damage.
         return Damaged(ExifBlock(1, D{kJuly14, {}}, be), kExifPointerValueAt, kExifFirstIfdAt, 4, be);
       },
       std::nullopt, kNoExifDate},
      {"an EXIF directory that claims 65535 entries",
       [](bool be) {
         // The entries claimed would run far past the block, but the real date entry comes first
         // and its text is intact, so the date is still expected.
         return Damaged(ExifBlock(1, D{kJuly14, {}}, be), kExifIfdAt, 0xFFFF, 2, be);
       },
       kJuly14Date, ""},
      {"the first directory beyond the block",
       [](bool be) {
         // Offset 4 of the TIFF header holds the position of the first directory, normally 8.
         return Damaged(ExifBlock(1, D{kJuly14, {}}, be), 4, 0x7FFFFFFF, 4, be);
       },
       std::nullopt, kDamagedExifBlock},
      {"no TIFF mark",
       [](bool be) {
         // Bytes 2 and 3 of the TIFF header must hold 42; 43 makes the structure unrecognisable
         // even though the rest is intact.
         return Damaged(ExifBlock(1, D{kJuly14, {}}, be), 2, 43, 2, be);
       },
       std::nullopt, kDamagedExifBlock},
      {"cut inside the TIFF header",
       [](bool be) {
         const Stream block = ExifBlock(1, D{kJuly14, {}}, be);
         // Leaves five of the eight header bytes, so the offset of the first directory is itself
         // cut after one byte.
         return Stream(block.begin(), block.begin() + kExifTiffAt + 5);
       },
       std::nullopt, kDamagedExifBlock},
      {"cut inside the date's text",
       [](bool be) {
         const Stream block = ExifBlock(1, D{kJuly14, {}}, be);
         // The text is the last thing in the block: it should run from 68 to 88, but only 84 bytes
         // of the TIFF structure remain. The directory stays whole, so the date is damaged and not
         // the block.
         return Stream(block.begin(), block.end() - 4);
       },
       std::nullopt, kDamagedExifDate},
  };
  for (const Case& c : cases) {
    for (const bool bigEndian : {false, true}) {
      const std::string name = std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian");
      // The fenced copy is released at the end of this statement, so the facts used below must not
      // point into it.
      const ExifFacts facts = Fenced(c.block(bigEndian)).Read();
      EXPECT_EQ(facts.dateTaken.date, c.date) << name;
      EXPECT_EQ(facts.dateTaken.whyNone, c.whyNone) << name;
    }
  }
  EXPECT_EQ(Fenced(ExifBlock(6, {kJuly14, {}}, true)).Read().orientation, 6) << "read beside the date";
}

// Bytes changed at random anywhere in a block: whatever the reader makes of them, it reads
// nothing beyond the block and finds only days of the calendar.
TEST(PhotoDate, RandomlyDamagedBlocksAreReadWithinTheirBounds) {
  // The fixed seed gives the same sequence of damage on each run, so a failing round can be
  // repeated.
  std::mt19937 random(37);
  for (const bool bigEndian : {false, true}) {
    // Both dates are present, so random changes can also hit the step from the original to the
    // digitized one.
    const Stream block = ExifBlock(6, {kJuly14, "2024:02:29 18:00:00"}, bigEndian);
    for (int round = 0; round < 1500; ++round) {
      Stream damaged = block;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < changes; ++k)
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      // Cuts 0 to 7 bytes off the end, which can shorten the last date's text. The block is 126
      // bytes long, so it never becomes empty.
      damaged.resize(damaged.size() - random() % 8);
      const ExifFacts facts = Fenced(damaged).Read();
      // Finding no date is a valid outcome for a damaged block; the round has then already shown
      // that no read crossed the fence.
      if (!facts.dateTaken.date) continue;
      const CalendarDate d = *facts.dateTaken.date;
      EXPECT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31) << round;
    }
  }
}

// The two dates are chosen to tell the forms apart: 14 cannot be a month, so swapped day and month
// show up, and the 9th of February shows which forms pad with a zero and which do not.
TEST(PhotoDate, DatesAreWrittenInEachForm) {
  struct Case {
    DateFormat format;
    const char* july14;
    const char* february9;
  };
  const Case cases[] = {
      {DateFormat::kLong, "14 July 2025", "9 February 2024"},
      {DateFormat::kLongUs, "July 14, 2025", "February 9, 2024"},
      {DateFormat::kIso, "2025-07-14", "2024-02-09"},
      {DateFormat::kDotted, "14.07.2025", "09.02.2024"},
      {DateFormat::kSlashedDayFirst, "14/07/2025", "09/02/2024"},
      {DateFormat::kSlashedMonthFirst, "07/14/2025", "02/09/2024"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packwriter::FormatDate(kJuly14Date, c.format), c.july14);
    EXPECT_EQ(packwriter::FormatDate({2024, 2, 9}, c.format), c.february9);
  }
  // What --help and the error messages show of each form is what it writes.
  for (const auto& known : packwriter::kDateFormats)
    EXPECT_EQ(packwriter::FormatDate(kJuly14Date, known.format), known.example) << known.name;
}

// Each kind of file that carries EXIF gives its date to a caption; a photo without one
// gets none and stays as it was stored, and the writer's line says why.
TEST(PhotoDate, JpegHeicAndWebpPhotosAreCaptionedWithTheirDate) {
  // Large enough to carry a caption, unlike the 64 x 48 picture at the end of this test. It has no
  // EXIF block of its own, so it also serves as the case without a date.
  const Stream jpeg = packwriter::EncodeJpeg(CornerMarkers(320, 240, kTopLeft, kTopRight));
  struct Case {
    const char* name;
    Stream file;
    // Only a part of the writer's line; it is searched for, so the line may say more around it.
    const char* said;
  };
  const Case cases[] = {
      {"JPEG, little-endian EXIF", WithExif(jpeg, ExifBlock(1, {kJuly14, {}}, false)),
       "captioned with \"14 July 2025\""},
      {"JPEG, big-endian EXIF, lying on its side", WithExif(jpeg, ExifBlock(6, {{}, kJuly14}, true)),
       "turned upright, captioned with \"14 July 2025\""},
      {"HEIC, DateTimeOriginal", MadePictureFile("dated.heic"), "captioned with \"14 July 2025\""},
      {"WebP, only DateTimeDigitized", MadePictureFile("digitized.webp"),
       "captioned with \"29 February 2024\""},
      {"JPEG without EXIF", jpeg, "kept losslessly, no date caption: the photo has no EXIF date"},
      {"JPEG with a damaged date", WithExif(jpeg, ExifBlock(1, {"2025:00:14 09:30:00", {}}, false)),
       "kept losslessly, no date caption: its EXIF date is damaged"},
      {"HEIC without EXIF", MadePictureFile("alpha.heic"), "no date caption: the photo has no EXIF date"},
      {"PNG", PngBytes(CornerMarkers(320, 240, kTopLeft, kTopRight)),
       "no date caption: the photo has no EXIF date"},
  };
  const packwriter::PrepareOptions byDate{.caption = {packwriter::CaptionContent::kDate}};
  for (const Case& c : cases) {
    const auto prepared = packwriter::PreparePicture(c.file, byDate);
    // The error is dereferenced only when the assertion fails, which is exactly when there is one.
    // A failure ends the whole test, so later cases do not run.
    ASSERT_FALSE(prepared.error) << c.name << ": " << *prepared.error;
    EXPECT_NE(prepared.what.find(c.said), std::string::npos) << c.name << ": " << prepared.what;
  }
  // This photo has a valid date, so its size is the only reason left for it to get no caption.
  const Stream thumbnail = WithExif(packwriter::EncodeJpeg(CornerMarkers(64, 48, kTopLeft, kTopRight)),
                                    ExifBlock(1, {kJuly14, {}}, true));
  EXPECT_NE(packwriter::PreparePicture(thumbnail, byDate).what.find("too small for a caption"),
            std::string::npos);
  // Without caption options even a dated photo must pass with no word about captions, neither one
  // written nor a reason for leaving it out.
  const auto unasked = packwriter::PreparePicture(WithExif(jpeg, ExifBlock(1, {kJuly14, {}}, false)), {});
  EXPECT_EQ(unasked.what.find("caption"), std::string::npos) << unasked.what;
}

}  // namespace
