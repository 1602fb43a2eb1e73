#include "scene/SceneGl.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <array>
#include <cstddef>
#include <future>
#include <utility>
#include <vector>

namespace scene {

namespace {

constexpr BYTE kDepthBits = 16;
// Four components, named by the symbolic form rather than the count 4: with it the
// implementation may keep the texels in the B, G, R, A order they arrive in and copy
// them as they are, where the count leads some (Mesa among them) to store R, G, B, A
// and swap every texel of every upload.
constexpr GLint kTextureFormat = GL_RGBA;

constexpr GLfloat kLightPosition[] = {0, 0, 10, 1};

constexpr std::array<GLenum, 2> kWrapParameterNames = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
constexpr std::array<GLenum, 2> kFilterParameterNames = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER};
constexpr GLint kFilter = GL_NEAREST;
// Face textures are opaque, so GL_DECAL (colour Cf(1 - At) + Ct At, alpha Af, with the lit
// alpha 1) and GL_REPLACE show the same pixels; a face without a texture shows its lit
// colour under either. Replacing reads no lit colour for each fragment, which a software
// renderer shades half a millisecond a frame faster on the cube with clones.
constexpr GLint kTextureEnvMode = GL_REPLACE;

std::span<const ShapeFace> FacesOfShape(std::uint8_t shape) {
  switch (shape) {
    case package::kPanel:
      return kPanelFaces;
    case package::kPyramid:
      return kPyramidFaces;
    case package::kCube:
      return kCubeFaces;
    default:
      return {};
  }
}

void DrawFace(const Face& face) {
  glBegin(GL_POLYGON);
  glNormal3d(face.normal.x, face.normal.y, face.normal.z);
  for (const Corner& corner : face.Corners()) {
    glTexCoord2d(corner.s, corner.t);
    glVertex3d(corner.at.x, corner.at.y, corner.at.z);
  }
  glEnd();
}

void CompileShapeList(GLuint list, std::span<const ShapeFace> shapeFaces, const SlotTextures& textures,
                      const FilledSlots& filled) {
  std::vector<ListFace> faces;
  for (const ShapeFace& f : shapeFaces) faces.push_back({&f.face, {f.slot, f.slot}});
  CompileList(list, faces, textures, filled);
}

// At creation slot k holds order position k (mod the picture count): the turning page
// shows positions 0 and 1, the resting right page position 2. The back side asks slot 1
// whether it is filled, whichever slot it takes its picture from.
void CompileCreationPages(const SceneLists& lists, int imageCount, const SlotTextures& textures,
                          const FilledSlots& filled) {
  const ListFace turningPage[] = {
      {&kPageFrontSide, {CreationPageSlot(0, imageCount), 0}},
      {&kPageBackSide, {CreationPageSlot(1, imageCount), 1}},
  };
  const ListFace restingPages[] = {{&kRightPage, {CreationPageSlot(2, imageCount), 2}}};
  CompileList(lists.shape, turningPage, textures, filled);
  CompileList(lists.restingPage, restingPages, textures, filled);
}

// The slideshow's page tables after a pause and at the end of a later turn: every quad
// takes its picture from the slot it asks about.
constexpr ListFace kTurningPageAfterPause[] = {{&kPageFrontSide, {2, 2}}, {&kPageBackSide, {3, 3}}};
constexpr ListFace kRestingPagesAfterPause[] = {{&kRightPage, {4, 4}}, {&kLeftPage, {1, 1}}};
constexpr ListFace kRestingPageAfterTurn[] = {{&kRightPage, {4, 4}}};

// With nearest filtering a clamped coordinate never reaches the border, so clamping to
// the edge picks exactly the texels that GL_CLAMP picks. Where the implementation has it,
// it is the cheaper of the two: a software renderer samples edge-clamped 8-bit textures
// on its fast path, which takes a tenth off a frame of the cube with clones.
GLint FaceWrapMode() {
  return VersionHasEdgeClamp(reinterpret_cast<const char*>(glGetString(GL_VERSION))) ? GL_CLAMP_TO_EDGE
                                                                                     : GL_CLAMP;
}

// Clamped and nearest-filtered: the textures have no mipmaps.
void ApplyTextureParameters(GLint wrapMode) {
  for (GLenum name : kWrapParameterNames) glTexParameteri(GL_TEXTURE_2D, name, wrapMode);
  for (GLenum name : kFilterParameterNames) glTexParameteri(GL_TEXTURE_2D, name, kFilter);
}

void SpecifyLight() { glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition); }

void Spin(const SceneAngles& angles) {
  glRotated(angles.spinX, 1, 0, 0);
  glRotated(angles.spinY, 0, 1, 0);
  glRotated(angles.spinZ, 0, 0, 1);
}

