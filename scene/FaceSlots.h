// The scene window's six face slots: what each slot's texture object shows. Slot k is
// face k of a shape; the slideshow uses slots 0..4. A slot's picture lives only in its
// texture object: the texels it was made from are gone once they are uploaded.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "package/FaceTexture.h"
#include "package/PackageLayout.h"
#include "package/PackedDib.h"

namespace scene {

struct FaceSlot {
  std::int32_t edge = 0;      // of the texture image in the slot's object; 0: the slot is empty
  std::uint32_t picture = 0;  // the offset of the picture's stream in the package
};

using FaceSlots = std::array<FaceSlot, package::kFaceSlotCount>;
using FilledSlots = std::array<bool, package::kFaceSlotCount>;

// A slot is filled when its object holds a picture.
inline FilledSlots FilledSlotsOf(const FaceSlots& slots) {
  FilledSlots filled{};
  for (std::size_t k = 0; k < slots.size(); ++k) filled[k] = slots[k].edge > 0;
  return filled;
}

// The picture each slot holds, 0 where it holds none.
std::array<std::uint32_t, package::kFaceSlotCount> HeldPictures(const FaceSlots& slots);

// What turning a picture into a face texture needs from the scene window and its
// rendering context; read once the context exists, then usable on any thread.
struct TextureTarget {
  HWND window = nullptr;  // whose device context textures are made with; null: the screen's
  HPALETTE displayPalette = nullptr;
  std::int32_t edgeLimit = 0;  // GL_MAX_TEXTURE_SIZE, or less where the screen needs less
};

// Turns `dib` into `texture` (releasing the picture) and makes every texel opaque, so
// that decal texturing shows the picture unchanged by the lighting.
void MakeOpaqueFaceTexture(const TextureTarget& target, package::PackedDib& dib,
                           package::FaceTexture& texture);

}  // namespace scene
