#pragma once
// The monkey: seeded random key, mouse, touch and gamepad events fed to the input module as if
// they came from the window, a few every frame. The same seed gives the same events, so a crash
// or hang it finds is replayed with `--monkey N --seed S`.
#include <cstdint>
#include <random>

namespace app {

class Monkey {
public:
    explicit Monkey(uint64_t seed) : rng_(seed) {}
    // Sends `count` events; returns how many were sent in all.
    uint64_t Send(int count);
    uint64_t sent() const { return sent_; }

private:
    std::mt19937_64 rng_;
    uint64_t sent_ = 0;
    bool fingerDown_[4] = {};
};

}  // namespace app
