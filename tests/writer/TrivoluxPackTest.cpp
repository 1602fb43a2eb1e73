// Runs the real TrivoluxPack.exe as a user would and reads what it wrote with the
// saver's own package reader.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "package/PackageReader.h"
#include "package/ScopedWin.h"
#include "scene/SceneRules.h"
#include "tests/package/PictureFixtures.h"
#include "tests/support/TestFiles.h"
#include "tests/writer/JpegMarkers.h"
#include "tests/writer/PhotoFixtures.h"
#include "writer/JpegDecoder.h"
#include "writer/JpegEncoder.h"
#include "writer/PackageWriter.h"
#include "writer/TextEncoding.h"

namespace {

using testing_support::ScratchFolder;
using Stream = std::vector<std::uint8_t>;

struct ToolRun {
  DWORD exitCode = 0;
  std::string output;       // stdout and stderr together
  std::size_t peakMiB = 0;  // the most memory the process held at once (RunToolWithin only)
};

std::string ToolPath() {
  std::string relative = TRIVOLUX_PACK_RELATIVE_PATH;
  for (char& c : relative) {
    if (c == '/') c = '\\';
  }
  return testing_support::ProgramFolder() + "\\" + relative;
}

// Arguments go to the tool in UTF-16, as a shell passes names beyond the code page.
void AppendQuoted(std::wstring& commandLine, const std::string& arg) {
  if (!commandLine.empty()) commandLine += L' ';
  commandLine.append(1, L'"').append(packwriter::WideFromUtf8(arg)).append(1, L'"');
}

// Files named in UTF-8, beyond the ANSI code page too.
void WriteNamed(const std::string& path, const Stream& bytes) {
  const HANDLE file = CreateFileW(packwriter::WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// A scoped handle: pipes and process handles each have one owner here, which a move
// hands on (never a copy, which would close the handle twice).
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  Handle(Handle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
  Handle& operator=(Handle&&) = delete;
  ~Handle() {
    if (h) CloseHandle(h);
  }
};

// The tool started with its output in a pipe; the process and the pipe's read end are
// owned here.
struct RunningTool {
  Handle process, thread, output;
  bool started = false;
};

RunningTool StartTool(const std::vector<std::string>& args) {
  std::wstring commandLine;
  AppendQuoted(commandLine, ToolPath());
  for (const auto& arg : args) AppendQuoted(commandLine, arg);

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  RunningTool tool;
  Handle writeEnd;
  EXPECT_TRUE(CreatePipe(&tool.output.h, &writeEnd.h, &inherit, 0));
  SetHandleInformation(tool.output.h, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd.h;
  startup.hStdError = writeEnd.h;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "cannot start " << packwriter::Utf8FromWide(commandLine);
    return tool;
  }
  tool.process.h = process.hProcess;
  tool.thread.h = process.hThread;
  tool.started = true;
  return tool;
}

ToolRun RunTool(const std::vector<std::string>& args) {
  RunningTool tool = StartTool(args);
  ToolRun run;
  if (!tool.started) return run;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(tool.output.h, buffer, sizeof buffer, &got, nullptr) && got > 0)
    run.output.append(buffer, got);
  WaitForSingleObject(tool.process.h, 60000);
  GetExitCodeProcess(tool.process.h, &run.exitCode);
  return run;
}

constexpr DWORD kMemoryPollMs = 1;

// RunTool for a run that might never end, watching its memory: one still running after
// `milliseconds` is ended, and its exit code is then STILL_ACTIVE.
ToolRun RunToolWithin(const std::vector<std::string>& args, DWORD milliseconds) {
  RunningTool tool = StartTool(args);
  ToolRun run;
  if (!tool.started) return run;
  // Under Wine a process that has ended tells no more of its memory: its high-water mark
  // is read while it runs, the last reading before its end standing for the whole run.
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(tool.process.h, kMemoryPollMs) == WAIT_TIMEOUT) {
    PROCESS_MEMORY_COUNTERS memory{sizeof memory};
    if (GetProcessMemoryInfo(tool.process.h, &memory, sizeof memory))
      run.peakMiB = std::max(run.peakMiB, memory.PeakWorkingSetSize >> 20);
    if (GetTickCount() - start < milliseconds) continue;
    TerminateProcess(tool.process.h, STILL_ACTIVE);
    WaitForSingleObject(tool.process.h, 30000);
    break;
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(tool.output.h, buffer, sizeof buffer, &got, nullptr) && got > 0)
    run.output.append(buffer, got);
  GetExitCodeProcess(tool.process.h, &run.exitCode);
  return run;
}

Stream EntryBytes(const Stream& file, package::PackageFile& reader, std::uint32_t entry) {
  const std::uint32_t at = reader.DirectoryPosition() + entry * package::kDirectoryEntrySize;
  std::uint32_t size = 0;
  reader.ReadAt(at + package::kDirectoryEntrySizeFieldAt, &size, sizeof size);
  const std::uint32_t offset = reader.ReadImageOffset(reader.DirectoryPosition(), entry);
  if (offset == 0 || offset + size > file.size()) return {};
  return Stream(file.begin() + offset, file.begin() + offset + size);
}

Stream ColourJpeg() {
  packwriter::RgbImage image(16, 16);
  std::fill(image.rgb.begin(), image.rgb.end(), 120);
  return packwriter::EncodeJpeg(image);
}

TEST(TrivoluxPack, WritesWhatTheCommandLineSays) {
  ScratchFolder folder;
  const std::string photo = folder.File("photo.jpg");
  testing_support::WriteBytes(photo, ColourJpeg());
  const std::string out = folder.File("Night Sky.dat");

  const ToolRun run =
      RunTool({out, "--shape", "slideshow", "--title", "Night Sky", "--banner", "Hello there", "--fkey",
               "3=http://f3.example", "--turn-step", "-9", "--keep-order", "--picture", photo, "--no-picture",
               "--demo-pictures", "2", "--demo-size", "32x24"});
  ASSERT_EQ(run.exitCode, 0u) << run.output;

  const Stream bytes = testing_support::ReadBytes(out);
  package::PackageFile file(out.c_str());
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.ReadTitle().text, "Night Sky");
  EXPECT_EQ(file.ReadFixedText(package::kBannerText), "Hello there");
  EXPECT_EQ(file.ReadFixedText(package::FunctionKeyLinkField(VK_F3)), "http://f3.example");
  const auto settings = file.ReadSceneSettings();
  EXPECT_EQ(settings.shape, package::kSlideshow);
  EXPECT_EQ(settings.imageCount, 4);
  EXPECT_EQ(settings.turnStep, -9);
  EXPECT_TRUE(settings.keepOrder);
  EXPECT_EQ(EntryBytes(bytes, file, 0), testing_support::ReadBytes(photo));
  EXPECT_EQ(file.ReadImageOffset(file.DirectoryPosition(), 1), 0u);
  for (std::uint32_t k : {2u, 3u}) {
    const Stream demo = EntryBytes(bytes, file, k);
    EXPECT_EQ(packwriter::CheckJpegStream(demo), std::nullopt) << "demo picture " << k;
  }
  EXPECT_NE(EntryBytes(bytes, file, 2), EntryBytes(bytes, file, 3));
}

