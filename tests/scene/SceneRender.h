// A visible window with the scene's pixel format and a current context of its own, in
// which the scene's real lists, texture state, projection and transforms draw frames
// from face textures the caller gives, to be read back (Frame).
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <array>
#include <initializer_list>
#include <utility>

#include "package/FaceTexture.h"
#include "package/PackageReader.h"
#include "scene/SceneGl.h"
#include "tests/scene/SceneFixtures.h"

namespace scene_fixtures {

inline constexpr int kMarkedEdge = 64;

// A face texture made directly, as MakeFaceTexture would leave it: bottom row first,
// blue-green-red, opaque.
inline package::FaceTexture MakeMarkedTexture(int slot) {
  package::FaceTexture texture(kMarkedEdge);
  for (int row = 0; row < kMarkedEdge; ++row) {
    for (int column = 0; column < kMarkedEdge; ++column) {
      const auto c = MarkedColour(slot, (row < kMarkedEdge / 2 ? 2 : 0) + (column < kMarkedEdge / 2 ? 0 : 1));
      std::uint8_t* texel = texture.texels() + (row * kMarkedEdge + column) * 4;
      texel[0] = static_cast<std::uint8_t>(c.b);
      texel[1] = static_cast<std::uint8_t>(c.g);
      texel[2] = static_cast<std::uint8_t>(c.r);
      texel[3] = 255;
    }
  }
  return texture;
}

class SceneRender {
 public:
  SceneRender(int width, int height) : width_(width), height_(height) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "SceneRenderTest";
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, "SceneRenderTest", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
    dc_ = GetDC(window_);
    scene::SetScenePixelFormat(dc_);
    context_ = wglCreateContext(dc_);
    wglMakeCurrent(dc_, context_);
    lists_ = scene::ReserveSceneLists();
  }
  ~SceneRender() {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context_);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }
  bool HasContext() const { return context_ != nullptr; }

  // Fills the given slots with their marked pictures; the others stay empty.
  void Fill(std::initializer_list<int> filledSlots) {
    slots = {};
    pictures_ = {};
    for (int k : filledSlots) {
      pictures_[k] = MakeMarkedTexture(k);
      slots[k].edge = kMarkedEdge;
    }
  }
  // Gives slot k `texture`, made as the caller likes.
  void SetPicture(int k, package::FaceTexture texture) {
    slots[k].edge = texture.edge();
    pictures_[k] = std::move(texture);
  }
  // Fills every slot with a texture of `edge` in which each texel differs from its
  // neighbours, so that a pixel showing another texel shows another colour.
  void FillWithNoise(int edge) {
    std::uint32_t state = 12345;
    for (int k = 0; k < package::kFaceSlotCount; ++k) {
      pictures_[k] = package::FaceTexture(edge);
      for (int i = 0; i < edge * edge; ++i) {
        state = state * 1664525u + 1013904223u;
        std::uint8_t* texel = pictures_[k].texels() + i * 4;
        texel[0] = static_cast<std::uint8_t>(state >> 24);
        texel[1] = static_cast<std::uint8_t>(state >> 16);
        texel[2] = static_cast<std::uint8_t>(state >> 8);
        texel[3] = 255;
      }
      slots[k].edge = edge;
    }
  }
  void Build(std::uint8_t shape, int imageCount = 0) {
    settings.shape = shape;
    glEnable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int k = 0; k < package::kFaceSlotCount; ++k) textures_.Specify(k, pictures_[k]);
    textures_.Renew(scene::kNothingCarried);
    scene::BuildSceneLists(lists_, shape, imageCount, slots, textures_);
    scene::ApplyTextureState(textures_);
    scene::ApplyProjection(width_, height_);
  }
  Frame Draw(const scene::SceneAngles& angles) {
    scene::DrawFrame(lists_, settings, angles);
    glFinish();
    return Frame(width_, height_);
  }
  // Leaves slot k without a picture: its face shows the lit colour.
  void EmptySlot(int k) {
    pictures_[k] = {};
    slots[k] = {};
  }
  // Textures clamped with GL_CLAMP, as OpenGL 1.1 clamps them (it has no clamping to the
  // edge), and applied as decals.
  void UseClampedDecals() {
    for (GLuint name : textures_.Names()) {
      glBindTexture(GL_TEXTURE_2D, name);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  }
  // The slots' texture objects, as the last Build left them.
  const scene::SlotTextures& textures() const { return textures_; }
  int CentreX() const { return width_ / 2; }
  int CentreY() const { return height_ / 2; }

  scene::FaceSlots slots;
  package::SceneSettings settings;

 private:
  int width_, height_;
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
  scene::SceneLists lists_;
  scene::SlotTextures textures_;
  std::array<package::FaceTexture, package::kFaceSlotCount> pictures_;
};

}  // namespace scene_fixtures
