// Character controller: ground, slopes, steps, ceilings and triggers.
#include "fixture.h"

using namespace phystest;

namespace {

// Player colliders sit on layer 11, and Walk pairs every Move with one world step, so asked
// displacement and simulated time stay matched.
class ControllerTest : public PhysicsTest {
protected:
    CharacterController* Player(Vec3 feet) {
        GameObject* go = Obj("Player", feet, 11);
        auto* cc = go->AddComponent<CharacterController>();
        cc->radius = 0.4f;
        cc->height = 1.8f;
        // The centre sits half the height up, which puts the transform's origin at the feet:
        // position().y is the sole and position().y + 1.8 the top of the head.
        cc->center = {0, 0.9f, 0};
        return cc;
    }
    // Walks `frames` frames at `speed` m/s along `dir` with gravity, like the keyboard mover.
    void Walk(CharacterController* cc, Vec3 dir, float speed, int frames) {
        for (int i = 0; i < frames; ++i) {
            float dt = 1.f / 60;
            cc->Move(dir * (speed * dt) + Vec3{0, -0.05f, 0});  // about 3 m/s of fall
            Frames(1);
        }
    }
    // A ramp rising towards +x at `degrees`, its lower edge at x = 2, on the ground.
    void Ramp(float degrees) {
        float len = 20;
        float rad = degrees * kDeg2Rad;
        // Box takes a centre, so the middle of the tilted slab is worked out here. The last term
        // lowers it by half the thickness, bringing the low edge of the upper face to y = 0 with
        // no lip to climb. At 30 degrees the centre is (10.66, 4.57).
        Vec3 c{2 + std::cos(rad) * len / 2, std::sin(rad) * len / 2 - 0.5f * std::cos(rad), 0};
        auto* b = Box("Ramp", c, {len, 1, 6});
        b->transform()->setRotation(Quat::Euler(0, 0, degrees));
    }
};

TEST_F(ControllerTest, StandsOnTheGroundAndIsGrounded) {
    Ground();
    auto* cc = Player({0, 1, 0});
    // With speed 0 the direction drops out and only the fall remains: 60 frames ask for 3 m down,
    // more than the 1 m drop.
    Walk(cc, {1, 0, 0}, 0, 60);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_TRUE(cc->collisionFlags() & CollisionFlags::Below);
    EXPECT_NEAR(cc->transform()->position().y, cc->skinWidth, 0.03f) << "resting a skin above the ground";
    // Walking on flat ground keeps the height and the speed.
    Vec3 p0 = cc->transform()->position();
    Walk(cc, {1, 0, 0}, 3, 60);
    EXPECT_NEAR(cc->transform()->position().x - p0.x, 3, 0.05f);
    EXPECT_NEAR(cc->transform()->position().y, p0.y, 0.02f);
    EXPECT_NEAR(cc->velocity().x, 3, 0.05f);
}

TEST_F(ControllerTest, WalksUpSlopesUpToTheLimitOnly) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (Case c : {Case{30, true}, Case{60, false}}) {
        SCOPED_TRACE(c.degrees);
        // Dropping the old world first means its ramp and player are gone before SetUp builds the
        // next; the assignment in SetUp alone would briefly keep two worlds alive.
        world.reset();
        PhysicsTest::SetUp();
        Ground();
        Ramp(c.degrees);
        auto* cc = Player({0, 0.1f, 0});
        Walk(cc, {1, 0, 0}, 3, 150);  // 7.5 m of input
        float y = cc->transform()->position().y;
        if (c.climbs) {
            // About 2 m go to reaching the ramp, leaving some 5.5 m of input. Even measured along
            // the slope that gives 5.5 * sin 30 = 2.75 m of height.
            EXPECT_GT(y, 2.0f);
            EXPECT_TRUE(cc->isGrounded());
        } else {
            EXPECT_LT(y, 0.6f);
            EXPECT_LT(cc->transform()->position().x, 2.5f);
            EXPECT_TRUE(cc->collisionFlags() & CollisionFlags::Sides);
        }
    }
}

TEST_F(ControllerTest, ClimbsStepsUpToStepOffset) {
    // One height on either side of the 0.3 m stepOffset set below.
    for (float h : {0.25f, 0.5f}) {
        SCOPED_TRACE(h);
        world.reset();
        PhysicsTest::SetUp();
        Ground();
        Box("Step", {5, h / 2, 0}, {6, h, 6});  // front face at x = 2
        auto* cc = Player({0, 0.1f, 0});
        cc->stepOffset = 0.3f;
        Walk(cc, {1, 0, 0}, 3, 90);
        Vec3 p = cc->transform()->position();
        if (h < cc->stepOffset) {
            EXPECT_GT(p.x, 3.f);
            EXPECT_NEAR(p.y, h + cc->skinWidth, 0.05f);
        } else {
            EXPECT_LT(p.x, 2.f);
            EXPECT_LT(p.y, 0.2f);
        }
    }
}

TEST_F(ControllerTest, ReportsTouchingSomethingAbove) {
    Ground();
    Box("Ceiling", {0, 2.5f, 0}, {4, 0.2f, 4});  // underside at 2.4
    auto* cc = Player({0, 0.1f, 0});
    Walk(cc, {1, 0, 0}, 0, 10);
    // The head is near 1.8 and the underside at 2.4, so a 1 m rise must be cut short after about
    // 0.6 m.
    CollisionFlags f = cc->Move({0, 1, 0});
    EXPECT_TRUE(f & CollisionFlags::Above);
    EXPECT_NEAR(cc->transform()->position().y + 1.8f, 2.4f - cc->skinWidth, 0.05f);
    // The flags describe a single Move, so going down must not still report the ceiling.
    EXPECT_FALSE(cc->Move({0, -0.1f, 0}) & CollisionFlags::Above);
}

TEST_F(ControllerTest, IgnoredLayersAreNoObstacle) {
    Ground();
    Box("Glass", {2, 1, 0}, {0.2f, 2, 4}, 12);
    auto* cc = Player({0, 0.1f, 0});
    // The pane spans x 1.9 to 2.1, across the path. The ignored pair is global state that outlives
    // this world; the next SetUp clears it.
    Physics::IgnoreLayerCollision(11, 12);
    Walk(cc, {1, 0, 0}, 3, 60);
    EXPECT_GT(cc->transform()->position().x, 2.5f);
}

TEST_F(ControllerTest, TriggersTouchedByTheControllerFireEnterAndExit) {
    Ground();
    auto* zone = Box("Pickup", {3, 1, 0}, {1, 2, 1}, 30, true)->gameObject()->AddComponent<Probe>();
    auto* cc = Player({0, 0.1f, 0});
    auto* pp = cc->gameObject()->AddComponent<Probe>();
    Walk(cc, {1, 0, 0}, 3, 120);
    EXPECT_GT(cc->transform()->position().x, 5.f) << "triggers do not block";
    // Comparing the whole log also rules out repeated enters and solid hits.
    EXPECT_EQ(zone->log, (std::vector<std::string>{"enter Player", "exit Player"}));
    EXPECT_EQ(pp->log, (std::vector<std::string>{"enter Pickup", "exit Pickup"}));
}

}  // namespace
