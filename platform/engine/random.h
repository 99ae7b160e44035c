#pragma once
// The game's random source: one seeded generator for the whole process, so a headless run
// with the same seed repeats exactly. Ranges follow the level designers' habit: the int form
// excludes the maximum, the float form includes it.
#include <cstdint>

#include "platform/engine/math.h"

namespace eng {

class Random {
public:
    static void Seed(uint64_t seed);
    static uint64_t NextU64();
    static float value();                      // [0, 1]
    static int Range(int minInclusive, int maxExclusive);  // min when max <= min
    static float Range(float minInclusive, float maxInclusive);
    static Vec3 insideUnitSphere();
    static Vec2 insideUnitCircle();
    static Vec3 onUnitSphere();
};

}  // namespace eng
