// A JPEG stream's marker layout read byte by byte, independently of libjpeg: the frame,
// the restart interval and, for every scan, the restart markers in its entropy-coded
// data. Tests check with it that a stored stream can be cut at every row of MCUs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace photo_fixtures {

struct JpegLayout {
  struct Component {
    int id, h, v;  // sampling factors
  };
  struct Scan {
    std::vector<int> componentIds;
    int restartInterval = 0;    // MCUs, from the last DRI before the scan; 0 none
    std::vector<int> restarts;  // n of each RSTn in the scan's data, in order
  };
  std::string fault;    // where the stream does not read as JPEG; empty when it does
  int frameMarker = 0;  // 0xC0 baseline, 0xC2 progressive, ...
  int width = 0, height = 0;
  std::vector<Component> components;
  std::vector<Scan> scans;
};

JpegLayout ReadJpegLayout(const std::vector<std::uint8_t>& stream);

// One sequential Huffman scan of every component, a DRI of one row of MCUs, and exactly
// one restart marker between two rows: RST0..RST7 in turn.
testing::AssertionResult RestartsAtEveryMcuRow(const std::vector<std::uint8_t>& stream);

}  // namespace photo_fixtures
