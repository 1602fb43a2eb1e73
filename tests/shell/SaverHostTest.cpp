#include "shell/SaverHost.h"

#include <gtest/gtest.h>

namespace {

using shell::HostMode;

TEST(ParseHostCommand, ModesByFirstLetter) {
  struct Case {
    const char* arguments;
    HostMode mode;
    std::uintptr_t window;
  };
  const Case cases[] = {
      {"/s", HostMode::kFullScreen, 0},        {"  -S", HostMode::kFullScreen, 0},
      {"/save", HostMode::kFullScreen, 0},     {"/p 1234", HostMode::kPreview, 1234},
      {"/l   77", HostMode::kPreview, 77},     {"/P", HostMode::kPreview, 0},
      {"/c:5678", HostMode::kConfigure, 5678}, {"/c 42", HostMode::kConfigure, 42},
      {"/C", HostMode::kConfigure, 0},         {"", HostMode::kConfigureNoOwner, 0},
      {"  ", HostMode::kConfigureNoOwner, 0},  {"/a 99", HostMode::kChangePassword, 99},
      {"/x", HostMode::kInvalid, 0},           {"hello", HostMode::kInvalid, 0},
  };
  for (const Case& c : cases) {
    const auto command = shell::ParseHostCommand(c.arguments);
    EXPECT_EQ(command.mode, c.mode) << c.arguments;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(command.window), c.window) << c.arguments;
  }
}

TEST(MouseMovedFar, CountsHorizontalPlusVerticalTravelBeyondFourPixels) {
  struct Case {
    POINT last, now;
    bool movedFar;
  };
  const Case cases[] = {
      {{100, 100}, {100, 100}, false}, {{100, 100}, {104, 100}, false}, {{100, 100}, {102, 98}, false},
      {{100, 100}, {105, 100}, true},  {{100, 100}, {97, 102}, true},   {{100, 100}, {100, 95}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::MouseMovedFar(c.last, c.now), c.movedFar) << c.now.x << "," << c.now.y;
  }
}

}  // namespace
