/*
 * Forces the alpha of freshly made face textures to opaque, and reduces the slots to the picture
 * offsets that a reload compares with those it wants.
 */
#include "scene/FaceSlots.h"

#include <cstddef>

namespace scene {

namespace {

constexpr std::size_t kBytesPerTexel = 4;
constexpr std::size_t kAlphaByte = 3;
constexpr std::uint8_t kOpaque = 255;

void MakeOpaque(const package::FaceTexture& texture) {
  const std::size_t texelCount =
      static_cast<std::size_t>(texture.edge()) * static_cast<std::size_t>(texture.edge());
  // Alpha is the last of a texel's four bytes: texel 2 has its own at 2 * 4 + 3 = 11.
  for (std::size_t i = 0; i < texelCount; ++i) texture.texels()[i * kBytesPerTexel + kAlphaByte] = kOpaque;
}

}  // namespace

void MakeOpaqueFaceTexture(const TextureTarget& target, package::PackedDib& dib,
                           package::FaceTexture& texture) {
  package::MakeFaceTexture(target.window, dib, texture, target.displayPalette, target.edgeLimit);
  if (texture.texels()) MakeOpaque(texture);
}

std::array<std::uint32_t, package::kFaceSlotCount> HeldPictures(const FaceSlots& slots) {
  const FilledSlots filled = FilledSlotsOf(slots);
  std::array<std::uint32_t, package::kFaceSlotCount> held{};
  // ChooseReloadSources skips a wanted offset of 0, so an empty slot never hands over a texture.
  for (std::size_t k = 0; k < slots.size(); ++k) held[k] = filled[k] ? slots[k].picture : 0;
  return held;
}

}  // namespace scene
