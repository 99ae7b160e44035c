/*
 * Changes values over time: elapsed time becomes an eased fraction, and the value at that point
 * goes to a setter. The makers (Value, Move, RotateAround and so on) pass Make a closure that
 * applies a fraction and, where needed, one that prepares the start; Make files them in the
 * process-wide Store under a fresh id. A Tween handle holds only that id and looks the entry up
 * again on each call. TweenSystem drives Tick, which advances the entries and runs their
 * callbacks. As callbacks may make or cancel tweens, entries are marked dead first and erased when
 * the tick ends.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/tween/register.h"

namespace tween {

using eng::Vec2;
using eng::Vec3;

namespace {

float BounceOut(float t) {
    const float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1.f / d1) return n1 * t * t;
    if (t < 2.f / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
    if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

struct Data {
    uint32_t id = 0;
    bool dead = false;
    eng::Handle target{};  // the game object (a component's object): CancelAll finds it by this
    eng::Handle life{};    // the object given: the tween stops when it is destroyed
    bool hasTarget = false;
    float delay = 0.f;
    float duration = 0.f;
    double elapsed = 0.0;  // double: thousands of frame steps must still add up to the duration
    Ease ease = Ease::Linear;
    LoopType loop = LoopType::Once;
    int legsLeft = 0;  // further legs after the current one; -1 endless
    bool reversed = false;
    bool unscaled = false;
    bool started = false;
    std::function<void()> begin;        // reads start values
    std::function<void(float)> apply;   // eased fraction -> target
    std::function<void()> onComplete, onStart;
};

struct Store {
    std::deque<Data> tweens;  // deque: callbacks may add tweens while one runs
    uint32_t nextId = 1;
    // Depth of running Tick calls. Above 0 no entry may be erased, as Tick holds indices and runs
    // closures stored in the entries.
    int ticking = 0;
    bool warnedNoSystem = false;
};
Store& S() {
    static Store s;
    return s;
}

// Dead entries count as gone though they may still sit in the store, so a finished or cancelled id
// finds nothing. Use the pointer at once and do not keep it: a sweep can move or free the entry.
Data* Find(uint32_t id) {
    if (id == 0) return nullptr;
    for (auto& d : S().tweens)
        if (d.id == id && !d.dead) return &d;
    return nullptr;
}

Tween Make(eng::Object* target, float duration, std::function<void()> begin, std::function<void(float)> apply) {
    Store& s = S();
    if (!s.warnedNoSystem && eng::World::Exists() && !eng::World::Get().GetSystem<TweenSystem>()) {
        s.warnedNoSystem = true;
        eng::Log::Info("tween: no TweenSystem in the world; tweens will not advance");
    }
    Data d;
    d.id = s.nextId++;
    // Find takes 0 for no tween, so the counter skips it when it wraps.
    if (s.nextId == 0) s.nextId = 1;
    if (target) {
        // A component gets two handles: its own, so the tween ends with it, and its game object's,
        // so CancelAll also works from the object or a sibling component.
        d.life = target->handle();
        auto* c = dynamic_cast<eng::Component*>(target);
        d.target = c && c->gameObject() ? c->gameObject()->handle() : target->handle();
        d.hasTarget = true;
    }
    // A negative duration becomes 0, and Tick treats a leg of length 0 as complete at once.
    d.duration = std::max(0.f, duration);
    d.begin = std::move(begin);
    d.apply = std::move(apply);
    s.tweens.push_back(std::move(d));
    return Tween(s.tweens.back().id);
}

// Shared start/end for kinds whose start is read when the tween starts.
template <class V>
struct Span {
    V from{}, to{};
};

// Not clamped: eased fractions below 0 or above 1 must carry the value past its ends.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// The ends sit in a shared Span because begin writes the start that apply reads later. Without a
// getter begin stays empty and the given start is kept. With one, the start is read once when the
// delay is over, and looping legs reuse it.
template <class V>
Tween ValueImpl(eng::Object* target, std::function<V()> get, V from, V to, float duration,
                std::function<void(V)> set) {
    auto span = std::make_shared<Span<V>>();
    span->from = from;
    span->to = to;
    std::function<void()> begin;
    if (get) begin = [span, get]() { span->from = get(); };
    return Make(target, duration, std::move(begin),
                [span, set](float e) { if (set) set(Lerp(span->from, span->to, e)); });
}

// The entry is dead before the callback runs, so inside onComplete the tween already counts as
// inactive and cancelling it again returns false.
bool Finish(Data& d, bool callComplete) {
    d.dead = true;
    if (callComplete && d.onComplete) {
        // The local also keeps the callable alive if it calls CancelEverything; d must not be read
        // after the call.
        auto fn = std::move(d.onComplete);  // d may move when the callback makes tweens
        fn();
    }
    return true;
}

}  // namespace

void RegisterTweenTypes() {}

// Both ends are returned exactly because some formulas miss them: InExpo would give 2^-10, about
// 0.001, at t = 0. In between, the Back, Elastic and Spring curves can leave 0..1.
float Evaluate(Ease e, float t) {
    constexpr float pi = eng::kPi;
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.f;
    switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.f - (1.f - t) * (1.f - t);
    // The in-out curves join two halves at t = 0.5: here 0.25 gives 0.125 and 0.75 gives 1 - 0.25
    // / 2 = 0.875, mirrored about the middle.
    case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : 1.f - std::pow(-2.f * t + 2.f, 2.f) / 2.f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.f - std::pow(1.f - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4.f * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 3.f) / 2.f;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1.f - std::pow(1.f - t, 4.f);
    case Ease::InOutQuart: return t < 0.5f ? 8.f * t * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 4.f) / 2.f;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1.f - std::pow(1.f - t, 5.f);
    case Ease::InOutQuint: return t < 0.5f ? 16.f * std::pow(t, 5.f) : 1.f - std::pow(-2.f * t + 2.f, 5.f) / 2.f;
    case Ease::InSine: return 1.f - std::cos(t * pi / 2.f);
    case Ease::OutSine: return std::sin(t * pi / 2.f);
    case Ease::InOutSine: return -(std::cos(pi * t) - 1.f) / 2.f;
    case Ease::InExpo: return std::pow(2.f, 10.f * t - 10.f);
    case Ease::OutExpo: return 1.f - std::pow(2.f, -10.f * t);
    case Ease::InOutExpo:
        return t < 0.5f ? std::pow(2.f, 20.f * t - 10.f) / 2.f : (2.f - std::pow(2.f, -20.f * t + 10.f)) / 2.f;
    case Ease::InCirc: return 1.f - std::sqrt(1.f - t * t);
    case Ease::OutCirc: return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
    case Ease::InOutCirc:
        return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) / 2.f
                        : (std::sqrt(1.f - std::pow(-2.f * t + 2.f, 2.f)) + 1.f) / 2.f;
    // OutBounce run backwards and flipped; InOutBounce plays both forms at half height and double
    // speed.
    case Ease::InBounce: return 1.f - BounceOut(1.f - t);
    case Ease::OutBounce: return BounceOut(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1.f - BounceOut(1.f - 2.f * t)) / 2.f : (1.f + BounceOut(2.f * t - 1.f)) / 2.f;
    // Dips below 0 first: t = 0.5 gives about 0.338 - 0.425, so setters must accept values
    // somewhat outside the two ends.
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1.f + c3 * std::pow(t - 1.f, 3.f) + c1 * std::pow(t - 1.f, 2.f);
    case Ease::InOutBack:
        return t < 0.5f ? (std::pow(2.f * t, 2.f) * ((c2 + 1.f) * 2.f * t - c2)) / 2.f
                        : (std::pow(2.f * t - 2.f, 2.f) * ((c2 + 1.f) * (t * 2.f - 2.f) + c2) + 2.f) / 2.f;
    case Ease::InElastic: {
        // One wave takes 0.3 of t, as 10 * 0.3 * 2 pi / 3 is a full turn; the power of two makes
        // the swings grow towards the end.
        const float c4 = 2.f * pi / 3.f;
        return -std::pow(2.f, 10.f * t - 10.f) * std::sin((t * 10.f - 10.75f) * c4);
    }
    case Ease::OutElastic: {
        const float c4 = 2.f * pi / 3.f;
        return std::pow(2.f, -10.f * t) * std::sin((t * 10.f - 0.75f) * c4) + 1.f;
    }
    case Ease::InOutElastic: {
        const float c5 = 2.f * pi / 4.5f;
        return t < 0.5f ? -(std::pow(2.f, 20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * c5)) / 2.f
                        : (std::pow(2.f, -20.f * t + 10.f) * std::sin((20.f * t - 11.125f) * c5)) / 2.f + 1.f;
    }
    case Ease::Spring:
        // A damped wobble that settles on 1.
        return (std::sin(t * pi * (0.2f + 2.5f * t * t * t)) * std::pow(1.f - t, 2.2f) + t) *
               (1.f + 1.2f * (1.f - t));
    }
    // Reached only for a value no case names, which then plays as linear.
    return t;
}

EaseCode FromCode(int code) {
    EaseCode c;
    // Codes 1 to 32 are cast straight to Ease, so the enum's numbering must keep matching them. A
    // loop code leaves the default ease, and any other code leaves both defaults.
    if (code >= 1 && code <= 32) c.ease = static_cast<Ease>(code);
    else if (code == 36) c.loop = LoopType::Restart;
    else if (code == 37) c.loop = LoopType::PingPong;
    return c;
}

// ---- Tween handle ----

bool Tween::IsActive() const { return Find(id_) != nullptr; }

// Works only until the tween starts; after that Tick no longer reads the delay.
Tween& Tween::SetDelay(float seconds) {
    if (Data* d = Find(id_)) d->delay = std::max(0.f, seconds);
    return *this;
}
Tween& Tween::SetEase(Ease e) {
    if (Data* d = Find(id_)) d->ease = e;
    return *this;
}
Tween& Tween::SetEaseCode(int code) {
    EaseCode c = FromCode(code);
    if (Data* d = Find(id_)) {
        d->ease = c.ease;
        // A loop code runs the tween until it is cancelled, and the line above has also replaced
        // an ease set earlier with the default. An ease code leaves the loop settings alone.
        if (c.loop != LoopType::Once) {
            d->loop = c.loop;
            d->legsLeft = -1;
        }
    }
    return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
    if (Data* d = Find(id_)) d->unscaled = unscaled;
    return *this;
}
Tween& Tween::SetLoops(int count, LoopType type) {
    if (Data* d = Find(id_)) {
        d->loop = type;
        // count is the legs after the first, so 2 plays three legs, and a negative count is
        // endless. Once overrides any count.
        d->legsLeft = type == LoopType::Once ? 0 : (count < 0 ? -1 : count);
    }
    return *this;
}
// Two round trips need 2 * 2 - 1 = 3 further legs. With 0 the single leg there still plays.
Tween& Tween::SetPingPong(int roundTrips) {
    // The first leg goes there; each round trip is there and back, so 2n - 1 legs follow.
    return SetLoops(roundTrips < 0 ? -1 : std::max(0, 2 * roundTrips - 1), LoopType::PingPong);
}
// 3 gives two further legs, three plays in all; 0 and 1 both play once.
Tween& Tween::SetRepeat(int times) { return SetLoops(times < 0 ? -1 : std::max(0, times - 1), LoopType::Restart); }
Tween& Tween::OnComplete(std::function<void()> fn) {
    if (Data* d = Find(id_)) d->onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
    if (Data* d = Find(id_)) d->onStart = std::move(fn);
    return *this;
}

// ---- constructors ----

Tween Value(eng::Object* target, float from, float to, float duration, std::function<void(float)> set) {
    return ValueImpl<float>(target, nullptr, from, to, duration, std::move(set));
}
Tween Value(eng::Object* target, Vec2 from, Vec2 to, float duration, std::function<void(Vec2)> set) {
    return ValueImpl<Vec2>(target, nullptr, from, to, duration, std::move(set));
}
Tween Value(eng::Object* target, Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> set) {
    return ValueImpl<Vec3>(target, nullptr, from, to, duration, std::move(set));
}
Tween Value(eng::Object* target, std::function<Vec3()> get, Vec3 to, float duration, std::function<void(Vec3)> set) {
    return ValueImpl<Vec3>(target, std::move(get), Vec3{}, to, duration, std::move(set));
}
Tween Value(eng::Object* target, std::function<Vec2()> get, Vec2 to, float duration, std::function<void(Vec2)> set) {
    return ValueImpl<Vec2>(target, std::move(get), Vec2{}, to, duration, std::move(set));
}
Tween Value(eng::Object* target, std::function<float()> get, float to, float duration, std::function<void(float)> set) {
    return ValueImpl<float>(target, std::move(get), 0.f, to, duration, std::move(set));
}
Tween Alpha(eng::Object* target, std::function<float()> get, float to, float duration, std::function<void(float)> set) {
    return Value(target, std::move(get), to, duration, std::move(set));
}

namespace {
// Transform kinds hold a Ref so a destroyed transform is never touched (the tween is also
// dropped by the target check before it gets here).
template <class Get, class Set>
Tween TransformKind(eng::Transform* t, Vec3 to, float duration, Get get, Set set) {
    // t is dereferenced below and must not be null. Its game object becomes the target, so
    // CancelAll finds the tween from there.
    assert(t && "tween of a null transform");
    eng::Ref<eng::Transform> ref(t);
    return Value(
        t->gameObject(), std::function<Vec3()>([ref, get]() { auto* x = ref.get(); return x ? get(x) : Vec3{}; }), to,
        duration, std::function<void(Vec3)>([ref, set](Vec3 v) { if (auto* x = ref.get()) set(x, v); }));
}
}  // namespace

Tween Move(eng::Transform* t, Vec3 to, float duration) {
    return TransformKind(t, to, duration, [](eng::Transform* x) { return x->position(); },
                         [](eng::Transform* x, Vec3 v) { x->setPosition(v); });
}
Tween MoveLocal(eng::Transform* t, Vec3 to, float duration) {
    return TransformKind(t, to, duration, [](eng::Transform* x) { return x->localPosition(); },
                         [](eng::Transform* x, Vec3 v) { x->setLocalPosition(v); });
}
Tween Scale(eng::Transform* t, Vec3 to, float duration) {
    return TransformKind(t, to, duration, [](eng::Transform* x) { return x->localScale(); },
                         [](eng::Transform* x, Vec3 v) { x->setLocalScale(v); });
}

namespace {
// Euler angles read back from a quaternion wrap to 0..360; keep the target on the near side so
// a tween to 0 from 350 turns 10 degrees, not 350.
Vec3 Unwrapped(Vec3 from, Vec3 to) {
    // Each axis turns half a turn at most: 10 to 350 becomes 10 - 20 = -10. Whole turns need
    // RotateAround.
    for (int i = 0; i < 3; ++i) to[i] = from[i] + eng::mathf::DeltaAngle(from[i], to[i]);
    return to;
}
}  // namespace

Tween RotateLocal(eng::Transform* t, Vec3 eulerTo, float duration) {
    assert(t && "tween of a null transform");
    eng::Ref<eng::Transform> ref(t);
    auto span = std::make_shared<Span<Vec3>>();
    span->to = eulerTo;
    return Make(
        t->gameObject(), duration,
        [ref, span, eulerTo]() {
            // Unwrapping needs the start angles, so the target too is settled when the tween
            // starts, not when it is made.
            if (auto* x = ref.get()) {
                span->from = x->localEulerAngles();
                span->to = Unwrapped(span->from, eulerTo);
            }
        },
        [ref, span](float e) { if (auto* x = ref.get()) x->setLocalEulerAngles(Lerp(span->from, span->to, e)); });
}

Tween RotateAxisBy(eng::Transform* t, int axis, float degrees, float duration) {
    // axis indexes the vector below, so it must be 0, 1 or 2.
    assert(t && axis >= 0 && axis < 3);
    Vec3 a{};
    a[axis] = 1.f;
    return RotateAround(t, a, degrees, duration);
}

Tween RotateAround(eng::Transform* t, Vec3 localAxis, float degrees, float duration) {
    assert(t && "tween of a null transform");
    eng::Ref<eng::Transform> ref(t);
    // Applied as increments so any angle (several turns) works and other rotation writes mix in.
    auto applied = std::make_shared<float>(0.f);
    return Make(
        t->gameObject(), duration, [applied]() { *applied = 0.f; },
        [ref, applied, localAxis, degrees](float e) {
            auto* x = ref.get();
            if (!x) return;
            // With 720 degrees, going from fraction 0.25 to 0.3 turns 216 - 180 = 36 degrees. A
            // reversed leg gives negative steps that unwind the turn.
            float want = degrees * e;
            float d = want - *applied;
            *applied = want;
            if (d != 0.f) x->setLocalRotation(x->localRotation() * eng::Quat::AngleAxis(d, localAxis));
        });
}

// ---- control ----

bool Cancel(uint32_t id, bool callComplete) {
    Data* d = Find(id);
    if (!d) return false;
    return Finish(*d, callComplete);
}

namespace {
// Must choose the same handle that Make stores in Data::target, or lookups would miss. target must
// not be null; both callers check first.
eng::Handle KeyOf(eng::Object* target) {
    auto* c = dynamic_cast<eng::Component*>(target);
    return c && c->gameObject() ? c->gameObject()->handle() : target->handle();
}
}  // namespace

int CancelAll(eng::Object* target, bool callComplete) {
    if (!target) return 0;
    eng::Handle h = KeyOf(target);
    // Ids are gathered first because a completion callback may add tweens, which would invalidate
    // the loop's iterators. The result counts the tweens gathered, even if an earlier callback has
    // cancelled one meanwhile.
    std::vector<uint32_t> ids;
    for (auto& d : S().tweens)
        if (!d.dead && d.hasTarget && d.target == h) ids.push_back(d.id);
    for (uint32_t id : ids) Cancel(id, callComplete);
    return int(ids.size());
}

// Runs no onComplete. During a tick entries are only marked, since the closure calling this may
// live in one of them; Tick then erases them.
void CancelEverything() {
    Store& s = S();
    for (auto& d : s.tweens) d.dead = true;
    if (!s.ticking) s.tweens.clear();
}

bool IsTweening(eng::Object* target) {
    if (!target) return false;
    eng::Handle h = KeyOf(target);
    for (auto& d : S().tweens)
        if (!d.dead && d.hasTarget && d.target == h) return true;
    return false;
}
bool IsTweening(uint32_t id) { return Find(id) != nullptr; }

int ActiveCount() {
    int n = 0;
    for (auto& d : S().tweens) n += d.dead ? 0 : 1;
    return n;
}

void Tick(float scaledDt, float unscaledDt) {
    Store& s = S();
    ++s.ticking;
    // Tweens made by callbacks during this tick wait for the next one.
    const size_t n = s.tweens.size();
    for (size_t i = 0; i < n; ++i) {
        // Re-index every time: callbacks may append and reallocate.
        if (s.tweens[i].dead) continue;
        // A tween whose component or game object is gone ends without onComplete. Tweens made
        // without a target skip this test.
        if (s.tweens[i].hasTarget && (!eng::ObjectTable::Get(s.tweens[i].life) || !eng::ObjectTable::Get(s.tweens[i].target))) {
            s.tweens[i].dead = true;
            continue;
        }
        float dt = s.tweens[i].unscaled ? unscaledDt : scaledDt;
        if (!s.tweens[i].started) {
            // The step that ends the delay passes its remainder on: 0.1 s left and a 0.25 s step
            // leave 0.15 s to play at once.
            s.tweens[i].delay -= dt;
            if (s.tweens[i].delay > 0.f) continue;
            dt = -s.tweens[i].delay;
            s.tweens[i].delay = 0.f;
            s.tweens[i].started = true;
            // The start is read before onStart runs, so what onStart changes does not alter it.
            if (s.tweens[i].begin) s.tweens[i].begin();
            if (s.tweens[i].onStart) {
                auto fn = s.tweens[i].onStart;
                fn();
                if (s.tweens[i].dead) continue;
            }
        }
        s.tweens[i].elapsed += dt;
        // A long step can span several legs: 0.25 s over endless legs of 0.1 s plays two to their
        // ends and the third to half. The bound limits the work of one tick; time left over stays
        // in elapsed.
        for (int guard = 0; guard < 1000; ++guard) {
            Data& d = s.tweens[i];
            // Frame steps summed in float land a hair short of the duration: count that as done.
            float frac = d.duration > 0.f && d.elapsed < double(d.duration) - 1e-6 ? float(d.elapsed / d.duration) : 1.f;
            // Reversed before easing, so the way back retraces the same curve.
            float u = d.reversed ? 1.f - frac : frac;
            if (d.apply) d.apply(Evaluate(d.ease, u));
            Data& d2 = s.tweens[i];
            // The setter may have cancelled this very tween, which then must not complete or loop.
            if (d2.dead || frac < 1.f) break;
            if (d2.legsLeft == 0) {
                Finish(d2, true);
                break;
            }
            if (d2.legsLeft > 0) --d2.legsLeft;
            d2.elapsed = d2.duration > 0.f ? std::max(0.0, d2.elapsed - d2.duration) : 0.0;
            d2.reversed = d2.loop == LoopType::PingPong ? !d2.reversed : false;
            if (d2.duration <= 0.f) break;  // zero-length loops advance one leg per tick
        }
    }
    --s.ticking;
    // A Tick called from a callback leaves the sweep to the outermost one, whose indices must stay
    // valid.
    if (!s.ticking)
        s.tweens.erase(std::remove_if(s.tweens.begin(), s.tweens.end(), [](const Data& d) { return d.dead; }),
                       s.tweens.end());
}

void TweenSystem::BeginFrame() { Tick(eng::Time::deltaTime(), eng::Time::unscaledDeltaTime()); }
// Cancels nothing: tweens of destroyed objects are dropped by the handle check in Tick, and those
// without a target run on.
void TweenSystem::SceneUnloading() {}

// Calling it again returns the system already there, since a second one would advance the tweens
// twice a frame. The world owns the system; the returned pointer does not.
TweenSystem* AddTweenSystem(eng::World& world) {
    if (auto* s = world.GetSystem<TweenSystem>()) return s;
    auto sys = std::make_unique<TweenSystem>();
    TweenSystem* raw = sys.get();
    world.AddSystem(std::move(sys));
    return raw;
}

}  // namespace tween
