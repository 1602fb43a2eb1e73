#include "scene/PageTurn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kTickLimit = 1000;  // far beyond the longest turn (a step of -1: 179 ticks)

// The angles one turn shows, tick by tick, up to the tick that ends it.
std::vector<std::uint32_t> TurnAngles(std::uint32_t start, int step) {
  std::vector<std::uint32_t> angles;
  for (std::uint32_t angle = start; angles.size() < kTickLimit;) {
    const scene::TurnTick tick = scene::StepTurnAngle(angle, step);
    angles.push_back(angle = tick.angle);
    if (tick.endsTurn) break;
  }
  return angles;
}

// n angles from `from` down (or up) by `by`.
std::vector<std::uint32_t> Steps(std::uint32_t from, int by, int n) {
  std::vector<std::uint32_t> steps;
  for (int i = 0; i < n; ++i) steps.push_back(static_cast<std::uint32_t>(static_cast<int>(from) + i * by));
  return steps;
}

std::vector<std::uint32_t> Joined(std::initializer_list<std::vector<std::uint32_t>> parts) {
  std::vector<std::uint32_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(StepTurnAngle, TurnsTickByTick) {
  struct Case {
    const char* name;
    int step;
    std::uint32_t start;
    std::vector<std::uint32_t> angles;
  };
  const Case cases[] = {
      {"-5, first turn", -5, 0, Joined({Steps(355, -5, 17), {271}, Steps(265, -5, 18)})},
      {"-5, after a pause", -5, 355, Joined({Steps(350, -5, 16), {271}, Steps(265, -5, 18)})},
      {"-1: 270 is skipped", -1, 0, Joined({Steps(359, -1, 89), Steps(269, -1, 90)})},
      {"-9: 270 becomes 271, 262 becomes 261", -9, 0, Joined({Steps(351, -9, 9), {271}, Steps(261, -9, 10)})},
      {"-3", -3, 0, Joined({Steps(357, -3, 29), {271}, Steps(267, -3, 30)})},
      {"-2: 271, then 269 moves back to 268", -2, 0, Joined({Steps(358, -2, 44), {271}, Steps(268, -2, 45)})},
      {"-30", -30, 0, {330, 300, 271, 240, 210, 180}},
      {"-45", -45, 0, {315, 271, 225, 180}},
      {"-60 never meets 270", -60, 0, {300, 240, 180}},
      // Passing 180 is not the end for a step that lands on it a round later.
      {"-100 lands in the third round", -100, 0, {260, 160, 60, 320, 220, 120, 20, 280, 180}},
      // Steps that never land on 180: the tick that would pass it lands on it.
      {"-7", -7, 0, Joined({Steps(353, -7, 25), {180}})},
      {"-8", -8, 0, Joined({Steps(352, -8, 22), {180}})},
      {"-90: 271, then 181 moves back to 180", -90, 0, {271, 180}},
      {"-128", -128, 0, {232, 180}},
      // Positive steps turn the page the other way round, from 0 up.
      {"+5", 5, 0, Steps(5, 5, 36)},
      {"+5 after a pause", 5, 5, Steps(10, 5, 35)},
      {"+7", 7, 0, Joined({Steps(7, 7, 25), {180}})},
      {"+127", 127, 0, {127, 180}},
      {"0 turns in one tick", 0, 0, {180}},
  };
  for (const Case& c : cases) EXPECT_EQ(TurnAngles(c.start, c.step), c.angles) << c.name;
}

TEST(StepTurnAngle, EveryStepEndsItsTurnOn180AndNeverShows270) {
  for (int step = -128; step <= 127; ++step) {
    for (const std::uint32_t start : {0u, scene::RestartAngle(step)}) {
      const std::string what = std::to_string(step) + " from " + std::to_string(start);
      const auto angles = TurnAngles(start, step);
      ASSERT_LT(angles.size(), static_cast<std::size_t>(kTickLimit)) << what;
      EXPECT_EQ(angles.back(), scene::kTurnedAngle) << what;
      for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        EXPECT_NE(angles[i], 270u) << what;
        EXPECT_NE(angles[i], scene::kTurnedAngle) << what;
        EXPECT_LT(angles[i], 360u) << what;
      }
    }
  }
}

TEST(RestartAngle, WhereTheFirstTickOfTheFirstTurnWent) {
  for (const auto& [step, angle] : std::vector<std::pair<int, std::uint32_t>>{
           {-5, 355}, {-1, 359}, {-90, 270}, {-128, 232}, {0, 0}, {5, 5}, {127, 127}}) {
    EXPECT_EQ(scene::RestartAngle(step), angle) << step;
  }
}

