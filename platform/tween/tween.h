#pragma once
// Tweens: a value driven from a start to an end over a duration with an easing curve.
//
//   tween::MoveLocal(t, {500, 323, 0}, 0.5f).SetEase(tween::Ease::InBack);
//   tween::Scale(t, {1, 1, 1}, 0.2f).SetEase(tween::Ease::OutBack).OnComplete([] { ... });
//   tween::Value(img, 0.f, 1.f, 1.f, [img](float a) { ... }).SetUnscaled(true);
//
// The start value of the Move/Scale/Rotate kinds is read when the tween starts (after its delay).
// Tweens run on the scaled game clock unless SetUnscaled(true) (time scale 0 freezes a scaled
// tween only). A tween whose target object is destroyed stops silently (no completion call).
// Tweens advance in the TweenSystem's BeginFrame: a tween made in frame k first moves in frame
// k+1. The app adds the system once with tween::AddTweenSystem(world).
#include <cstdint>
#include <functional>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace tween {

// Easings. The numbers are the easing codes authored in menu data (1 linear, 26 in-back,
// 27 out-back, 28 in-out-back; 35-37 are loop kinds, see FromCode).
enum class Ease : int {
    Linear = 1,
    OutQuad = 2, InQuad = 3, InOutQuad = 4,
    InCubic = 5, OutCubic = 6, InOutCubic = 7,
    InQuart = 8, OutQuart = 9, InOutQuart = 10,
    InQuint = 11, OutQuint = 12, InOutQuint = 13,
    InSine = 14, OutSine = 15, InOutSine = 16,
    InExpo = 17, OutExpo = 18, InOutExpo = 19,
    InCirc = 20, OutCirc = 21, InOutCirc = 22,
    InBounce = 23, OutBounce = 24, InOutBounce = 25,
    InBack = 26, OutBack = 27, InOutBack = 28,
    InElastic = 29, OutElastic = 30, InOutElastic = 31,
    Spring = 32,
};

enum class LoopType { Once, Restart, PingPong };

// The eased fraction for t in 0..1 (back, elastic and spring overshoot outside 0..1).
// Evaluate(e, 0) = 0 and Evaluate(e, 1) = 1 for every easing.
float Evaluate(Ease e, float t);

// An authored easing code: 1-32 are easings; 35 = once, 36 = restart loop, 37 = ping-pong (all
// linear). Unknown codes (0 included) read as linear once.
struct EaseCode {
    Ease ease = Ease::Linear;
    LoopType loop = LoopType::Once;
};
EaseCode FromCode(int code);

// A handle to one running tween; setters return *this for chaining. Setters on a finished or
// cancelled tween do nothing. Copyable; does not own the tween.
class Tween {
public:
    Tween() = default;
    explicit Tween(uint32_t id) : id_(id) {}
    uint32_t id() const { return id_; }
    explicit operator bool() const { return IsActive(); }
    bool IsActive() const;

    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease e);
    Tween& SetEaseCode(int code);   // FromCode: sets the easing and, for 36/37, endless loops
    Tween& SetUnscaled(bool unscaled = true);
    // `count` legs after the first: PingPong(2) goes there, back, there... count -1 = endless.
    // Each back-and-forth is two legs: SetPingPong(100) makes 100 round trips.
    Tween& SetLoops(int count, LoopType type);
    Tween& SetPingPong(int roundTrips = -1);  // -1 endless
    Tween& SetRepeat(int times = -1);          // restarts from the start; -1 endless
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnStart(std::function<void()> fn);

private:
    uint32_t id_ = 0;
};

// Generic value tweens. `target` (may be null) ties the tween's life to a scene object (it stops
// when that object is destroyed) and lets CancelAll find it; a component target counts as its game
// object for CancelAll and IsTweening, like the transform kinds.
Tween Value(eng::Object* target, float from, float to, float duration, std::function<void(float)> set);
Tween Value(eng::Object* target, eng::Vec2 from, eng::Vec2 to, float duration,
            std::function<void(eng::Vec2)> set);
