// The dive from the plane to the ground: the forced jump, free fall, canopy, landing and the
// hand-over, and the dives that must fail (no canopy, no rigid body, nothing under the diver).
#include <cmath>

#include "tests/skydiving/dive_fixture.h"

namespace divetest {
namespace {

TEST_F(DiveFixture, NoCanopyFailsOnTouchdown) {
    Build({});
    diver->StartController();
    ASSERT_TRUE(RunUntil([&] { return hub->isLevelEnded; }, 60.f));
    EXPECT_TRUE(diver->hasLanded);
    EXPECT_FALSE(diver->landedSafely);
    EXPECT_EQ(diver->currentState, DiverState::Ground);
    EXPECT_FALSE(onFoot->activeSelf());  // no hand-over
    EXPECT_EQ(hud->fades, 0);
    EXPECT_LT(std::fabs(diver->landingPoint.y), 0.6f);
}

TEST_F(DiveFixture, CanopyAFewMetresUpLandsSafelyOnceAndHandsOver) {
    Build({});
    opener->height = 4.f;
    diver->StartController();
    ASSERT_TRUE(RunUntil([&] { return diver->hasLanded; }, 60.f));
    world.Step(1.f / 60);
    EXPECT_TRUE(diver->landedSafely);
    EXPECT_FALSE(hub->isLevelEnded);
    EXPECT_EQ(hud->fades, 1);
    EXPECT_TRUE(Logged("landed"));
    RunUntil([] { return false; }, 2.f);
    EXPECT_EQ(hud->fades, 1);  // landed once
    EXPECT_EQ(probe->shows, 1);
    EXPECT_TRUE(onFoot->activeSelf());
    EXPECT_FALSE(diver->gameObject()->activeSelf());  // its body leaves the spot
    EXPECT_FALSE(cam->gameObject()->activeInHierarchy());
}

TEST_F(DiveFixture, HandOverPlacesOnFootObjectsFacingTheHeadingLevel) {
    Build({});
    opener->height = 40.f;
    diver->StartController();
    // Steer right a while so the heading is not the plane's.
    ASSERT_TRUE(RunUntil([&] {
        if (diver->currentState == DiverState::Parachute) input::Input::SetVirtualAxis("Horizontal", 1.f);
        return diver->hasLanded;
    }, 120.f));
    eng::Vec3 at = diver->transform()->position();
    float yaw = diver->transform()->eulerAngles().y;
    world.Step(1.f / 60);
    ASSERT_TRUE(onFoot->activeSelf());
    EXPECT_LT(eng::Vec3::Distance(onFoot->transform()->position(), at), 0.01f);
    eng::Vec3 e = onFoot->transform()->eulerAngles();
    EXPECT_NEAR(std::fmod(e.x + 360.f, 360.f), 0.f, 0.01f);
    EXPECT_NEAR(std::fmod(e.z + 360.f, 360.f), 0.f, 0.01f);
    EXPECT_NEAR(eng::mathf::DeltaAngle(e.y, yaw), 0.f, 0.01f);
    EXPECT_GT(std::fabs(eng::mathf::DeltaAngle(yaw, 0.f)), 5.f);  // it did turn
}

TEST_F(DiveFixture, PlaneForcesTheJumpNearItsTargetAndThenLeaves) {
    Build({});
    diver->StartController();
    float distanceAtJump = -1.f;
    ASSERT_TRUE(RunUntil([&] {
        if (distanceAtJump < 0 && diver->currentState == DiverState::FreeFall) distanceAtJump = plane->distance;
        return plane->currentState == PlaneState::Jump;
    }, 20.f));
    EXPECT_GT(distanceAtJump, 9.f);
    EXPECT_LT(distanceAtJump, 10.f);
    EXPECT_TRUE(plane->isJumped);
    EXPECT_FALSE(plane->gameObject()->activeSelf());
    EXPECT_TRUE(diver->inAir());
}

TEST_F(DiveFixture, AnEarlyJumpStaysAndHappensOnce) {
    Build({.height = 200.f});  // high enough for the plane to arrive first
    diver->StartController();
    // The diver's first step: aboard, the flight asked.
    ASSERT_TRUE(RunUntil([&] { return diver->currentState == DiverState::Stop; }, 1.f));
    diver->JumpButton();  // before the plane's own first step
    RunUntil([] { return false; }, 0.5f);
    EXPECT_TRUE(plane->isJumped);
    EXPECT_EQ(diver->currentState, DiverState::FreeFall);
    eng::Vec3 v = diver->rb->velocity;
    diver->JumpButton();  // not from the plane: nothing
    world.Step(1.f / 60);
    EXPECT_EQ(diver->currentState, DiverState::FreeFall);
    EXPECT_LT((diver->rb->velocity - v).Magnitude(), 1.f);  // no second push
    // The plane flies on to its target and disappears without forcing anything.
    ASSERT_TRUE(RunUntil([&] { return !plane->gameObject()->activeSelf(); }, 20.f));
    EXPECT_EQ(plane->currentState, PlaneState::Jump);
    EXPECT_EQ(diver->currentState, DiverState::FreeFall);
}

TEST_F(DiveFixture, ADiverWithoutRigidBodyFailsTheLevelWithAMessage) {
    Build({.rigidbody = false});
    diver->StartController();
    ASSERT_TRUE(RunUntil([&] { return hub->isLevelEnded; }, 20.f));
    EXPECT_TRUE(Logged("Rigidbody missing"));
    EXPECT_NE(diver->failReason.find("no Rigidbody"), std::string::npos);
    EXPECT_TRUE(hud->visible);  // the failed panel can show
}

TEST_F(DiveFixture, ADiveWithNothingBelowFailsAtTheFloor) {
    Build({.ground = false});
    opener->height = 30.f;
    diver->StartController();
    ASSERT_TRUE(RunUntil([&] { return hub->isLevelEnded; }, 120.f));
    EXPECT_FALSE(diver->hasLanded);
    EXPECT_NE(diver->failReason.find("below the terrain"), std::string::npos);
}

TEST_F(DiveFixture, ADiveThatNeverEndsFailsAtTheTimeLimit) {
    Build({.ground = false});
    diver->floorHeight = -1e6f;
    diver->diveTimeLimit = 5.f;
    diver->StartController();
    ASSERT_TRUE(RunUntil([&] { return hub->isLevelEnded; }, 30.f));
    EXPECT_NE(diver->failReason.find("did not land within 5 s"), std::string::npos);
}

TEST_F(DiveFixture, SameLandingPointAt30_60And144Fps) {
    eng::Vec3 points[3];
    const float rates[3] = {30.f, 60.f, 144.f};
    for (int i = 0; i < 3; ++i) {
        TearDown();
        world.~World();
        new (&world) eng::World();
        SetUp();
        Build({});
        opener->height = 35.f;
        diver->StartController();
        ASSERT_TRUE(RunUntil([&] { return diver->hasLanded; }, 120.f, 1.f / rates[i])) << rates[i];
        points[i] = diver->landingPoint;
    }
    EXPECT_LT(eng::Vec3::Distance(points[0], points[1]), 0.01f);
    EXPECT_LT(eng::Vec3::Distance(points[2], points[1]), 0.01f);
}

TEST_F(DiveFixture, FewerThanSixAnchorsLeaveTheCameraAloneAndTheDiveGoesOn) {
    Build({.anchors = 3});
    opener->height = 20.f;
    eng::Vec3 camAt = cam->transform()->position();
    diver->StartController();
    ASSERT_TRUE(RunUntil([&] { return diver->hasLanded; }, 60.f));
    EXPECT_FALSE(diver->anchorsUsable());
    EXPECT_TRUE(Logged("needs 6 camera anchors, has 3"));
    EXPECT_TRUE(diver->landedSafely);
    EXPECT_LT(eng::Vec3::Distance(cam->transform()->position(), camAt), 0.01f);
}

TEST_F(DiveFixture, CanopyGlidesAQuarterWithTheStickAtRestEvenAfterItWasPulled) {
    Build({});
    const float dt = 0.02f;
    for (int i = 0; i < 200; ++i) diver->Move(0.f, -1.f, dt);  // pulled back: smoothed value below 0
    ASSERT_LT(diver->yValue, -0.5f);
    EXPECT_EQ(diver->horizontalValue, 0.f);
    diver->Move(0.f, 0.f, dt);
    EXPECT_EQ(diver->horizontalValue, 0.25f);
    for (int i = 0; i < 1500; ++i) diver->Move(0.f, 1.f, dt);
    EXPECT_GT(diver->horizontalValue, 0.9f);
    diver->Move(0.f, 0.f, dt);  // released: eases down, never below the glide
    EXPECT_GT(diver->horizontalValue, 0.9f);
}

TEST_F(DiveFixture, PlaneArrivingWithNoDistanceLeftEndsWithoutDividingByZero) {
    Build({.flight = 0.f});
    diver->StartController();
    RunUntil([] { return false; }, 1.f);
    EXPECT_EQ(plane->currentState, PlaneState::Jump);
    EXPECT_FALSE(std::isnan(plane->transform()->position().x));
    // It arrived with the diver aboard: the level fails with a message instead of hanging.
    EXPECT_TRUE(hub->isLevelEnded);
    EXPECT_NE(diver->failReason.find("still aboard"), std::string::npos);
}

}  // namespace
}  // namespace divetest
