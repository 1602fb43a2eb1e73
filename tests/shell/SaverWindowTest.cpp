#include "shell/SaverWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/TestFiles.h"

namespace {

TEST(NextBannerOffset, OneScrollCycleEndsWithBlankingAtZero) {
  // A span of 10: 0, -4, -8 are drawn; the step to -12 passes -10 and wraps.
  std::vector<int> offsets;
  int offset = 0;
  for (int tick = 0; tick < 4; ++tick) {
    const auto step = shell::NextBannerOffset(offset, 10);
    offsets.push_back(step.wrapped ? 1000 : step.offset);
    offset = step.offset;
  }
  EXPECT_EQ(offsets, (std::vector<int>{-4, -8, 1000, -4}));
  EXPECT_EQ(shell::NextBannerOffset(-8, 12).offset, -12) << "the last value not below -span is drawn";
}

TEST(NextBannerOffset, StartValueWrapsAtOnce) {
  const auto first = shell::NextBannerOffset(shell::kBannerStartOffset, 1024 + 600);
  EXPECT_TRUE(first.wrapped);
  EXPECT_EQ(first.offset, 0);
}

TEST(LinkMayOpen, PlatformRule) {
  struct Case {
    DWORD platform, major, minor;
    bool secure, allowed;
  };
  const Case cases[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, true, true}, {VER_PLATFORM_WIN32_NT, 4, 0, false, false},
      {VER_PLATFORM_WIN32_NT, 5, 0, false, false},     {VER_PLATFORM_WIN32_NT, 5, 1, false, true},
      {VER_PLATFORM_WIN32_NT, 5, 1, true, false},      {VER_PLATFORM_WIN32_NT, 6, 0, false, true},
      {VER_PLATFORM_WIN32_NT, 10, 0, true, false},     {VER_PLATFORM_WIN32s, 3, 1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::LinkMayOpen(c.platform, c.major, c.minor, c.secure), c.allowed)
        << c.platform << " " << c.major << "." << c.minor << " secure " << c.secure;
  }
}

// The two places the secure setting may live; both are restored afterwards.
class SaverSecureTest : public ::testing::Test {
 protected:
  static constexpr char kPolicy[] = "Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop";
  static constexpr char kUser[] = "Control Panel\\Desktop";
  void SetUp() override { ClearValues(); }
  void TearDown() override { ClearValues(); }
  static void ClearValues() {
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kPolicy, "ScreenSaverIsSecure");
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kUser, "ScreenSaverIsSecure");
  }
  static void SetUser(const char* text) {
    RegSetKeyValueA(HKEY_CURRENT_USER, kUser, "ScreenSaverIsSecure", REG_SZ, text, lstrlenA(text) + 1);
  }
  static void SetPolicy(DWORD value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, kPolicy, "ScreenSaverIsSecure", REG_DWORD, &value, sizeof value);
  }
};

TEST_F(SaverSecureTest, NoValueAnywhereCountsAsSecure) { EXPECT_TRUE(shell::IsSaverSecure()); }

TEST_F(SaverSecureTest, UserValueDecidesByItsFirstCharacter) {
  SetUser("0");
  EXPECT_FALSE(shell::IsSaverSecure());
  SetUser("1");
  EXPECT_TRUE(shell::IsSaverSecure());
}

TEST_F(SaverSecureTest, PolicyValueWinsOverTheUsersValue) {
  SetUser("1");
  SetPolicy(0);
  EXPECT_FALSE(shell::IsSaverSecure());
  SetUser("0");
  SetPolicy(1);
  EXPECT_TRUE(shell::IsSaverSecure());
  RegDeleteKeyA(HKEY_CURRENT_USER, kPolicy);
}

}  // namespace
