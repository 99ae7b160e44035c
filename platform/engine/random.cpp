/*
 * Takes random values from one shared 256-bit state, s, which NextU64 advances and Seed
 * overwrites. The other methods scale or reduce its output, so a result depends on the number and
 * order of earlier draws. The sphere and circle methods retry until a point fits, so they use a
 * varying number of draws.
 */
#include "platform/engine/random.h"

#include <cmath>

namespace eng {
namespace {
// xoshiro256** seeded through splitmix64: fast, good quality, tiny state.
uint64_t s[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
    for (auto& v : s) {
        seed += 0x9E3779B97F4A7C15ull;
        uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        v = z ^ (z >> 31);
    }
}
uint64_t Random::NextU64() {
    uint64_t r = rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0]; s[3] ^= s[1]; s[1] ^= s[2]; s[0] ^= s[3];
    s[2] ^= t; s[3] = rotl(s[3], 45);
    return r;
}
// Keeps the top 24 bits, which a float holds exactly; the largest, 16777215, divided by 16777215
// gives 1.
float Random::value() { return float(NextU64() >> 40) / float((1u << 24) - 1); }
int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened first because hi - lo can overflow int: -2147483648 and 2147483647 give a span of
    // 4294967295.
    uint64_t span = uint64_t(int64_t(hi) - lo);
    return int(int64_t(lo) + int64_t(NextU64() % span));
}
float Random::Range(float lo, float hi) { return lo + (hi - lo) * value(); }
Vec3 Random::insideUnitSphere() {
    while (true) {
        Vec3 v{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (v.SqrMagnitude() <= 1.f) return v;
    }
}
Vec2 Random::insideUnitCircle() {
    while (true) {
        Vec2 v{Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (v.SqrMagnitude() <= 1.f) return v;
    }
}
Vec3 Random::onUnitSphere() {
    while (true) {
        Vec3 v = insideUnitSphere();
        if (v.SqrMagnitude() > 1e-6f) return v.Normalized();
    }
}
}  // namespace eng
