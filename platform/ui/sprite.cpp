// Sprites: the built-in icon atlas (vector shapes rasterised at start-up), image files, and a
// placeholder for unknown names.
#include "platform/ui/sprite.h"
#include "platform/ui/sprite_outline.h"
#include "platform/engine/user_dirs.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/startup_clock.h"
#include "platform/render/draw2d.h"

namespace ui {

// Turns the pixel rectangle into 0..1 texture coordinates. In a 1024-pixel-wide atlas a cell at x
// 256 with width 128 gives u0 0.25 and u1 0.375. When the texture is missing or has no size the
// full 0..1 range comes back, so nothing is divided by zero.
void Sprite::UV(float& u0, float& v0, float& u1, float& v1) const {
    render::TextureData* t = texture ? render::TextureStore::Get(texture) : nullptr;
    if (!t || t->width <= 0 || t->height <= 0) { u0 = v0 = 0; u1 = v1 = 1; return; }
    u0 = x / float(t->width);
    v0 = y / float(t->height);
    u1 = (x + width) / float(t->width);
    v1 = (y + height) / float(t->height);
}

// Traces the opaque outline on first use and keeps it until the texture id or version changes. The
// returned reference points at the sprite's own cache, so a later call on the same sprite can
// change what the caller holds.
const std::vector<eng::Vec2>& Sprite::Outline() const {
    render::TextureData* t = texture ? render::TextureStore::Get(texture) : nullptr;
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test. Placeholders and "camera:" textures get an empty outline and are never traced.
    if (!t || placeholder || t->name.rfind("camera:", 0) == 0) {
        outline_.clear();
        return outline_;
    }
    // The key is stored before the checks below, so a rectangle that fails them yields an empty
    // outline once and is not tried again until the texture's version moves on.
    if (outlineTexture_ != texture || outlineVersion_ != t->version) {
        outlineTexture_ = texture;
        outlineVersion_ = t->version;
        outline_.clear();
        const int ix = int(x), iy = int(y), iw = int(width), ih = int(height);
        // The tracer works on whole pixels. A rectangle with a fractional position or size gets no
        // outline rather than one traced from truncated numbers.
        const bool whole = float(ix) == x && float(iy) == y && float(iw) == width && float(ih) == height;
        // Rows past the bottom of the texture, or a pixel buffer shorter than width * height * 4
        // bytes, also leave the outline empty.
        if (whole && iy + ih <= t->height && t->rgba.size() >= size_t(t->width) * size_t(t->height) * 4)
            outline_ = OpaqueOutline(t->rgba.data(), t->width, ix, iy, iw, ih, 8);
    }
    return outline_;
}

namespace sprites {

namespace {

using eng::Vec2;

// ---- a tiny anti-aliased shape painter (cell coordinates 0..1, y up) ----

struct RGBA { float r, g, b, a; };

// One filled area of an icon. The bounds must enclose every point that "inside" accepts, because
// DrawAtlas samples only the pixels near them and anything further out would be cut off.
struct Shape {
    std::function<bool(Vec2)> inside;
    Vec2 mn, mx;  // bounds
    RGBA col;
};

// Collects the shapes of one icon in painting order: each is blended over those added before it,
// so details must be added after the body they sit on.
struct Cell {
    std::vector<Shape> shapes;
    // The tests are stored and run after the drawing function has returned, so the helpers below
    // capture their arguments by value.
    void Add(std::function<bool(Vec2)> f, Vec2 mn, Vec2 mx, RGBA c) { shapes.push_back({std::move(f), mn, mx, c}); }
    void Circle(Vec2 c, float r, RGBA col) {
        Add([=](Vec2 p) { return (p - c).SqrMagnitude() <= r * r; }, {c.x - r, c.y - r}, {c.x + r, c.y + r}, col);
    }
    // Compares squared distances, which avoids a square root per sample. An inner radius of 0
    // gives a full disc.
    void Ring(Vec2 c, float r0, float r1, RGBA col) {
        Add([=](Vec2 p) { float d = (p - c).SqrMagnitude(); return d <= r1 * r1 && d >= r0 * r0; },
            {c.x - r1, c.y - r1}, {c.x + r1, c.y + r1}, col);
    }
    // Ring between two angles (degrees, counter-clockwise from +x).
    void Arc(Vec2 c, float r0, float r1, float a0, float a1, RGBA col) {
        // atan2 yields -180 to 180 degrees, so a0 and a1 must lie in that range with a0 <= a1. An
        // arc crossing the 180 degree seam needs two calls. The bounds are those of the full
        // circle, which costs extra samples but cuts nothing off.
        Add([=](Vec2 p) {
            Vec2 d = p - c;
            float m = d.SqrMagnitude();
            if (m > r1 * r1 || m < r0 * r0) return false;
            float a = std::atan2(d.y, d.x) * eng::kRad2Deg;
            return a >= a0 && a <= a1;
        }, {c.x - r1, c.y - r1}, {c.x + r1, c.y + r1}, col);
    }
    void Box(float x0, float y0, float x1, float y1, RGBA col) {
        Add([=](Vec2 p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }, {x0, y0}, {x1, y1}, col);
    }
    void RoundBox(float x0, float y0, float x1, float y1, float r, RGBA col) {
        // Clamps the point to the box shrunk by r and accepts it within r of the result. In a 0..1
        // box with r 0.25, (0.05, 0.05) clamps to (0.25, 0.25); the squared distance 0.08 exceeds
        // 0.0625, so the corner is cut. (0.05, 0.5) clamps to (0.25, 0.5); 0.04 passes. r must not
        // exceed half the shorter side, or the clamp limits would cross.
        Add([=](Vec2 p) {
            float cx = std::clamp(p.x, x0 + r, x1 - r), cy = std::clamp(p.y, y0 + r, y1 - r);
            return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1 && (p - Vec2{cx, cy}).SqrMagnitude() <= r * r;
        }, {x0, y0}, {x1, y1}, col);
    }
    // Takes the corners in either winding and closes the outline itself, so the first point need
    // not be repeated at the end.
    void Poly(std::vector<Vec2> pts, RGBA col) {
        Vec2 mn{1e9f, 1e9f}, mx{-1e9f, -1e9f};
        for (auto& q : pts) { mn = {std::min(mn.x, q.x), std::min(mn.y, q.y)}; mx = {std::max(mx.x, q.x), std::max(mx.y, q.y)}; }
        Add([pts](Vec2 p) {
            bool in = false;
            // j starts at the last point and then trails i, which makes the closing edge the first
            // one tested.
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const Vec2 &a = pts[i], &b = pts[j];
                // Even-odd rule: each edge crossed to the right of p flips the result. The first
                // half admits only edges with one end above p and one not, so b.y - a.y is never
                // zero in the division. In the knife blade, (0.5, 0.54) crosses just the lower
                // edge, at x about 0.89, so it is inside.
                if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
            }
            return in;
        }, mn, mx, col);
    }
    // w is the full stroke width. The bounds grow by half of it on each side because the round
    // ends reach past a and b.
    void Line(Vec2 a, Vec2 b, float w, RGBA col) {
        float h = w * 0.5f;
        Add([=](Vec2 p) {
            Vec2 ab = b - a;
            // t is the position of the nearest point along the segment, held to 0..1 so the ends
            // become round caps and strokes sharing an end point join without a notch. The tiny
            // floor keeps a zero-length line from dividing by zero; it draws a dot.
            float t = std::clamp(Vec2::Dot(p - a, ab) / std::max(1e-9f, ab.SqrMagnitude()), 0.f, 1.f);
            return (p - (a + ab * t)).SqrMagnitude() <= h * h;
        }, {std::min(a.x, b.x) - h, std::min(a.y, b.y) - h}, {std::max(a.x, b.x) + h, std::max(a.y, b.y) + h}, col);
    }
};

constexpr RGBA kWhite{1, 1, 1, 1};
constexpr RGBA kDark{0.18f, 0.19f, 0.2f, 1};
constexpr RGBA kSteel{0.55f, 0.58f, 0.62f, 1};
constexpr RGBA kLight{0.82f, 0.84f, 0.86f, 1};
constexpr RGBA kWood{0.52f, 0.33f, 0.17f, 1};
constexpr RGBA kOlive{0.36f, 0.42f, 0.2f, 1};
constexpr RGBA kRed{0.85f, 0.15f, 0.15f, 1};
constexpr RGBA kGreen{0.2f, 0.7f, 0.3f, 1};
constexpr RGBA kBlue{0.2f, 0.5f, 0.9f, 1};
constexpr RGBA kGold{0.98f, 0.78f, 0.15f, 1};
constexpr RGBA kOrange{1.f, 0.55f, 0.1f, 1};
constexpr RGBA kBrown{0.45f, 0.3f, 0.18f, 1};
constexpr RGBA kCloth{0.3f, 0.45f, 0.65f, 1};

// One atlas icon. Its name is both the lookup key and part of the cache key, and its position in
// Defs decides its atlas cell.
struct Def {
    const char* name;
    std::function<void(Cell&)> draw;
    // 0 means no border; otherwise the loader applies the value to all four sides. It should cover
    // the rounded corner: rounded_panel has a corner radius of 0.25 * 128 = 32 pixels and a border
    // of 40.
    float border = 0;  // sliced border in pixels (whole cell)
};

void Person(Cell& c, RGBA col) {
    c.Circle({0.5f, 0.72f}, 0.12f, col);
    c.RoundBox(0.3f, 0.15f, 0.7f, 0.58f, 0.1f, col);
}

// Shared by "bomb" and the two bomb missions, so a change here alters three icons and calls for a
// new kAtlasVersion.
void Bomb(Cell& c) {
    c.Circle({0.45f, 0.42f}, 0.3f, kDark);
    c.Box(0.5f, 0.66f, 0.62f, 0.76f, kSteel);
    c.Line({0.58f, 0.76f}, {0.72f, 0.86f}, 0.04f, kBrown);
    c.Poly({{0.78f, 0.96f}, {0.8f, 0.88f}, {0.88f, 0.9f}, {0.81f, 0.84f}, {0.86f, 0.78f}, {0.78f, 0.81f}, {0.72f, 0.76f},
            {0.74f, 0.84f}, {0.68f, 0.9f}, {0.76f, 0.89f}}, kOrange);
    // Translucent highlight, painted last so it mixes with the body: 0.35 white over the 0.18 red
    // channel of kDark gives 0.35 + 0.18 * 0.65 = 0.467.
    c.Circle({0.36f, 0.52f}, 0.06f, {1, 1, 1, 0.35f});
}

// The table is built on first use and then stays fixed, so references into it remain valid. Order
// matters: entry i goes to column i % kCols, row i / kCols, and inserting an icon shifts those
// after it. Names must be unique, since the index keeps just one position per name.
const std::vector<Def>& Defs() {
    static const std::vector<Def> defs = {
        // weapons (side views, muzzle to the right)
        {"knife", [](Cell& c) {
             c.Poly({{0.42f, 0.46f}, {0.95f, 0.55f}, {0.42f, 0.62f}}, kLight);
             c.Box(0.36f, 0.42f, 0.42f, 0.66f, kSteel);
             c.RoundBox(0.06f, 0.47f, 0.37f, 0.6f, 0.05f, kDark);
         }},
        {"pistol", [](Cell& c) {
             c.Box(0.15f, 0.55f, 0.88f, 0.72f, kDark);
             c.Poly({{0.18f, 0.56f}, {0.38f, 0.56f}, {0.32f, 0.18f}, {0.12f, 0.2f}}, kDark);
             c.Ring({0.44f, 0.5f}, 0.05f, 0.08f, kDark);
             c.Box(0.2f, 0.66f, 0.86f, 0.69f, kSteel);
         }},
        {"shotgun", [](Cell& c) {
             c.Box(0.3f, 0.55f, 0.97f, 0.62f, kDark);
             c.Box(0.5f, 0.47f, 0.78f, 0.54f, kWood);
             c.Box(0.28f, 0.5f, 0.42f, 0.62f, kDark);
             c.Poly({{0.03f, 0.42f}, {0.3f, 0.52f}, {0.3f, 0.62f}, {0.03f, 0.56f}}, kWood);
         }},
        {"smg", [](Cell& c) {
             c.Box(0.25f, 0.5f, 0.75f, 0.68f, kDark);
             c.Box(0.75f, 0.56f, 0.93f, 0.63f, kDark);
             c.Box(0.48f, 0.2f, 0.56f, 0.5f, kDark);
             c.Poly({{0.27f, 0.5f}, {0.37f, 0.5f}, {0.34f, 0.3f}, {0.26f, 0.3f}}, kDark);
             c.Line({0.08f, 0.6f}, {0.25f, 0.62f}, 0.04f, kSteel);
             c.Line({0.08f, 0.5f}, {0.08f, 0.62f}, 0.04f, kSteel);
         }},
        {"rifle", [](Cell& c) {
             c.Box(0.25f, 0.52f, 0.7f, 0.64f, kDark);
             c.Box(0.7f, 0.56f, 0.97f, 0.6f, kDark);
             c.Box(0.66f, 0.6f, 0.7f, 0.7f, kDark);
             c.Poly({{0.46f, 0.52f}, {0.56f, 0.52f}, {0.6f, 0.28f}, {0.5f, 0.26f}}, kDark);
             c.Poly({{0.3f, 0.52f}, {0.38f, 0.52f}, {0.35f, 0.36f}, {0.28f, 0.36f}}, kDark);
             c.Poly({{0.03f, 0.46f}, {0.25f, 0.54f}, {0.25f, 0.64f}, {0.03f, 0.6f}}, kOlive);
         }},
        {"sniper", [](Cell& c) {
             c.Box(0.28f, 0.5f, 0.7f, 0.6f, kOlive);
             c.Box(0.7f, 0.54f, 0.98f, 0.57f, kDark);
             c.RoundBox(0.36f, 0.64f, 0.66f, 0.73f, 0.04f, kDark);
             c.Box(0.45f, 0.6f, 0.5f, 0.64f, kDark);
             c.Poly({{0.02f, 0.42f}, {0.28f, 0.5f}, {0.28f, 0.6f}, {0.02f, 0.56f}}, kOlive);
             c.Line({0.72f, 0.5f}, {0.78f, 0.36f}, 0.025f, kDark);
             c.Line({0.72f, 0.5f}, {0.66f, 0.36f}, 0.025f, kDark);
         }},
        {"rpg", [](Cell& c) {
             c.Box(0.05f, 0.5f, 0.7f, 0.6f, kOlive);
             c.Poly({{0.7f, 0.46f}, {0.82f, 0.44f}, {0.98f, 0.55f}, {0.82f, 0.66f}, {0.7f, 0.64f}}, kOlive);
             c.Box(0.3f, 0.32f, 0.36f, 0.5f, kDark);
             c.Box(0.48f, 0.34f, 0.53f, 0.5f, kDark);
             c.Box(0.02f, 0.47f, 0.08f, 0.63f, kDark);
         }},
        {"grenade", [](Cell& c) {
             c.Circle({0.5f, 0.42f}, 0.28f, kOlive);
             c.Box(0.42f, 0.66f, 0.58f, 0.76f, kDark);
             c.Line({0.58f, 0.74f}, {0.76f, 0.5f}, 0.05f, kSteel);
             c.Ring({0.34f, 0.8f}, 0.05f, 0.08f, kSteel);
             // Translucent black darkens whatever is already there, giving a band without a
             // separate darker olive.
             c.Box(0.24f, 0.4f, 0.76f, 0.44f, {0, 0, 0, 0.25f});
         }},
        // items
        {"health", [](Cell& c) {
             c.RoundBox(0.1f, 0.1f, 0.9f, 0.9f, 0.14f, kWhite);
             c.Box(0.42f, 0.22f, 0.58f, 0.78f, kRed);
             c.Box(0.22f, 0.42f, 0.78f, 0.58f, kRed);
         }},
        {"food", [](Cell& c) {
             c.Circle({0.5f, 0.42f}, 0.3f, kRed);
             c.Line({0.5f, 0.7f}, {0.54f, 0.86f}, 0.04f, kBrown);
             c.Poly({{0.54f, 0.78f}, {0.74f, 0.88f}, {0.66f, 0.74f}}, kGreen);
             c.Circle({0.4f, 0.52f}, 0.06f, {1, 1, 1, 0.4f});
         }},
        {"water", [](Cell& c) {
             c.RoundBox(0.32f, 0.08f, 0.68f, 0.7f, 0.08f, kBlue);
             c.Poly({{0.36f, 0.7f}, {0.64f, 0.7f}, {0.56f, 0.8f}, {0.44f, 0.8f}}, kBlue);
             c.Box(0.43f, 0.8f, 0.57f, 0.9f, kWhite);
             c.Box(0.32f, 0.3f, 0.68f, 0.45f, {1, 1, 1, 0.6f});
         }},
        {"shield", [](Cell& c) {
             c.Poly({{0.5f, 0.92f}, {0.86f, 0.78f}, {0.8f, 0.36f}, {0.5f, 0.08f}, {0.2f, 0.36f}, {0.14f, 0.78f}}, kBlue);
             c.Poly({{0.5f, 0.8f}, {0.74f, 0.7f}, {0.7f, 0.4f}, {0.5f, 0.2f}}, {1, 1, 1, 0.35f});
         }},
        {"bomb", [](Cell& c) { Bomb(c); }},
        {"defuse_kit", [](Cell& c) {
             c.RoundBox(0.1f, 0.15f, 0.9f, 0.65f, 0.06f, kRed);
             c.Ring({0.5f, 0.68f}, 0.1f, 0.15f, kDark);
             c.Box(0.1f, 0.38f, 0.9f, 0.44f, kDark);
             c.Line({0.3f, 0.25f}, {0.7f, 0.55f}, 0.05f, kWhite);
             c.Line({0.3f, 0.55f}, {0.7f, 0.25f}, 0.05f, kWhite);
         }},
        {"key", [](Cell& c) {
             c.Ring({0.28f, 0.5f}, 0.08f, 0.18f, kGold);
             c.Box(0.44f, 0.46f, 0.92f, 0.54f, kGold);
             c.Box(0.72f, 0.34f, 0.78f, 0.46f, kGold);
             c.Box(0.84f, 0.36f, 0.9f, 0.46f, kGold);
         }},
        {"flashlight", [](Cell& c) {
             // The beam goes first because its tip at x 0.62 lies under the lamp head, which ends
             // at 0.64 and hides it.
             c.Poly({{0.62f, 0.5f}, {0.98f, 0.3f}, {0.98f, 0.7f}}, {1, 0.95f, 0.5f, 0.6f});
             c.RoundBox(0.08f, 0.42f, 0.5f, 0.58f, 0.04f, kDark);
             c.Poly({{0.5f, 0.38f}, {0.64f, 0.32f}, {0.64f, 0.68f}, {0.5f, 0.62f}}, kSteel);
         }},
        {"armor", [](Cell& c) {
             c.Poly({{0.2f, 0.1f}, {0.8f, 0.1f}, {0.82f, 0.7f}, {0.66f, 0.9f}, {0.56f, 0.74f}, {0.44f, 0.74f}, {0.34f, 0.9f},
                     {0.18f, 0.7f}}, kOlive);
             c.Box(0.28f, 0.3f, 0.72f, 0.42f, {0, 0, 0, 0.3f});
         }},
        {"outfit_cap", [](Cell& c) {
             // An inner radius of 0 with 0 to 180 degrees makes a filled half disc, flat side down
             // since y points up.
             c.Arc({0.45f, 0.4f}, 0, 0.3f, 0, 180, kCloth);
             c.Poly({{0.6f, 0.4f}, {0.95f, 0.36f}, {0.95f, 0.42f}, {0.6f, 0.46f}}, kCloth);
         }},
        {"outfit_helmet", [](Cell& c) {
             c.Arc({0.5f, 0.38f}, 0, 0.36f, 0, 180, kOlive);
             c.Box(0.08f, 0.32f, 0.92f, 0.4f, kOlive);
         }},
        {"outfit_glasses", [](Cell& c) {
             c.Circle({0.3f, 0.5f}, 0.15f, kDark);
             c.Circle({0.7f, 0.5f}, 0.15f, kDark);
             c.Line({0.42f, 0.55f}, {0.58f, 0.55f}, 0.04f, kDark);
         }},
        {"outfit_mask", [](Cell& c) {
             c.RoundBox(0.2f, 0.15f, 0.8f, 0.85f, 0.28f, kDark);
             c.Circle({0.38f, 0.58f}, 0.07f, kWhite);
             c.Circle({0.62f, 0.58f}, 0.07f, kWhite);
         }},
        {"outfit_wig", [](Cell& c) {
             c.Circle({0.5f, 0.55f}, 0.32f, kBrown);
             c.Box(0.18f, 0.15f, 0.32f, 0.55f, kBrown);
             c.Box(0.68f, 0.15f, 0.82f, 0.55f, kBrown);
         }},
        {"outfit_shirt", [](Cell& c) {
             c.Poly({{0.3f, 0.1f}, {0.7f, 0.1f}, {0.7f, 0.6f}, {0.85f, 0.5f}, {0.95f, 0.68f}, {0.66f, 0.88f}, {0.34f, 0.88f},
                     {0.05f, 0.68f}, {0.15f, 0.5f}, {0.3f, 0.6f}}, kCloth);
         }},
        {"outfit_jacket", [](Cell& c) {
             c.Poly({{0.28f, 0.08f}, {0.72f, 0.08f}, {0.72f, 0.58f}, {0.86f, 0.12f}, {0.98f, 0.16f}, {0.8f, 0.84f}, {0.34f, 0.86f},
                     {0.2f, 0.84f}, {0.02f, 0.16f}, {0.14f, 0.12f}, {0.28f, 0.58f}}, kOlive);
             c.Box(0.485f, 0.08f, 0.515f, 0.84f, kDark);
         }},
        {"outfit_pant", [](Cell& c) {
             c.Poly({{0.25f, 0.9f}, {0.75f, 0.9f}, {0.8f, 0.08f}, {0.56f, 0.08f}, {0.5f, 0.55f}, {0.44f, 0.08f}, {0.2f, 0.08f}}, kCloth);
         }},
        {"outfit_boxer", [](Cell& c) {
             c.Poly({{0.2f, 0.75f}, {0.8f, 0.75f}, {0.85f, 0.3f}, {0.55f, 0.3f}, {0.5f, 0.45f}, {0.45f, 0.3f}, {0.15f, 0.3f}}, kRed);
             c.Box(0.2f, 0.68f, 0.8f, 0.75f, kWhite);
         }},
        {"outfit_trouser", [](Cell& c) {
             c.Poly({{0.25f, 0.92f}, {0.75f, 0.92f}, {0.78f, 0.04f}, {0.56f, 0.04f}, {0.5f, 0.6f}, {0.44f, 0.04f}, {0.22f, 0.04f}}, kBrown);
             c.Box(0.25f, 0.84f, 0.75f, 0.92f, kDark);
         }},
        {"outfit_bag", [](Cell& c) {
             c.Ring({0.5f, 0.66f}, 0.12f, 0.17f, kBrown);
             c.RoundBox(0.2f, 0.1f, 0.8f, 0.7f, 0.1f, kBrown);
             c.Box(0.2f, 0.4f, 0.8f, 0.45f, kDark);
         }},
        {"outfit_sandals", [](Cell& c) {
             c.RoundBox(0.15f, 0.2f, 0.85f, 0.36f, 0.08f, kBrown);
             c.Arc({0.5f, 0.36f}, 0.14f, 0.2f, 0, 180, kBrown);
         }},
        {"outfit_boots", [](Cell& c) {
             c.Poly({{0.25f, 0.9f}, {0.55f, 0.9f}, {0.55f, 0.38f}, {0.88f, 0.3f}, {0.9f, 0.12f}, {0.2f, 0.12f}}, kDark);
         }},
        {"outfit_sneakers", [](Cell& c) {
             c.Poly({{0.1f, 0.2f}, {0.92f, 0.2f}, {0.9f, 0.38f}, {0.6f, 0.5f}, {0.45f, 0.62f}, {0.12f, 0.6f}}, kWhite);
             c.Box(0.1f, 0.2f, 0.92f, 0.27f, kDark);
             c.Line({0.35f, 0.35f}, {0.5f, 0.5f}, 0.04f, kBlue);
             c.Line({0.45f, 0.32f}, {0.6f, 0.46f}, 0.04f, kBlue);
         }},
        // mission kinds
        {"mission_bomb_plant", [](Cell& c) {
             // The bomb is painted first so that the green arrow covers part of it instead of
             // being hidden behind it.
             Bomb(c);
             c.Poly({{0.72f, 0.38f}, {0.92f, 0.38f}, {0.82f, 0.14f}}, kGreen);
             c.Box(0.79f, 0.38f, 0.85f, 0.56f, kGreen);
         }},
        {"mission_bomb_defuse", [](Cell& c) {
             Bomb(c);
             c.Line({0.62f, 0.26f}, {0.72f, 0.14f}, 0.07f, kGreen);
             c.Line({0.72f, 0.14f}, {0.94f, 0.42f}, 0.07f, kGreen);
         }},
        {"mission_sniper", [](Cell& c) {
             c.Ring({0.5f, 0.5f}, 0.3f, 0.36f, kRed);
             c.Box(0.475f, 0.06f, 0.525f, 0.36f, kRed);
             c.Box(0.475f, 0.64f, 0.525f, 0.94f, kRed);
             c.Box(0.06f, 0.475f, 0.36f, 0.525f, kRed);
             c.Box(0.64f, 0.475f, 0.94f, 0.525f, kRed);
             c.Circle({0.5f, 0.5f}, 0.05f, kRed);
         }},
        {"mission_hostage", [](Cell& c) {
             Person(c, kLight);
             c.Ring({0.38f, 0.28f}, 0.05f, 0.09f, kSteel);
             c.Ring({0.62f, 0.28f}, 0.05f, 0.09f, kSteel);
             c.Box(0.44f, 0.26f, 0.56f, 0.3f, kSteel);
         }},
        // doors
        {"door_open", [](Cell& c) {
             c.Box(0.2f, 0.06f, 0.8f, 0.94f, kDark);
             c.Box(0.26f, 0.1f, 0.74f, 0.9f, {1, 0.95f, 0.7f, 1});
             // The free edge at x 0.52 runs from 0.02 to 0.98 while the hinge edge spans just 0.1
             // to 0.9, so the leaf seems to swing towards the viewer.
             c.Poly({{0.26f, 0.1f}, {0.52f, 0.02f}, {0.52f, 0.98f}, {0.26f, 0.9f}}, kWood);
         }},
        {"door_closed", [](Cell& c) {
             c.Box(0.2f, 0.06f, 0.8f, 0.94f, kDark);
             c.Box(0.26f, 0.1f, 0.74f, 0.9f, kWood);
             c.Circle({0.66f, 0.5f}, 0.04f, kGold);
         }},
        // sound
        {"sound_on", [](Cell& c) {
             c.Poly({{0.1f, 0.38f}, {0.26f, 0.38f}, {0.48f, 0.18f}, {0.48f, 0.82f}, {0.26f, 0.62f}, {0.1f, 0.62f}}, kWhite);
             // Negative start angles work here because -50 to 50 does not cross the seam at 180
             // degrees.
             c.Arc({0.5f, 0.5f}, 0.14f, 0.2f, -50, 50, kWhite);
             c.Arc({0.5f, 0.5f}, 0.27f, 0.33f, -50, 50, kWhite);
         }},
        {"sound_off", [](Cell& c) {
             c.Poly({{0.1f, 0.38f}, {0.26f, 0.38f}, {0.48f, 0.18f}, {0.48f, 0.82f}, {0.26f, 0.62f}, {0.1f, 0.62f}}, kWhite);
             c.Line({0.6f, 0.36f}, {0.86f, 0.64f}, 0.07f, kWhite);
             c.Line({0.6f, 0.64f}, {0.86f, 0.36f}, 0.07f, kWhite);
         }},
        // ui shapes (white, tinted by the Image colour)
        {"white", [](Cell& c) { c.Box(0, 0, 1, 1, kWhite); }},
        {"circle", [](Cell& c) { c.Circle({0.5f, 0.5f}, 0.5f, kWhite); }},
        {"rounded_panel", [](Cell& c) { c.RoundBox(0, 0, 1, 1, 0.25f, kWhite); }, 40.f},
        {"arrow", [](Cell& c) {
             c.Poly({{0.1f, 0.38f}, {0.55f, 0.38f}, {0.55f, 0.15f}, {0.92f, 0.5f}, {0.55f, 0.85f}, {0.55f, 0.62f}, {0.1f, 0.62f}}, kWhite);
         }},
        {"crosshair", [](Cell& c) {
             c.Ring({0.5f, 0.5f}, 0.2f, 0.24f, kWhite);
             c.Box(0.48f, 0.02f, 0.52f, 0.3f, kWhite);
             c.Box(0.48f, 0.7f, 0.52f, 0.98f, kWhite);
             c.Box(0.02f, 0.48f, 0.3f, 0.52f, kWhite);
             c.Box(0.7f, 0.48f, 0.98f, 0.52f, kWhite);
             c.Circle({0.5f, 0.5f}, 0.03f, kWhite);
         }},
        {"joystick_base", [](Cell& c) {
             c.Circle({0.5f, 0.5f}, 0.5f, {1, 1, 1, 0.25f});
             c.Ring({0.5f, 0.5f}, 0.46f, 0.5f, kWhite);
         }},
        {"joystick_knob", [](Cell& c) {
             c.Circle({0.5f, 0.5f}, 0.5f, {0.85f, 0.85f, 0.85f, 1});
             c.Circle({0.5f, 0.54f}, 0.42f, kWhite);
         }},
        {"button_frame", [](Cell& c) {
             c.RoundBox(0, 0, 1, 1, 0.2f, kWhite);
             // The grey inner box leaves a white rim of 0.06 * 128, about 7.7 pixels. The outer
             // corner radius of 25.6 pixels fits inside the 36-pixel border.
             c.RoundBox(0.06f, 0.06f, 0.94f, 0.94f, 0.15f, {0.75f, 0.75f, 0.75f, 1});
         }, 36.f},
        {"checkmark", [](Cell& c) {
             c.Line({0.15f, 0.5f}, {0.4f, 0.22f}, 0.12f, kWhite);
             c.Line({0.4f, 0.22f}, {0.88f, 0.8f}, 0.12f, kWhite);
         }},
        // money
        {"coin", [](Cell& c) {
             c.Circle({0.5f, 0.5f}, 0.42f, kGold);
             c.Ring({0.5f, 0.5f}, 0.3f, 0.34f, {0.8f, 0.55f, 0.05f, 1});
             c.Box(0.45f, 0.3f, 0.55f, 0.7f, {0.8f, 0.55f, 0.05f, 1});
         }},
        {"cash", [](Cell& c) {
             c.Box(0.05f, 0.25f, 0.95f, 0.75f, kGreen);
             c.Ring({0.5f, 0.5f}, 0.1f, 0.15f, {0.9f, 1, 0.9f, 1});
             c.Box(0.1f, 0.3f, 0.9f, 0.33f, {0.9f, 1, 0.9f, 0.6f});
             c.Box(0.1f, 0.67f, 0.9f, 0.7f, {0.9f, 1, 0.9f, 0.6f});
         }},
    };
    return defs;
}

// Cell size in pixels. This and kCols fix the atlas layout and are part of the cache key, so
// changing either makes an existing cache file stale.
constexpr int kCell = 128;
constexpr int kCols = 8;

// A texture of 0 means the atlas has not been built yet; Atlas relies on that.
struct AtlasData {
    uint32_t texture = 0;
    std::map<std::string, int> index;
};

// Paints each icon into a scratch cell and copies it into place. SizeAtlas must have run on t
// first, because the pixel buffer is written without being resized here.
void DrawAtlas(render::TextureData& t, std::map<std::string, int>& index) {
    const auto& defs = Defs();
    constexpr int kSS = 3;  // samples per axis per pixel
    // Floats keep rounding errors from piling up as layers are blended; the result is reduced to
    // bytes once, at the end. One buffer serves all icons and is cleared before each.
    std::vector<float> px(size_t(kCell) * kCell * 4);
    for (size_t di = 0; di < defs.size(); ++di) {
        Cell cell;
        defs[di].draw(cell);
        std::fill(px.begin(), px.end(), 0.f);
        for (const Shape& s : cell.shapes) {
            // Converts the bounds to pixels with one pixel to spare, then limits them to the cell
            // so that no icon spills into its neighbour. x from 0.36 to 0.42 covers 46.08 to
            // 53.76, so columns 45 to 55 are sampled.
            int x0 = std::max(0, int(std::floor(s.mn.x * kCell)) - 1), x1 = std::min(kCell - 1, int(std::ceil(s.mx.x * kCell)) + 1);
            int y0 = std::max(0, int(std::floor(s.mn.y * kCell)) - 1), y1 = std::min(kCell - 1, int(std::ceil(s.mx.y * kCell)) + 1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    int hits = 0;
                    for (int sy = 0; sy < kSS; ++sy)
                        for (int sx = 0; sx < kSS; ++sx) {
                            // Samples sit at the centres of a 3 by 3 grid within the pixel, so the
                            // first one in pixel 0 is at (0.5 / 3) / 128.
                            Vec2 p{(float(x) + (float(sx) + 0.5f) / kSS) / kCell, (float(y) + (float(sy) + 0.5f) / kSS) / kCell};
                            if (s.inside(p)) ++hits;
                        }
                    if (!hits) continue;
                    // The share of samples hit acts as extra transparency: 6 of 9 hits with an
                    // alpha of 0.6 gives 0.4.
                    float cov = float(hits) / float(kSS * kSS) * s.col.a;
                    float* d = &px[(size_t(y) * kCell + size_t(x)) * 4];
                    // Straight-alpha "over".
                    float outA = cov + d[3] * (1 - cov);
                    // A fully transparent shape on an empty pixel would otherwise divide by zero.
                    if (outA > 0) {
                        // The old colour is weighted by its own alpha, so an empty pixel adds none
                        // of its black. White at 0.5 over nothing stays white (0.5 / 0.5 = 1) with
                        // alpha 0.5, which avoids dark fringes; over opaque kDark it gives 0.5 +
                        // 0.18 * 0.5 = 0.59.
                        d[0] = (s.col.r * cov + d[0] * d[3] * (1 - cov)) / outA;
                        d[1] = (s.col.g * cov + d[1] * d[3] * (1 - cov)) / outA;
                        d[2] = (s.col.b * cov + d[2] * d[3] * (1 - cov)) / outA;
                    }
                    d[3] = outA;
                }
        }
        // Top left corner of the cell in the atlas: entry 10 lands in column 2, row 1, at (256,
        // 128). The loader in InstallLoader repeats this arithmetic, so both must change together.
        int cx = int(di % kCols) * kCell, cy = int(di / kCols) * kCell;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const float* s = &px[(size_t(y) * kCell + size_t(x)) * 4];
                // Cell y is up; texture rows run down.
                size_t o = (size_t(cy + (kCell - 1 - y)) * size_t(t.width) + size_t(cx + x)) * 4;
                // Rounds to the nearest byte instead of truncating: 0.59 * 255 = 150.45 becomes
                // 150.
                for (int k = 0; k < 4; ++k) t.rgba[o + size_t(k)] = uint8_t(std::lround(std::clamp(s[k], 0.f, 1.f) * 255.f));
            }
        index[defs[di].name] = int(di);
    }
}


// The drawn atlas is kept in the data folder's cache: drawing it by code is most of a start-up.
// The key names the drawing's version and layout; a file that does not match it exactly (older
// version, other layout, cut short) is drawn again and replaced.
constexpr uint32_t kAtlasVersion = 1;  // bump whenever an icon's drawing changes
// Exactly eight characters with no terminating zero, so it must be compared and written by length,
// not as a C string.
constexpr char kAtlasMagic[8] = {'C', 'V', 'I', 'C', 'O', 'N', 'S', '1'};

// Lists the layout and the icon names in order, starting "v1 cell 128 cols 8:knife,pistol,".
// Adding, renaming or reordering icons changes it by itself; altered shapes or colours do not,
// which is why the version number has to be raised for those.
std::string AtlasKey() {
    std::string k = "v" + std::to_string(kAtlasVersion) + " cell " + std::to_string(kCell) + " cols " +
                    std::to_string(kCols) + ":";
    for (const Def& d : Defs()) (k += d.name) += ",";
    return k;
}

// Expects t to be sized already and fills its pixels in place. On false the buffer may be partly
// overwritten, so the caller has to clear it before drawing.
bool ReadAtlasCache(const std::string& path, const std::string& key, render::TextureData& t) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char magic[8] = {};
    uint32_t keyLen = 0, w = 0, h = 0;
    bool ok = std::fread(magic, 1, 8, f) == 8 && std::memcmp(magic, kAtlasMagic, 8) == 0 &&
              std::fread(&keyLen, 4, 1, f) == 1 && keyLen == key.size();
    // The stored length has already been matched against the expected key, so a damaged file
    // cannot ask for a huge allocation here.
    std::string fileKey(ok ? keyLen : 0, '\0');
    ok = ok && std::fread(fileKey.data(), 1, keyLen, f) == keyLen && fileKey == key && std::fread(&w, 4, 1, f) == 1 &&
         std::fread(&h, 4, 1, f) == 1 && int(w) == t.width && int(h) == t.height;
    if (ok) {
        // The pixels must fill the buffer and end the file: a short read fails, and so does a
        // single byte left over.
        ok = std::fread(t.rgba.data(), 1, t.rgba.size(), f) == t.rgba.size() && std::fgetc(f) == EOF;
    }
    std::fclose(f);
    return ok;
}

