#pragma once
// The game clock. Seconds throughout. `time` is the scaled time since the process started;
// a frame's deltaTime is its unscaled time times timeScale. Time scale 0 freezes the scaled
// clock, scaled waits and physics steps; unscaled time and real waits go on.
#include <cstdint>

namespace eng {

struct Time {
    static float time() { return float(time_); }
    static double timeAsDouble() { return time_; }
    static float deltaTime() { return inFixed_ ? fixedDeltaTime_ : deltaTime_; }
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    static float unscaledTime() { return float(unscaledTime_); }
    static double unscaledTimeAsDouble() { return unscaledTime_; }
    static float realtimeSinceStartup() { return float(unscaledTime_); }
    static float timeScale() { return timeScale_; }
    static void setTimeScale(float s) { timeScale_ = s < 0.f ? 0.f : s; }
    static float fixedDeltaTime() { return fixedDeltaTime_; }
    static void setFixedDeltaTime(float s) { fixedDeltaTime_ = s; }
    static float fixedTime() { return float(fixedTime_); }
    static uint64_t frameCount() { return frameCount_; }
    static bool inFixedStep() { return inFixed_; }
    // Longest frame the clock accepts, so a stall does not run hundreds of physics steps.
    static constexpr float kMaxDeltaTime = 1.f / 3.f;

    // Engine use: resets the clock to process start (tests) and advances it.
    static void Reset();

private:
    friend class World;
    static inline double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0;
    static inline float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    static inline float timeScale_ = 1.f, fixedDeltaTime_ = 0.02f;
    static inline uint64_t frameCount_ = 0;
    static inline bool inFixed_ = false;
};

inline void Time::Reset() {
    time_ = unscaledTime_ = fixedTime_ = 0;
    deltaTime_ = unscaledDeltaTime_ = 0;
    timeScale_ = 1.f;
    fixedDeltaTime_ = 0.02f;
    frameCount_ = 0;
    inFixed_ = false;
}

}  // namespace eng
