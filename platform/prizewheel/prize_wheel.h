#pragma once
// The prize wheel: segments with an ID, a probability (percent, relative weights) and the angle
// (degrees) at which the segment sits on the wheel, and the spin animation.
//
// The result is picked before the wheel moves (PickSegment), so the caller can grant it first
// and the wheel only shows it: SpinTo turns `wheel` (its local z angle) several full turns and
// stops with the segment's angle under the pointer, easing out over `spinSeconds`; every
// segment boundary that passes the pointer is a tick (the tick sound plays, `ticks` grows).
// `onComplete(id)` is called once when the wheel stops. Hiding the wheel mid-spin stops the
// animation where it is and drops the completion call (the result was granted already).
#include <functional>
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/audio/audio.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"

namespace prizewheel {

struct Segment {
    std::string name;
    int32_t id = 0;
    float probability = 0.f;  // percent; only the ratios matter
    float angle = 0.f;        // degrees, the segment's centre on the wheel
    BOOST_DESCRIBE_CLASS(Segment, (), (name, id, probability, angle), (), ())
};

class PrizeWheel : public eng::Component {
public:
    std::vector<Segment> segments;
    eng::Ref<eng::Transform> wheel;         // turned about z; this object when unset
    eng::Ref<audio::AudioSource> tickSound; // optional
    eng::Ref<audio::AudioSource> stopSound; // optional
    float spinSeconds = 4.f;
    int32_t fullTurns = 5;

    // Index of the segment a roll in [0, 1) lands on, weights proportional to probability.
    // -1 when no segment has a positive probability.
    int PickSegment(float roll01) const;
    // The same with the engine's seeded random source.
    int PickSegment() const;
    // Starts the animation towards segment `index` (asserts a valid index). A spin already
    // running is replaced (its completion is dropped).
    void SpinTo(int index, std::function<void(int id)> onComplete);

    bool spinning() const { return spinning_; }
    int ticks() const { return ticks_; }
    // The wheel's angle (degrees, z) that shows segment `index` under the pointer.
    float RestAngle(int index) const;

    void Update() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(PrizeWheel, (eng::Component), (segments, wheel, tickSound, stopSound, spinSeconds, fullTurns),
                         (), ())

private:
    eng::Transform* Wheel() const;
    void SetAngle(float deg);
    bool spinning_ = false;
    float elapsed_ = 0.f, from_ = 0.f, to_ = 0.f, angle_ = 0.f;
    int target_ = -1, ticks_ = 0;
    std::function<void(int)> done_;
};

void RegisterPrizeWheelTypes();

}  // namespace prizewheel
