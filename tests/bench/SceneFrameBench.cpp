// The running saver's cost, each case in a Wine process of its own at 1024x768: CPU
// per frame and resident memory after 10 s of a cube with two clones on the 25 ms
// timer, for six 1920x1080 pictures as TrivoluxPack stores them (a restart marker at
// every row of blocks) and the very same photos as an ordinary encoder writes them (no
// restart markers, as cameras and the authoring tool store them too), six 6000x4000
// camera photos and a damaged package of 10 KiB whose six streams claim
// 30000x4097 pixels. Baseline: the floor program, a full-screen window whose GL child
// only clears and swaps every 25 ms.
// Targets: the 1920x1080 cube holds 40 frames a second at most 1.5x the floor's CPU a
// frame, and at most the floor + 1.5x its six textures' bytes resident; without restart
// markers at most 1.05x the memory with them; the camera photos at most 1.1x the
// 1920x1080 cube's memory, the damaged package at most 1.1x that of the plain photos.
// For comparison, the same cube of six 64x48 pictures and of none (lit faces, no
// texture) parts what the scene adds into drawing the faces and fetching their texels.
// Then the same for the real full-screen saver: a copy of Trivolux.scr started with /s
// on the whole screen, its resident memory read from outside 12 s after its start, for
// the two 1920x1080 packages and the damaged one, against the same targets, and for six
// 1920x1080 photos in 4:4:4 and in 4:2:2 sampling with restart markers and without (at
// most 1.05x).
// What showing the frames costs under Wine: the 1920x1080 cube as the saver draws it
// there (on a pop-up over the scene window, its frames on the screen) at most 1.15x the
// CPU a frame of the same cube drawn on the GL child, whose frames Wine keeps off the
// screen, and at most one 1024x768 frame's bytes more resident; the two take turns, in
// pairs of runs of their own after the table.
//
// The floor and the cases take turns over a few rounds, a floor before and after every
// case, and each figure is the median of its rounds, the CPU ratio the median of each
// run's ratio to the mean of the two floors around it: the machine's speed drifts within
// a minute, and a floor measured farther away would carry that drift into the ratio.
//
// "scene_frame_bench --run floor|scene [shown|unshown]" is one such process: it prints
// its frames, its CPU time over the last 8 of the 10 s, and its resident and peak memory
// at the end.
#include <windows.h>
#include <GL/gl.h>

#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "package/FaceTexture.h"
#include "scene/SceneGl.h"
#include "scene/WineHiddenGlChild.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/SceneBenchHost.h"
#include "tests/scene/SceneFixtures.h"
#include "tests/support/TestFiles.h"
#include "writer/DemoPictures.h"
#include "writer/PicturePreparation.h"

