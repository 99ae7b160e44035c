/*
 * Keeps textures in one process-wide list, where a texture's index is its id, and paints the
 * built-in patterns when a name is first asked for. A lookup scans the list and, on a miss, has
 * the matching pattern painted and added, so the next lookup finds it by name. Entries are not
 * removed or reordered, which keeps ids and pointers valid.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/render/draw2d.h"
#include "platform/render/textures.h"

namespace render {

namespace {
// unique_ptr so pointers from Get stay valid while the store grows.
std::vector<std::unique_ptr<TextureData>>& Store() {
    // Built on first use with white already in slot 0, so id 0 can double as "no texture" and
    // leave colours unchanged when multiplied.
    static std::vector<std::unique_ptr<TextureData>> s = [] {
        std::vector<std::unique_ptr<TextureData>> v;
        auto white = std::make_unique<TextureData>();
        white->width = white->height = 1;
        white->rgba = {255, 255, 255, 255};
        white->name = "white";
        v.push_back(std::move(white));
        return v;
    }();
    return s;
}

uint32_t Hash(uint32_t x) {
    x ^= x >> 16; x *= 0x7feb352dU; x ^= x >> 15; x *= 0x846ca68bU; x ^= x >> 16;
    return x;
}
// Tiling value noise in 0..1 on a 64-texel square.
float Noise(int x, int y, int cell, uint32_t seed) {
    // The number of lattice cells per side. cell must divide 64 exactly, or the pattern would not
    // meet itself at the edge.
    int n = 64 / cell;
    auto at = [&](int cx, int cy) {
        // Wraps negative coordinates too: with n = 4, -1 becomes 3 and 4 becomes 0, so the last
        // column blends into the first.
        cx = ((cx % n) + n) % n; cy = ((cy % n) + n) % n;
        return float(Hash(uint32_t(cx) * 73856093u ^ uint32_t(cy) * 19349663u ^ seed) & 0xFFFF) / 65535.f;
    };
    float fx = float(x) / float(cell), fy = float(y) / float(cell);
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - float(x0), ty = fy - float(y0);
    // Smooths the blend so that its slope is zero at lattice points and cell borders do not show
    // as creases; 0.25 becomes about 0.16.
    tx = tx * tx * (3 - 2 * tx); ty = ty * ty * (3 - 2 * ty);
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

using Pixel = void (*)(int x, int y, float out[4]);

uint32_t MakeBuiltin(std::string_view name) {
    struct Def { const char* name; Pixel fn; bool linear; };
    static const Def defs[] = {
        {"checker", [](int x, int y, float o[4]) {
             float v = ((x / 8) + (y / 8)) % 2 ? 0.85f : 0.65f;
             o[0] = o[1] = o[2] = v; o[3] = 1; }, false},
        {"grass", [](int x, int y, float o[4]) {
             // The weights sum to 1, keeping n within 0..1. Channels may still pass 1 (red reaches
             // 1.05) and are clamped when the bytes are written.
             float n = 0.6f * Noise(x, y, 16, 1) + 0.4f * Noise(x, y, 4, 2);
             o[0] = 0.75f + 0.3f * n; o[1] = 0.85f + 0.25f * n; o[2] = 0.7f + 0.2f * n; o[3] = 1; }, true},
        {"dirt", [](int x, int y, float o[4]) {
             float n = 0.5f * Noise(x, y, 16, 3) + 0.5f * Noise(x, y, 4, 4);
             o[0] = 0.7f + 0.35f * n; o[1] = 0.65f + 0.3f * n; o[2] = 0.6f + 0.25f * n; o[3] = 1; }, true},
        {"sand", [](int x, int y, float o[4]) {
             float n = 0.3f * Noise(x, y, 32, 5) + 0.7f * Noise(x, y, 2, 6);
             o[0] = 0.85f + 0.15f * n; o[1] = 0.8f + 0.15f * n; o[2] = 0.75f + 0.12f * n; o[3] = 1; }, true},
        {"concrete", [](int x, int y, float o[4]) {
             float n = 0.5f * Noise(x, y, 8, 7) + 0.5f * Noise(x, y, 2, 8);
             // Dark lines at 0 and 32 stay 32 texels apart across the tile edge as well.
             float seam = (x % 32 == 0 || y % 32 == 0) ? 0.8f : 1.f;
             o[0] = o[1] = o[2] = (0.75f + 0.25f * n) * seam; o[3] = 1; }, true},
        {"camo", [](int x, int y, float o[4]) {
             float n = Noise(x, y, 16, 9) + 0.3f * Noise(x, y, 8, 10);
             // n reaches up to 1.3 and is cut into three flat shades; linear filtering is off, so
             // their edges stay hard.
             float v = n < 0.55f ? 0.6f : (n < 0.85f ? 0.85f : 1.f);
             o[0] = o[1] = o[2] = v; o[3] = 1; }, false},
        {"particle", [](int x, int y, float o[4]) {
             // Measured from texel centres, so texels 0 and 63 lie equally far from the middle.
             // Alpha fades to zero at 32 texels, leaving the corners empty.
             float dx = (float(x) + 0.5f - 32.f) / 32.f, dy = (float(y) + 0.5f - 32.f) / 32.f;
             float d = std::sqrt(dx * dx + dy * dy);
             float a = std::clamp(1.f - d, 0.f, 1.f);
             o[0] = o[1] = o[2] = 1; o[3] = a * a * (3 - 2 * a); }, true},
    };
    for (const Def& d : defs) {
        if (name != d.name) continue;
        TextureData t;
        t.width = t.height = 64;
        t.name = d.name;
        t.linearFilter = d.linear;
        t.rgba.resize(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                float o[4];
                d.fn(x, y, o);
                for (int k = 0; k < 4; ++k)
                    t.rgba[size_t((y * 64 + x) * 4 + k)] = uint8_t(std::clamp(o[k], 0.f, 1.f) * 255.f + 0.5f);
            }
        return TextureStore::Add(std::move(t));
    }
    return 0;
}
}  // namespace

// Takes over the buffer and returns its index as the id. Negative sizes count as zero and leave an
// empty buffer.
uint32_t TextureStore::Add(TextureData t) {
    auto& s = Store();
    if (t.rgba.size() != size_t(std::max(t.width, 0)) * size_t(std::max(t.height, 0)) * 4) {
        // A mismatched buffer would read past its end on upload: pad or cut it to the size.
        t.rgba.resize(size_t(std::max(t.width, 0)) * size_t(std::max(t.height, 0)) * 4, 0);
    }
    s.push_back(std::make_unique<TextureData>(std::move(t)));
    return uint32_t(s.size() - 1);
}

TextureData* TextureStore::Get(uint32_t id) {
    auto& s = Store();
    return id < s.size() ? s[id].get() : nullptr;
}

uint32_t TextureStore::Count() { return uint32_t(Store().size()); }

// One list shared by all callers; it keeps its contents until someone clears it.
DrawList& FrameDrawList() {
    static DrawList list;
    return list;
}

uint32_t FindTexture(std::string_view name) {
    // Returns before the scan, so an entry without a name is not matched by an empty request.
    if (name.empty()) return 0;
    auto& s = Store();
    // Stored entries win over built-ins: a texture added as "grass" before the first lookup is
    // used in place of the painted one. An unknown name ends up as 0, the white texture.
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i]->name == name) return uint32_t(i);
    return MakeBuiltin(name);
}

}  // namespace render
