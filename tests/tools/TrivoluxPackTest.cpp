// Runs the real TrivoluxPack.exe as a user would and reads what it wrote with the
// saver's own package reader.
#include <windows.h>

#include <gtest/gtest.h>

#include "package/PackageReader.h"
#include "tests/support/TestFiles.h"
#include "tools/packwriter/JpegEncoder.h"
#include "tools/packwriter/PackageWriter.h"

namespace {

using testing_support::ScratchFolder;
using Stream = std::vector<std::uint8_t>;

// If the tool cannot be started, both members keep these defaults. RunTool records that failure
// itself, because an exit code of 0 would look like success.
struct ToolRun {
  DWORD exitCode = 0;
  std::string output;  // stdout and stderr together
};

// The build passes the path with forward slashes. It is joined to the test program's own folder,
// so the current directory does not matter.
std::string ToolPath() {
  std::string relative = TRIVOLUX_PACK_RELATIVE_PATH;
  for (char& c : relative) {
    if (c == '/') c = '\\';
  }
  return testing_support::ProgramFolder() + "\\" + relative;
}

// Quotes keep an argument such as "Night Sky.dat" in one piece. Nothing inside is escaped, so an
// argument must not contain a double quote or end in a backslash.
void AppendQuoted(std::string& commandLine, const std::string& arg) {
  if (!commandLine.empty()) commandLine += ' ';
  commandLine.append(1, '"').append(arg).append(1, '"');
}

// A scoped handle: pipes and process handles each have one owner here.
struct Handle {
  // Null means there is nothing to close. Do not copy a Handle: both copies would close the same
  // handle.
  HANDLE h = nullptr;
  ~Handle() {
    if (h) CloseHandle(h);
  }
};

// Starts the tool with stdout and stderr on one pipe, reads that pipe to its end, then waits for
// the process and takes its exit code. Reading comes before waiting because a tool that filled the
// pipe would otherwise block and never exit.
ToolRun RunTool(const std::vector<std::string>& args) {
  std::string commandLine;
  AppendQuoted(commandLine, ToolPath());
  for (const auto& arg : args) AppendQuoted(commandLine, arg);

  // TRUE makes both pipe ends inheritable, which the child needs for its output handles.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle readEnd, writeEnd;
  EXPECT_TRUE(CreatePipe(&readEnd.h, &writeEnd.h, &inherit, 0));
  // The child gets only the write end; the read end stays with the test.
  SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd.h;
  startup.hStdError = writeEnd.h;
  PROCESS_INFORMATION process{};
  ToolRun run;
  // CreateProcessA takes a writable command line, hence data(). The TRUE lets the child inherit
  // the write end.
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "cannot start " << commandLine;
    return run;
  }
  Handle processHandle{process.hProcess}, threadHandle{process.hThread};
  // The test's own write end has to go before the loop, or ReadFile would wait forever after the
  // tool has exited. Setting it to null keeps the destructor from closing it a second time.
  CloseHandle(writeEnd.h);
  writeEnd.h = nullptr;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd.h, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
  // After a timeout the exit code reads as STILL_ACTIVE (259), which no test here expects.
  WaitForSingleObject(process.hProcess, 60000);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  return run;
}

// Cuts one picture out of the package's bytes, with its size and offset taken from the directory.
// `file` and `reader` must be the same package. The result is empty when the offset is 0, as for
// --no-picture, or when the picture would run past the end of the file.
Stream EntryBytes(const Stream& file, package::PackageFile& reader, std::uint32_t entry) {
  const std::uint32_t at = reader.DirectoryPosition() + entry * package::kDirectoryEntrySize;
  std::uint32_t size = 0;
  reader.ReadAt(at + package::kDirectoryEntrySizeFieldAt, &size, sizeof size);
  const std::uint32_t offset = reader.ReadImageOffset(reader.DirectoryPosition(), entry);
  if (offset == 0 || offset + size > file.size()) return {};
  return Stream(file.begin() + offset, file.begin() + offset + size);
}

// Every sample is 120, so the picture looks grey, but it is not encoded as kGrayscale, the kind
// that the bad-input test expects to be refused.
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
  // The checks below need the file, so a failed run stops here and shows the tool's output.
  ASSERT_EQ(run.exitCode, 0u) << run.output;

  const Stream bytes = testing_support::ReadBytes(out);
  package::PackageFile file(out.c_str());
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.ReadTitle().text, "Night Sky");
  EXPECT_EQ(file.ReadFixedText(package::kBannerText), "Hello there");
  EXPECT_EQ(file.ReadFixedText(package::FunctionKeyLinkField(VK_F3)), "http://f3.example");
  const auto settings = file.ReadSceneSettings();
  EXPECT_EQ(settings.shape, package::kSlideshow);
  // One --picture, one --no-picture and two demo pictures make 4 entries: the photo is entry 0,
  // the empty one 1 and the demos 2 and 3.
  EXPECT_EQ(settings.imageCount, 4);
  EXPECT_EQ(settings.turnStep, -9);
  EXPECT_TRUE(settings.keepOrder);
  // The photo must arrive byte for byte, not encoded again.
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
  // kCube serves both as the shape's value and as its number of faces.
  for (std::uint32_t face = 0; face < package::kCube; ++face) {
    EXPECT_EQ(packwriter::CheckJpegStream(EntryBytes(bytes, file, face)), std::nullopt) << "face " << face;
  }
}

TEST(TrivoluxPack, BadInputWritesNothingAndSaysWhy) {
  ScratchFolder folder;
  const std::string grey = folder.File("grey.jpg");
  packwriter::RgbImage image(8, 8);
  testing_support::WriteBytes(grey,
                              packwriter::EncodeJpeg(image, {.colour = packwriter::JpegColour::kGrayscale}));
  // Each --no-picture counts as a picture, so the limit is passed by one without any files: 1024 +
  // 1 gives the 1025 in the message.
  std::vector<std::string> tooMany = {"--shape", "slideshow"};
  for (int k = 0; k < package::kMaxSlideshowImages + 1; ++k) tooMany.push_back("--no-picture");

  struct Case {
    std::vector<std::string> args;
    DWORD exitCode;
    const char* message;
  };
  // Exit code 2 stands for a command line that cannot be understood, 1 for one that is understood
  // but whose pictures or values are refused.
  const Case cases[] = {
      {{"--picture", folder.File("missing.jpg")}, 1, "missing.jpg: cannot read the file"},
      {{"--shape", "panel", "--picture", grey, "--no-picture"}, 1, "grey.jpg: 1-component JPEG"},
      {{"--banner", std::string(2049, 'b')}, 1, "bannerText is 2049 bytes long"},
      {tooMany, 1, "1025 pictures"},
      {{"--clones", "3"}, 1, "cloneCount 3 is outside 0..2"},
      {{"--clones", "x"}, 2, "--clones: 'x' is not a whole number"},
      {{"--wobble"}, 2, "unknown option --wobble"},
  };
  // All cases share this path, so a file left behind by one would fail the later ones too.
  const std::string out = folder.File("out.dat");
  for (const Case& c : cases) {
    std::vector<std::string> args = {out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.message << " <- " << run.output;
    EXPECT_FALSE(testing_support::FileExists(out)) << c.message;
  }
}

TEST(TrivoluxPack, HelpPrintsUsage) {
  const ToolRun run = RunTool({"--help"});
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_NE(run.output.find("Usage: TrivoluxPack.exe OUT.dat"), std::string::npos) << run.output;
}

}  // namespace