void DrawMainShape(GLuint shapeList, const package::SceneSettings& settings, const SceneAngles& angles) {
  glLoadIdentity();
  glTranslated(0, 0, ShapeDistance(settings.distanceIndex));
  if (settings.orbitEnabled) {
    glRotated(angles.orbitTilt, 0, 0, 1);
    glRotated(angles.orbit, 1, 0, 0);
    glTranslated(0, -kOrbitRadius, 0);
  }
  SpecifyLight();
  Spin(angles);
  glCallList(shapeList);
}

constexpr GLdouble kCloneTurn = 180;

void DrawClone(GLuint shapeList, const CloneOrbit& clone, const package::SceneSettings& settings,
               const SceneAngles& angles) {
  glLoadIdentity();
  glTranslated(0, 0, ShapeDistance(settings.distanceIndex));
  glRotated(angles.orbitTilt, 0, 0, 1);
  glRotated(angles.orbit, clone.orbitAxis.x, clone.orbitAxis.y, clone.orbitAxis.z);
  glTranslated(clone.start.x, clone.start.y, clone.start.z);
  SpecifyLight();
  glRotated(kCloneTurn, clone.turnAxis.x, clone.turnAxis.y, clone.turnAxis.z);
  Spin(angles);
  glCallList(shapeList);
}

void DrawShapesFarToNear(GLuint shapeList, const package::SceneSettings& settings,
                         const SceneAngles& angles) {
  const ShapeOrder order =
      ShapesFarToNear(settings.distanceIndex, settings.orbitEnabled, DrawnCloneCount(settings.cloneCount),
                      angles.orbit, angles.orbitTilt);
  for (int k = 0; k < order.count; ++k) {
    const int shape = order.farToNear[static_cast<std::size_t>(k)];
    if (shape == 0) {
      DrawMainShape(shapeList, settings, angles);
    } else {
      DrawClone(shapeList, kCloneOrbits[static_cast<std::size_t>(shape - 1)], settings, angles);
    }
  }
}

void DrawSlideshow(const SceneLists& lists, const package::SceneSettings& settings,
                   const SceneAngles& angles) {
  glLoadIdentity();
  glTranslated(0, 0, PageDistance(settings.distanceIndex));
  SpecifyLight();
  glRotated(-settings.tiltAngle, 1, 0, 0);
  glCallList(lists.restingPage);
  glRotated(angles.spinY, 0, 1, 0);
  glRotated(angles.spinZ, 0, 0, 1);
  glCallList(lists.shape);
}

PIXELFORMATDESCRIPTOR SceneFormatFor(HDC dc) {
  PIXELFORMATDESCRIPTOR descriptor{};
  descriptor.nSize = sizeof descriptor;
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = static_cast<BYTE>(GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL));
  descriptor.cDepthBits = kDepthBits;
  descriptor.iLayerType = PFD_MAIN_PLANE;
  return descriptor;
}

struct ChosenFormat {
  BYTE colourBits = 0;
  int format = 0;
};

ChosenFormat ChooseSceneFormat(HDC dc) {
  PIXELFORMATDESCRIPTOR descriptor = SceneFormatFor(dc);
  return {descriptor.cColorBits, ChoosePixelFormat(dc, &descriptor)};
}

// Choosing asks the driver about every format it has (under Wine 14 ms a time, on a
// scene's way to its first frame); the scenes of one display at one depth all take the
// same format, so the one chosen is kept for the next window, and chosen anew when it
// no longer serves. Kept and used on the scenes' thread; only the early choice is made
// on a thread of its own.
struct FormatChoice {
  ChosenFormat kept;
  std::future<ChosenFormat> early;
  bool startedEarly = false;
};

FormatChoice& SceneFormatChoice() {
  static FormatChoice choice;
  return choice;
}

}  // namespace

bool NeedsDepthTest(std::uint8_t shape) { return FacesOfShape(shape).empty(); }

void StartChoosingScenePixelFormat() {
  FormatChoice& choice = SceneFormatChoice();
  if (std::exchange(choice.startedEarly, true)) return;
  choice.early = std::async(std::launch::async, [] {
    const HDC screen = GetDC(nullptr);
    const ChosenFormat chosen = ChooseSceneFormat(screen);
    ReleaseDC(nullptr, screen);
    return chosen;
  });
}

void SetScenePixelFormat(HDC dc) {
  const PIXELFORMATDESCRIPTOR descriptor = SceneFormatFor(dc);
  FormatChoice& choice = SceneFormatChoice();
  if (choice.early.valid()) choice.kept = choice.early.get();
  if (choice.kept.format != 0 && choice.kept.colourBits == descriptor.cColorBits &&
      SetPixelFormat(dc, choice.kept.format, &descriptor))
    return;
  choice.kept = ChooseSceneFormat(dc);
  SetPixelFormat(dc, choice.kept.format, &descriptor);
}