TEST(PauseMilliseconds, TheByteCountsSecondsUpTo255) {
  for (const auto& [seconds, milliseconds] : std::vector<std::pair<int, std::uint32_t>>{
           {0, 0}, {3, 3000}, {127, 127000}, {-128, 128000}, {-56, 200000}, {-1, 255000}}) {
    EXPECT_EQ(scene::PauseMilliseconds(seconds), milliseconds) << seconds;
  }
}

TEST(PauseLeft, CountsDownToZeroAcrossTheTickCountsWrap) {
  struct Case {
    std::uint32_t endsAt, now, left;
  };
  // The last two: a pause that ends after the wrap, and one that ended before it.
  const Case cases[] = {
      {5000, 2000, 3000}, {5000, 5000, 0}, {5000, 9000, 0}, {500, 0xFFFFFF00u, 756}, {0xFFFFFF00u, 500, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scene::PauseLeft(c.endsAt, c.now), c.left) << c.endsAt << " " << c.now;
}

// Pictures are named by their directory index; offset 1000 + i stands for picture i.
constexpr std::uint32_t kOffsetBase = 1000;
constexpr int kNone = -1;

scene::PageCycle CycleOf(int pictures) {
  scene::PageCycle cycle;
  cycle.imageCount = pictures;
  for (int i = 0; i < pictures; ++i) cycle.imageOrder[static_cast<std::size_t>(i)] = kOffsetBase + i;
  return cycle;
}

int Picture(const std::optional<std::uint32_t>& offset) {
  return offset ? static_cast<int>(*offset - kOffsetBase) : kNone;
}

// What rests after each pause: the turning page's front and back, the right and the
// left page (slots 2, 3, 4 and 1).
struct Pages {
  int front, back, right, left;
  bool operator==(const Pages&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pages& p) {
  return out << "{" << p.front << ", " << p.back << ", " << p.right << ", " << p.left << "}";
}

std::vector<Pages> PagesAfterPauses(scene::PageCycle cycle, bool fixedFirst, int pauses) {
  std::vector<Pages> seen;
  for (int pause = 0; pause < pauses; ++pause) {
    scene::EndTurn(cycle);
    const scene::ReloadedPictures p = scene::NextPages(cycle, fixedFirst);
    seen.push_back({Picture(p[1]), Picture(p[2]), Picture(p[3]), Picture(p[0])});
  }
  return seen;
}

TEST(NextPages, FollowTheOrderTwoPagesAPause) {
  struct Case {
    const char* name;
    int pictures;
    bool fixedFirst;
    std::vector<Pages> pages;
  };
  // At creation the turning page shows 0 / 1 and 2 rests on the right.
  const Case cases[] = {
      {"seven pictures", 7, false, {{2, 3, 4, 1}, {4, 5, 6, 3}, {6, 0, 1, 5}, {1, 2, 3, 0}}},
      // The first picture leaves the order at the first pause: 0 1 2 3 4 1 2 3 4 1 ...
      {"five, first fixed", 5, true, {{2, 3, 4, 1}, {4, 1, 2, 3}, {2, 3, 4, 1}, {4, 1, 2, 3}}},
      {"five", 5, false, {{2, 3, 4, 1}, {4, 0, 1, 3}, {1, 2, 3, 0}, {3, 4, 0, 2}}},
      {"two: front 0, back 1", 2, false, {{0, 1, 0, 1}, {0, 1, 0, 1}}},
      {"two, first fixed", 2, true, {{1, 1, 1, 1}, {1, 1, 1, 1}}},
      {"one, first fixed: it keeps showing", 1, true, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"none", 0, true, {{kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PagesAfterPauses(CycleOf(c.pictures), c.fixedFirst, static_cast<int>(c.pages.size())), c.pages)
        << c.name;
  }
}

TEST(NextPages, AFixedFirstPictureLeavesTheWholeTableOnce) {
  scene::PageCycle cycle = CycleOf(1024);
  scene::NextPages(cycle, true);
  EXPECT_EQ(cycle.imageCount, 1023);
  EXPECT_EQ(cycle.orderIndex, 1);
  EXPECT_EQ(cycle.imageOrder[0], kOffsetBase + 1);
  EXPECT_EQ(cycle.imageOrder[1022], kOffsetBase + 1023);
  EXPECT_EQ(cycle.imageOrder[1023], kOffsetBase + 1023);  // the last entry keeps its value
  scene::NextPages(cycle, true);
  EXPECT_EQ(cycle.imageCount, 1023);
  EXPECT_EQ(cycle.orderIndex, 3);
}

TEST(EndTurn, OnlyLaterTurnsRebuildTheRestingPages) {
  for (const bool fixedFirst : {false, true}) {
    scene::PageCycle cycle = CycleOf(5);
    EXPECT_FALSE(scene::EndTurn(cycle)) << fixedFirst;
    EXPECT_TRUE(cycle.resting);
    for (int turn = 2; turn < 6; ++turn) {
      scene::NextPages(cycle, fixedFirst);
      EXPECT_FALSE(cycle.resting);
      EXPECT_TRUE(scene::EndTurn(cycle)) << fixedFirst << " turn " << turn;
    }
  }
}

// Slots 0..5 hold the pictures with these offsets (0: none); each case asks for four
// pictures and expects, per reloaded slot, the old slot that hands its picture over.
TEST(ChooseReloadSources, EveryHeldPictureIsHandedOverOnceAndEmptySlotsNever) {
  constexpr int anew = scene::kDecodeAnew;
  struct Case {
    const char* what;
    std::array<std::uint32_t, 6> held;
    scene::ReloadedPictures wanted;
    scene::ReloadSources sources;
  };
  const Case cases[] = {
      {"the pages move on by two", {0, 11, 12, 13, 14, 0}, {13, 14, 15, 16}, {3, 4, anew, anew}},
      {"first pause after creation", {10, 11, 12, 0, 0, 0}, {11, 12, 13, 14}, {1, 2, anew, anew}},
      {"two pictures alternate", {0, 11, 10, 11, 10, 0}, {10, 11, 10, 11}, {2, 1, 4, 3}},
      {"one picture everywhere, held once", {0, 0, 10, 0, 0, 0}, {10, 10, 10, 10}, {2, anew, anew, anew}},
      {"an empty slot holds nothing", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, {anew, anew, anew, anew}},
      {"no picture wanted",
       {0, 11, 12, 13, 14, 0},
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       {anew, anew, anew, anew}},
  };
  for (const Case& c : cases) EXPECT_EQ(scene::ChooseReloadSources(c.held, c.wanted), c.sources) << c.what;
}

// The scenes of a saver share one order, each from its own place in it; the fixed first
// picture opens the main scene's show only.
TEST(TakeOwnPlaceInOrder, EachSceneStartsAtItsShareOfTheSharedOrder) {
  struct Case {
    const char* name;
    int count, place, places;
    bool fixedFirst;
    std::vector<std::uint32_t> expected;
    bool fixedFirstAfter;
  };
  const Case cases[] = {
      {"main scene", 8, 0, 2, true, {1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"second of two", 8, 1, 2, false, {5, 6, 7, 8, 1, 2, 3, 4}, false},
      {"second of two, fixed first left out", 8, 1, 2, true, {5, 6, 7, 8, 2, 3, 4}, false},
      {"third of three", 9, 2, 3, false, {7, 8, 9, 1, 2, 3, 4, 5, 6}, false},
      {"fewer pictures than places", 1, 1, 2, false, {1}, false},
      {"a single fixed picture stays", 1, 1, 2, true, {1}, false},
      {"no picture", 0, 1, 2, false, {}, false},
      {"a lone scene", 4, 0, 1, true, {1, 2, 3, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene::PageCycle cycle;
    cycle.imageCount = c.count;
    for (int i = 0; i < c.count; ++i)
      cycle.imageOrder[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
    EXPECT_EQ(scene::TakeOwnPlaceInOrder(cycle, c.place, c.places, c.fixedFirst), c.fixedFirstAfter);
    ASSERT_EQ(cycle.imageCount, static_cast<int>(c.expected.size()));
    EXPECT_EQ(
        std::vector<std::uint32_t>(cycle.imageOrder.begin(), cycle.imageOrder.begin() + cycle.imageCount),
        c.expected);
  }
}

// With enough pictures, two monitors never show one picture at once, turn after turn.
TEST(TakeOwnPlaceInOrder, TwoMonitorsShowOtherPicturesEveryTurn) {
  constexpr int kPictures = 10;
  std::array<scene::PageCycle, 2> cycles;
  std::array<bool, 2> fixedFirst{};
  for (int place = 0; place < 2; ++place) {
    auto& cycle = cycles[static_cast<std::size_t>(place)];
    cycle.imageCount = kPictures;
    for (int i = 0; i < kPictures; ++i)
      cycle.imageOrder[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
    fixedFirst[static_cast<std::size_t>(place)] = scene::TakeOwnPlaceInOrder(cycle, place, 2, true);
  }
  for (int turn = 0; turn < 3 * kPictures; ++turn) {
    SCOPED_TRACE(turn);
    const scene::ReloadedPictures main = scene::NextPages(cycles[0], fixedFirst[0]);
    const scene::ReloadedPictures second = scene::NextPages(cycles[1], fixedFirst[1]);
    for (const auto& picture : main) EXPECT_EQ(std::count(second.begin(), second.end(), picture), 0);
  }
}

}  // namespace
