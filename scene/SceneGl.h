// The scene's OpenGL side: the window's pixel format, one texture object per face
// slot, the two display lists, the projection and the drawing of one frame.
//
// Each filled slot's picture is uploaded once into its slot's texture object; the
// lists only bind those objects, so a frame never specifies a texture image again.
// Unless a function says otherwise it needs the rendering context current.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <span>

#include "package/PackageReader.h"
#include "scene/FaceSlots.h"
#include "scene/SceneRules.h"
#include "scene/ShapeGeometry.h"

namespace scene {

// The two display lists a scene compiles and draws: the shape, or the slideshow's
// turning page, and the slideshow's resting pages. Every scene of a saver draws with one
// rendering context: a slideshow's scenes compile lists of their own in it, a shape's
// scenes all draw the main scene's.
struct SceneLists {
  GLuint shape = 0;
  GLuint restingPage = 0;
};

// Two list names unused in the current context, for one scene's lists.
SceneLists ReserveSceneLists();
// Deletes both lists and frees their names.
void DeleteSceneLists(const SceneLists& lists);

// Whether frames of `shape` need their depth buffer cleared and tested. The panel's, the
// pyramid's and the cube's do not: each is convex and drawn with its back faces culled,
// and no two of a scene's shapes ever pass through each other (ShapesFarToNear), so
// drawing them far to near shows what a depth test shows. The slideshow's turning page
// passes behind the resting pages when it turns from 0 up to 180, where a depth test
// hides it, and the pages that any other shape value draws reach too far from their
// centre to keep clear of each other.
bool NeedsDepthTest(std::uint8_t shape);

// Double-buffered RGBA with a 16-bit depth buffer at the display's colour depth. A
// shape's frames leave the depth buffer alone, yet the format keeps it for them too:
// without one the software renderer draws a few pixels of a frame otherwise (1 to 8 of a
// 1024x768 frame: black beside a face's edge, or a neighbouring texel), and the frames
// are to stay the ones drawn before. Needs no context.
void SetScenePixelFormat(HDC dc);
// Starts choosing that format for the screen on a thread of its own, for the next
// SetScenePixelFormat to take: the process's first choice loads the OpenGL driver (45 to
// 75 ms under Wine, by the machine), which a saver making several scenes before any
// context has no need to wait for meanwhile. Once a process; later calls do nothing.
void StartChoosingScenePixelFormat();

// Slot k's object after a reload, when no picture is uploaded for it: the object slot
// carriedFrom[k] had before, whose picture that slot handed over, or kNotCarried.
inline constexpr int kNotCarried = -1;
using CarriedTextures = std::array<int, package::kFaceSlotCount>;
inline constexpr CarriedTextures kNothingCarried = {kNotCarried, kNotCarried, kNotCarried,
                                                    kNotCarried, kNotCarried, kNotCarried};

// One texture object per face slot, each holding its slot's picture or no image at
// all (an empty slot: a face bound to it shows the lit material). Pictures arrive one
// by one while others are still being decoded, so each is uploaded on its own as it
// comes, into an object of its own; the lists keep the objects of the last build until
// the next build takes the new ones.
class SlotTextures {
 public:
  // Uploads `texture` into a new object for slot `slot` (replacing one uploaded for it
  // since the last build), when it holds texels. The caller has set GL_UNPACK_ALIGNMENT 1.
  void Specify(int slot, const package::FaceTexture& texture);
  // The objects of the next build: a slot's newly uploaded picture, else the object
  // slot carriedFrom[k] had (whose picture that slot handed over), else a new object
  // without an image. The last build's objects that none of them kept are deleted.
  void Renew(const CarriedTextures& carriedFrom);
  // Forgets the objects without deleting them: they went with their context.
  void Forget() {
    names_ = {};
    uploaded_ = {};
  }
  // Deletes every object, for a scene that goes while its context stays.
  void Delete();
  GLuint Name(int slot) const { return names_[static_cast<std::size_t>(slot)]; }
  std::span<const GLuint> Names() const { return names_; }

 private:
  using ObjectNames = std::array<GLuint, package::kFaceSlotCount>;
  ObjectNames names_{};     // bound by the lists
  ObjectNames uploaded_{};  // uploaded since, for the next build
};

// One face of a list and where it takes its picture from.
struct ListFace {
  const Face* face;
  FaceSource source;
};

// Compiles `faces` into `list` (replacing it), binding textures by the texture-image rule.
void CompileList(GLuint list, std::span<const ListFace> faces, const SlotTextures& textures,
                 const FilledSlots& filled);

// Compiles the lists of `shape`: the shape list for the panel, pyramid or cube; for any
// other shape the slideshow's turning and resting pages as they stand at creation. The
// lists bind the slots' texture objects.
void BuildSceneLists(const SceneLists& lists, std::uint8_t shape, int imageCount, const FaceSlots& slots,
                     const SlotTextures& textures);

// The slideshow's lists after a pause, from the slots the reload filled: the turning
// page shows slot 2 on its front and slot 3 on its back, the resting pages slot 4 on the
// right and slot 1 on the left.
void BuildReloadedPageLists(const SceneLists& lists, const FaceSlots& slots, const SlotTextures& textures);

// The resting pages' list once a later turn has ended: the right page (slot 4) alone, since the
// turned page now lies where the left page was.
void CompileRestingPageAfterTurn(const SceneLists& lists, const FaceSlots& slots,
                                 const SlotTextures& textures);

// Decal texturing, clamped and nearest-filtered (the textures have no mipmaps), given
// to every slot's texture object.
void ApplyTextureState(const SlotTextures& textures);

// Perspective, viewport and the fixed state (lighting, back-face culling, normalising;
// the depth test is DrawFrame's) for a client area of `width` x `height`.
void ApplyProjection(int width, int height);

// Draws one lit, textured face with the frames' state into the back buffer, so that the
// renderer readies what drawing such faces takes (a software renderer compiles it) while
// the pictures are still being decoded instead of in the first frame, which clears what
// this drew. The texture and list it makes are deleted again. `width` x `height` is the
// client area.
void PrepareFaceDrawing(int width, int height);

// Clears and draws one frame: the shape with its clones far to near without a depth
// test, or the slideshow's pages with one.
void DrawFrame(const SceneLists& lists, const package::SceneSettings& settings, const SceneAngles& angles);

}  // namespace scene