namespace {

constexpr DWORD kSettleMs = 2000, kMeasureMs = 8000;
constexpr UINT kTickMs = 25;
constexpr int kWidth = 1024, kHeight = 768;
constexpr char kFloorClass[] = "FloorFrameWindow";
constexpr double kCpuTarget = 1.5, kTextureFactor = 1.5, kLargeTarget = 1.1, kPlainTarget = 1.05,
                 kShownCpuTarget = 1.15;
constexpr double kFrameMiB = kWidth * kHeight * 4 / (1024.0 * 1024.0);  // one 32-bit frame
// Colour sampled more fully than photos' usual 4:2:0, as many editors write at high
// quality; without restart markers such streams take another decoding path than 4:2:0.
constexpr std::pair<const char*, packwriter::JpegOptions> kFullerSamplings[] = {
    {"4:4:4", {.subsampleChroma = false}},
    {"4:2:2", {.subsampleChromaRows = false}},
};

// The full-screen saver is measured from the outside, this long after it started.
constexpr DWORD kSaverMeasureMs = 12000;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kRounds = 4;
constexpr int kPairRounds = 6;

HGLRC floorContext = nullptr;

LRESULT CALLBACK FloorFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      wglMakeCurrent(dc, floorContext);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glFlush();
      SwapBuffers(dc);
      wglMakeCurrent(nullptr, nullptr);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Settles, then measures frames and CPU; prints "frames cpu-ms resident-MiB peak-MiB".
void MeasureAndPrint() {
  scene_bench::RunMessageLoop(kSettleMs);
  const double cpu = scene_bench::ProcessCpuMs();
  const int frames = scene_bench::RunMessageLoop(kMeasureMs);
  std::printf("%d %.1f %.1f %.1f\n", frames, scene_bench::ProcessCpuMs() - cpu, scene_bench::WorkingSetMiB(),
              scene_bench::PeakWorkingSetMiB());
}

int RunFloor() {
  scene_fixtures::SceneHost host(kWidth, kHeight);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = FloorFrameProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kFloorClass;
  RegisterClassA(&windowClass);
  const HWND window =
      CreateWindowExA(0, kFloorClass, "", WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS, 0, 0, kWidth,
                      kHeight, host.window(), nullptr, windowClass.hInstance, nullptr);
  const HDC dc = GetDC(window);
  scene::SetScenePixelFormat(dc);
  floorContext = wglCreateContext(dc);
  ReleaseDC(window, dc);
  SetTimer(window, 1, kTickMs, nullptr);
  MeasureAndPrint();
  KillTimer(window, 1);
  wglDeleteContext(floorContext);
  DestroyWindow(window);
  return 0;
}

// How a "--run scene" process draws, by the name on its command line: as the saver does
// under Wine, its frames shown on the screen, or on the scene's GL child itself, whose
// frames Wine keeps off the screen (scene/WineHiddenGlChild.h).
struct NamedPresentation {
  const char* name;
  scene::ScenePresentation presentation;
};
constexpr NamedPresentation kPresentations[] = {
    {"shown", scene::ScenePresentation::kOnPopUp},
    {"unshown", scene::ScenePresentation::kOnItself},
};

int RunScene(const char* presentation) {
  for (const NamedPresentation& named : kPresentations) {
    if (std::strcmp(named.name, presentation) == 0) scene::ChoosePresentationForMeasuring(named.presentation);
  }
  scene_fixtures::SceneHost host(kWidth, kHeight);
  if (!host.CreateScene()) return 1;
  MeasureAndPrint();
  host.DestroyScene();
  return 0;
}

struct Run {
  int frames = 0;
  double cpuMs = 0, residentMiB = 0, peakMiB = 0;
  double CpuPerFrame() const { return frames > 0 ? cpuMs / frames : 0; }
};

Run RunProcess(const char* what) {
  Run run;
  const std::string output = bench::RunSelf(std::string("--run ") + what);
  std::sscanf(output.c_str(), "%d %lf %lf %lf", &run.frames, &run.cpuMs, &run.residentMiB, &run.peakMiB);
  return run;
}

using Stream = std::vector<std::uint8_t>;

packwriter::Package CubeWithClones() {
  packwriter::Package pkg;
  pkg.title = "Scene frame benchmark";
  pkg.settings.shape = package::kCube;
  pkg.settings.cloneCount = 2;
  pkg.settings.orbitEnabled = true;
  return pkg;
}

packwriter::Package CubeOf(std::vector<Stream> pictures) {
  packwriter::Package pkg = CubeWithClones();
  pkg.pictures = std::move(pictures);
  return pkg;
}

// Six photos as an ordinary encoder, a camera or the authoring tool writes them: one
// scan without restart markers, 4:2:0 unless `sampling` says otherwise.
std::vector<Stream> PlainPhotos(int width, int height, packwriter::JpegOptions sampling = {}) {
  packwriter::JpegOptions plain = sampling;
  plain.restartEveryRow = false;
  std::vector<Stream> photos;
  for (int k = 0; k < 6; ++k)
    photos.push_back(packwriter::EncodeJpeg(packwriter::DemoPicture(k, width, height), plain));
  return photos;
}

// The same photos as TrivoluxPack stores them: their coefficients re-coded with a
// restart marker at every row of blocks.
std::vector<Stream> AsTrivoluxPackStores(const std::vector<Stream>& photos) {
  std::vector<Stream> stored;
  for (const Stream& photo : photos) stored.push_back(packwriter::PreparePicture(photo, {}).stream);
  return stored;
}

// Small plain streams whose frame headers claim 30000 x 4097 pixels: the decoder fills
// in what the data lacks.
std::vector<Stream> DamagedStreams() {
  std::vector<Stream> streams = PlainPhotos(16, 16);
  for (Stream& stream : streams) {
    for (std::size_t i = 0; i + 8 < stream.size(); ++i) {
      if (stream[i] != 0xFF || stream[i + 1] != 0xC0) continue;
      const std::uint8_t frame[] = {4097 >> 8, 4097 & 0xFF, 30000 >> 8, 30000 & 0xFF};
      std::memcpy(&stream[i + 5], frame, sizeof frame);
      break;
    }
  }
  return streams;
}

Run RunPackage(const packwriter::Package& pkg, const std::string& presentation = "shown") {
  const scene_fixtures::InstalledPackage installed(pkg);
  return RunProcess(("scene " + presentation).c_str());
}

// The saver as a user's machine has it: a copy of the built Trivolux.scr under a name of
// its own, its package beside it, in a folder of the temp folder.
class InstalledSaver {
 public:
  explicit InstalledSaver(const packwriter::Package& pkg) {
    CreateDirectoryA(folder_.c_str(), nullptr);
    const std::string built = testing_support::ProgramFolder() + "\\" + kBuiltSaver;
    copied_ = CopyFileA(built.c_str(), Program().c_str(), FALSE) != 0;
    testing_support::WriteBytes(folder_ + "\\" + kSaverName + ".dat", packwriter::ComposePackage(pkg).bytes);
  }
  ~InstalledSaver() { testing_support::RemoveTree(folder_); }
  InstalledSaver(const InstalledSaver&) = delete;
  InstalledSaver& operator=(const InstalledSaver&) = delete;

