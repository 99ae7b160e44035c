#pragma once
// Texture lookups by name, and the procedural textures the game ships instead of image files:
// "checker", "grass", "dirt", "sand", "concrete", "camo" (64x64, tiling) and "particle"
// (a soft white dot). They are made in the TextureStore on first lookup.
#include <cstdint>
#include <string_view>

namespace render {

// The id of the first TextureStore entry with that name (built-ins made on demand); 0 if none.
uint32_t FindTexture(std::string_view name);

}  // namespace render
