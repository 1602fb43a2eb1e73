// The scene's pure rules: angle steps, the slideshow shuffle, the texture-image choice
// per face, the texture edge a screen needs and the clamp an OpenGL version has, and the
// guards that keep package values inside the scene's tables. No Win32 and no OpenGL here.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "package/PackageLayout.h"

namespace scene {

// Whole degrees, 0..359 once stepped by AdvanceSpinAngle.
struct SceneAngles {
  std::uint32_t spinX = 0;
  std::uint32_t spinY = 0;
  std::uint32_t spinZ = 0;
  std::uint32_t orbit = 0;
  std::uint32_t orbitTilt = 0;  // drawn at random at creation, never stepped
};

// angle + step (sign-extended, wrapping); a non-negative step keeps the sum modulo 360,
// a negative one adds 360 to a sum that went below zero. From 0 the angle stays 0..359.
std::uint32_t AdvanceSpinAngle(std::uint32_t angle, int step);

// One animation tick of a shape: X, Y and Z spin, then the orbit. The orbit angle moves
// even when the main shape is not on its orbit: the clones circle on it regardless.
void AdvanceShapeAngles(SceneAngles& angles, int spinStepX, int spinStepY, int spinStepZ, int orbitStep);

// Where the shape of the scene at `place` of `places` starts: every angle that moves is
// place/places of a full turn further on, so that monitors side by side show the shape
// at other points of its spin. Angles that never move stay where they are.
void StartSpinAtPlace(SceneAngles& angles, int place, int places, int spinStepX, int spinStepY, int spinStepZ,
                      int orbitStep);

// Exchanges every position from the first movable one with a partner drawn from the
// whole movable range (not only the positions after it). With `fixedFirst` position 0
// never moves and partners are drawn from 1..size-1.
void ShuffleImageOrder(std::span<std::uint32_t> order, bool fixedFirst,
                       const std::function<int()>& nextRandom);

// The slideshow's picture count as far as its 1024-entry order table reaches; a
// negative count is none.
int SlideshowImageCount(std::int32_t imageCount);

// Face slots a shape loads and prepares: `shape` as a signed byte, within 0..6.
int ShapeSlotCount(std::uint8_t shape);
inline constexpr int kSlideshowCreationSlots = 3;

// The slot that holds order position `position` at creation: position mod count, or
// the position itself when there is no picture at all (every slot is empty then).
int CreationPageSlot(int position, int imageCount);

// Orbiting copies drawn: `cloneCount` as a signed byte, 0 below 1 and 2 above 2.
int DrawnCloneCount(std::uint8_t cloneCount);

// Scene centre distances along -Z; an index outside 0..3 takes the nearest end.
double ShapeDistance(int distanceIndex);
double PageDistance(int distanceIndex);

// Width / height; a zero height counts as one row so nothing divides by zero.
double ProjectionAspect(int width, int height);

// The vertical field of view of a client area of `width` x `height`: kFieldOfView, and on
// a portrait area the angle that gives its width kFieldOfView, so that the scene is as
// wide there as it is high on a landscape area instead of running off the sides.
double VerticalFieldOfView(int width, int height);

// The projection: the field of view in degrees across the window's shorter side (the
// vertical one but on a portrait monitor) and the clipping planes' distances.
inline constexpr double kFieldOfView = 55;
inline constexpr double kNearPlane = 1;
inline constexpr double kFarPlane = 50;
// Radius of the main shape's orbit and of the clones' circles.
inline constexpr double kOrbitRadius = 7;

// How a scene places its shape, as far as the size of its faces on the screen goes.
struct FacePlacement {
  std::uint8_t shape = 0;  // 0 slideshow, 2 panel, 5 pyramid, 6 cube
  int distanceIndex = 0;
  bool orbitEnabled = false;
  std::uint8_t cloneCount = 0;
  int tiltAngle = 0;  // of the slideshow's pages, degrees about X as the package gives it
};

// The largest face texture edge worth having on a client area of `width` x `height`:
// the power of two at or above the largest size that a face or page of the scene takes
// there, so that where a face is at its largest nearest sampling skips at most one texel
// in two. A face's size is the square root of the area it covers in pixels: a face seen
// obliquely shows no more of its texels than that, however long its near side. A
// shape's face counts in every orientation at every point of the circles the scene
// draws (the main shape's orbit, whatever its tilt, and the clones'); a page at every
// angle of its turn and at rest, under the book's tilt. At most the power of two at or
// above the window's larger side; at least 1. Pure, and cheap enough to call at every
// scene's creation.
std::int32_t ScreenTextureEdge(const FacePlacement& placement, int width, int height);

// Whether an OpenGL implementation whose GL_VERSION string is `version` ("major.minor",
// then anything) can clamp textures to their edge, as every one from 1.2 on can. False
// for no string and for one that does not start with a version.
bool VersionHasEdgeClamp(const char* version);

// Where a face takes its picture from and which slot decides whether it has one.
// The two differ only on the slideshow's back side at creation.
struct FaceSource {
  int imageSlot = 0;
  int filledSlot = 0;
};
inline constexpr int kKeepBinding = -1;

// The texture-image rule: the first face always binds its image slot (empty or not);
// a later face binds its image slot only when its filled slot is filled, otherwise
// kKeepBinding (it shows the texture of the face before it).
void ChooseTextureBindings(std::span<const FaceSource> faces,
                           std::span<const bool, package::kFaceSlotCount> filled, std::span<int> bindings);

}  // namespace scene