Tween Value(eng::Object* target, eng::Vec3 from, eng::Vec3 to, float duration,
            std::function<void(eng::Vec3)> set);
// A start read when the tween starts (after its delay): `get` is called then.
Tween Value(eng::Object* target, std::function<eng::Vec3()> get, eng::Vec3 to, float duration,
            std::function<void(eng::Vec3)> set);
Tween Value(eng::Object* target, std::function<eng::Vec2()> get, eng::Vec2 to, float duration,
            std::function<void(eng::Vec2)> set);
Tween Value(eng::Object* target, std::function<float()> get, float to, float duration,
            std::function<void(float)> set);

// Transform kinds (the target is the transform's game object).
Tween Move(eng::Transform* t, eng::Vec3 to, float duration);       // world position
Tween MoveLocal(eng::Transform* t, eng::Vec3 to, float duration);  // local position
Tween Scale(eng::Transform* t, eng::Vec3 to, float duration);      // local scale
// Local Euler angles (degrees) interpolated component by component from the current ones.
Tween RotateLocal(eng::Transform* t, eng::Vec3 eulerTo, float duration);
// Turns one local Euler axis (0 = x, 1 = y, 2 = z) by `degrees` from its current angle.
Tween RotateAxisBy(eng::Transform* t, int axis, float degrees, float duration);
// Spins about a local axis by `degrees` (any amount: -1080 is three turns backwards).
Tween RotateAround(eng::Transform* t, eng::Vec3 localAxis, float degrees, float duration);

// Anchored position of UI elements without a compile-time tie to the UI module: works with any
// component type that has an `anchoredPosition` (field or getter) and/or `setAnchoredPosition`.
namespace detail {
template <class RT>
eng::Vec2 GetAnchored(RT* r) {
    if constexpr (requires { r->anchoredPosition(); }) return r->anchoredPosition();
    else return r->anchoredPosition;
}
template <class RT>
void SetAnchored(RT* r, eng::Vec2 v) {
    if constexpr (requires { r->setAnchoredPosition(v); }) r->setAnchoredPosition(v);
    else r->anchoredPosition = v;
}
}  // namespace detail
template <class RT>
Tween MoveAnchored(RT* rt, eng::Vec2 to, float duration) {
    assert(rt && "tween of a null RectTransform");
    eng::Ref<eng::Object> ref(static_cast<eng::Object*>(rt));
    return Value(
        rt, std::function<eng::Vec2()>([ref]() {
            auto* r = static_cast<RT*>(ref.get());
            return r ? detail::GetAnchored(r) : eng::Vec2{};
        }),
        to, duration, std::function<void(eng::Vec2)>([ref](eng::Vec2 v) {
            if (auto* r = static_cast<RT*>(ref.get())) detail::SetAnchored(r, v);
        }));
}
// Alpha (or any float property) through accessors; the start is read when the tween starts.
Tween Alpha(eng::Object* target, std::function<float()> get, float to, float duration,
            std::function<void(float)> set);

// Cancels one tween (true if it was running). With callComplete its completion runs now.
bool Cancel(uint32_t id, bool callComplete = false);
inline bool Cancel(const Tween& t, bool callComplete = false) { return Cancel(t.id(), callComplete); }
// Cancels every tween of a target; returns how many.
int CancelAll(eng::Object* target, bool callComplete = false);
void CancelEverything();  // tests and scene switches
bool IsTweening(eng::Object* target);
bool IsTweening(uint32_t id);
int ActiveCount();

// Advances every tween: scaled tweens by scaledDt, unscaled ones by unscaledDt. The system calls
// this; tests may too.
void Tick(float scaledDt, float unscaledDt);

class TweenSystem : public eng::System {
public:
    const char* Name() const override { return "tween"; }
    void BeginFrame() override;
    void SceneUnloading() override;
};
TweenSystem* AddTweenSystem(eng::World& world);

}  // namespace tween
