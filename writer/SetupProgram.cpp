/*
 * Builds a saver's setup program by staging its parts in a temporary folder, running makensis on
 * them and copying the result to the setup folder. Prepare has to come first and return no errors:
 * it fills the program paths and songs_ and makes the staging folder that the later steps write
 * to. Make then reads the package, stages the parts, compiles and delivers, and stops at the first
 * step that fails. A SetupTexts passes through these steps and gathers what the script's defines
 * are made from.
 */
#include "writer/SetupProgram.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "package/ScopedWin.h"
#include "writer/ChildProcess.h"
#include "writer/FileIdentity.h"
#include "writer/JpegDecoder.h"
#include "writer/LongPath.h"
#include "writer/PackageView.h"
#include "writer/PackageWriter.h"
#include "writer/ReplacingFile.h"
#include "writer/SaverNames.h"
#include "writer/SidePicture.h"
#include "writer/TextEncoding.h"

namespace packwriter {

namespace {

constexpr char kSaverProgram[] = "Trivolux.scr";
constexpr char kSaverIcon[] = "SaverIcon.ico";
constexpr char kUninstaller[] = "Volusweep.exe";
constexpr char kMakensis[] = "nsis\\makensis.exe";
constexpr char kSetupSuffix[] = " Setup.exe";
// installer/Saver.nsi, as TrivoluxPack.rc carries it.
constexpr wchar_t kScriptResource[] = L"SAVER_SCRIPT";
constexpr wchar_t kStagingPrefix[] = L"TrivoluxSetup-";
constexpr std::size_t kCopyChunk = 1 << 20;
constexpr int kMaxStagingTries = 1000;
// Warnings and errors only: on success makensis says nothing.
constexpr wchar_t kMakensisVerbosity[] = L"-V2";

// The separator is cut off as well, so callers add their own. A path without one comes back whole,
// as substr then gets npos for its length.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/")); }

// A null module stands for the running program, so the folder does not depend on the current
// directory.
std::string OwnFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return FolderOf(Utf8FromWide(std::wstring_view(path, length)));
}

// A folder named like a needed program does not count as that program: it is reported as missing.
bool IsFile(const std::string& path) {
  const auto identity = IdentityOf(path);
  return identity && !identity->folder;
}

// To be called right after the call that failed, before another Win32 call replaces the thread's
// error code.
std::string LastError() { return SystemErrorText(GetLastError()); }

bool ReadHead(const std::string& path, std::vector<std::uint8_t>& head) {
  const package::FileHandle file(CreateFileW(FilePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) return false;
  head.assign(kSongHeadSize, 0);
  DWORD read = 0;
  if (!ReadFile(file.get(), head.data(), static_cast<DWORD>(head.size()), &read, nullptr)) return false;
  // A file shorter than kSongHeadSize is no failure: the head shrinks to the bytes there were,
  // down to none for an empty file.
  head.resize(read);
  return true;
}

// A text or bytes written whole to a new file.
bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size, std::string& failure) {
  ReplacingFile file(path);
  // WriteAt returns false for a file that could not be created, so this condition covers creating,
  // writing and renaming alike, and Failure() tells the first thing that went wrong.
  if (file.WriteAt(0, bytes, size) && file.Commit()) return true;
  failure = "cannot write " + path + ": " + file.Failure();
  return false;
}

// `from` copied to `to` through a ReplacingFile: `to` is the whole copy or as it was.
bool CopyWhole(const std::string& from, const std::string& to, std::string& failure) {
  std::ifstream in(std::filesystem::path(FilePath(from)), std::ios::binary);
  ReplacingFile file(to);
  std::vector<char> chunk(kCopyChunk);
  std::uint64_t at = 0;
  bool written = static_cast<bool>(in) && file.IsOpen();
  // The last read comes up short and ends the loop; gcount tells how much of the chunk is new. A
  // file of 2.5 MiB is written as 1 MiB at 0, 1 MiB at 1048576 and 0.5 MiB at 2097152. A length
  // that is a whole number of chunks ends with a write of no bytes, which succeeds.
  while (written && in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto count = static_cast<std::size_t>(in.gcount());
    written = file.WriteAt(at, chunk.data(), count);
    at += count;
  }
  // Reaching the end sets the stream's fail bit too, so bad() is what tells a read error from a
  // normal end. Without Commit the temporary file goes with the ReplacingFile.
  if (written && !in.bad() && file.Commit()) return true;
  // An empty Failure() means that nothing went wrong on the target's side, so the source is named
  // as the cause.
  failure = "cannot write " + to + ": " + (file.Failure().empty() ? "cannot read " + from : file.Failure());
  return false;
}

// The folder and the ones above it that are missing. The prefixes that name no folder
// ("C:", "\\\\server") or one that exists are refused by Windows, and that is all.
bool MakeFolders(const std::string& folder) {
  // Starting at index 1 keeps a leading separator from giving an empty prefix. "D:\\out\\setup"
  // tries "D:", then "D:\\out", and the whole path after the loop.
  for (std::size_t at = folder.find_first_of("\\/", 1); at != std::string::npos;
       at = folder.find_first_of("\\/", at + 1)) {
    CreateDirectoryW(FilePath(folder.substr(0, at)).c_str(), nullptr);
  }
  // Windows gives the same error code when a file has that name; Prepare has by then refused a
  // setup folder that is a file.
  return CreateDirectoryW(FilePath(folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string ByteText(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Why the saver cannot show the package at `path` (read as the saver reads it), or nothing.
std::optional<std::string> WhySaverCannotShow(const std::string& path, PackageView& view) {
  // The view filled here is used further by ReadPackage, for the title, the description and the
  // side picture.
  if (const auto why = ReadPackageView(path, view)) return why;
  if (!view.problems.empty()) return view.problems.front();
  bool anyPicture = false;
  for (std::size_t k = 0; k < view.directory.size(); ++k) {
    // An offset of 0 marks an entry without a picture. It is passed over but still counted, so a
    // message gives the index in the directory, from 0: with an empty entry, a good one and a
    // damaged one, the message names picture 2.
    if (view.directory[k].offset == 0) continue;
    anyPicture = true;
    const Stream stream = ReadPictureStream(path, view, view.directory[k]);
    if (stream.empty()) return "picture " + std::to_string(k) + " lies beyond the end of the package";
    if (const auto why = CheckJpegStream(stream)) return "picture " + std::to_string(k) + ": " + *why;
  }
  if (!anyPicture) return "it holds no picture";
  return std::nullopt;
}

// The side picture of the welcome and finish pages, from the package's first picture.
std::optional<std::string> WriteSidePicture(const std::string& package, const PackageView& view,
                                            const std::string& target) {
  // Needs a view that WhySaverCannotShow has accepted: that check ensures an entry with an offset,
  // without which `first` would be the end of the directory and could not be dereferenced below.
  const auto first = std::find_if(view.directory.begin(), view.directory.end(),
                                  [](const DirectoryEntry& entry) { return entry.offset != 0; });
  RgbImage photo;
  if (const auto why = DecodeJpeg(ReadPictureStream(package, view, *first), photo))
    return "its first picture does not decode (" + *why + ")";
  const std::vector<std::uint8_t> bmp = BmpFile(SidePicture(photo));
  std::string failure;
  if (!WriteWholeFile(target, bmp.data(), bmp.size(), failure)) return failure;
  return std::nullopt;
}

// Why the package's title cannot name a saver installed by a setup program, or nothing.
std::optional<std::string> WhyNoSetupTitle(const PackageView& view, unsigned codePage, std::string& title) {
  if (view.title.empty()) return "its title is empty; the title names the saver file";
  // The byte and length checks work on the title as the package holds it; the file name rules need
  // UTF-8 and so come after the conversion. `title` is left alone when one of the earlier checks
  // refuses.
  if (const auto at = FirstByteNotInCodePage(view.title, codePage)) {
    return "its title: the byte " + ByteText(static_cast<unsigned char>(view.title[*at])) +
           " does not fit the ANSI code page " + std::to_string(codePage) + " (--codepage)";
  }
  if (const auto why = TitleTooLong(view.title)) return "its " + *why;
  title = Utf8FromCodePage(view.title, codePage);
  if (const auto why = WhyTitleNamesNoSaver(title)) return "its " + *why;
  return std::nullopt;
}

}  // namespace

// The folder the setup program's parts are staged in: made new, and taken away with
// everything in it when its owner goes.
class StagingFolder {
 public:
  StagingFolder() {
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    // When the buffer is too small, GetTempPathW returns the size it needs, so a length of
    // MAX_PATH or more means that `temp` holds no path.
    if (length == 0 || length >= MAX_PATH) return;
    // CreateDirectoryW tests and claims a name in one step, so two runs cannot share a folder.
    // Process 4711 tries TrivoluxSetup-4711-0, then TrivoluxSetup-4711-1 if that exists. An error
    // other than an existing name would meet the next number too, so it ends the search with path_
    // empty.
    for (int k = 0; k < kMaxStagingTries && path_.empty(); ++k) {
      const std::wstring candidate = std::wstring(temp, length) + kStagingPrefix +
                                     std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(k);
      if (CreateDirectoryW(candidate.c_str(), nullptr))
        path_ = candidate;
      else if (GetLastError() != ERROR_ALREADY_EXISTS)
        return;
    }
  }
  ~StagingFolder() {
    if (path_.empty()) return;
    WIN32_FIND_DATAW found{};
    {
      // The inner block closes the search handle before RemoveDirectoryW runs, as an open one
      // keeps the folder in use.
      const package::FileSearch search(FindFirstFileW((path_ + L"\\*").c_str(), &found));
      if (search.found()) {
        do {
          // Files lying directly in the folder are deleted, and RemoveDirectoryW takes only an
          // empty folder, so parts have to be staged without subfolders.
          if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search.get(), &found));
      }
    }
    RemoveDirectoryW(path_.c_str());
  }
  // Each owner deletes the folder at its end, so a copy would take it away from under the other.
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool IsMade() const { return !path_.empty(); }
  std::wstring wide() const { return path_; }
  std::string File(const char* name) const { return Utf8FromWide(path_) + "\\" + name; }

 private:
  std::wstring path_;
};

SetupMaker::SetupMaker(SetupRequest request) : request_(std::move(request)) {}
// Defined here because deleting the staging folder's object needs StagingFolder as a complete
// type.
SetupMaker::~SetupMaker() = default;

// Goes on after a song that fails, so that each one is reported. Those that pass enter songs_ in
// the order given, and that order decides their numbers in StageParts.
std::vector<std::string> SetupMaker::ReadSongs(const std::vector<std::string>& paths) {
  std::vector<std::string> errors;
  for (const auto& path : paths) {
    std::vector<std::uint8_t> head;
    if (!ReadHead(path, head)) {
      errors.push_back("song " + path + " cannot be read");
    } else if (const auto kind = SongKindOf(head)) {
      songs_.push_back({path, *kind});
    } else {
      errors.push_back("song " + path + " is neither an MP3 nor a WAV file, which the saver plays");
    }
  }
  const std::size_t most = MaxSongs(request_.shuffleSongs);
  // songs_ lacks the songs that failed, so its size is the true count only when there were no
  // errors.
  if (errors.empty() && songs_.size() > most) {
    errors.push_back(std::to_string(songs_.size()) + " songs; the saver numbers at most " +
                     std::to_string(most) + (request_.shuffleSongs ? " shuffled songs" : " songs in order"));
  }
  return errors;
}

std::vector<std::string> SetupMaker::Prepare() {
  // Errors are gathered over all the checks, so that a user can mend them in one go. The staging
  // folder is made only when there are none.
  std::vector<std::string> errors;
  const std::string own = OwnFolder();
  const std::string programs = request_.programs.value_or(own);
  saver_ = programs + "\\" + kSaverProgram;
  icon_ = programs + "\\" + kSaverIcon;
  uninstaller_ = programs + "\\" + kUninstaller;
  // The compiler is looked for beside this program even when request_.programs names another
  // folder for the other three.
  makensis_ = own + "\\" + kMakensis;
  const std::pair<const char*, const std::string*> needed[] = {
      {"the saver", &saver_},
      {"its icon", &icon_},
      {"the uninstaller", &uninstaller_},
      {"the NSIS compiler of the authoring kit", &makensis_}};
  for (const auto& [what, path] : needed) {
    if (!IsFile(*path)) errors.push_back(std::string(what) + " " + *path + " is missing");
  }
  // A setup folder that does not exist yet is no error: Deliver makes it.
  const auto folder = IdentityOf(request_.folder);
  if (folder && !folder->folder) errors.push_back("the setup folder " + request_.folder + " is a file");
  if (request_.publisher) {
    if (const auto why = WhyNoPublisher(*request_.publisher)) errors.push_back("--publisher " + *why);
  }
  std::vector<std::string> songPaths;
  for (const auto& source : request_.songs) {
    if (source.kind == SongSource::Kind::kFile) {
      songPaths.push_back(source.path);
      continue;
    }
    const FolderListing listing = ListSongFiles(source.path);
    if (listing.error)
      errors.push_back(source.path + ": " + *listing.error);
    else if (listing.paths.empty())
      errors.push_back(source.path + ": the folder holds no .mp3 or .wav file");
    // Appended where the folder stands among the sources, so single files and folders keep the
    // order of the request.
    songPaths.insert(songPaths.end(), listing.paths.begin(), listing.paths.end());
  }
  const auto songErrors = ReadSongs(songPaths);
  errors.insert(errors.end(), songErrors.begin(), songErrors.end());
  if (errors.empty()) {
    staging_ = std::make_unique<StagingFolder>();
    if (!staging_->IsMade()) errors.push_back("cannot make a folder in the temporary folder: " + LastError());
  }
  return errors;
}

// To be called only after Prepare returned no errors, as staging_ is null until then. A package
// written straight to this path is spared the copy in ReadPackage.
std::string SetupMaker::StagedPackagePath() const { return staging_->File(StagedNames::kPackage); }

std::optional<std::string> SetupMaker::ReadPackage(const std::string& package, const std::string& shownAs,
                                                   SetupTexts& texts) {
  std::string failure;
  const std::string staged = StagedPackagePath();
  // A package already at the staged path is neither looked for nor copied onto itself; if it is
  // not there, reading it below reports that. Messages use `shownAs`, as the path may be one in
  // the temporary folder.
  if (package != staged && !IsFile(package)) return "the package " + shownAs + " is missing";
  // The package goes in as the bytes that are checked, whatever its file holds later.
  if (package != staged && !CopyWhole(package, staged, failure)) return failure;
  PackageView view;
  if (const auto why = WhySaverCannotShow(staged, view))
    return "the package " + shownAs + " cannot be read by the saver: " + *why;
  texts.codePage = request_.codePage;
  if (const auto why = WhyNoSetupTitle(view, request_.codePage, texts.title))
    return "the package " + shownAs + ": " + *why;
  if (const auto why = WriteSidePicture(staged, view, staging_->File(StagedNames::kSidePicture)))
    return "the package " + shownAs + ": " + *why;
  texts.description = Utf8FromCodePage(view.description, request_.codePage);
  // Without a publisher in the request the title serves as one, so this has to follow
  // WhyNoSetupTitle, which sets texts.title.
  texts.publisher = request_.publisher.value_or(texts.title);
  texts.version = request_.version;
  return std::nullopt;
}

std::optional<std::string> SetupMaker::StageParts(SetupTexts& texts) {
  std::string failure;
  const std::pair<const std::string*, const char*> programs[] = {{&saver_, StagedNames::kSaver},
                                                                 {&icon_, StagedNames::kIcon},
                                                                 {&uninstaller_, StagedNames::kUninstaller}};
  for (const auto& [from, name] : programs) {
    if (!CopyWhole(*from, staging_->File(name), failure)) return failure;
  }
  // The index k ties a song's staged file to its entry in songNames, so both are made in the same
  // pass and in the order of songs_.
  for (std::size_t k = 0; k < songs_.size(); ++k) {
    if (!CopyWhole(songs_[k].path, staging_->File(StagedSongName(k).c_str()), failure)) return failure;
    texts.songNames.push_back(SongFileName(k, request_.shuffleSongs, songs_[k].kind));
  }
  const HRSRC found = FindResourceW(nullptr, kScriptResource, reinterpret_cast<LPCWSTR>(RT_RCDATA));
  // A resource of the running program stays in memory with it, so the pointer from LockResource
  // needs no release.
  const HGLOBAL script = found ? LoadResource(nullptr, found) : nullptr;
  if (!script) return "TrivoluxPack.exe holds no setup script: " + LastError();
  // Made only after the loop above, as the defines are built from `texts` and the song names have
  // to be in it.
  const std::string defines = SetupDefines(texts);
  if (!WriteWholeFile(staging_->File(StagedNames::kScript), LockResource(script),
                      SizeofResource(nullptr, found), failure) ||
      !WriteWholeFile(staging_->File(StagedNames::kDefines), defines.data(), defines.size(), failure))
    return failure;
  return std::nullopt;
}

std::optional<std::string> SetupMaker::Compile() const {
  const ProgramRun run = RunProgram(
      {WideFromUtf8(makensis_), kMakensisVerbosity, L"-DSETUP_DEFINES=" + WideFromUtf8(StagedNames::kDefines),
       WideFromUtf8(StagedNames::kScript)},
      staging_->wide());
  if (!run.started) return "cannot start " + makensis_ + ": " + run.failure;
  // An exit code of 0 is not enough: the setup file has to be there as well. The message can
  // therefore show exit code 0, with the compiler's output to explain it.
  if (run.exitCode != 0 || !IsFile(staging_->File(StagedNames::kSetup)))
    return "makensis failed (exit code " + std::to_string(run.exitCode) + "):\n" + run.output;
  return std::nullopt;
}

std::optional<std::string> SetupMaker::Deliver(const std::string& title, std::string& made) const {
  // The setup folder is made only now: a refusal leaves nothing behind.
  if (!MakeFolders(request_.folder))
    return "cannot make the setup folder " + request_.folder + ": " + LastError();
  // ReadPackage has put the title through WhyTitleNamesNoSaver, so it holds no separator that
  // would lead to another folder. "Night Sky" in "D:\\out" gives "D:\\out\\Night Sky Setup.exe".
  const std::string target = request_.folder + "\\" + title + kSetupSuffix;
  std::string failure;
  if (!CopyWhole(staging_->File(StagedNames::kSetup), target, failure)) return failure;
  // Set only once the copy bears its final name; after a failure the caller's string is as it was.
  made = target;
  return std::nullopt;
}

// Returns at most one error, unlike Prepare, because each step builds on what the one before left
// in `texts` and in the staging folder.
std::vector<std::string> SetupMaker::Make(const std::string& package, const std::string& shownAs,
                                          std::string& made) {
  SetupTexts texts;
  auto failure = ReadPackage(package, shownAs, texts);
  if (!failure) failure = StageParts(texts);
  if (!failure) failure = Compile();
  if (!failure) failure = Deliver(texts.title, made);
  if (failure) return {*failure};
  return {};
}

}  // namespace packwriter
