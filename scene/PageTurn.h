// The slideshow's page-turn cycle as plain rules over the turning angle, the turn step
// and the order position; no Win32 and no OpenGL here. The scene window drives it:
//
//      creation, angle 0          a tick lands on 180
//   ---------------------> [turning] -----------------------> [resting]
//                          timer 1   <-----------------------  timer 2
//                                     the pause ends: the next
//                                     pictures load into slots 1..4
//                                     and the angle starts again
//
// Angles are whole degrees, unsigned: 0 (or 360) shows the turning page on the right
// with its front to the viewer, 180 on the left showing its back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "package/PackageLayout.h"

namespace scene {

inline constexpr std::uint32_t kTurnedAngle = 180;

// Where the slideshow stands in its picture order, and which half of the cycle it is in.
struct PageCycle {
  std::array<std::uint32_t, package::kMaxSlideshowImages> imageOrder{};  // picture offsets
  int imageCount = 0;  // pictures in imageOrder; lowered once by a fixed first picture
  int orderIndex = 0;  // order position of the turning page's front; never reduced
  bool resting = false;
};

struct TurnTick {
  std::uint32_t angle;
  bool endsTurn;  // the page lies at 180: the pause begins
};

// One tick of a turning page. The page is never drawn at exactly 270, where its plane
// passes through the eye: 270 becomes 271 and the next tick moves back onto the step's
// grid (271 + step becomes 270 + step), or for a step of -1 it becomes 269 at once.
// A step whose ticks land on 180, after however many rounds, ends the turn there and
// nowhere else. A step whose ticks would never land on 180 (-7, -8, -90, a positive
// step that does not divide 180) ends it on the tick that reaches or passes 180, so
// that every turn ends. Positive steps turn the page the other way round, from 0 up to
// 180; a step of 0 turns it in a single tick.
TurnTick StepTurnAngle(std::uint32_t angle, int turnStep);

// The angle the page starts from after a pause: for a negative step 360 + step, the
// angle the first tick of the first turn gave; for a positive step the step itself, so
// that the page turns up to 180 again; 0 for a step of 0.
std::uint32_t RestartAngle(int turnStep);

// The pause between turns, for the package's byte of 0 to 255 seconds: at most 4 1/4
// minutes, never weeks. A count taken as a signed byte (-128..-1) gives its byte's pause.
std::uint32_t PauseMilliseconds(int pauseSeconds);

// What is left of a pause that ends at tick `endsAt` (milliseconds of the system's tick
// count) at tick `now`: 0 once it has ended, also across the count's wrap after 49 days.
std::uint32_t PauseLeft(std::uint32_t endsAt, std::uint32_t now);

// The offset of the picture at order position `position` (taken modulo the picture
// count); nothing when the slideshow has no picture.
std::optional<std::uint32_t> PictureAt(const PageCycle& cycle, int position);

// The order of the slideshow scene at `place` of `places` (see scene/SceneWindow.h): the
// shared shuffled order, from its own place on, the places spread evenly over it. The
// fixed first picture opens the main scene's show (place 0) alone: the others leave it
// out. Returns whether the fixed first picture still rules this order.
bool TakeOwnPlaceInOrder(PageCycle& cycle, int place, int places, bool fixedFirst);

// The turn has ended and the pause begins. True when the resting pages are built again
// with the right page alone: at the end of every turn but the first.
bool EndTurn(PageCycle& cycle);

inline constexpr int kFirstReloadedSlot = 1;
inline constexpr int kReloadedSlotCount = 4;
using ReloadedPictures = std::array<std::optional<std::uint32_t>, kReloadedSlotCount>;

// The pause has ended: the pictures for slots 1..4, the order positions after the
// turning page's front. At the first pause with `fixedFirst` the first picture leaves
// the order for good, unless it is the only one: a single picture keeps showing rather
// than leave the pages blank. Moves the order on by two pages and turns again.
ReloadedPictures NextPages(PageCycle& cycle, bool fixedFirst);

// Where each reloaded slot's picture comes from. The pages move on by two, so two of the
// four pictures are usually held already: a slot of the last pause whose picture
// (its stream's offset in `held`, 0 for none) is wanted again hands it over, each held
// picture to one slot only; the others are decoded anew.
inline constexpr int kDecodeAnew = -1;
using ReloadSources = std::array<int, kReloadedSlotCount>;
ReloadSources ChooseReloadSources(std::span<const std::uint32_t, package::kFaceSlotCount> held,
                                  const ReloadedPictures& pictures);

}  // namespace scene
