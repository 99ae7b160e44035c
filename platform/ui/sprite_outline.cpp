#include "platform/ui/sprite_outline.h"

#include <algorithm>
#include <cmath>

namespace ui {

using eng::Vec2;

namespace {

// Keeps the part of convex polygon `poly` where dot(p, d) <= limit.
std::vector<Vec2> Clip(const std::vector<Vec2>& poly, Vec2 d, float limit) {
    std::vector<Vec2> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % n];
        const float da = a.x * d.x + a.y * d.y - limit, db = b.x * d.x + b.y * d.y - limit;
        if (da <= 0) out.push_back(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            const float t = da / (da - db);
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

float Area(const std::vector<Vec2>& poly) {
    float s = 0;
    for (size_t i = 0, n = poly.size(); i < n; ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % n];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) * 0.5f;
}

}  // namespace

std::vector<Vec2> OpaqueOutline(const uint8_t* rgba, int width, int x0, int y0, int w, int h, int sides) {
    if (!rgba || w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > width) return {};
    sides = std::max(4, sides - sides % 4);
    // Each row's span of showing texels, widened by a texel all round: the corners of those
    // boxes hold every point whose bilinear sample can read a showing texel.
    std::vector<Vec2> pts;
    for (int j = 0; j < h; ++j) {
        const uint8_t* row = rgba + (size_t(y0 + j) * size_t(width) + size_t(x0)) * 4;
        int lo = -1, hi = -1;
        for (int i = 0; i < w; ++i)
            if (row[size_t(i) * 4 + 3] != 0) {
                if (lo < 0) lo = i;
                hi = i;
            }
        if (lo < 0) continue;
        for (float y : {float(j - 1), float(j + 2)})
            for (float x : {float(lo - 1), float(hi + 2)}) pts.push_back({x, y});
    }
    if (pts.empty()) return {};
    // The region's box cut by a supporting line of those points in each direction.
    std::vector<Vec2> poly = {{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
    for (int k = 0; k < sides && poly.size() >= 3; ++k) {
        const float a = 6.2831853f * float(k) / float(sides);
        const Vec2 d{std::cos(a), std::sin(a)};
        float limit = -1e30f;
        for (Vec2 p : pts) limit = std::max(limit, p.x * d.x + p.y * d.y);
        poly = Clip(poly, d, limit + 1e-3f);
    }
    if (poly.size() < 3 || Area(poly) > 0.9f * float(w) * float(h)) return {};
    for (Vec2& p : poly) p = {p.x / float(w), p.y / float(h)};
    return poly;
}

}  // namespace ui