TEST(TrivoluxPack, WithoutOptionsWritesACubeOfDemoPictures) {
  ScratchFolder folder;
  const std::string out = folder.File("cube.dat");
  const ToolRun run = RunTool({out, "--demo-size", "64x64"});
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  const Stream bytes = testing_support::ReadBytes(out);
  package::PackageFile file(out.c_str());
  EXPECT_EQ(file.ReadSceneSettings().shape, package::kCube);
  for (std::uint32_t face = 0; face < package::kCube; ++face) {
    EXPECT_EQ(packwriter::CheckJpegStream(EntryBytes(bytes, file, face)), std::nullopt) << "face " << face;
  }
}

TEST(TrivoluxPack, BadInputWritesNothingAndSaysWhy) {
  ScratchFolder folder;
  const std::string cut = folder.File("cut.jpg");
  const Stream whole = packwriter::EncodeJpeg(picture_fixtures::Gradient(256, 256));
  testing_support::WriteBytes(cut, Stream(whole.begin(), whole.begin() + whole.size() / 2));
  std::vector<std::string> tooMany = {"--shape", "slideshow"};
  for (int k = 0; k < package::kMaxSlideshowImages + 1; ++k) tooMany.push_back("--no-picture");

  struct Case {
    std::vector<std::string> args;
    DWORD exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"--shape", "panel", "--picture", folder.File("missing.jpg"), "--no-picture"},
       1,
       "missing.jpg: there is no such file"},
      {{"--picture", folder.File("missing.jpg")}, 1, "a cube has 6 faces"},
      {{"--shape", "panel", "--picture", cut, "--no-picture"},
       1,
       "cut.jpg: the file ends before the picture does"},
      {{"--pictures", folder.File("no such folder")}, 1, "no such folder: there is no such folder"},
      {{"--pictures", cut}, 1, "cut.jpg: it is a file, not a folder"},
      {{"--pause", "600"}, 2, "--pause: 600 is outside 0..255"},
      {{"--banner", std::string(2049, 'b')}, 1, "--banner is 2049 bytes long; a package holds at most 2048"},
      {tooMany, 1, "1025 pictures"},
      {{"--clones", "3"}, 2, "--clones: 3 is outside 0..2"},
      {{"--title", std::string(101, 't')},
       1,
       "--title is 101 bytes long; a saver's title, which names its files, holds at most 100"},
      // A title that cannot name the saver's files is refused with the package, not later.
      {{"--title", "Summer: 2026"}, 1, "title \"Summer: 2026\" holds ':', which a file name cannot"},
      {{"--title", "Summer "}, 1, "begins or ends with a space or ends with a dot"},
      {{"--title", "aux"}, 1, "is a device name of Windows"},
      {{"--setup", folder.File("dist")}, 1, "--setup: the package needs a --title"},
      {{"--clones", "x"}, 2, "--clones: 'x' is not a whole number"},
      {{"--wobble"}, 2, "unknown option --wobble"},
      {{"--fit", "zoom"}, 2, "--fit: 'zoom' is none of blur, mat, crop, stretch"},
      {{"--mat-colour", "white"}, 2, "--mat-colour: 'white' is not RRGGBB"},
  };
  const std::string out = folder.File("out.dat");
  for (const Case& c : cases) {
    std::vector<std::string> args = {out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.message << " <- " << run.output;
    EXPECT_FALSE(testing_support::FileExists(out)) << c.message;
  }

  const std::string nowhere = folder.File("no such folder\\out.dat");
  const ToolRun lost = RunTool({nowhere, "--demo-size", "8x8"});
  EXPECT_EQ(lost.exitCode, 1u);
  EXPECT_NE(lost.output.find(nowhere + ": there is no folder " + folder.File("no such folder")),
            std::string::npos)
      << lost.output;
  const ToolRun unread = RunTool({"--show", out});
  EXPECT_NE(unread.output.find(out + ": there is no such file"), std::string::npos) << unread.output;
  const ToolRun device = RunToolWithin({"COM1", "--demo-size", "8x8"}, 20000);
  EXPECT_NE(device.output.find("COM1: the name is a device's"), std::string::npos) << device.output;

  const ToolRun one = RunTool({out, "--shape", "slideshow", "--demo-pictures", "1", "--demo-size", "8x8"});
  EXPECT_NE(one.output.find("with 1 picture, "), std::string::npos) << one.output;
  const ToolRun extractedNowhere = RunTool({"--extract", out, folder.File("no such folder\\pictures")});
  EXPECT_NE(
      extractedNowhere.output.find("there is no folder " + folder.File("no such folder") + " to make it in"),
      std::string::npos)
      << extractedNowhere.output;
}

