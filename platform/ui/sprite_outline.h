#pragma once
// The part of a sprite worth drawing: a convex polygon around the texels that are not wholly
// transparent. A round button drawn as its square quad blends every corner pixel for nothing;
// drawn as this polygon the software renderer blends about a fifth fewer pixels, and the image
// is the same (the polygon keeps a texel of margin, so bilinear filtering at its edge still
// reads only transparent texels outside it).
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace ui {

// For the region (x0, y0, w, h) of an RGBA8 image `width` pixels wide (rows top down): the
// polygon's corners in the region's normalised coordinates (0..1 across, 0..1 down from its top
// edge), in order around it, `sides` support directions (a multiple of 4, at least 4). Empty
// when the polygon would not save at least a tenth of the region's area (draw the plain quad),
// and when no texel of the region shows (nothing to outline).
std::vector<eng::Vec2> OpaqueOutline(const uint8_t* rgba, int width, int x0, int y0, int w, int h, int sides = 16);

}  // namespace ui