  bool IsInstalled() const { return copied_; }
  std::string Program() const { return folder_ + "\\" + kSaverName + ".scr"; }

 private:
  static constexpr char kBuiltSaver[] = "..\\..\\shell\\Trivolux.scr";  // from this program's folder
  static constexpr char kSaverName[] = "FrameBenchSaver";
  std::string folder_ = TempFolder() + kSaverName;
  bool copied_ = false;

  static std::string TempFolder() {
    char path[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, path);
    return path;
  }
};

// A program started by this one, ended and let go when the object goes away.
class StartedProgram {
 public:
  explicit StartedProgram(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_) != 0;
  }
  ~StartedProgram() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Waits `milliseconds`; true when the program still runs then.
  bool RunsAfter(DWORD milliseconds) const {
    return started_ && WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_TIMEOUT;
  }
  HANDLE process() const { return process_.hProcess; }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

struct Memory {
  double residentMiB = 0, peakMiB = 0;
};

Memory MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return {};
  return {static_cast<double>(counters.WorkingSetSize) / kMiB,
          static_cast<double>(counters.PeakWorkingSetSize) / kMiB};
}

// The full-screen saver (/s) with `pkg`: its memory kSaverMeasureMs after it started;
// 0 when it could not start or ended before.
Memory RunSaver(const packwriter::Package& pkg) {
  const InstalledSaver saver(pkg);
  if (!saver.IsInstalled()) return {};
  std::string command = "\"";
  command += saver.Program();
  command += "\" /s";
  const StartedProgram program(command);
  return program.RunsAfter(kSaverMeasureMs) ? MemoryOf(program.process()) : Memory{};
}

// One case over the rounds.
struct Figures {
  double frames = 0, cpuPerFrame = 0, cpuRatio = 0, residentMiB = 0, peakMiB = 0;
};

// A row of the table: its package and its runs, one a round, each between two floors.
struct Case {
  std::string name;
  packwriter::Package package;
  std::vector<Run> runs = {};
  std::vector<double> floorAround = {};  // the floor's CPU a frame before and after each run, averaged
};

// A row of the full-screen saver's table: its package and its runs, one a round.
struct SaverCase {
  std::string name;
  packwriter::Package package;
  std::vector<double> residentMiB = {}, peakMiB = {};
};

double MeanCpuPerFrame(const Run& before, const Run& after) {
  return (before.CpuPerFrame() + after.CpuPerFrame()) / 2;
}

// `floorCpu[k]`: the floor's CPU a frame that the ratio of run k takes.
Figures MediansOf(const std::vector<Run>& runs, const std::vector<double>& floorCpu) {
  std::vector<double> frames, cpu, ratios, resident, peak;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Run& run = runs[k];
    frames.push_back(run.frames);
    cpu.push_back(run.CpuPerFrame());
    ratios.push_back(run.CpuPerFrame() / floorCpu[k]);
    resident.push_back(run.residentMiB);
    peak.push_back(run.peakMiB);
  }
  return {bench::Median(frames), bench::Median(cpu), bench::Median(ratios), bench::Median(resident),
          bench::Median(peak)};
}

Figures FloorFigures(const std::vector<Run>& floors) {
  std::vector<double> own;
  for (const Run& run : floors) own.push_back(run.CpuPerFrame());
  return MediansOf(floors, own);
}

void PrintRow(const char* name, const Figures& figures) {
  std::printf("| %s | %.0f of %lu | %.2f | %.2f | %.1f | %.1f |\n", name, figures.frames,
              kMeasureMs / kTickMs, figures.cpuPerFrame, figures.cpuRatio, figures.residentMiB,
              figures.peakMiB);
}

