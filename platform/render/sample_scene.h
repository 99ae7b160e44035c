#pragma once
// A small scene built in code, for the render benchmark, screenshots and window tests: ground,
// buildings, about 40 crates and boxes, trees, a few armed soldier figures, a particle burst,
// world text and a mini-map camera rendering into a texture.
#include <cstdint>

#include "platform/engine/world.h"

namespace render {

struct SampleScene {
    eng::GameObject* camera = nullptr;       // the screen camera
    eng::GameObject* mapCamera = nullptr;    // the top-down texture camera
    eng::GameObject* effect = nullptr;       // a ParticleBurst
    int humanoids = 0;
    int meshes = 0;  // MeshRenderers made
};

// Builds the scene into the world (call RegisterRenderTypes first).
SampleScene BuildSampleScene(eng::World& world, int crates = 40, int soldiers = 6);

// Fills FrameDrawList() with a few HUD-like widgets and texts for frame `frame` (window size w x h),
// including the mini-map camera's texture when `mapTexture` is not 0.
void FillSampleHud(int frame, int w, int h, uint32_t mapTexture);

}  // namespace render
