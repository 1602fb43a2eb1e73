#include "scene/FaceSlots.h"

#include <GL/gl.h>

#include <cstddef>
#include <span>

namespace scene {

namespace {

constexpr std::size_t kBytesPerTexel = 4;
constexpr std::size_t kAlphaByte = 3;
constexpr std::uint8_t kOpaque = 255;

void MakeOpaque(package::FaceTexture& texture) {
  const std::size_t texelCount =
      static_cast<std::size_t>(texture.edge) * static_cast<std::size_t>(texture.edge);
  for (std::size_t i = 0; i < texelCount; ++i) texture.texels[i * kBytesPerTexel + kAlphaByte] = kOpaque;
}

}  // namespace

void PrepareFaceTextures(HWND window, FaceSlots& slots, int first, int count, HPALETTE displayPalette) {
  const auto range =
      std::span(slots).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
  for (FaceSlot& slot : range) {
    if (slot.dib) package::MakeFaceTexture(window, slot.dib, slot.texture, displayPalette);
  }
  glDisable(GL_ALPHA_TEST);
  for (FaceSlot& slot : range) {
    if (slot.texture.edge > 0 && slot.texture.texels) MakeOpaque(slot.texture);
  }
}

void ReleaseFaceSlots(FaceSlots& slots) {
  for (FaceSlot& slot : slots) {
    if (slot.dib) package::FreePackedDib(slot.dib);
    slot.dib = nullptr;
  }
  for (FaceSlot& slot : slots) {
    if (slot.texture.section) DeleteObject(slot.texture.section);
    slot.texture = {};
  }
}

}  // namespace scene