// Writes to a temporary file and renames it once complete, so an interrupted write does not leave
// half an atlas under the real name. The numbers are stored in the machine's own byte order, as
// ReadAtlasCache reads them.
void WriteAtlasCache(const std::string& path, const std::string& key, const render::TextureData& t) {
    std::error_code ec;
    // The error is not checked here; if the folder could not be made, opening the file below fails
    // and the function returns.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return;  // a read-only data folder only costs the next start the drawing
    const uint32_t keyLen = uint32_t(key.size()), w = uint32_t(t.width), h = uint32_t(t.height);
    bool ok = std::fwrite(kAtlasMagic, 1, 8, f) == 8 && std::fwrite(&keyLen, 4, 1, f) == 1 &&
              std::fwrite(key.data(), 1, key.size(), f) == key.size() && std::fwrite(&w, 4, 1, f) == 1 &&
              std::fwrite(&h, 4, 1, f) == 1 && std::fwrite(t.rgba.data(), 1, t.rgba.size(), f) == t.rgba.size();
    // Closing flushes buffered data and can itself fail, for example on a full disk. It stands
    // first in the expression so that the file is closed even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    // Replaces an older cache file of the same name. If this or an earlier write fails, the next
    // line removes the temporary file.
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) std::filesystem::remove(tmp, ec);
}

