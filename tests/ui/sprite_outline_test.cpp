// The polygon a sprite is drawn as must hold every pixel whose sample can read a showing texel,
// stay inside the sprite's region, and save pixels only where there is something to save.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/ui/sprite_outline.h"

namespace {

using eng::Vec2;

// A w x h image inside a wider atlas (a column of opaque texels either side of the region, which
// the outline must not reach into); `shows(i, j)` sets a region texel's alpha.
struct Atlas {
    int width, w, h;
    std::vector<uint8_t> rgba;
    Atlas(int w_, int h_, const std::function<bool(int, int)>& shows) : width(w_ + 2), w(w_), h(h_) {
        rgba.assign(size_t(width) * size_t(h) * 4, 255);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) rgba[(size_t(j) * size_t(width) + size_t(i + 1)) * 4 + 3] = shows(i, j) ? 200 : 0;
    }
    bool Shows(int i, int j) const { return rgba[(size_t(j) * size_t(width) + size_t(i + 1)) * 4 + 3] != 0; }
};

// Inside or on the edge of convex polygon `poly` (either winding).
bool Inside(const std::vector<Vec2>& poly, Vec2 p) {
    int sign = 0;
    for (size_t i = 0, n = poly.size(); i < n; ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % n];
        const float c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (std::fabs(c) < 1e-4f) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

float Area(const std::vector<Vec2>& poly) {
    float s = 0;
    for (size_t i = 0, n = poly.size(); i < n; ++i) s += poly[i].x * poly[(i + 1) % n].y - poly[(i + 1) % n].x * poly[i].y;
    return std::fabs(s) * 0.5f;
}

TEST(SpriteOutlineTest, HoldsWhatShowsWithinTheRegionAndSavesOnlyWhereItCan) {
    const int n = 64;
    struct Case {
        const char* name;
        std::function<bool(int, int)> shows;
        bool outlined;     // a polygon (else the plain quad)
        float maxArea;     // of the region's, when outlined
    };
    const float c = (n - 1) * 0.5f;
    const Case cases[] = {
        {"disc", [&](int i, int j) { return std::hypot(i - c, j - c) <= c; }, true, 0.86f},
        {"small disc off centre", [&](int i, int j) { return std::hypot(i - 16.f, j - 40.f) <= 10.f; }, true, 0.15f},
        {"triangle", [&](int i, int j) { return i <= j; }, true, 0.6f},
        {"L shape (not convex)", [&](int i, int j) { return i < 12 || j > n - 12; }, true, 0.75f},
        {"full square", [](int, int) { return true; }, false, 1.f},
        {"square with soft corners", [&](int i, int j) { return !((i < 2 || i > n - 3) && (j < 2 || j > n - 3)); }, false, 1.f},
        {"nothing shows", [](int, int) { return false; }, false, 1.f},
    };
    for (const Case& cs : cases) {
        const Atlas a(n, n, cs.shows);
        const std::vector<Vec2> poly = ui::OpaqueOutline(a.rgba.data(), a.width, 1, 0, n, n);
        ASSERT_EQ(poly.size() >= 3, cs.outlined) << cs.name;
        if (!cs.outlined) continue;
        EXPECT_LE(Area(poly), cs.maxArea) << cs.name;
        for (Vec2 q : poly) {
            EXPECT_GE(q.x, -1e-5f) << cs.name;
            EXPECT_LE(q.x, 1.f + 1e-5f) << cs.name;
            EXPECT_GE(q.y, -1e-5f) << cs.name;
            EXPECT_LE(q.y, 1.f + 1e-5f) << cs.name;
        }
        // Every pixel centre within a texel of a showing texel, inside the region, is covered.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                if (!a.Shows(i, j)) continue;
                for (float dy : {-0.99f, 0.5f, 1.99f})
                    for (float dx : {-0.99f, 0.5f, 1.99f}) {
                        const Vec2 p{std::clamp(float(i) + dx, 0.f, float(n)) / n, std::clamp(float(j) + dy, 0.f, float(n)) / n};
                        EXPECT_TRUE(Inside(poly, p)) << cs.name << " texel " << i << "," << j;
                    }
            }
    }
}

TEST(SpriteOutlineTest, ABadRegionGivesNoOutline) {
    const Atlas a(8, 8, [](int i, int j) { return i == j; });
    EXPECT_TRUE(ui::OpaqueOutline(nullptr, a.width, 0, 0, 8, 8).empty());
    EXPECT_TRUE(ui::OpaqueOutline(a.rgba.data(), a.width, 5, 0, 8, 8).empty());  // past the image's width
    EXPECT_TRUE(ui::OpaqueOutline(a.rgba.data(), a.width, 0, 0, 0, 8).empty());
}

}  // namespace
