// The scene window's six face slots: each holds a loaded picture until it becomes the
// slot's face texture. Slot k is face k of a shape; the slideshow uses slots 0..4.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

#include "package/FaceTexture.h"
#include "package/PackageLayout.h"
#include "package/PackedDib.h"

namespace scene {

struct FaceSlot {
  package::PackedDib dib = nullptr;  // a loaded picture, until MakeFaceTexture takes it
  package::FaceTexture texture;      // edge 0: the slot is empty
};

using FaceSlots = std::array<FaceSlot, package::kFaceSlotCount>;
using FilledSlots = std::array<bool, package::kFaceSlotCount>;

// A slot is filled when it has texels to show; a texture whose section could not be
// made counts as empty whatever its edge says.
inline FilledSlots FilledSlotsOf(const FaceSlots& slots) {
  FilledSlots filled{};
  for (std::size_t k = 0; k < slots.size(); ++k)
    filled[k] = slots[k].texture.edge > 0 && slots[k].texture.texels;
  return filled;
}

// Turns the pictures of slots first..first+count-1 into face textures and makes every
// texel opaque, so that decal texturing shows the picture unchanged by the lighting.
// Needs the rendering context current (the texture edge is limited by it).
void PrepareFaceTextures(HWND window, FaceSlots& slots, int first, int count, HPALETTE displayPalette);

// Frees every remaining picture, then every texture section, and clears the slots.
void ReleaseFaceSlots(FaceSlots& slots);

}  // namespace scene