// Rounds the row count up: 50 icons in 8 columns give (50 + 7) / 8 = 7 rows, so 1024 by 896
// pixels. The buffer starts transparent, which leaves unused cells empty.
void SizeAtlas(render::TextureData& t) {
    const int rows = int((Defs().size() + kCols - 1) / kCols);
    t.width = kCols * kCell;
    t.height = rows * kCell;
    t.name = "ui-icons";
    t.rgba.assign(size_t(t.width) * size_t(t.height) * 4, 0);
}

}  // namespace

// Fills t from the cache when the file matches and draws it otherwise. An empty path skips both
// reading and writing. fromCache may be null.
void LoadOrDrawAtlas(render::TextureData& t, bool* fromCache) {
    const std::string path = AtlasCachePath(), key = AtlasKey();
    SizeAtlas(t);
    const bool cached = !path.empty() && ReadAtlasCache(path, key, t);
    if (!cached) {
        // A read that failed midway may have left old pixels behind, which would show in cells
        // that no icon covers.
        std::fill(t.rgba.begin(), t.rgba.end(), uint8_t(0));
        // Thrown away after drawing: a cached atlas has no such index, so Atlas builds its own
        // from Defs in both cases.
        std::map<std::string, int> index;
        DrawAtlas(t, index);
        if (!path.empty()) WriteAtlasCache(path, key, t);
    }
    if (fromCache) *fromCache = cached;
}

