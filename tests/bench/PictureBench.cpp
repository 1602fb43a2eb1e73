// The picture chain against plain decoding: for photo-like pictures of three sizes at
// quality 90, the time of ExtractImage, LoadPackedDib and MakeFaceTexture as a ratio
// to libjpeg decoding the same stream to memory with the same settings, and the peak
// memory each step adds to the process; and ExtractPackedDib, the same picture straight
// into memory, which is what the saver runs in place of extract + load.
//
// Peaks come from the process memory counters (peak working set), which cannot be
// reset, so every peak is measured in a fresh copy of this program started with
// "--peak STEP PACKAGE OFFSET BMP"; it prints the bytes that STEP added.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "package/FaceTexture.h"
#include "package/ImageExtract.h"
#include "package/PackedDib.h"
#include "tests/bench/BenchClock.h"
#include "tests/package/PictureFixtures.h"
#include "tests/support/TestFiles.h"
#include "writer/JpegEncoder.h"

namespace {

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}, {4000, 3000}};
constexpr double kTimeTarget = 1.5;        // extract + load, for the two larger sizes
constexpr double kPeakFactorTarget = 1.6;  // whole chain: 1.6 x the 24-bit size + 16 MiB
constexpr double kPeakSlackMiB = 16;
constexpr double kMiB = 1024.0 * 1024.0;

// Smooth light, a few hard edges and fine grain: compresses at quality 90 about as a
// photograph does.
packwriter::RgbImage PhotoLike(int width, int height) {
  packwriter::RgbImage image(width, height);
  std::uint32_t grain = 12345;
  for (int y = 0; y < height; ++y) {
    const double v = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      grain = grain * 1664525u + 1013904223u;
      const int noise = static_cast<int>(grain >> 28) - 8;
      const bool edge = ((x / 97) + (y / 61)) % 7 == 0;
      const double light = 0.5 + 0.35 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v - u);
      std::uint8_t* p = image.at(x, y);
      p[0] = static_cast<std::uint8_t>(
          std::clamp(static_cast<int>(255 * light * (0.6 + 0.4 * u)) + noise, 0, 255));
      p[1] = static_cast<std::uint8_t>(
          std::clamp(static_cast<int>(255 * light * (0.8 - 0.3 * v)) + noise, 0, 255));
      p[2] = static_cast<std::uint8_t>(
          std::clamp((edge ? 40 : static_cast<int>(255 * (1 - light) * (0.5 + 0.5 * v))) + noise, 0, 255));
    }
  }
  return image;
}

// Plain decoding of the stream at `offset` to memory: the library's defaults, its own
// file source, every row into one buffer.
std::vector<std::uint8_t> DecodeToMemory(const char* package, std::int32_t offset) {
  std::FILE* file = std::fopen(package, "rb");
  std::fseek(file, offset, SEEK_SET);
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  const std::size_t rowBytes = std::size_t{cinfo.output_width} * cinfo.output_components;
  std::vector<std::uint8_t> pixels(rowBytes * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &pixels[cinfo.output_scanline * rowBytes];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return pixels;
}

template <typename Step>
double TimeMs(Step step) {
  const double start = bench::NowMs();
  step();
  return bench::NowMs() - start;
}

struct Paths {
  std::string package, bmp;
  std::int32_t offset;
};

void MakeTexture(const picture_fixtures::GlWindow& gl, package::PackedDib& dib,
                 package::FaceTexture& texture) {
  package::MakeFaceTexture(gl.window(), dib, texture, nullptr);
}

// ---- peaks, measured in a child process ----

PROCESS_MEMORY_COUNTERS Counters() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters;
}

// Runs one step with everything it needs already in place and prints what it added
// to the peak working set above the working set just before it.
int MeasurePeak(const std::string& step, const Paths& paths) {
  picture_fixtures::GlWindow gl;
  package::PackedDib dib = step == "texture" ? package::LoadPackedDib(paths.bmp.c_str()) : nullptr;
  package::FaceTexture texture;
  std::vector<std::uint8_t> decoded;
  const SIZE_T before = Counters().WorkingSetSize;
  if (step == "decode") {
    decoded = DecodeToMemory(paths.package.c_str(), paths.offset);
  } else if (step == "extract") {
    package::ExtractImage(paths.package.c_str(), paths.bmp.c_str(), paths.offset);
  } else if (step == "load") {
    dib = package::LoadPackedDib(paths.bmp.c_str());
  } else if (step == "in-memory") {
    dib = package::ExtractPackedDib(paths.package.c_str(), paths.offset);
  } else if (step == "texture") {
    MakeTexture(gl, dib, texture);
  } else if (step == "chain") {
    package::ExtractImage(paths.package.c_str(), paths.bmp.c_str(), paths.offset);
    dib = package::LoadPackedDib(paths.bmp.c_str());
    MakeTexture(gl, dib, texture);
  }
  const SIZE_T peak = Counters().PeakWorkingSetSize;
  std::printf("%zu\n", peak > before ? peak - before : 0);
  return 0;
}

// Starts this program with --peak and reads the number it prints; -1 on failure.
double PeakMiB(const std::string& step, const Paths& paths, const std::string& childBmp) {
  const std::string output = bench::RunSelf("--peak " + step + " \"" + paths.package + "\" " +
                                            std::to_string(paths.offset) + " \"" + childBmp + "\"");
  return output.empty() ? -1 : static_cast<double>(std::stoull(output)) / kMiB;
}

// ---- the table ----

