#pragma once
// The 2D draw list the UI toolkit fills each frame and the renderer draws over the 3D view.
// Coordinates are window pixels, origin at the top left, y down. Textures are RGBA8 images held by
// the TextureStore; the renderer uploads a texture again when its version changes.
#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct DrawVertex {
    float x, y;     // pixels
    float u, v;     // texture coordinates, 0..1
    uint32_t rgba;  // colour multiplied with the texture, 0xAABBGGRR (little-endian RGBA bytes)
};

struct ClipRect {
    float x = 0, y = 0, w = 1e9f, h = 1e9f;  // pixels
};

struct DrawCmd {
    uint32_t texture = 0;  // TextureStore id; 0 is a 1x1 white texture
    uint32_t indexOffset = 0;
    uint32_t indexCount = 0;
    ClipRect clip;
};

struct DrawList {
    std::vector<DrawVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCmd> cmds;
    void Clear() { vertices.clear(); indices.clear(); cmds.clear(); }
};

struct TextureData {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    uint32_t version = 1;       // bump after editing pixels
    bool linearFilter = true;
    std::string name;
};

// Process-wide store of CPU-side images; ids stay valid for the process.
class TextureStore {
public:
    static uint32_t Add(TextureData t);  // returns its id (>= 1)
    static TextureData* Get(uint32_t id);  // nullptr when unknown; id 0 is the white texture
    static uint32_t Count();
};

// The list the UI fills for the current frame; the renderer draws it last, after the 3D view.
DrawList& FrameDrawList();

}  // namespace render
