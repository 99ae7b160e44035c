// The slab walk every ray-against-box test shares: entry face, parallel rays, starting inside.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/detail/slab.h"

using phys::detail::InverseAxis;
using phys::detail::SlabWalk;

// Each ray is walked from t0 = 0 to t1 = 100, and for a hit t0 must end up at the entry time. In
// the diagonal case the ray crosses the low y plane at 1 / 0.6 = 1.67 and the low x plane at 2 /
// 0.8 = 2.5; it is inside only after the later crossing, so axis 0 is the answer.
TEST(SlabWalk, TableOfRaysAgainstTheUnitBox) {
    struct Case {
        const char* what;
        float o[3], d[3];
        bool hit;
        float enter;  // t0 after the walk (hits only)
        int axis;
        float sign;
    } cases[] = {
        {"from -x along +x enters the low x face", {-3, 0, 0}, {1, 0, 0}, true, 2, 0, -1},
        {"from +y along -y enters the high y face", {0, 5, 0}, {0, -1, 0}, true, 4, 1, 1},
        {"parallel to x and beside the box misses", {-3, 2, 0}, {1, 0, 0}, false, 0, 0, 0},
        {"parallel ray exactly in a face plane still hits", {-3, 1, 0}, {1, 0, 0}, true, 2, 0, -1},
        {"pointing away misses", {-3, 0, 0}, {-1, 0, 0}, false, 0, 0, 0},
        {"origin inside: no face entered", {0, 0, 0}, {0, 0, 1}, true, 0, -1, 0},
        {"diagonal enters the face it crosses last", {-3, -2, 0}, {0.8f, 0.6f, 0}, true, 2.5f, 0, -1},
    };
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    for (const Case& c : cases) {
        const float inv[3] = {InverseAxis(c.d[0]), InverseAxis(c.d[1]), InverseAxis(c.d[2])};
        float t0 = 0, t1 = 100, sign = 0;
        // 7 is neither an axis nor the -1 for "no face", so a walk that leaves it unwritten fails
        // the axis check.
        int axis = 7;
        const bool hit = SlabWalk(c.o, inv, lo, hi, t0, t1, &axis, &sign);
        EXPECT_EQ(hit, c.hit) << c.what;
        if (!hit || !c.hit) continue;
        EXPECT_NEAR(t0, c.enter, 1e-5f) << c.what;
        EXPECT_EQ(axis, c.axis) << c.what;
        if (c.axis >= 0) {
            EXPECT_EQ(sign, c.sign) << c.what;
        }
    }
}

TEST(SlabWalk, SegmentLimitCutsTheHit) {
    const float o[3] = {-3, 0, 0}, inv[3] = {1, InverseAxis(0), InverseAxis(0)};
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    float t0 = 0, t1 = 1.5f;  // stops short of the box at t = 2
    EXPECT_FALSE(SlabWalk(o, inv, lo, hi, t0, t1));
    // Plain division by -0 gives minus infinity, and infinity times a zero distance is NaN.
    EXPECT_TRUE(std::isfinite(InverseAxis(-0.f)));
}