// A device or a pipe as a picture would wait for input that never comes (a serial port,
// a pipe whose writer says nothing): each is refused before it is read.
TEST(TrivoluxPack, DevicesAndPipesAreRefusedUnread) {
  ScratchFolder folder;
  const char kPipe[] = "\\\\.\\pipe\\trivolux-pack-test";
  Handle silent;
  silent.h = CreateNamedPipeA(kPipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(silent.h, INVALID_HANDLE_VALUE);
  const std::string out = folder.File("out.dat");
  const std::vector<std::string> devices = {"COM1", "AUX", "COM1.jpg", folder.File("lpt1.png"), kPipe};
  for (const std::string& device : devices) {
    const ToolRun run = RunToolWithin({out, "--shape", "panel", "--picture", device, "--no-picture"}, 20000);
    EXPECT_EQ(run.exitCode, 1u) << device << " <- " << run.output;
    EXPECT_NE(run.output.find(device + ": cannot be taken: the name is a device's, not a file's on a disk"),
              std::string::npos)
        << run.output;
  }
  EXPECT_FALSE(testing_support::FileExists(out));
}

// An animated WebP of one frame, the 64x48 lossless picture that the build made, on a
// canvas of `width` x `height` pixels: the canvas takes nothing in the file.
Stream AnimationOnCanvas(int width, int height) {
  const Stream still = photo_fixtures::MadePictureFile("lossless-alpha.webp");
  const Stream frame(still.begin() + 12, still.end());  // its VP8L chunk
  const auto u24 = [](Stream& to, std::uint32_t value) {
    for (int k = 0; k < 3; ++k) to.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
  };
  const auto chunk = [](Stream& to, const char* fourCc, const Stream& body) {
    to.insert(to.end(), fourCc, fourCc + 4);
    for (int k = 0; k < 4; ++k) to.push_back(static_cast<std::uint8_t>(body.size() >> (8 * k)));
    to.insert(to.end(), body.begin(), body.end());
  };
  Stream canvas = {0x12, 0, 0, 0};  // animation and alpha
  u24(canvas, width - 1);
  u24(canvas, height - 1);
  Stream placed = {0, 0, 0, 0, 0, 0};  // at the top left corner
  u24(placed, 64 - 1);
  u24(placed, 48 - 1);
  u24(placed, 100);  // milliseconds
  placed.push_back(0);
  placed.insert(placed.end(), frame.begin(), frame.end());
  Stream body = {'W', 'E', 'B', 'P'};
  chunk(body, "VP8X", canvas);
  chunk(body, "ANIM", {0, 0, 0, 0, 0, 0});
  chunk(body, "ANMF", placed);
  Stream file;
  chunk(file, "RIFF", body);
  return file;
}

// Small files that claim large pictures, and a file larger than any picture: each is
// taken in memory near its picture's own size, or refused before any buffer of it is made.
TEST(TrivoluxPack, HostileFilesTakeNoMoreMemoryThanTheirPictures) {
  ScratchFolder folder;
  const Stream claiming =
      photo_fixtures::Claiming(packwriter::EncodeJpeg(picture_fixtures::Gradient(16, 16)), 30000, 4097);
  testing_support::WriteBytes(folder.File("claiming.jpg"), claiming);
  testing_support::WriteBytes(folder.File("canvas.webp"), AnimationOnCanvas(6000, 6000));
  testing_support::WriteBytes(folder.File("too-large.webp"), AnimationOnCanvas(16383, 16383));
  {
    const package::FileHandle huge(CreateFileA(folder.File("huge.jpg").c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER end{};
    end.QuadPart = 4ll << 30;  // nothing written: it reads as zeros and takes no room
    ASSERT_TRUE(SetFilePointerEx(huge.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(huge.get()));
  }
  const struct {
    const char* name;
    DWORD exitCode;
    const char* says;
    std::size_t mostMiB;
  } cases[] = {
      // Its RGB picture takes 103 MiB; the animation decoder's two canvases took 275 more.
      {"canvas.webp", 0, "canvas.webp: 6000x6000", 200},
      // Its RGB picture would take 768 MiB, more than the saver takes: refused unmade.
      {"too-large.webp", 1, "16383x16383 is more than the saver decodes", 100},
      {"claiming.jpg", 1, "fewer than the coded blocks of its 30000x4097 pixels take", 100},
      {"huge.jpg", 1, "the file is 4294967296 bytes; no picture the writer takes is larger", 100},
  };
  const std::string out = folder.File("out.dat");
  for (const auto& c : cases) {
    // Kept whole: no size limit shrinks them to what the saver takes.
    const ToolRun run = RunToolWithin(
        {out, "--shape", "panel", "--max-size", "none", "--picture", folder.File(c.name), "--no-picture"},
        120000);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << " <- " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << " <- " << run.output;
    EXPECT_LT(run.peakMiB, c.mostMiB) << c.name;
    DeleteFileA(out.c_str());
  }
}

// Without --max-size a camera's photo is stored as large as the saver shows it on a
// 3840x2160 monitor for the package's own shape and distance (a slideshow's nearer pages
// take more than a cube's faces), the report says it was shrunk, and --show names its fit.
TEST(TrivoluxPack, PhotosGetTheSaversLargestTextureAndTheirFit) {
  ScratchFolder folder;
  const std::string photo = folder.File("camera.jpg");
  testing_support::WriteBytes(photo, packwriter::EncodeJpeg(picture_fixtures::Gradient(6000, 4000)));
  struct Case {
    std::vector<std::string> args;
    scene::FacePlacement placement;
    const char* fit;
  };
  const Case cases[] = {
      {{"--picture", photo, "--no-picture", "--no-picture", "--no-picture", "--no-picture", "--no-picture"},
       {package::kCube, 1, false, 0},
       "fitted whole on a blurred copy of itself (fit blur)"},
      {{"--shape", "slideshow", "--fit", "mat", "--picture", photo},
       {package::kSlideshow, 0, false, 0},
       "fitted whole on a mat (fit mat)"},
  };
  for (const Case& c : cases) {
    const std::string out = folder.File("photo.dat");
    std::vector<std::string> args = {out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunTool(args);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("shrunk from 6000x4000"), std::string::npos) << run.output;
    const Stream bytes = testing_support::ReadBytes(out);
    package::PackageFile file(out.c_str());
    const int edge = scene::ScreenTextureEdge(c.placement, 3840, 2160);
    const packwriter::JpegHeader stored = packwriter::InspectJpeg(EntryBytes(bytes, file, 0));
    EXPECT_EQ(stored.width, edge) << c.fit;
    EXPECT_EQ(stored.height, edge) << c.fit;
    const ToolRun shown = RunTool({"--show", out});
    EXPECT_NE(shown.output.find(c.fit), std::string::npos) << shown.output;
  }
}

TEST(TrivoluxPack, HelpPrintsUsage) {
  const ToolRun run = RunTool({"--help"});
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_NE(run.output.find("Usage: TrivoluxPack.exe OUT.dat"), std::string::npos) << run.output;
}

int CountLines(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

int PictureWidth(const Stream& stream) { return packwriter::InspectJpeg(stream).width; }

// A folder as people have one: pictures of several kinds, names that sort by number,
// a file that is not a picture at all, and one picture file that is damaged.
TEST(TrivoluxPack, FolderPicturesGoInNameOrderAndABadOneStopsTheWrite) {
  ScratchFolder folder;
  const std::string photos = folder.File("photos");
  CreateDirectoryA(photos.c_str(), nullptr);
  using photo_fixtures::CornerMarkers;
  testing_support::WriteBytes(
      photos + "\\10.png",
      photo_fixtures::PngBytes(CornerMarkers(30, 20, photo_fixtures::kTopLeft, photo_fixtures::kTopRight)));
  testing_support::WriteBytes(photos + "\\2.JPG", packwriter::EncodeJpeg(picture_fixtures::Gradient(20, 20)));
  testing_support::WriteBytes(
      photos + "\\1.jpeg", packwriter::EncodeJpeg(picture_fixtures::Gradient(40, 20), {.progressive = true}));
  testing_support::WriteBytes(photos + "\\notes.txt", {'h', 'i'});
  testing_support::WriteBytes(photos + "\\broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'});
  const std::string out = folder.File("show.dat");
  ASSERT_EQ(RunTool({out, "--title", "Old", "--demo-size", "16x16"}).exitCode, 0u);
  const Stream old = testing_support::ReadBytes(out);

  const ToolRun refused = RunTool({out, "--shape", "slideshow", "--pictures", photos});
  EXPECT_EQ(refused.exitCode, 1u) << refused.output;
  EXPECT_NE(refused.output.find("broken.jpg: not a readable JPEG file"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("nothing was written"), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find("notes.txt"), std::string::npos) << refused.output;
  EXPECT_EQ(testing_support::ReadBytes(out), old);

  const ToolRun skipped = RunTool({out, "--shape", "slideshow", "--pictures", photos, "--skip-bad"});
  ASSERT_EQ(skipped.exitCode, 0u) << skipped.output;
  EXPECT_EQ(CountLines(skipped.output, "/4 "), 4) << "one line per picture:\n" << skipped.output;
  const Stream bytes = testing_support::ReadBytes(out);
  EXPECT_NE(skipped.output.find("with 3 pictures, " + std::to_string(bytes.size()) + " bytes; 1 left out"),
            std::string::npos)
      << skipped.output;
  package::PackageFile file(out.c_str());
  ASSERT_EQ(file.ReadSceneSettings().imageCount, 3);
  // 1.jpeg, 2.JPG, 10.png: numbers in the names sort as numbers.
  EXPECT_EQ(PictureWidth(EntryBytes(bytes, file, 0)), 40);
  EXPECT_EQ(PictureWidth(EntryBytes(bytes, file, 1)), 20);
  EXPECT_EQ(PictureWidth(EntryBytes(bytes, file, 2)), 30);
}

// The run is stopped as hard as a power cut stops it, after its first picture went out:
// the package it was to replace must still be the old one, whole.
TEST(TrivoluxPack, AnInterruptedWriteLeavesTheOldPackage) {
  ScratchFolder folder;
  const std::string out = folder.File("saver.dat");
  ASSERT_EQ(RunTool({out, "--title", "Old", "--demo-size", "32x32"}).exitCode, 0u);
  const Stream old = testing_support::ReadBytes(out);

  RunningTool tool = StartTool(
      {out, "--shape", "slideshow", "--title", "New", "--demo-pictures", "1000", "--demo-size", "800x600"});
  ASSERT_TRUE(tool.started);
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (output.find("2/1000") == std::string::npos &&
         ReadFile(tool.output.h, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  TerminateProcess(tool.process.h, 9);
  WaitForSingleObject(tool.process.h, 30000);
  ASSERT_NE(output.find("2/1000"), std::string::npos) << output;
  EXPECT_EQ(output.find("wrote"), std::string::npos) << "the run ended before it was stopped";

  EXPECT_EQ(testing_support::ReadBytes(out), old);
  package::PackageFile file(out.c_str());
  EXPECT_EQ(file.ReadTitle().text, "Old");
  // Its temporary file went with the process.
  EXPECT_EQ(testing_support::FolderEntries(folder.path()), std::vector<std::string>{"saver.dat"});
}

// A temporary file of an earlier run that went without a word (a power cut) is removed
// by the next run beside it; one that another run is writing, and other files, stay.
TEST(TrivoluxPack, ARunRemovesTheTemporaryFilesThatEarlierRunsLeft) {
  ScratchFolder folder;
  testing_support::WriteBytes(folder.File("TVP1A2B.tmp"), {1, 2, 3});
  testing_support::WriteBytes(folder.File("TVPnotes.tmp"), {'n'});
  testing_support::WriteBytes(folder.File("TVP00C0.tmp"), {4});
  const package::FileHandle inUse(
      CreateFileA(folder.File("TVP00C0.tmp").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(inUse.IsOpen());

  const ToolRun run = RunTool({folder.File("saver.dat"), "--demo-size", "32x32"});
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("removed " + folder.File("TVP1A2B.tmp") + ", left behind by an earlier run"),
            std::string::npos)
      << run.output;
  std::vector<std::string> left = testing_support::FolderEntries(folder.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"TVP00C0.tmp", "TVPnotes.tmp", "saver.dat"}));
}

// The output is compared with the pictures as files, not as names: none of them, and no
// file that is not a package, is ever replaced.
TEST(TrivoluxPack, NeverReplacesAPictureOrAnyFileButAPackage) {
  ScratchFolder folder;
  const std::string photo = folder.File("holiday.jpg");
  const Stream photoBytes = ColourJpeg();
  testing_support::WriteBytes(photo, photoBytes);
  ASSERT_TRUE(CreateDirectoryA(folder.File("sub").c_str(), nullptr));
  ASSERT_TRUE(CreateHardLinkA(folder.File("link.jpg").c_str(), photo.c_str(), nullptr));
  const std::string photos = folder.File("photos");
  ASSERT_TRUE(CreateDirectoryA(photos.c_str(), nullptr));
  testing_support::WriteBytes(photos + "\\a.jpg", photoBytes);
  testing_support::WriteBytes(photos + "\\b.jpg", photoBytes);
  std::string slashed = photo;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<std::string> panelOf = {"--shape", "panel", "--picture", photo, "--no-picture"};
  const auto panelTo = [&](const std::string& out) {
    std::vector<std::string> args = {out};
    args.insert(args.end(), panelOf.begin(), panelOf.end());
    return args;
  };
  const Case cases[] = {
      {{photo}, "holiday.jpg exists and is not a package"},
      {panelTo(folder.File("sub\\..\\HOLIDAY.JPG")), "is the picture " + photo},
      {panelTo(slashed), "is the picture"},
      {panelTo(folder.File("link.jpg")), "is the picture"},
      {{photos + "\\b.jpg", "--shape", "panel", "--pictures", photos}, "b.jpg is the picture"},
      {{folder.File("sub")}, "sub is a folder"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, 1u) << c.message << " <- " << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.message << " <- " << run.output;
    EXPECT_EQ(testing_support::ReadBytes(photo), photoBytes) << c.message;
    EXPECT_EQ(testing_support::ReadBytes(photos + "\\b.jpg"), photoBytes) << c.message;
  }

  // A package is replaced, also one written by another tool.
  const std::string out = folder.File("saver.dat");
  ASSERT_EQ(RunTool({out, "--title", "Old", "--demo-size", "16x16"}).exitCode, 0u);
  const ToolRun again =
      RunTool({out, "--title", "New", "--shape", "panel", "--picture", photo, "--no-picture"});
  ASSERT_EQ(again.exitCode, 0u) << again.output;
  EXPECT_EQ(package::PackageFile(out.c_str()).ReadTitle().text, "New");
}

// Files and folders named beyond the ANSI code page, removed again in the reverse order:
// the scratch folder's own removal goes by ANSI names, which cannot reach them.
struct NamedBeyondTheCodePage {
  std::vector<std::string> paths;
  ~NamedBeyondTheCodePage() {
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
      const std::wstring wide = packwriter::WideFromUtf8(*path);
      if (!DeleteFileW(wide.c_str())) RemoveDirectoryW(wide.c_str());
    }
  }
};

// Pictures, folders and the package itself may have any name Windows allows; the output
// names them readably (UTF-8 into a pipe).
TEST(TrivoluxPack, TakesAndPrintsNamesBeyondTheCodePage) {
  ScratchFolder folder;
  NamedBeyondTheCodePage named;
  const std::string photos = folder.File("\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE");  // Фото
  named.paths.push_back(photos);
  ASSERT_TRUE(CreateDirectoryW(packwriter::WideFromUtf8(photos).c_str(), nullptr));
  const std::string hello = photos + "\\\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.jpg";  // Привет.jpg
  const std::string smiley = folder.File("\xF0\x9F\x98\x80.jpg");                               // 😀.jpg
  const std::string photo = folder.File("\xE5\x86\x99\xE7\x9C\x9F.jpg");                        // 写真.jpg
  const std::string out = folder.File("\xD0\x9F\xD0\xB0\xD0\xBA\xD0\xB5\xD1\x82.dat");  // Пакет.dat
  named.paths.insert(named.paths.end(), {hello, smiley, photo, out});
  for (const std::string& path : {hello, smiley, photo}) WriteNamed(path, ColourJpeg());

  const ToolRun run = RunTool({out, "--shape", "slideshow", "--keep-order", "--pictures", photos, "--picture",
                               smiley, "--picture", photo});
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  for (const std::string& path : {hello, smiley, photo})
    EXPECT_NE(run.output.find(path + ": 16x16"), std::string::npos) << path << " <- " << run.output;
  EXPECT_NE(run.output.find("wrote " + out + " with 3 pictures"), std::string::npos) << run.output;

  const std::string plain = folder.File("plain.dat");
  ASSERT_TRUE(
      CopyFileW(packwriter::WideFromUtf8(out).c_str(), packwriter::WideFromUtf8(plain).c_str(), TRUE));
  EXPECT_EQ(package::PackageFile(plain.c_str()).ReadSceneSettings().imageCount, 3);
  const ToolRun shown = RunTool({"--show", out});
  EXPECT_EQ(shown.exitCode, 0u) << shown.output;
  EXPECT_NE(shown.output.find("Package " + out), std::string::npos) << shown.output;
}

// Folders nested below `top` until the path is longer than MAX_PATH, made and removed by
// their \\?\ names, which the file functions take at any length.
class LongFolder {
 public:
  explicit LongFolder(const std::string& top) : path_(top) {
    while (path_.size() <= MAX_PATH) {
      path_ += "\\" + std::string(60, 'd');
      EXPECT_TRUE(CreateDirectoryW(Long(path_).c_str(), nullptr)) << path_;
      made_.push_back(path_);
    }
  }
  ~LongFolder() {
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) RemoveWithFiles(*folder);
  }
  LongFolder(const LongFolder&) = delete;
  LongFolder& operator=(const LongFolder&) = delete;
  const std::string& path() const { return path_; }
  static std::wstring Long(const std::string& path) { return L"\\\\?\\" + packwriter::WideFromUtf8(path); }
  static Stream Read(const std::string& path) {
    const package::FileHandle file(
        CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    Stream bytes(file.IsOpen() ? GetFileSize(file.get(), nullptr) : 0);
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    return bytes;
  }

 private:
  // The folder's files and the folder; its subfolders went before it.
  static void RemoveWithFiles(const std::string& folder) {
    for (const std::string& sub : {folder + "\\pictures", folder}) {
      WIN32_FIND_DATAW found{};
      const package::FileSearch search(FindFirstFileW(Long(sub + "\\*").c_str(), &found));
      while (search.found()) {
        DeleteFileW(Long(sub + "\\" + packwriter::Utf8FromWide(found.cFileName)).c_str());
        if (!FindNextFileW(search.get(), &found)) break;
      }
      RemoveDirectoryW(Long(sub).c_str());
    }
  }

  std::string path_;
  std::vector<std::string> made_;
};

// A package written, shown and extracted where the path is longer than MAX_PATH.
TEST(TrivoluxPack, WorksInFoldersOfPathsLongerThanMaxPath) {
  ScratchFolder folder;
  const LongFolder deep(folder.path());
  const std::string out = deep.path() + "\\saver.dat";
  const ToolRun written = RunTool({out, "--demo-size", "16x16"});
  ASSERT_EQ(written.exitCode, 0u) << written.output;
  const ToolRun again = RunTool({out, "--title", "Again", "--demo-size", "16x16"});
  ASSERT_EQ(again.exitCode, 0u) << "replacing it: " << again.output;
  EXPECT_EQ(RunTool({"--show", out}).exitCode, 0u);

  const std::string pictures = deep.path() + "\\pictures";
  const ToolRun extracted = RunTool({"--extract", out, pictures});
  ASSERT_EQ(extracted.exitCode, 0u) << extracted.output;
  const Stream picture = LongFolder::Read(pictures + "\\picture-0005.jpg");
  EXPECT_EQ(packwriter::InspectJpeg(picture).width, 16);
}

TEST(TrivoluxPack, TextsGoInTheChosenCodePageOrNotAtAll) {
  ScratchFolder folder;
  const std::string out = folder.File("saver.dat");
  const std::string banner =
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80";  // Привет мир
  const ToolRun refused = RunTool({out, "--banner", banner, "--demo-size", "16x16"});
  EXPECT_EQ(refused.exitCode, 1u) << refused.output;
  EXPECT_NE(refused.output.find("--banner: \"\xD0\x9F\" (U+041F) does not fit the ANSI code page " +
                                std::to_string(GetACP()) + " (--codepage)"),
            std::string::npos)
      << refused.output;
  EXPECT_FALSE(testing_support::FileExists(out));

  const ToolRun stored = RunTool({out, "--banner", banner, "--codepage", "1251", "--demo-size", "16x16"});
  ASSERT_EQ(stored.exitCode, 0u) << stored.output;
  EXPECT_EQ(package::PackageFile(out.c_str()).ReadFixedText(package::kBannerText),
            "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0");
}

// The pictures come out as the JPEG files they were packed as, named so that --pictures
// takes them back in the package's order; having their restart markers already, they
// go back in byte for byte.
TEST(TrivoluxPack, ExtractGivesBackPicturesThatDecode) {
  ScratchFolder folder;
  const std::string png = folder.File("drawing.png");
  testing_support::WriteBytes(png, photo_fixtures::PngBytes(photo_fixtures::CornerMarkers(
                                       36, 24, photo_fixtures::kTopLeft, photo_fixtures::kTopRight)));
  const std::string cmyk = folder.File("print.jpg");
  testing_support::WriteBytes(cmyk, packwriter::EncodeJpeg(picture_fixtures::Gradient(28, 20),
                                                           {.colour = packwriter::JpegColour::kCmyk}));
  const std::string out = folder.File("panel.dat");
  ASSERT_EQ(RunTool({out, "--shape", "slideshow", "--picture", png, "--no-picture", "--picture", cmyk,
                     "--demo-pictures", "1", "--demo-size", "16x16"})
                .exitCode,
            0u);
  const Stream bytes = testing_support::ReadBytes(out);
  package::PackageFile file(out.c_str());

  const std::string extracted = folder.File("pictures");
  const ToolRun run = RunTool({"--extract", out, extracted});
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("extracted 3 pictures"), std::string::npos) << run.output;
  EXPECT_FALSE(testing_support::FileExists(extracted + "\\picture-0001.jpg")) << "entry 1 holds no picture";
  struct Expected {
    std::uint32_t entry;
    int width, height;
  };
  // Photos come fitted to their squares (on their blurred copies), which they then keep.
  for (const Expected e : {Expected{0, 36, 36}, Expected{2, 28, 28}, Expected{3, 16, 16}}) {
    const Stream picture =
        testing_support::ReadBytes(extracted + "\\picture-000" + std::to_string(e.entry) + ".jpg");
    EXPECT_EQ(picture, EntryBytes(bytes, file, e.entry)) << "entry " << e.entry;
    EXPECT_TRUE(photo_fixtures::RestartsAtEveryMcuRow(picture)) << "entry " << e.entry;
    packwriter::RgbImage decoded;
    EXPECT_EQ(packwriter::DecodeJpeg(picture, decoded), std::nullopt) << "entry " << e.entry;
    EXPECT_EQ(decoded.width, e.width) << "entry " << e.entry;
    EXPECT_EQ(decoded.height, e.height) << "entry " << e.entry;
  }

  const std::string again = folder.File("again.dat");
  ASSERT_EQ(RunTool({again, "--shape", "slideshow", "--keep-order", "--pictures", extracted}).exitCode, 0u);
  const Stream againBytes = testing_support::ReadBytes(again);
  package::PackageFile againFile(again.c_str());
  EXPECT_EQ(EntryBytes(againBytes, againFile, 0), EntryBytes(bytes, file, 0));
  EXPECT_EQ(EntryBytes(againBytes, againFile, 1), EntryBytes(bytes, file, 2));
  EXPECT_EQ(EntryBytes(againBytes, againFile, 2), EntryBytes(bytes, file, 3));
}

// A photo library of folders in folders, with a link in the deepest one that points back
// up to the top (made at build time): every picture once, each folder's own before its
// subfolders, names and folders in Explorer's order, and the walk ends.
TEST(TrivoluxPack, RecursivePicturesTakeEveryFolderBelowOnceInOrder) {
  ScratchFolder folder;
  const std::string tree = photo_fixtures::MadePictureFolder() + "\\tree";
  const std::string out = folder.File("library.dat");
  const ToolRun run =
      RunTool({out, "--shape", "slideshow", "--keep-order", "--pictures", tree, "--recursive"});
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(CountLines(run.output, "/5 "), 5) << run.output;
  const Stream bytes = testing_support::ReadBytes(out);
  package::PackageFile file(out.c_str());
  ASSERT_EQ(file.ReadSceneSettings().imageCount, 5);
  // 2.jpg, 10.jpg, 9\1.jpg, 9\deeper\1.jpg, 10\1.jpg: the files' widths say which.
  for (std::uint32_t k = 0; k < 5; ++k) EXPECT_EQ(PictureWidth(EntryBytes(bytes, file, k)), 10 + int(k)) << k;

  const ToolRun flat = RunTool({folder.File("flat.dat"), "--shape", "slideshow", "--pictures", tree});
  ASSERT_EQ(flat.exitCode, 0u) << flat.output;
  EXPECT_EQ(CountLines(flat.output, "/2 "), 2) << "without --recursive, the folder alone:\n" << flat.output;
}

TEST(TrivoluxPack, DamagedHeifAndWebpFilesWriteNothing) {
  ScratchFolder folder;
  using photo_fixtures::CutShort;
  using photo_fixtures::Flipped;
  using photo_fixtures::MadePictureFile;
  const struct {
    const char* name;
    Stream file;
  } cases[] = {
      {"cut.heic", CutShort(MadePictureFile("turned.heic"))},
      {"flipped.heic", Flipped(MadePictureFile("turned.heic"), "iinf", 24)},
      {"cut.webp", CutShort(MadePictureFile("lossless-alpha.webp"))},
      {"flipped.webp", Flipped(MadePictureFile("lossless-alpha.webp"), "VP8L", 12)},
  };
  const std::string out = folder.File("out.dat");
  for (const auto& c : cases) {
    const std::string path = folder.File(c.name);
    testing_support::WriteBytes(path, c.file);
    const ToolRun run = RunTool({out, "--shape", "panel", "--picture", path, "--no-picture"});
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_NE(run.output.find(std::string(c.name) + ": cannot be taken: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the file does not decode"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing was written"), std::string::npos) << run.output;
    EXPECT_FALSE(testing_support::FileExists(out)) << c.name;
  }
}

// A package named like the first picture it holds, in the folder it is extracted to: the
// picture is not written over it.
TEST(TrivoluxPack, ExtractNeverWritesOverThePackage) {
  ScratchFolder folder;
  const std::string package = folder.File("picture-0000.jpg");
  ASSERT_EQ(RunTool({folder.File("made.dat"), "--demo-size", "16x16"}).exitCode, 0u);
  ASSERT_TRUE(MoveFileA(folder.File("made.dat").c_str(), package.c_str()));
  const Stream bytes = testing_support::ReadBytes(package);

  const ToolRun run = RunTool({"--extract", package, folder.path()});
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_NE(run.output.find(package + " is the package itself; not extracted"), std::string::npos)
      << run.output;
  EXPECT_EQ(testing_support::ReadBytes(package), bytes);
  EXPECT_TRUE(testing_support::FileExists(folder.File("picture-0005.jpg"))) << "the other pictures come out";
}

}  // namespace