void SlotTextures::Specify(int slot, const package::FaceTexture& texture) {
  if (!texture.texels()) return;
  GLuint& name = uploaded_[static_cast<std::size_t>(slot)];
  if (name != 0) glDeleteTextures(1, &name);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, kTextureFormat, texture.edge(), texture.edge(), 0, GL_BGRA_EXT,
               GL_UNSIGNED_BYTE, texture.texels());
  glBindTexture(GL_TEXTURE_2D, 0);
}

void SlotTextures::Delete() {
  for (ObjectNames* objects : {&names_, &uploaded_}) {
    for (GLuint& name : *objects) {
      if (name != 0) glDeleteTextures(1, &name);
    }
  }
  Forget();
}

void SlotTextures::Renew(const CarriedTextures& carriedFrom) {
  ObjectNames next = std::exchange(uploaded_, {});
  std::array<bool, package::kFaceSlotCount> kept{};
  for (std::size_t k = 0; k < next.size(); ++k) {
    if (next[k] != 0 || carriedFrom[k] == kNotCarried) continue;
    const auto from = static_cast<std::size_t>(carriedFrom[k]);
    next[k] = names_[from];
    kept[from] = true;
  }
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (names_[k] != 0 && !kept[k]) glDeleteTextures(1, &names_[k]);
  }
  for (GLuint& name : next) {
    if (name != 0) continue;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  names_ = next;
}

void CompileList(GLuint list, std::span<const ListFace> faces, const SlotTextures& textures,
                 const FilledSlots& filled) {
  std::vector<FaceSource> sources;
  for (const ListFace& f : faces) sources.push_back(f.source);
  std::vector<int> bindings(faces.size());
  ChooseTextureBindings(sources, filled, bindings);

  glNewList(list, GL_COMPILE);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (bindings[i] != kKeepBinding) glBindTexture(GL_TEXTURE_2D, textures.Name(bindings[i]));
    DrawFace(*faces[i].face);
  }
  glEndList();
}

SceneLists ReserveSceneLists() {
  const GLuint first = glGenLists(2);
  return {first, first + 1};
}

void DeleteSceneLists(const SceneLists& lists) { glDeleteLists(lists.shape, 2); }

void BuildSceneLists(const SceneLists& lists, std::uint8_t shape, int imageCount, const FaceSlots& slots,
                     const SlotTextures& textures) {
  const FilledSlots filled = FilledSlotsOf(slots);
  const auto shapeFaces = FacesOfShape(shape);
  if (!shapeFaces.empty()) {
    CompileShapeList(lists.shape, shapeFaces, textures, filled);
  } else {
    CompileCreationPages(lists, imageCount, textures, filled);
  }
}

void BuildReloadedPageLists(const SceneLists& lists, const FaceSlots& slots, const SlotTextures& textures) {
  const FilledSlots filled = FilledSlotsOf(slots);
  CompileList(lists.shape, kTurningPageAfterPause, textures, filled);
  CompileList(lists.restingPage, kRestingPagesAfterPause, textures, filled);
}

void CompileRestingPageAfterTurn(const SceneLists& lists, const FaceSlots& slots,
                                 const SlotTextures& textures) {
  CompileList(lists.restingPage, kRestingPageAfterTurn, textures, FilledSlotsOf(slots));
}

void ApplyTextureState(const SlotTextures& textures) {
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kTextureEnvMode);
  const GLint wrapMode = FaceWrapMode();
  for (GLuint name : textures.Names()) {
    glBindTexture(GL_TEXTURE_2D, name);
    ApplyTextureParameters(wrapMode);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
}

void ApplyProjection(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(VerticalFieldOfView(width, height), ProjectionAspect(width, height), kNearPlane, kFarPlane);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_NORMALIZE);
}

void PrepareFaceDrawing(int width, int height) {
  ApplyProjection(width, height);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kTextureEnvMode);
  GLuint sample = 0;
  glGenTextures(1, &sample);
  glBindTexture(GL_TEXTURE_2D, sample);
  ApplyTextureParameters(FaceWrapMode());
  constexpr std::array<std::uint8_t, 4> kOpaqueBlack = {0, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, kTextureFormat, 1, 1, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, kOpaqueBlack.data());

  // Drawn from a list, as the frames draw their faces.
  const GLuint preparationList = glGenLists(1);
  glNewList(preparationList, GL_COMPILE);
  DrawFace(kCubeFaces[0].face);
  glEndList();
  glLoadIdentity();
  glTranslated(0, 0, ShapeDistance(0));
  SpecifyLight();
  glCallList(preparationList);

  glDeleteLists(preparationList, 1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &sample);
}

void DrawFrame(const SceneLists& lists, const package::SceneSettings& settings, const SceneAngles& angles) {
  if (NeedsDepthTest(settings.shape)) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
  } else {
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
  }
  if (settings.shape == package::kSlideshow) {
    DrawSlideshow(lists, settings, angles);
  } else {
    DrawShapesFarToNear(lists.shape, settings, angles);
  }
}

}  // namespace scene
