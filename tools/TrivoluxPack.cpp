// TrivoluxPack.exe: writes a saver package from settings, texts and JPEG files, for
// anyone who wants a saver without the authoring tool (and for the demo and the tests).
// Every picture is checked before anything is written; a package with any error is not
// written at all. Run it with --help for the options.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/packwriter/DemoPictures.h"
#include "tools/packwriter/JpegEncoder.h"
#include "tools/packwriter/PackCommandLine.h"
#include "tools/packwriter/PackageWriter.h"

namespace {

enum ExitCode : int {
  kWritten = 0,
  kBadInput = 1,
  kBadCommandLine = 2,
};

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::vector<std::uint8_t> LoadPictureFile(const std::string& path, std::vector<std::string>& errors) {
  std::vector<std::uint8_t> stream;
  if (!ReadWholeFile(path, stream)) {
    errors.push_back(path + ": cannot read the file");
  } else if (const auto why = packwriter::CheckJpegStream(stream)) {
    errors.push_back(path + ": " + *why);
  }
  return stream;
}

std::vector<std::vector<std::uint8_t>> LoadPictures(const packwriter::PackCommand& command,
                                                    std::vector<std::string>& errors) {
  using Kind = packwriter::PictureSource::Kind;
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const auto& source : command.pictures) {
    const int index = static_cast<int>(pictures.size());
    switch (source.kind) {
      case Kind::kFile:
        pictures.push_back(LoadPictureFile(source.path, errors));
        break;
      case Kind::kNone:
        pictures.emplace_back();
        break;
      case Kind::kDemo:
        pictures.push_back(
            packwriter::EncodeJpeg(packwriter::DemoPicture(index, command.demoWidth, command.demoHeight)));
        break;
    }
  }
  return pictures;
}

int ReportErrors(const std::vector<std::string>& errors) {
  for (const auto& error : errors) std::fprintf(stderr, "TrivoluxPack: %s\n", error.c_str());
  std::fprintf(stderr, "TrivoluxPack: nothing was written\n");
  return kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = packwriter::ParsePackCommandLine({argv + 1, argv + argc});
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "TrivoluxPack: %s\nRun TrivoluxPack.exe --help for the options.\n",
                 parsed.error.c_str());
    return kBadCommandLine;
  }
  const auto& command = parsed.command;
  if (command.showHelp) {
    std::fputs(packwriter::kPackUsage, stdout);
    return kWritten;
  }

  std::vector<std::string> errors;
  packwriter::Package pkg = command.package;
  pkg.pictures = LoadPictures(command, errors);
  if (!errors.empty()) return ReportErrors(errors);
  errors = packwriter::WritePackageFile(pkg, command.outputPath);
  if (!errors.empty()) return ReportErrors(errors);
  std::printf("TrivoluxPack: wrote %s with %s pictures\n", command.outputPath.c_str(),
              std::to_string(pkg.pictures.size()).c_str());
  return kWritten;
}
