// TrivoluxPack.exe: writes a saver package from settings, texts and picture files, for
// anyone who wants a saver without the authoring tool (and for the demo and the tests),
// and with --setup the saver's setup program; shows what any package holds and extracts
// its pictures. A package is written only when every picture could be taken (or
// --skip-bad leaves the others out), and only ever replaces an existing package, whole;
// never one of its own pictures or any other file.
// Names are taken and printed as Windows holds them (UTF-16), whatever the code page.
// Run it with --help for the options.
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "writer/ConsoleOutput.h"
#include "writer/DemoPictures.h"
#include "writer/FolderWalk.h"
#include "writer/FileIdentity.h"
#include "writer/JpegEncoder.h"
#include "writer/LongPath.h"
#include "writer/PackCommandLine.h"
#include "writer/PackageView.h"
#include "writer/PackageWriter.h"
#include "writer/PictureFile.h"
#include "writer/PictureFolder.h"
#include "writer/PicturePreparation.h"
#include "writer/ReplacingFile.h"
#include "writer/SaverNames.h"
#include "writer/SetupProgram.h"
#include "writer/TextEncoding.h"

namespace {

using packwriter::PictureSource;
using packwriter::Stream;
using Kind = PictureSource::Kind;

enum ExitCode : int {
  kDone = 0,
  kBadInput = 1,
  kBadCommandLine = 2,
};

constexpr char kToolName[] = "TrivoluxPack";

// Progress goes out line by line, also into a pipe.
void Say(const std::string& line) { packwriter::Print(packwriter::Output::kStandard, line + "\n"); }

void Complain(const std::string& line) {
  packwriter::Print(packwriter::Output::kError, std::string(kToolName) + ": " + line + "\n");
}

int ReportErrors(const std::vector<std::string>& errors, const char* outcome) {
  for (const auto& error : errors) Complain(error);
  Complain(outcome);
  return kBadInput;
}

// "1 picture", "3 pictures".
std::string Counted(std::size_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string SizeText(packwriter::PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Folders stand for their picture files, in name order (with `recursive`, those of the
// folders below them too).
std::vector<PictureSource> ExpandFolders(const std::vector<PictureSource>& sources, bool recursive,
                                         std::vector<std::string>& errors) {
  std::vector<PictureSource> expanded;
  for (const auto& source : sources) {
    if (source.kind != Kind::kFolder) {
      expanded.push_back(source);
      continue;
    }
    const auto listing = recursive ? packwriter::ListPictureFilesBelow(source.path)
                                   : packwriter::ListPictureFiles(source.path);
    if (listing.error) {
      errors.push_back(source.path + ": " + *listing.error);
    } else if (listing.paths.empty()) {
      errors.push_back(source.path + ": the folder holds no picture file");
    }
    for (const auto& path : listing.paths) expanded.push_back({Kind::kFile, path});
  }
  return expanded;
}

// A caption's name for the picture file at `path`: its name without the extension.
std::string NameOfFile(const std::string& path) {
  return packwriter::Utf8FromWide(std::filesystem::path(packwriter::WideFromUtf8(path)).stem().wstring());
}

struct PackRun {
  const packwriter::PackCommand& command;
  packwriter::PackageFileWriter& writer;
  std::size_t sourceCount;
  packwriter::SizeLimit limit;
  std::vector<std::string> bad;  // pictures that cannot be taken, with the reason
  std::string writeFailure;      // why the package could not be written; the run stops
  int pictures = 0;
  int leftOut = 0;
};

std::string Counter(const PackRun& run, std::size_t k) {
  return "  " + std::to_string(k + 1) + "/" + std::to_string(run.sourceCount) + " ";
}

// A write that fails (a full disk) is no fault of a picture: it ends the run, said once.
// A package grown beyond its size limit is not written on either, and Finish refuses it
// with its size.
void AddStream(PackRun& run, const Stream& stream) {
  if (!run.writer.Add(stream) && !run.writer.Failure().empty()) {
    run.writeFailure = "cannot write the package's temporary file beside " + run.command.outputPath + ": " +
                       run.writer.Failure();
  }
  if (!stream.empty()) ++run.pictures;
}

void PackFile(PackRun& run, std::size_t k, const std::string& path) {
  const packwriter::PictureFileBytes file = packwriter::ReadPictureFile(path);
  packwriter::PreparedPicture prepared;
  if (file.error) {
    prepared.error = file.error;
  } else {
    prepared = packwriter::PreparePicture(
        file.bytes, {run.limit, run.command.fit, run.command.caption, NameOfFile(path)});
  }
  if (prepared.error) {
    run.bad.push_back(path + ": " + *prepared.error);
    Say(Counter(run, k) + path + ": cannot be taken: " + *prepared.error);
    if (!run.command.skipBad) return;
    ++run.leftOut;
    // A shape's faces keep their places: the face stays empty. A slideshow goes without it.
    if (run.command.package.settings.shape != package::kSlideshow) AddStream(run, {});
    return;
  }
  AddStream(run, prepared.stream);
  Say(Counter(run, k) + path + ": " + SizeText(prepared.size) + ", " +
      std::to_string(prepared.stream.size()) + " bytes, " + prepared.what);
}

void PackSource(PackRun& run, std::size_t k, const PictureSource& source) {
  switch (source.kind) {
    case Kind::kFile:
    case Kind::kFolder:
      PackFile(run, k, source.path);
      return;
    case Kind::kNone:
      AddStream(run, {});
      Say(Counter(run, k) + "no picture");
      return;
    case Kind::kDemo: {
      const int index = static_cast<int>(k);
      const Stream stream = packwriter::EncodeJpeg(
          packwriter::DemoPicture(index, run.command.demoWidth, run.command.demoHeight));
      AddStream(run, stream);
      Say(Counter(run, k) + "demo picture " + std::to_string(index) + ": " +
          SizeText({run.command.demoWidth, run.command.demoHeight}) + ", " + std::to_string(stream.size()) +
          " bytes");
      return;
    }
  }
}

// The package may replace only a package: never one of its own pictures (by whatever
// name it was given), a folder, or any other file.
std::vector<std::string> CheckOutputFile(const std::string& output,
                                         const std::vector<PictureSource>& sources) {
  if (packwriter::NamesADevice(output)) return {output + ": " + packwriter::kNamesADevice};
  if (const auto folder = packwriter::MissingFolderOf(output))
    return {output + ": there is no folder " + *folder};
  const auto target = packwriter::IdentityOf(output);
  if (!target) return {};
  if (target->folder) return {output + " is a folder"};
  for (const auto& source : sources) {
    if (source.kind == Kind::kFile && packwriter::IdentityOf(source.path) == target)
      return {output + " is the picture " + source.path + ": a package never replaces one of its pictures"};
  }
  if (const auto why = packwriter::WhyNotAPackage(output))
    return {output + " exists and is not a package (" + *why + "); only a package is replaced"};
  return {};
}

void RemoveStaleTempFiles(const std::string& output) {
  for (const auto& path : packwriter::RemoveStaleTempFiles(output))
    Say("removed " + path + ", left behind by an earlier run");
}

// The title names the saver's files and keys: one that cannot is refused before any
// picture is read. A setup program is named after it too, so it needs one.
std::vector<std::string> CheckTitle(const packwriter::PackCommand& command) {
  if (const auto why = packwriter::WhyTitleNamesNoSaver(command.package.title)) return {*why};
  if (command.makeSetup && command.package.title.empty())
    return {"--setup: the package needs a --title, which names the saver and its setup program"};
  return {};
}

void SayMade(const std::string& setup) {
  Say(std::string(kToolName) + ": wrote " + setup + ", " +
      std::to_string(std::filesystem::file_size(packwriter::FilePath(setup))) + " bytes");
}

// Everything but the package is checked before the package is written.
std::vector<std::string> PrepareSetup(const packwriter::PackCommand& command,
                                      std::unique_ptr<packwriter::SetupMaker>& maker) {
  if (!command.makeSetup) return {};
  maker = std::make_unique<packwriter::SetupMaker>(command.setup);
  return maker->Prepare();
}

int MakeSetup(packwriter::SetupMaker& maker, const std::string& package, const std::string& shownAs) {
  std::string made;
  const auto errors = maker.Make(package, shownAs, made);
  if (!errors.empty()) return ReportErrors(errors, "no setup program was written");
  SayMade(made);
  return kDone;
}

int WritePackage(packwriter::PackCommand command) {
  std::vector<std::string> errors = CheckTitle(command);
  for (const auto& error : packwriter::StoreTextsInCodePage(command)) errors.push_back(error);
  const std::vector<PictureSource> sources = ExpandFolders(command.pictures, command.recursive, errors);
  if (errors.empty()) errors = packwriter::CheckPackageHead(command.package, sources.size());
  if (errors.empty() && !command.outputPath.empty()) errors = CheckOutputFile(command.outputPath, sources);
  std::unique_ptr<packwriter::SetupMaker> setup;
  if (errors.empty()) errors = PrepareSetup(command, setup);
  if (!errors.empty()) return ReportErrors(errors, "nothing was written");

  // Without a package file of its own, the package is written for the setup program only.
  const bool keepsPackage = !command.outputPath.empty();
  if (!keepsPackage) command.outputPath = setup->StagedPackagePath();
  if (keepsPackage) RemoveStaleTempFiles(command.outputPath);
  packwriter::PackageFileWriter writer(command.outputPath, command.package, sources.size());
  if (!writer.IsOpen()) {
    return ReportErrors({"cannot create a file beside " + command.outputPath + ": " + writer.Failure()},
                        "nothing was written");
  }
  PackRun run{command, writer, sources.size(), packwriter::SizeLimitOf(command), {}, {}};
  for (std::size_t k = 0; k < sources.size() && run.writeFailure.empty(); ++k) PackSource(run, k, sources[k]);
  if (!run.writeFailure.empty()) return ReportErrors({run.writeFailure}, "nothing was written");
  if (!run.bad.empty() && !command.skipBad) {
    return ReportErrors(run.bad, "nothing was written (--skip-bad leaves such pictures out)");
  }
  for (const auto& why : run.bad) Complain("left out " + why);
  errors = writer.Finish();
  if (!errors.empty()) return ReportErrors(errors, "nothing was written");
  const std::string written = keepsPackage ? "wrote " + command.outputPath + " with " : "packed ";
  std::string summary = std::string(kToolName) + ": " + written + Counted(run.pictures, "picture") + ", " +
                        std::to_string(writer.Size()) + " bytes";
  if (run.leftOut > 0) summary += "; " + std::to_string(run.leftOut) + " left out";
  Say(summary);
  if (!setup) return kDone;
  return MakeSetup(*setup, command.outputPath, keepsPackage ? command.outputPath : "written for it");
}

int MakeSetupFrom(const packwriter::PackCommand& command) {
  std::unique_ptr<packwriter::SetupMaker> setup;
  const auto errors = PrepareSetup(command, setup);
  if (!errors.empty()) return ReportErrors(errors, "no setup program was written");
  return MakeSetup(*setup, command.packagePath, command.packagePath);
}

int ShowPackage(const std::string& path, unsigned codePage) {
  packwriter::PackageView view;
  if (const auto why = packwriter::ReadPackageView(path, view))
    return ReportErrors({path + ": " + *why}, "nothing to show");
  packwriter::Print(packwriter::Output::kStandard, packwriter::DescribePackage(path, view, codePage));
  return kDone;
}

int ExtractPictures(const std::string& path, const std::string& folder) {
  packwriter::PackageView view;
  if (const auto why = packwriter::ReadPackageView(path, view))
    return ReportErrors({path + ": " + *why}, "nothing was extracted");
  if (const auto parent = packwriter::MissingFolderOf(folder))
    return ReportErrors({folder + ": there is no folder " + *parent + " to make it in"},
                        "nothing was extracted");
  if (!CreateDirectoryW(packwriter::FilePath(folder).c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS)
    return ReportErrors(
        {folder + ": cannot make the folder (" + packwriter::SystemErrorText(GetLastError()) + ")"},
        "nothing was extracted");
  const auto package = packwriter::IdentityOf(path);
  std::vector<std::string> errors;
  int written = 0;
  for (std::size_t k = 0; k < view.directory.size(); ++k) {
    if (view.directory[k].offset == 0) continue;
    const Stream stream = packwriter::ReadPictureStream(path, view, view.directory[k]);
    const packwriter::JpegHeader header = packwriter::InspectJpeg(stream);
    const std::string target = folder + "\\" + packwriter::ExtractedName(k);
    if (!header.readable) {
      errors.push_back("picture " + std::to_string(k) + " is not a readable JPEG stream; not extracted");
      continue;
    }
    if (package && packwriter::IdentityOf(target) == package) {
      errors.push_back(target + " is the package itself; not extracted");
      continue;
    }
    packwriter::ReplacingFile file(target);
    if (!file.WriteAt(0, stream.data(), stream.size()) || !file.Commit()) {
      errors.push_back("cannot write " + target + ": " + file.Failure());
      continue;
    }
    ++written;
    Say("  " + target + ": " + SizeText({header.width, header.height}) + ", " +
        std::to_string(stream.size()) + " bytes");
  }
  Say(std::string(kToolName) + ": extracted " + Counted(written, "picture") + " to " + folder);
  if (!errors.empty()) return ReportErrors(errors, "some pictures were not extracted");
  return kDone;
}

}  // namespace

// The wide entry point: the arguments as Windows holds them, names beyond the ANSI code
// page included.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) args.push_back(packwriter::Utf8FromWide(argv[k]));
  const auto parsed = packwriter::ParsePackCommandLine(args);
  if (!parsed.error.empty()) {
    Complain(parsed.error);
    packwriter::Print(packwriter::Output::kError, "Run TrivoluxPack.exe --help for the options.\n");
    return kBadCommandLine;
  }
  const auto& command = parsed.command;
  switch (command.action) {
    case packwriter::PackAction::kHelp:
      packwriter::Print(packwriter::Output::kStandard, packwriter::kPackUsage);
      return kDone;
    case packwriter::PackAction::kShow:
      return ShowPackage(command.packagePath, command.codePage);
    case packwriter::PackAction::kExtract:
      return ExtractPictures(command.packagePath, command.outputPath);
    case packwriter::PackAction::kSetupFrom:
      return MakeSetupFrom(command);
    case packwriter::PackAction::kWrite:
      break;
  }
  return WritePackage(command);
}