// A negative peak prints as "-": no peak of its own (a sum of steps).
void PrintRow(const char* picture, const char* step, double ms, double baselineMs, double peakMiB) {
  char peak[16] = "-";
  if (peakMiB >= 0) std::snprintf(peak, sizeof(peak), "%.1f", peakMiB);
  std::printf("%-10s %-24s %9.1f %7.2fx %9s\n", picture, step, ms, ms / baselineMs, peak);
}

template <typename... Values>
std::string Format(const char* format, Values... values) {
  char text[160];
  std::snprintf(text, sizeof(text), format, values...);
  return text;
}

void BenchSize(const Size& size, const testing_support::ScratchFolder& folder,
               const picture_fixtures::GlWindow& gl, std::vector<std::string>& verdicts) {
  const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
  Paths paths{folder.File(name + ".dat"), folder.File(name + ".bmp"), 0};
  paths.offset = picture_fixtures::WritePackage(paths.package,
                                                packwriter::EncodeJpeg(PhotoLike(size.width, size.height)));
  const int runs = std::clamp(static_cast<int>(24e6 / (size.width * size.height)) | 1, 9, 41);

  // The steps take turns within each round, so a change in the machine's load
  // falls on all of them alike.
  std::vector<double> decodeTimes, extractTimes, loadTimes, inMemoryTimes, textureTimes;
  package::FaceTexture texture;
  int edge = 0;
  for (int round = 0; round < runs; ++round) {
    package::PackedDib dib = nullptr;
    decodeTimes.push_back(TimeMs([&] { DecodeToMemory(paths.package.c_str(), paths.offset); }));
    extractTimes.push_back(
        TimeMs([&] { package::ExtractImage(paths.package.c_str(), paths.bmp.c_str(), paths.offset); }));
    loadTimes.push_back(TimeMs([&] { dib = package::LoadPackedDib(paths.bmp.c_str()); }));
    inMemoryTimes.push_back(TimeMs([&] { package::ExtractPackedDib(paths.package.c_str(), paths.offset); }));
    textureTimes.push_back(TimeMs([&] { MakeTexture(gl, dib, texture); }));
    edge = texture.edge();
    texture = {};
  }
  const double decodeMs = bench::Median(decodeTimes), extractMs = bench::Median(extractTimes),
               loadMs = bench::Median(loadTimes), inMemoryMs = bench::Median(inMemoryTimes),
               textureMs = bench::Median(textureTimes);

  const std::string childBmp = folder.File(name + "-child.bmp");
  package::ExtractImage(paths.package.c_str(), childBmp.c_str(), paths.offset);
  const double chainPeak = PeakMiB("chain", paths, childBmp);
  const std::string textureStep = "MakeFaceTexture (" + std::to_string(edge) + ")";
  PrintRow(name.c_str(), "libjpeg to memory", decodeMs, decodeMs, PeakMiB("decode", paths, childBmp));
  PrintRow("", "ExtractImage", extractMs, decodeMs, PeakMiB("extract", paths, childBmp));
  PrintRow("", "LoadPackedDib", loadMs, decodeMs, PeakMiB("load", paths, childBmp));
  PrintRow("", "extract + load", extractMs + loadMs, decodeMs, -1);
  PrintRow("", "ExtractPackedDib", inMemoryMs, decodeMs, PeakMiB("in-memory", paths, childBmp));
  PrintRow("", textureStep.c_str(), textureMs, decodeMs, PeakMiB("texture", paths, childBmp));
  PrintRow("", "whole chain", extractMs + loadMs + textureMs, decodeMs, chainPeak);

  const double ratio = (extractMs + loadMs) / decodeMs;
  if (size.width * size.height >= 1920 * 1080) {
    verdicts.push_back(Format("%s: extract + load %.2fx the baseline (target <= %.1fx): %s", name.c_str(),
                              ratio, kTimeTarget, ratio <= kTimeTarget ? "met" : "MISSED"));
    const double inMemoryRatio = inMemoryMs / decodeMs;
    verdicts.push_back(Format("%s: ExtractPackedDib %.2fx the baseline (target <= %.1fx): %s", name.c_str(),
                              inMemoryRatio, kTimeTarget, inMemoryRatio <= kTimeTarget ? "met" : "MISSED"));
  }
  if (size.width == 4000) {
    const double limit = kPeakFactorTarget * size.width * size.height * 3 / kMiB + kPeakSlackMiB;
    verdicts.push_back(Format("%s: whole chain peak %.1f MiB (target <= %.1f MiB): %s", name.c_str(),
                              chainPeak, limit, chainPeak <= limit ? "met" : "MISSED"));
  }
}

int RunTable() {
  testing_support::ScratchFolder folder;
  picture_fixtures::GlWindow gl;
  if (!gl.IsCurrent()) {
    std::printf("no OpenGL context: run under ./dev bench\n");
    return 1;
  }
  std::printf("%-10s %-24s %9s %8s %9s\n", "picture", "step", "median ms", "ratio", "peak MiB");
  std::vector<std::string> verdicts;
  for (const Size& size : kSizes) BenchSize(size, folder, gl, verdicts);
  std::printf(
      "\nratio: to libjpeg decoding the same stream to memory; peak: added to the process's peak working "
      "set\n");
  for (const std::string& verdict : verdicts) std::printf("%s\n", verdict.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--peak") == 0)
    return MeasurePeak(argv[2], {argv[3], argv[5], std::atoi(argv[4])});
  return RunTable();
}
