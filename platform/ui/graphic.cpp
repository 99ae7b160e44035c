/*
 * Turns images and text into coloured, textured triangles in the rect's own units, y up.
 * Image::Populate and Text::Populate first name a texture on the MeshBuilder, then append vertices
 * and indices, which the builder groups into batches by texture. An image becomes a nine-part
 * grid, a partial fill, an outline polygon or a plain quad. Text is wrapped and measured at its
 * layout size but drawn from atlas glyphs at a nearby pixel size, scaled back to fit. Glyphs it
 * adds leave the atlas dirty until glyphs::Commit runs.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/internal.h"

namespace ui {

// ---- MeshBuilder ----

uint32_t PackColor(Color c) {
    // Clamping comes before the conversion, so a channel above 1 cannot spill into the next byte.
    // Red ends up in the lowest byte and alpha in the highest; 0.5 becomes 128.
    auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

// Makes `tex` the texture of the triangles that follow. Repeating the current texture keeps the
// batch open, and a batch with no indices yet is renamed, so changing texture twice in a row
// leaves no empty batch behind.
void MeshBuilder::SetTexture(uint32_t tex) {
    if (!batches.empty() && batches.back().texture == tex) return;
    if (!batches.empty() && batches.back().indexCount == 0) { batches.back().texture = tex; return; }
    batches.push_back({tex, uint32_t(indices.size()), 0});
}

uint32_t MeshBuilder::AddVertex(Vec2 p, float u, float v, Color c) {
    verts.push_back({p, u, v, c});
    return uint32_t(verts.size() - 1);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    // Triangles added before a texture is named go into a batch with texture 0, so batches.back()
    // below is valid.
    if (batches.empty()) SetTexture(0);
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
    batches.back().indexCount += 3;
}

// p0 is the bottom-left and p1 the top-right corner, while v0 belongs to the top edge. That is why
// the bottom vertices take v1.
void MeshBuilder::Quad(Vec2 p0, Vec2 p1, float u0, float v0, float u1, float v1, Color c) {
    uint32_t a = AddVertex({p0.x, p0.y}, u0, v1, c);
    uint32_t b = AddVertex({p0.x, p1.y}, u0, v0, c);
    uint32_t d = AddVertex({p1.x, p1.y}, u1, v0, c);
    uint32_t e = AddVertex({p1.x, p0.y}, u1, v1, c);
    AddTriangle(a, b, d);
    AddTriangle(a, d, e);
}

// ---- Graphic ----

bool Graphic::Raycast(Vec2 screenPos) const {
    RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screenPos);
}

// ---- Image ----

void Image::SetNativeSize() {
    Sprite* s = activeSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    // Both anchors are brought to the same point before sizeDelta takes the sprite's native size.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = s->nativeSize;
}

// Shrinks the rect to the sprite's proportions and centres it. A square sprite in a 200 by 100
// rect is drawn 100 wide, 50 in from the left. Sliced images keep the full rect, and so does a
// sprite without a positive native size, which would break the division.
Rect Image::DrawnRect(const Rect& r) const {
    Sprite* s = activeSprite();
    if (!preserveAspect || !s || type == ImageType::Sliced || s->nativeSize.x <= 0 || s->nativeSize.y <= 0) return r;
    float sa = s->nativeSize.x / s->nativeSize.y;
    float ra = r.height > 0 ? r.width / r.height : sa;
    Rect out = r;
    if (ra > sa) {  // rect wider than the sprite: narrower, centred
        out.width = r.height * sa;
        out.x = r.x + (r.width - out.width) * 0.5f;
    } else {
        out.height = r.width / sa;
        out.y = r.y + (r.height - out.height) * 0.5f;
    }
    return out;
}

namespace {

struct UVRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // (u0, v0) top-left
    // Texture coordinate at normalized position (x right, y up) inside the region.
    void At(float nx, float ny, float& u, float& v) const {
        u = u0 + (u1 - u0) * nx;
        // v runs down the texture while ny runs up the rect, so ny = 1 gives v0, the top edge.
        v = v1 + (v0 - v1) * ny;
    }
};

UVRect UVOf(const Sprite* s) {
    UVRect uv;
    if (s) s->UV(uv.u0, uv.v0, uv.u1, uv.v1);
    return uv;
}

// Cuts rect and sprite along the four borders and pairs the nine cells: corners keep their size,
// edges stretch along one axis, the middle along both. `s` must not be null, as its border is read
// directly.
void SlicedQuads(MeshBuilder& mb, const Rect& r, const Sprite* s, Color c, bool center) {
    UVRect uv = UVOf(s);
    // Borders in local units equal sprite pixels; shrink them when the rect is too small.
    float l = s->border.x, b = s->border.y, rr = s->border.z, t = s->border.w;
    // Borders of 10 and 10 in a rect 15 wide are scaled by 0.75 to 7.5 each, so they meet instead
    // of crossing. The texture cuts below use the unscaled borders, so the corners are squeezed,
    // not cropped.
    float sx = (l + rr) > r.width && (l + rr) > 0 ? r.width / (l + rr) : 1.f;
    float sy = (b + t) > r.height && (b + t) > 0 ? r.height / (b + t) : 1.f;
    float xs[4] = {r.x, r.x + l * sx, r.xMax() - rr * sx, r.xMax()};
    float ys[4] = {r.y, r.y + b * sy, r.yMax() - t * sy, r.yMax()};
    float w = s->width > 0 ? s->width : 1, h = s->height > 0 ? s->height : 1;
    float nx[4] = {0, l / w, 1 - rr / w, 1};
    float ny[4] = {0, b / h, 1 - t / h, 1};
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix) {
            if (ix == 1 && iy == 1 && !center) continue;
            // Skips cells with no area, such as those of a zero border or a middle squeezed out by
            // the scaling above.
            if (xs[ix + 1] - xs[ix] <= 0 || ys[iy + 1] - ys[iy] <= 0) continue;
            float ua, va, ub, vb;
            uv.At(nx[ix], ny[iy + 1], ua, va);   // top-left
            uv.At(nx[ix + 1], ny[iy], ub, vb);   // bottom-right
            mb.Quad({xs[ix], ys[iy]}, {xs[ix + 1], ys[iy + 1]}, ua, va, ub, vb, c);
        }
}

// Radial fill: a fan from `centre` (normalised rect coordinates) sweeping `sweepDeg` degrees
// from `startDeg`, clockwise when cw, clipped to the rect.
void RadialFan(MeshBuilder& mb, const Rect& r, const UVRect& uv, Color c, Vec2 centre, float startDeg, float sweepDeg,
               bool cw) {
    if (sweepDeg <= 0) return;
    auto boundary = [&](float deg) {
        float rad = deg * eng::kDeg2Rad;
        Vec2 d{std::cos(rad), std::sin(rad)};
        float t = 1e9f;
        // Finds the distance to the nearest rect side the ray heads for. The small thresholds
        // matter for centres on a side: at 90 degrees the cosine is not exactly 0, and without
        // them a tiny negative x would give a distance of 0 and collapse the vertex onto the
        // centre.
        if (d.x > 1e-6f) t = std::min(t, (1 - centre.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, -centre.x / d.x);
        if (d.y > 1e-6f) t = std::min(t, (1 - centre.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, -centre.y / d.y);
        if (t > 1e8f) t = 0;
        return Vec2{centre.x + d.x * t, centre.y + d.y * t};
    };
    std::vector<float> angles{0.f};
    const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float sign = cw ? -1.f : 1.f;
    for (const Vec2& k : corners) {
        Vec2 d = k - centre;
        if (d.SqrMagnitude() < 1e-9f) continue;
        float a = std::atan2(d.y, d.x) * eng::kRad2Deg;
        // Adding 720 keeps the value positive before fmod. Sweeping 180 degrees clockwise from -90
        // about the middle, the bottom-left corner at -135 gives 45 and the top-left at 135 gives
        // 135; the right-hand corners fall outside the sweep. The angles become 0, 45, 135 and
        // 180, so the fan bends at the corners instead of cutting them off.
        float rel = std::fmod((a - startDeg) * sign + 720.f, 360.f);  // progress along the sweep
        if (rel > 1e-4f && rel < sweepDeg - 1e-4f) angles.push_back(rel);
    }
    angles.push_back(sweepDeg);
    std::sort(angles.begin(), angles.end());
    auto toLocal = [&](Vec2 n) { return Vec2{r.x + n.x * r.width, r.y + n.y * r.height}; };
    auto vert = [&](Vec2 n) {
        float u, v;
        uv.At(n.x, n.y, u, v);
        return mb.AddVertex(toLocal(n), u, v, c);
    };
    uint32_t ci = vert(centre);
    uint32_t prev = vert(boundary(startDeg + sign * angles[0]));
    for (size_t i = 1; i < angles.size(); ++i) {
        uint32_t cur = vert(boundary(startDeg + sign * angles[i]));
        // Swapping the last two vertices gives both sweep directions the same winding.
        if (cw) mb.AddTriangle(ci, cur, prev);
        else mb.AddTriangle(ci, prev, cur);
        prev = cur;
    }
}

void Filled(MeshBuilder& mb, const Rect& r, const Sprite* s, Color c, FillMethod m, int origin, float amount, bool cw) {
    amount = eng::mathf::Clamp01(amount);
    if (amount <= 0) return;
    UVRect uv = UVOf(s);
    origin = std::clamp(origin, 0, 3);
    if (m == FillMethod::Horizontal || m == FillMethod::Vertical) {
        float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        if (m == FillMethod::Horizontal) {
            // Even origins fill from the left or bottom, odd ones from the right or top. With
            // origin 1 and amount 0.25 the quad covers x from 0.75 to 1, and the texture is
            // cropped to the same part, not squeezed into it.
            if (origin % 2 == 0) x1 = amount; else x0 = 1 - amount;
        } else {
            if (origin % 2 == 0) y1 = amount; else y0 = 1 - amount;
        }
        float ua, va, ub, vb;
        uv.At(x0, y1, ua, va);
        uv.At(x1, y0, ub, vb);
        mb.Quad({r.x + x0 * r.width, r.y + y0 * r.height}, {r.x + x1 * r.width, r.y + y1 * r.height}, ua, va, ub, vb, c);
        return;
    }
    // A full radial fill is the whole rect, so one quad replaces the fan.
    if (amount >= 1.f) {
        float ua, va, ub, vb;
        uv.At(0, 1, ua, va);
        uv.At(1, 0, ub, vb);
        mb.Quad(r.min(), r.max(), ua, va, ub, vb, c);
        return;
    }
    if (m == FillMethod::Radial360) {
        static const float start[4] = {-90.f, 0.f, 90.f, 180.f};  // bottom, right, top, left
        RadialFan(mb, r, uv, c, {0.5f, 0.5f}, start[origin], 360.f * amount, cw);
    } else if (m == FillMethod::Radial180) {
        static const Vec2 centre[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
        // Clockwise sweeps start at the opposite end of the half circle from counter-clockwise
        // ones, so both cover the side facing into the rect. From the bottom centre that is 180
        // down to 0, or 0 up to 180.
        static const float cwStart[4] = {180.f, 90.f, 0.f, -90.f};
        static const float ccwStart[4] = {0.f, -90.f, 180.f, 90.f};
        RadialFan(mb, r, uv, c, centre[origin], cw ? cwStart[origin] : ccwStart[origin], 180.f * amount, cw);
    } else {
        static const Vec2 centre[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // bl, tl, tr, br
        static const float cwStart[4] = {90.f, 0.f, -90.f, 180.f};
        static const float ccwStart[4] = {0.f, -90.f, 180.f, 90.f};
        RadialFan(mb, r, uv, c, centre[origin], cw ? cwStart[origin] : ccwStart[origin], 90.f * amount, cw);
    }
}

}  // namespace

void Image::Populate(MeshBuilder& mb, const Rect& rect) const {
    const Sprite* s = activeSprite();
    mb.SetTexture(s ? s->texture : 0);
    Color c = mb.color;
    // A sliced image whose borders add up to nothing falls through to the plain drawing below.
    if (type == ImageType::Sliced && s && (s->border.x + s->border.y + s->border.z + s->border.w) > 0) {
        SlicedQuads(mb, rect, s, c, fillCenter);
        return;
    }
    Rect r = DrawnRect(rect);
    if (type == ImageType::Filled) {
        Filled(mb, r, s, c, fillMethod, fillOrigin, fillAmount, fillClockwise);
        return;
    }
    UVRect uv = UVOf(s);
    // A sprite with see-through margins (a round button) is drawn as the polygon around what
    // shows: the same image, fewer pixels blended.
    const std::vector<Vec2>* outline = s && type == ImageType::Simple ? &s->Outline() : nullptr;
    if (outline && outline->size() >= 3) {
        const Vec2 lo = r.min(), hi = r.max();
        const uint32_t first = uint32_t(mb.verts.size());
        for (Vec2 q : *outline)
            mb.AddVertex({lo.x + q.x * (hi.x - lo.x), hi.y - q.y * (hi.y - lo.y)}, uv.u0 + q.x * (uv.u1 - uv.u0),
                         uv.v0 + q.y * (uv.v1 - uv.v0), c);
        // Triangles zig-zag across the polygon rather than fan out of one corner: the software
        // rasteriser shades a block of pixels once per triangle touching it, and a fan's slivers
        // all touch the blocks at their common corner.
        // The strip's order: 0, 1, n-1, 2, n-2, ... (each triangle takes the last three).
        const uint32_t n = uint32_t(outline->size());
        // For six points the vertices after 0 and 1 come as 5, 2, 4, 3, giving triangles (0,1,5),
        // (1,5,2), (5,2,4) and (2,4,3). A polygon of n points takes n - 2 triangles; with three
        // points the loop runs once.
        uint32_t prev2 = 0, prev1 = 1, up = 2, down = n - 1;
        for (bool fromEnd = true; up <= down; fromEnd = !fromEnd) {
            const uint32_t v = fromEnd ? down-- : up++;
            mb.AddTriangle(first + prev2, first + prev1, first + v);
            prev2 = prev1;
            prev1 = v;
        }
        return;
    }
    mb.Quad(r.min(), r.max(), uv.u0, uv.v0, uv.u1, uv.v1, c);
}

// ---- Text ----

int Text::EffectiveFontSize() const {
    if (!resizeTextForBestFit) return fontSize;
    RectTransform* rt = rectTransform();
    if (!rt) return fontSize;
    return text::BestFitSize(text, rt->size(), resizeTextMinSize, resizeTextMaxSize, fontStyle,
                             horizontalOverflow == HorizontalWrapMode::Wrap, lineSpacing);
}

float Text::preferredWidth() const {
    return text::Measure(text, float(fontSize), fontStyle, 0.f, lineSpacing).x;
}

// With wrapping on, the height depends on the rect's current width, so that width has to be
// settled first. A width of 0 is measured without wrapping.
float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    float w = (rt && horizontalOverflow == HorizontalWrapMode::Wrap) ? rt->size().x : 0.f;
    return text::Measure(text, float(EffectiveFontSize()), fontStyle, w > 0 ? w : 0.f, lineSpacing).y;
}

void Text::Populate(MeshBuilder& mb, const Rect& r) const {
    if (text.empty()) return;
    float size = float(EffectiveFontSize());
    if (size <= 0) return;
    bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    auto lines = text::WrapLines(text, size, fontStyle, wrap ? std::max(r.width, 1.f) : 0.f);
    float lineH = text::LineHeight(size, fontStyle) * lineSpacing;
    float ascent = text::Ascent(size, fontStyle);
    size_t count = lines.size();
    if (verticalOverflow == VerticalWrapMode::Truncate) {
        // A height of 50 with lines of 20 leaves room for 2. The slack keeps the last line of a
        // rect sized exactly to its text.
        size_t fit = size_t(std::max(0.f, std::floor((r.height + 0.01f) / lineH)));
        count = std::max<size_t>(1, std::min(count, fit));  // the first line always shows
    }
    // Counts just the lines kept, so truncated text is still centred or bottom-aligned as a block.
    float blockH = float(count) * lineH;
    int row = int(alignment) / 3, col = int(alignment) % 3;
    float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + blockH * 0.5f : r.y + blockH;
    // Rasterise at the pixel size the text shows at; small sizes exact, larger ones in steps of 4.
    float shown = size * mb.pixelsPerUnit;
    // A shown size of 23.4 is rasterised at 23, and 30 at 32. The coarser steps let nearby sizes
    // share atlas entries, at the cost of slight scaling.
    int px = shown <= 24.f ? int(std::lround(shown)) : int(std::lround(shown / 4.f)) * 4;
    px = std::clamp(px, 4, 256);
    float k = size / float(px);  // local units per rasterised pixel
    mb.SetTexture(glyphs::Texture());
    Color c = mb.color;
    for (size_t li = 0; li < count; ++li) {
        const text::Line& L = lines[li];
        float x = col == 0 ? r.x : col == 1 ? r.center().x - L.width * 0.5f : r.xMax() - L.width;
        float baseline = top - ascent - float(li) * lineH;
        std::string_view s(text.data() + L.begin, L.end - L.begin);
        uint32_t prev = 0;
        for (size_t i = 0; i < s.size();) {
            uint32_t cp = NextCodepoint(s, i);
            if (cp == '\r') continue;
            // Kerning and advance use the layout size, not px, so the pen follows the widths
            // WrapLines measured and rounding px cannot shift the alignment.
            if (prev) x += glyphs::Kern(fontStyle, prev, cp, size);
            glyphs::Quad q = glyphs::Get(fontStyle, px, cp);
            if (!q.empty)
                mb.Quad({x + q.x0 * k, baseline + q.y0 * k}, {x + q.x1 * k, baseline + q.y1 * k}, q.u0, q.v0, q.u1, q.v1, c);
            x += glyphs::Advance(fontStyle, cp, size);
            prev = cp;
        }
    }
}

}  // namespace ui
