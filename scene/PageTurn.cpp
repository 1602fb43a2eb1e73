/*
 * Computes the slideshow's turning angle, pauses and picture order; the caller holds the angle and
 * the PageCycle between calls. StepTurnAngle advances the angle until it reports the turn's end,
 * EndTurn marks the rest, and NextPages picks four pictures and ends the rest. TakeOwnPlaceInOrder
 * belongs before the first NextPages, because it rotates the order without adjusting orderIndex.
 */
#include "scene/PageTurn.h"

#include <algorithm>

#include "scene/Degrees.h"

namespace scene {

namespace {

constexpr std::uint32_t kEdgeOnAngle = 270;  // the page plane passes through the eye
constexpr std::uint32_t kMillisecondsPerSecond = 1000;
constexpr int kPagesPerTurn = 2;  // the turned page's front and back

std::uint32_t Unsigned(int value) { return static_cast<std::uint32_t>(value); }

struct PlainTick {
  std::uint32_t angle;
  bool lands;  // the step itself gave 180
};

// The step with the rules that keep the page off 270.
PlainTick PlainStep(std::uint32_t angle, int turnStep) {
  const std::uint32_t a = AddDegrees(angle, turnStep);
  if (a == kEdgeOnAngle && turnStep == -1) return {kEdgeOnAngle - 1, false};
  // The tick after 271 moves back onto the step's grid.
  if (a == Unsigned(turnStep) + kEdgeOnAngle + 1) return {Unsigned(turnStep) + kEdgeOnAngle, false};
  // A step of -90 from 0 gives 270 and so 271; the next tick gives 181, which the test above turns
  // into 180 without marking it as a landing.
  if (a == kEdgeOnAngle) return {kEdgeOnAngle + 1, false};
  return {a, a == kTurnedAngle};
}

// Whether plain steps from `angle` ever land on 180. A positive step only climbs; a
// negative one stays below 360, so within 360 ticks it lands or goes round for ever.
bool PlainStepsLand(std::uint32_t angle, int turnStep) {
  if (turnStep > 0) return angle <= kTurnedAngle && (kTurnedAngle - angle) % Unsigned(turnStep) == 0;
  for (std::uint32_t tick = 0; tick < kFullTurn; ++tick) {
    const PlainTick plain = PlainStep(angle, turnStep);
    if (plain.lands) return true;
    angle = plain.angle;
  }
  return false;
}

bool ReachedTurned(std::uint32_t from, std::uint32_t to, int turnStep) {
  if (to == kTurnedAngle) return true;
  return turnStep < 0 ? from > kTurnedAngle && to < kTurnedAngle : from < kTurnedAngle && to > kTurnedAngle;
}

}  // namespace

TurnTick StepTurnAngle(std::uint32_t angle, int turnStep) {
  if (turnStep == 0) return {kTurnedAngle, true};
  const PlainTick plain = PlainStep(angle, turnStep);
  if (plain.lands) return {kTurnedAngle, true};
  // With -8 the tick from 184 to 176 passes 180, and since later rounds repeat the same multiples
  // of 8, the turn ends here.
  if (ReachedTurned(angle, plain.angle, turnStep) && !PlainStepsLand(plain.angle, turnStep)) {
    return {kTurnedAngle, true};
  }
  return {plain.angle, false};
}

std::uint32_t RestartAngle(int turnStep) {
  return turnStep < 0 ? Unsigned(turnStep + static_cast<int>(kFullTurn)) : Unsigned(turnStep);
}

std::uint32_t PauseMilliseconds(int pauseSeconds) {
  return static_cast<std::uint8_t>(pauseSeconds) * kMillisecondsPerSecond;
}

std::uint32_t PauseLeft(std::uint32_t endsAt, std::uint32_t now) {
  // The difference wraps with the tick count: endsAt 5 and now 4294967291 leave 10. The sign is
  // right only while the two lie less than 2^31 ms apart.
  const auto left = static_cast<std::int32_t>(endsAt - now);
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

std::optional<std::uint32_t> PictureAt(const PageCycle& cycle, int position) {
  if (cycle.imageCount <= 0) return std::nullopt;
  return cycle.imageOrder[static_cast<std::size_t>(position % cycle.imageCount)];
}

bool TakeOwnPlaceInOrder(PageCycle& cycle, int place, int places, bool fixedFirst) {
  if (place <= 0 || places <= 1) return fixedFirst;
  auto first = cycle.imageOrder.begin();
  if (fixedFirst && cycle.imageCount > 1) {
    std::copy(first + 1, first + cycle.imageCount, first);
    --cycle.imageCount;
  }
  // Uses the count after the removal above; with 10 pictures, places 1 and 2 of 3 start at 3 and
  // 6.
  const int start = place % places * cycle.imageCount / places;
  std::rotate(first, first + start, first + cycle.imageCount);
  return false;
}

bool EndTurn(PageCycle& cycle) {
  cycle.resting = true;
  return cycle.orderIndex != 0;
}

ReloadedPictures NextPages(PageCycle& cycle, bool fixedFirst) {
  if (fixedFirst && cycle.orderIndex == 0 && cycle.imageCount > 1) {
    // Entry k takes entry k + 1; the last entry keeps its value.
    std::copy(cycle.imageOrder.begin() + 1, cycle.imageOrder.end(), cycle.imageOrder.begin());
    --cycle.imageCount;
    // The entries moved down by one, so the index does too: this reload reads from position 0 and
    // leaves orderIndex at 1, which keeps this branch from running again.
    cycle.orderIndex = -1;
  }
  ReloadedPictures pictures;
  for (int k = 0; k < kReloadedSlotCount; ++k)
    pictures[static_cast<std::size_t>(k)] = PictureAt(cycle, cycle.orderIndex + kFirstReloadedSlot + k);
  cycle.orderIndex += kPagesPerTurn;
  cycle.resting = false;
  return pictures;
}

ReloadSources ChooseReloadSources(std::span<const std::uint32_t, package::kFaceSlotCount> held,
                                  const ReloadedPictures& pictures) {
  std::array<bool, package::kFaceSlotCount> handedOver{};
  ReloadSources sources;
  sources.fill(kDecodeAnew);
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    if (!pictures[k] || *pictures[k] == 0) continue;
    for (std::size_t j = 0; j < held.size(); ++j) {
      // Held {10, 20, 30, 40, 50, 0} and wanted {40, 50, 60, 70} give sources {3, 4, -1, -1}; a
      // picture wanted twice but held once is decoded for the second slot.
      if (handedOver[j] || held[j] != *pictures[k]) continue;
      handedOver[j] = true;
      sources[k] = static_cast<int>(j);
      break;
    }
  }
  return sources;
}

}  // namespace scene
