// Easing curves, loops, cancelling and the two clocks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/tween/tween.h"

using namespace eng;
using tween::Ease;

namespace {

// Checks the tween library at two levels. The EaseTest cases call the curve and code lookups
// directly, with no world. The TweenTest cases start tweens through free functions and then
// advance a World in fixed 1/60 s frames, reading the result from a transform, a captured variable
// or a completion counter. Running tweens are not tied to a World in those calls, so the fixture
// clears them around each test.
constexpr float kDt = 1.f / 60.f;

class TweenTest : public ::testing::Test {
protected:
    // Clears the clock and any leftover tweens first, then registers the tween system with this
    // test's own World, since gtest builds a new fixture for each test.
    void SetUp() override {
        Time::Reset();
        tween::CancelEverything();
        tween::AddTweenSystem(world);
    }
    // Several tests end with tweens still registered whose lambdas hold references to dead locals,
    // such as the endless ping-pong one. They must go before another world steps them.
    void TearDown() override { tween::CancelEverything(); }
    // Rounds to whole frames, so 0.25 s is 15 steps. Plain truncation could lose a frame when the
    // float division lands just under a whole number.
    void Run(float seconds) {
        int frames = int(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) world.Step(kDt);
    }
    World world;
};

}  // namespace

// In and Out forms mirror each other, so a pair sampled at 0.5 sums to 1: for Bounce, 0.234375 +
// 0.765625. The two InOutBack samples at 0.25 and 0.75 do the same.
TEST(EaseTest, KnownCurveValues) {
    struct Case { Ease e; float t; float want; };
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InSine, 0.5f, 1.f - std::cos(kPi / 4.f)},
        {Ease::OutSine, 0.5f, std::sin(kPi / 4.f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InBack, 0.5f, -0.0876975f},     // dips below the start
        {Ease::OutBack, 0.5f, 1.0876975f},     // overshoots the end
        {Ease::InOutBack, 0.25f, -0.0996818f},
        {Ease::InOutBack, 0.75f, 1.0996818f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::OutElastic, 0.5f, 1.015625f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(tween::Evaluate(c.e, c.t), c.want, 1e-4f) << "ease " << int(c.e) << " at " << c.t;
}

TEST(EaseTest, EveryEasingStartsAtZeroAndEndsAtOne) {
    for (int code = 1; code <= 32; ++code) {
        Ease e = static_cast<Ease>(code);
        EXPECT_FLOAT_EQ(tween::Evaluate(e, 0.f), 0.f) << code;
        EXPECT_NEAR(tween::Evaluate(e, 1.f), 1.f, 1e-6f) << code;
        // Catches a curve that only reaches 1 through a special case for t = 1 and is still far
        // off just before it.
        EXPECT_NEAR(tween::Evaluate(e, 0.9999f), 1.f, 0.02f) << "no jump at the end: " << code;
    }
}

// Codes 36 and 37 carry a loop type on top of a linear curve, while the unknown codes 0 and 99
// fall back to Linear played once.
TEST(EaseTest, AuthoredCodesMapToEasingsAndLoops) {
    struct Case { int code; Ease ease; tween::LoopType loop; };
    const Case cases[] = {
        {1, Ease::Linear, tween::LoopType::Once},     {26, Ease::InBack, tween::LoopType::Once},
        {27, Ease::OutBack, tween::LoopType::Once},   {28, Ease::InOutBack, tween::LoopType::Once},
        {37, Ease::Linear, tween::LoopType::PingPong}, {36, Ease::Linear, tween::LoopType::Restart},
        {0, Ease::Linear, tween::LoopType::Once},     {99, Ease::Linear, tween::LoopType::Once},
    };
    for (const Case& c : cases) {
        auto got = tween::FromCode(c.code);
        EXPECT_EQ(got.ease, c.ease) << c.code;
        EXPECT_EQ(got.loop, c.loop) << c.code;
    }
}

TEST_F(TweenTest, MovesLocalPositionAndCompletesOnce) {
    GameObject* go = world.CreateObject("Panel");
    go->transform()->setLocalPosition({0, 0, 0});
    int done = 0;
    tween::MoveLocal(go->transform(), {100, 50, 0}, 1.f).OnComplete([&] { ++done; });
    Run(0.5f);
    EXPECT_NEAR(go->transform()->localPosition().x, 50.f, 0.01f);
    Run(0.5f);
    // Exact equality, unlike the halfway check: the last frame has to land on the target itself,
    // without the rounding left by 60 summed steps.
    EXPECT_EQ(go->transform()->localPosition(), Vec3(100, 50, 0));
    EXPECT_EQ(done, 1);
    Run(0.5f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(tween::IsTweening(go));
}

TEST_F(TweenTest, StartValueIsReadAfterTheDelay) {
    GameObject* go = world.CreateObject("Card");
    tween::Scale(go->transform(), {1, 1, 1}, 0.2f).SetDelay(0.5f).SetEase(Ease::OutBack);
    Run(0.25f);
    go->transform()->setLocalScale({0.5f, 0.5f, 0.5f});  // set while the tween waits
    Run(0.25f);
    Run(kDt);
    // One frame into the 0.2 s run the scale must lie between the late 0.5 and the target 1.
    // OutBack passes its end about 0.37 of the way through, some four frames in, so the upper
    // bound holds only this early.
    EXPECT_GT(go->transform()->localScale().x, 0.5f);
    EXPECT_LT(go->transform()->localScale().x, 1.f);
    Run(0.2f);
    EXPECT_EQ(go->transform()->localScale(), Vec3(1, 1, 1));
}

TEST_F(TweenTest, PingPongGoesThereAndBackThenCompletes) {
    float v = -1;
    int done = 0;
    // The duration covers one leg and the count is in round trips, so this runs 4 s in all: 10 at
    // 1 s, 5 at 1.5 s, 0 at 2 s, and completion at 4 s.
    tween::Value(nullptr, 0.f, 10.f, 1.f, [&](float x) { v = x; }).SetPingPong(2).OnComplete([&] { ++done; });
    Run(1.f);
    EXPECT_NEAR(v, 10.f, 1e-3f);
    Run(0.5f);
    EXPECT_NEAR(v, 5.f, 0.01f);
    Run(0.5f);
    EXPECT_NEAR(v, 0.f, 1e-3f);
    EXPECT_EQ(done, 0);  // one round trip of two
    Run(2.f);
    EXPECT_NEAR(v, 0.f, 1e-3f);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, EndlessPingPongCodeKeepsRunning) {
    float v = 0;
    auto t = tween::Value(nullptr, 0.f, 1.f, 0.5f, [&](float x) { v = x; }).SetEaseCode(37);
    // 20.5 legs of 0.5 s: ten round trips, then half way up again, hence 0.5. The tolerance is
    // less than one frame's change of 0.033, so lost time at the turns would show.
    Run(10.25f);
    EXPECT_TRUE(t.IsActive());
    EXPECT_NEAR(v, 0.5f, 0.02f);
}

TEST_F(TweenTest, CancelByIdOrTargetStopsWithoutCompletion) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B");
    int doneA = 0, doneB = 0;
    auto ta = tween::MoveLocal(a->transform(), {10, 0, 0}, 1.f).OnComplete([&] { ++doneA; });
    tween::MoveLocal(b->transform(), {10, 0, 0}, 1.f).OnComplete([&] { ++doneB; });
    tween::Scale(b->transform(), {2, 2, 2}, 1.f);
    Run(0.5f);
    EXPECT_TRUE(tween::Cancel(ta));
    EXPECT_FALSE(tween::Cancel(ta));  // already gone
    EXPECT_EQ(tween::CancelAll(b), 2);
    // Sampled after the cancels, so any later write by a surviving tween breaks the exact
    // comparisons below.
    float ax = a->transform()->localPosition().x, bx = b->transform()->localPosition().x;
    Run(1.f);
    EXPECT_EQ(a->transform()->localPosition().x, ax);
    EXPECT_EQ(b->transform()->localPosition().x, bx);
    EXPECT_EQ(doneA + doneB, 0);
}

TEST_F(TweenTest, CancelWithCompletionRunsTheCallbackNow) {
    int done = 0;
    auto t = tween::Value(nullptr, 0.f, 1.f, 1.f, [](float) {}).OnComplete([&] { ++done; });
    // No frame runs between this and the check, so the callback has to fire inside Cancel itself.
    tween::Cancel(t, true);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensOnly) {
    float scaled = 0, unscaled = 0;
    tween::Value(nullptr, 0.f, 1.f, 1.f, [&](float x) { scaled = x; });
    tween::Value(nullptr, 0.f, 1.f, 1.f, [&](float x) { unscaled = x; }).SetUnscaled();
    Run(0.25f);
    Time::setTimeScale(0.f);
    // The scaled tween stays at 0.25 while the other goes on to 0.25 + 0.5 = 0.75. The 0.02
    // tolerance allows for about one frame.
    Run(0.5f);
    EXPECT_NEAR(scaled, 0.25f, 0.02f);
    EXPECT_NEAR(unscaled, 0.75f, 0.02f);
    Time::setTimeScale(1.f);
    Run(0.25f);
    EXPECT_NEAR(scaled, 0.5f, 0.02f);
}

TEST_F(TweenTest, DestroyedTargetStopsTheTweenSilently) {
    GameObject* go = world.CreateObject("Gone");
    int done = 0;
    tween::MoveLocal(go->transform(), {10, 0, 0}, 1.f).OnComplete([&] { ++done; });
    Run(0.25f);
    world.Destroy(go);
    // Passes the tween's 1 s end (1.25 s in total), so a tween that outlived its target would also
    // have completed by now.
    Run(1.f);  // must not touch the freed transform
    EXPECT_EQ(done, 0);
    EXPECT_EQ(tween::ActiveCount(), 0);
}

TEST_F(TweenTest, RotateAroundTurnsSeveralTimes) {
    GameObject* go = world.CreateObject("Logo");
    // Three full turns at 90 degrees a second. The angle itself has to be animated: blending
    // between the start and end rotations would see no turn at all, as -1080 degrees equals
    // identity.
    tween::RotateAround(go->transform(), Vec3::Forward(), -1080.f, 12.f);
    Run(1.f);  // -90 degrees so far
    EXPECT_EQ(go->transform()->localRotation(), Quat::AngleAxis(-90.f, Vec3::Forward()));
    Run(11.f);
    EXPECT_EQ(go->transform()->localRotation(), Quat::Identity());
    EXPECT_EQ(tween::ActiveCount(), 0);
}

TEST_F(TweenTest, CallbackMayStartANewTween) {
    float v = 0;
    // The callback adds a tween while the system is still stepping the finished one. Both take 0.1
    // s, so 0.3 s leaves room for the second to reach 3.
    tween::Value(nullptr, 0.f, 1.f, 0.1f, [&](float x) { v = x; }).OnComplete([&] {
        tween::Value(nullptr, 1.f, 3.f, 0.1f, [&](float x) { v = x; });
    });
    Run(0.3f);
    EXPECT_NEAR(v, 3.f, 1e-4f);
}