std::string Joined(const std::vector<double>& values) {
  std::string text;
  char value[32];
  for (const double v : values) {
    std::snprintf(value, sizeof value, "%s%.0f", text.empty() ? "" : " ", v);
    text += value;
  }
  return text;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The 1920x1080 cube with its frames shown and not shown, run by run in turns (one
// pair a round, the order turned every round: a drift of the machine's speed weighs on
// both alike); the CPU ratio is the median of the pairs' own ratios.
int CompareShownFrames(const packwriter::Package& cube) {
  std::vector<Run> shown, unshown;
  std::vector<double> ratios;
  for (int round = 0; round < kPairRounds; ++round) {
    const bool shownFirst = round % 2 == 0;
    const Run first = RunPackage(cube, shownFirst ? "shown" : "unshown");
    const Run second = RunPackage(cube, shownFirst ? "unshown" : "shown");
    shown.push_back(shownFirst ? first : second);
    unshown.push_back(shownFirst ? second : first);
    if (unshown.back().frames == 0) return 1;
    ratios.push_back(shown.back().CpuPerFrame() / unshown.back().CpuPerFrame());
  }
  Figures unshownFigures = MediansOf(unshown, std::vector<double>(unshown.size(), 1));
  unshownFigures.cpuRatio = 1;
  Figures shownFigures = MediansOf(shown, std::vector<double>(shown.size(), 1));
  shownFigures.cpuRatio = bench::Median(ratios);
  std::printf("\nframes shown on the screen: the 1920x1080 cube, medians of %d pairs of runs\n", kPairRounds);
  std::printf("| frames | frames drawn | CPU ms a frame | ratio | resident MiB | peak MiB |\n");
  std::printf("|---|---|---|---|---|---|\n");
  PrintRow("not shown: on the GL child, which Wine keeps off the screen (baseline)", unshownFigures);
  PrintRow("shown: on the pop-up over the scene window, as the saver draws under Wine", shownFigures);
  std::printf("target shown CPU a frame at most %.2fx the unshown: %s\n", kShownCpuTarget,
              Verdict(shownFigures.cpuRatio <= kShownCpuTarget));
  std::printf("target shown resident at most the unshown + one frame's %.1f MiB: %s\n", kFrameMiB,
              Verdict(shownFigures.residentMiB <= unshownFigures.residentMiB + kFrameMiB));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--run") == 0)
    return std::strcmp(argv[2], "floor") == 0 ? RunFloor() : RunScene(argc >= 4 ? argv[3] : "shown");

  const std::vector<Stream> plainScreenSized = PlainPhotos(1920, 1080);
  const packwriter::Package packedScreenSized = CubeOf(AsTrivoluxPackStores(plainScreenSized));
  const packwriter::Package plainCube = CubeOf(plainScreenSized);
  const packwriter::Package damagedCube = CubeOf(DamagedStreams());
  const std::string damagedName =
      "damaged " + std::to_string(packwriter::ComposePackage(damagedCube).bytes.size() / 1024) +
      " KiB package (6 x 30000x4097)";
  std::vector<Case> cases = {
      {"cube, two clones, six 1920x1080 as TrivoluxPack stores them", packedScreenSized},
      {"cube, two clones, the same six without restart markers", plainCube},
      {"cube, two clones, six 6000x4000", CubeOf(AsTrivoluxPackStores(PlainPhotos(6000, 4000)))},
      {"cube, two clones, " + damagedName, damagedCube},
      {"for comparison: cube, two clones, six 64x48", CubeOf(PlainPhotos(64, 48))},
      {"for comparison: cube, two clones, no pictures", CubeWithClones()},
  };
  std::vector<SaverCase> saverCases = {
      {"six 1920x1080 as TrivoluxPack stores them", packedScreenSized},
      {"the same six without restart markers", plainCube},
      {damagedName, damagedCube},
  };
  // Each sampling's row with restart markers; the row without them follows it.
  std::vector<std::pair<const char*, std::size_t>> samplingRows;
  for (const auto& [sampling, options] : kFullerSamplings) {
    const std::vector<Stream> plainPhotos = PlainPhotos(1920, 1080, options);
    samplingRows.push_back({sampling, saverCases.size()});
    saverCases.push_back({std::string("six 1920x1080 in ") + sampling + " as TrivoluxPack stores them",
                          CubeOf(AsTrivoluxPackStores(plainPhotos))});
    saverCases.push_back({"the same six without restart markers", CubeOf(plainPhotos)});
  }
  std::vector<Run> floors = {RunProcess("floor")};
  for (int round = 0; round < kRounds; ++round) {
    for (Case& c : cases) {
      c.runs.push_back(RunPackage(c.package));
      floors.push_back(RunProcess("floor"));
      c.floorAround.push_back(MeanCpuPerFrame(floors[floors.size() - 2], floors.back()));
    }
    for (SaverCase& c : saverCases) {
      const Memory memory = RunSaver(c.package);
      c.residentMiB.push_back(memory.residentMiB);
      c.peakMiB.push_back(memory.peakMiB);
    }
    if (floors.back().frames == 0 || cases.front().runs.back().frames == 0 ||
        saverCases.front().residentMiB.back() == 0) {
      std::printf("the floor program, the scene or the saver could not run\n");
      return 1;
    }
  }
  std::vector<Figures> figures;
  for (const Case& c : cases) figures.push_back(MediansOf(c.runs, c.floorAround));
  const Figures floor = FloorFigures(floors), &screenSized = figures[0], &plain = figures[1],
                &camera = figures[2], &damaged = figures[3];
  const std::int32_t edge = package::TextureEdge(1920, 1080, 1 << 30);
  const double textureMiB = 6.0 * edge * edge * 4 / kMiB;
  std::printf("%dx%d, timer %u ms, CPU over %lu s after %lu s, resident at the end; medians of %d rounds\n",
              kWidth, kHeight, kTickMs, kMeasureMs / 1000, kSettleMs / 1000, kRounds);
  std::printf("| process | frames drawn | CPU ms a frame | ratio | resident MiB | peak MiB |\n");
  std::printf("|---|---|---|---|---|---|\n");
  PrintRow("floor: clear and swap (baseline)", floor);
  for (std::size_t k = 0; k < cases.size(); ++k) PrintRow(cases[k].name.c_str(), figures[k]);
  const double memoryLimit = floor.residentMiB + kTextureFactor * textureMiB;
  std::printf("target 1920x1080 CPU a frame at most %.2fx the floor: %s\n", kCpuTarget,
              Verdict(screenSized.cpuRatio <= kCpuTarget));
  std::printf("target 1920x1080 resident at most floor + %.1f x %.1f MiB of textures = %.1f MiB: %s\n",
              kTextureFactor, textureMiB, memoryLimit, Verdict(screenSized.residentMiB <= memoryLimit));
  std::printf("target 1920x1080 without restart markers resident at most %.2fx the same with them: %s\n",
              kPlainTarget, Verdict(plain.residentMiB <= kPlainTarget * screenSized.residentMiB));
  std::printf("target 6000x4000 resident at most %.2fx the 1920x1080 figure: %s\n", kLargeTarget,
              Verdict(camera.residentMiB <= kLargeTarget * screenSized.residentMiB));
  std::printf("target damaged package resident at most %.2fx the 1920x1080 figure without markers: %s\n",
              kLargeTarget, Verdict(damaged.residentMiB <= kLargeTarget * plain.residentMiB));

  std::printf(
      "\nthe full-screen saver (Trivolux.scr /s) on the whole %dx%d screen, cube with two clones, "
      "resident %lu s after its start; medians of %d rounds\n",
      kWidth, kHeight, kSaverMeasureMs / 1000, kRounds);
  std::printf("| package | resident MiB | each round | peak MiB |\n");
  std::printf("|---|---|---|---|\n");
  std::vector<double> saverResident;
  for (const SaverCase& c : saverCases) {
    saverResident.push_back(bench::Median(c.residentMiB));
    std::printf("| %s | %.1f | %s | %.1f |\n", c.name.c_str(), saverResident.back(),
                Joined(c.residentMiB).c_str(), bench::Median(c.peakMiB));
  }
  const double packedSaver = saverResident[0], plainSaver = saverResident[1], damagedSaver = saverResident[2];
  std::printf("target without restart markers at most %.2fx with them (%.2fx): %s\n", kPlainTarget,
              plainSaver / packedSaver, Verdict(plainSaver <= kPlainTarget * packedSaver));
  std::printf("target without restart markers at most floor + %.1f x %.1f MiB of textures = %.1f MiB: %s\n",
              kTextureFactor, textureMiB, memoryLimit, Verdict(plainSaver <= memoryLimit));
  std::printf("target damaged package at most %.2fx the one without markers (%.2fx): %s\n", kLargeTarget,
              damagedSaver / plainSaver, Verdict(damagedSaver <= kLargeTarget * plainSaver));
  for (const auto& [sampling, row] : samplingRows) {
    const double marked = saverResident[row], unmarked = saverResident[row + 1];
    std::printf("target %s without restart markers at most %.2fx with them (%.2fx): %s\n", sampling,
                kPlainTarget, unmarked / marked, Verdict(unmarked <= kPlainTarget * marked));
  }
  return CompareShownFrames(cases.front().package);
}
