#pragma once
// Toolkit internals shared by its source files (not for game code).
#include <cstdint>
#include <vector>

#include "platform/render/draw2d.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ui {

struct MeshVertex {
    Vec2 pos;  // local space
    float u, v;
    Color color;
};

// Geometry of one graphic, in its local space, grouped by texture.
class MeshBuilder {
public:
    struct Batch {
        uint32_t texture;
        uint32_t firstIndex, indexCount;
    };
    std::vector<MeshVertex> verts;
    std::vector<uint32_t> indices;
    std::vector<Batch> batches;
    float pixelsPerUnit = 1.f;  // screen pixels per local unit (for text rasterisation)
    Color color = Color::White();  // colour the populate functions use

    void Clear() { verts.clear(); indices.clear(); batches.clear(); }
    void SetTexture(uint32_t tex);
    uint32_t AddVertex(Vec2 p, float u, float v, Color c);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Axis-aligned quad: p0 bottom-left, p1 top-right; uv (u0, v0) at top-left, (u1, v1) at bottom-right.
    void Quad(Vec2 p0, Vec2 p1, float u0, float v0, float u1, float v1, Color c);
};

uint32_t PackColor(Color c);

// The layout pass (rect_transform.cpp / layout.cpp).
struct LayoutPass {
    static void All();
    // Re-lays one subtree against its parent's last results (after moving scroll content).
    static void Subtree(RectTransform* rt);
    static void Node(RectTransform* rt, RectTransform* parent, Canvas* canvas);
    static void Arrange(RectTransform* rt);  // layout group and fitter children placement
};

// One graphic in drawing order, as the hit test and the draw list see it.
struct GraphicItem {
    Graphic* graphic;
    RectTransform* rt;
    Rect clip;       // screen pixels (y up)
    bool clipped;    // clip is in force
    float alpha;     // CanvasGroup product
    bool blocks;     // raycasts allowed (CanvasGroup)
    int canvasOrder;
};
// Every drawable graphic of every root canvas, bottom first.
void CollectGraphics(std::vector<GraphicItem>& out);
// Root canvases in drawing order.
std::vector<Canvas*> SortedRootCanvases();

// Glyph atlas (font.cpp).
namespace glyphs {
struct Quad {
    float x0, y0, x1, y1;  // relative to the pen on the baseline, pixels at the rasterised size, y up
    float u0, v0, u1, v1;
    bool empty;
};
// Rasterises (once) a glyph at a pixel size and returns its atlas quad.
Quad Get(FontStyle style, int pixelSize, uint32_t codepoint);
uint32_t Texture();
// Bumps the atlas texture's version if glyphs were added since the last call.
void Commit();
// Unscaled metrics for layout.
float Advance(FontStyle style, uint32_t cp, float fontSize);
float Kern(FontStyle style, uint32_t a, uint32_t b, float fontSize);
}  // namespace glyphs

// Decodes one UTF-8 code point at `i`, advancing it; invalid bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);

}  // namespace ui
