#pragma once
// A fingerprint of the live level: every object's name, activity and world position, and every
// described field of its components (health, counters, timers). Two runs with the same seed and
// inputs must give the same hash at the same frame.
#include <cstdint>
#include <string>

namespace eng { class World; }

namespace app {

uint64_t StateHash(eng::World& world);
std::string HashText(uint64_t h);  // 16 hex digits

}  // namespace app