namespace {

// Builds the atlas on the first call and returns the same object afterwards, so the start-up mark
// is set during the build and not on later lookups.
AtlasData& Atlas() {
    static AtlasData a;
    if (a.texture) return a;
    render::TextureData t;
    LoadOrDrawAtlas(t, nullptr);
    for (size_t di = 0; di < Defs().size(); ++di) a.index[Defs()[di].name] = int(di);
    a.texture = render::TextureStore::Add(std::move(t));
    eng::StartupClock::Mark("icon atlas");
    return a;
}

// Makes a new sprite for each name, but all of them share one small texture created on first need.
std::unique_ptr<Sprite> Placeholder(const std::string& name) {
    static uint32_t tex = 0;
    if (!tex) {
        render::TextureData t;
        t.width = t.height = 16;
        t.name = "ui-missing";
        // Keeps the edges of the squares hard when 16 texture pixels are stretched to the native
        // size of 64.
        t.linearFilter = false;
        t.rgba.resize(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Squares of 4 by 4 pixels: (5, 0) gives 1 + 0, odd, so black; (5, 5) gives 1 + 1,
                // even, so magenta.
                bool m = ((x / 4) + (y / 4)) % 2 == 0;
                uint8_t* p = &t.rgba[size_t(y * 16 + x) * 4];
                p[0] = m ? 255 : 0; p[1] = 0; p[2] = m ? 255 : 0; p[3] = 255;
            }
        tex = render::TextureStore::Add(std::move(t));
    }
    auto s = std::make_unique<Sprite>();
    s->name = name;
    s->texture = tex;
    s->x = s->y = 0;
    s->width = s->height = 16;
    s->nativeSize = {64, 64};
    s->placeholder = true;
    return s;
}

// Returns null both when the file is absent, which is silent, and when it cannot be decoded, which
// is logged. In either case the loader goes on to the placeholder.
std::unique_ptr<Sprite> FromFile(const std::string& name) {
    std::string path = eng::Content::Path("sprites/" + name + ".png");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return nullptr;
    int w = 0, h = 0, n = 0;
    // The final 4 makes the decoder deliver RGBA whatever the file holds, which the size
    // calculation below depends on; n receives the file's own channel count and is not used. The
    // buffer belongs to stb_image and is freed once copied.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        eng::Log::Error("Sprite " + path + ": cannot be decoded (" + (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")");
        return nullptr;
    }
    render::TextureData t;
    t.width = w;
    t.height = h;
    t.name = "sprite:" + name;
    t.rgba.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    auto s = std::make_unique<Sprite>();
    s->name = name;
    s->texture = render::TextureStore::Add(std::move(t));
    s->width = float(w);
    s->height = float(h);
    s->nativeSize = {float(w), float(h)};
    return s;
}

}  // namespace

