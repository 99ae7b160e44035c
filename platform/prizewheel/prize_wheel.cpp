/*
 * Picks a weighted segment and animates the wheel to it. PickSegment leaves the wheel alone; its
 * index goes to SpinTo, which fixes the start and end angles. Update then moves between them by
 * elapsed time, counts ticks and finally makes the completion call. The spin works from angle_,
 * the last angle set here, not from one read back off the transform.
 */
#include "platform/prizewheel/prize_wheel.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/engine/random.h"
#include "platform/engine/reflect.h"
#include "platform/engine/time.h"

namespace prizewheel {

int PrizeWheel::PickSegment(float roll01) const {
    float total = 0.f;
    for (const Segment& s : segments) total += s.probability > 0.f ? s.probability : 0.f;
    if (total <= 0.f) return -1;
    float r = std::clamp(roll01, 0.f, 1.f) * total;
    int last = -1;
    for (size_t i = 0; i < segments.size(); ++i) {
        float p = segments[i].probability;
        if (p <= 0.f) continue;
        last = int(i);
        // With weights 10, 30 and 60, a roll of 0.25 gives r = 25, which passes the first, leaves
        // 15 and lands on the second.
        if (r < p) return int(i);
        r -= p;
    }
    return last;  // a roll of exactly 1 (or rounding) lands on the last weighted segment
}

int PrizeWheel::PickSegment() const { return PickSegment(eng::Random::Range(0.f, 1.f)); }

float PrizeWheel::RestAngle(int index) const {
    assert(index >= 0 && index < int(segments.size()));
    return -segments[size_t(index)].angle;
}

eng::Transform* PrizeWheel::Wheel() const { return wheel ? wheel.get() : transform(); }

void PrizeWheel::SetAngle(float deg) {
    angle_ = deg;
    eng::Transform* t = Wheel();
    eng::Vec3 e = t->localEulerAngles();
    t->setLocalEulerAngles({e.x, e.y, deg});
}

void PrizeWheel::SpinTo(int index, std::function<void(int id)> onComplete) {
    assert(index >= 0 && index < int(segments.size()));
    target_ = index;
    done_ = std::move(onComplete);
    // Drops whole turns left from earlier spins, so the angle doesn't grow and lose float
    // precision.
    from_ = std::fmod(angle_, 360.f);
    float rest = RestAngle(index);
    // Always clockwise (angles fall), at least fullTurns whole turns.
    float delta = std::fmod(from_ - rest, 360.f);
    if (delta < 0.f) delta += 360.f;
    // From 0 to a segment at 90, rest is -90 and delta 90; five turns end at -1890, the same
    // heading as -90.
    to_ = from_ - float(std::max(1, int(fullTurns))) * 360.f - delta;
    elapsed_ = 0.f;
    ticks_ = 0;
    spinning_ = true;
    SetAngle(from_);
}

void PrizeWheel::Update() {
    if (!spinning_) return;
    float dur = spinSeconds > 0.f ? spinSeconds : 0.001f;
    elapsed_ += eng::Time::deltaTime();
    float t = std::min(1.f, elapsed_ / dur);
    float eased = 1.f - (1.f - t) * (1.f - t) * (1.f - t);  // ease-out cubic: slows to a stop
    float before = angle_;
    SetAngle(from_ + (to_ - from_) * eased);
    if (!segments.empty()) {
        float width = 360.f / float(segments.size());
        // The negated angle rises, so its floor steps at a boundary: with eight segments, -40 to
        // -50 goes from 0 to 1.
        int crossed = int(std::floor(-before / width)) != int(std::floor(-angle_ / width));
        if (crossed) {
            ++ticks_;
            if (audio::AudioSource* s = tickSound.get()) s->Play();
        }
    }
    if (t >= 1.f) {
        spinning_ = false;
        if (audio::AudioSource* s = stopSound.get()) s->Play();
        auto done = std::move(done_);
        // Cleared before the call, so a handler that starts another SpinTo keeps its new
        // completion.
        done_ = nullptr;
        if (done) done(segments[size_t(target_)].id);
    }
}

void PrizeWheel::OnDisable() {
    spinning_ = false;
    done_ = nullptr;
}

void RegisterPrizeWheelTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<PrizeWheel>("PrizeWheel");
}

}  // namespace prizewheel