// Copies the names once, in the order of Defs, without building the atlas.
const std::vector<std::string>& BuiltInNames() {
    static std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (auto& d : Defs()) v.push_back(d.name);
        return v;
    }();
    return names;
}

uint32_t AtlasTexture() { return Atlas().texture; }

std::string AtlasCachePath() {
    return eng::UserDirs::Path(eng::UserDir::Cache, "ui-icons.bin");
}



// May be called repeatedly: once a sprite loader is registered it does nothing. Registering is
// cheap, as the atlas is not built until the loader first runs.
void InstallLoader() {
    if (eng::Assets::HasLoader<Sprite>()) return;
    eng::Assets::SetLoader<Sprite>([](const std::string& name) -> std::unique_ptr<eng::Asset> {
        // Built-in icons are looked up first, so an image file with the same name as one of them
        // is never loaded.
        AtlasData& a = Atlas();
        if (auto it = a.index.find(name); it != a.index.end()) {
            const Def& d = Defs()[size_t(it->second)];
            auto s = std::make_unique<Sprite>();
            s->name = name;
            s->texture = a.texture;
            s->x = float((it->second % kCols) * kCell);
            s->y = float((it->second / kCols) * kCell);
            s->width = s->height = float(kCell);
            s->nativeSize = {float(kCell), float(kCell)};
            if (d.border > 0) s->border = {d.border, d.border, d.border, d.border};
            if (name == "white") {  // sample the middle only, so edges never bleed
                // The white cell is number 39, at (896, 512), so the sampled square starts at
                // (928, 544). It stays 32 pixels away from each neighbouring cell, beyond the
                // reach of linear filtering at full size.
                s->x += 32; s->y += 32; s->width = s->height = 64;
                s->nativeSize = {100, 100};
            }
            return s;
        }
        if (auto s = FromFile(name)) return s;
        // Logged once: the asset store keeps the placeholder under this name from now on.
        eng::Log::Warning("Sprite not found: " + name);
        return Placeholder(name);
    });
}

// Installs the loader on demand, so callers need no set-up step before asking for a sprite.
Sprite* Get(const std::string& name) {
    InstallLoader();
    return eng::Assets::Get<Sprite>(name);
}

}  // namespace sprites
}  // namespace ui
