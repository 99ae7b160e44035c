// The third-person shooter kit on its own: a zombie's hit points, death and renewal, its strike
// reach and the attack clip's event, the radar's map, the stored touchpad sensitivities.
#include <cmath>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/engine/assets.h"
#include "platform/render/humanoid.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/zombie/radar.h"
#include "platform/zombie/shooter_hud.h"
#include "platform/zombie/touchpad_settings.h"
#include "platform/zombie/zombie_behaviour.h"
#include "tests/zombie_story/zombie_fixture.h"

namespace {

using zombie::ZombieBehaviour;
using zombie::ZombieState;

// Sits on the zombie's own object and only records what ZombieBehaviour reports, so no strike
// hurts anyone here. The counts show how often each event came; lastDelay stays at -1 until a
// death is reported.
struct Owner : eng::Component, zombie::IZombieEvents {
    int strikes = 0, deaths = 0;
    float lastDelay = -1.f, lastDamage = 0.f;
    void OnZombieStrike(ZombieBehaviour&, eng::Transform*, float damage) override {
        ++strikes;
        lastDamage = damage;
    }
    void OnZombieDeath(ZombieBehaviour&, float hideDelay) override {
        ++deaths;
        lastDelay = hideDelay;
    }
};

class KitTest : public ZombieWorld {
protected:
    // The base SetUp must run first, since it makes the world. The world owns the objects, so the
    // raw pointers below hold only until TearDown resets it.
    void SetUp() override {
        ZombieWorld::SetUp();
        player = world->CreateObject("Player");
        player->tag = "Player";
        eng::GameObject* z = world->CreateObject("Zombie");
        owner = z->AddComponent<Owner>();
        zb = z->AddComponent<ZombieBehaviour>();
        zb->target = player->transform();
    }
    eng::GameObject* player = nullptr;
    Owner* owner = nullptr;
    ZombieBehaviour* zb = nullptr;
};

TEST_F(KitTest, DiesOnceAtZeroHitPointsAndComesBackWhole) {
    // Far enough away that the zombie has no reason to chase, which the Idle check after the
    // renewal depends on.
    player->transform()->setPosition({0, 0, 50});
    EXPECT_FLOAT_EQ(zb->hitPoints, 100.f);
    // The first hit leaves 100 - 60 = 40, so the zombie only flinches. The second would give -20,
    // but the hit points must stop at exactly 0.
    zb->OnWeaponHit(60.f, nullptr, false, 58);
    EXPECT_EQ(zb->state, ZombieState::Hit);
    EXPECT_EQ(owner->deaths, 0);
    zb->OnWeaponHit(60.f, nullptr, false, 58);
    EXPECT_TRUE(zb->isDead());
    EXPECT_FLOAT_EQ(zb->hitPoints, 0.f);
    zb->OnWeaponHit(60.f, nullptr, true, 52);  // a corpse takes no more deaths
    Step(5);
    EXPECT_EQ(owner->deaths, 1);
    EXPECT_FLOAT_EQ(owner->lastDelay, zb->hideDelay);

    zb->ReturnToIdle();
    EXPECT_EQ(zb->state, ZombieState::Idle);
    EXPECT_FLOAT_EQ(zb->hitPoints, 100.f);
    // A renewed zombie far from the player waits again instead of chasing.
    Step(3);
    EXPECT_EQ(zb->state, ZombieState::Idle);
}

TEST_F(KitTest, StrikeLandsOnlyWithinReach) {
    struct Case { float distance; int strikes; };
    // The reach is pinned only to somewhere between 1.9 and 4. No animator is set in this test, so
    // Attack lands its strike within the call and no frame has to be stepped.
    for (Case c : {Case{1.0f, 1}, Case{1.9f, 1}, Case{4.f, 0}, Case{30.f, 0}}) {
        owner->strikes = 0;
        player->transform()->setPosition({0, 0, c.distance});
        zb->Attack();
        EXPECT_EQ(owner->strikes, c.strikes) << "at " << c.distance << " m";
    }
    // The player is then put well inside the reach, so only death can explain the missing strike.
    zb->TakeDamage(500.f);
    owner->strikes = 0;
    player->transform()->setPosition({0, 0, 1});
    zb->Attack();
    EXPECT_EQ(owner->strikes, 0) << "a dead zombie does not strike";
}

TEST_F(KitTest, AttackClipEventLandsTheStrike) {
    // A zombie with its animated model next to the player: it swings, and the clip's
    // "ZombieAttack" event is what hurts.
    eng::GameObject* model = world->CreateObject("Model", zb->transform());
    model->AddComponent<render::HumanoidFigure>();
    auto* a = model->AddComponent<anim::Animator>();
    a->controller = eng::Assets::Get<anim::AnimatorController>("zombie");
    ASSERT_NE(a->controller, nullptr);
    zb->animator = a;
    player->transform()->setPosition({0, 0, 1.2f});
    // The counter is read through the class and not from this zombie, so only the difference from
    // here on is compared.
    long swings0 = ZombieBehaviour::counters().swings;
    Step(1);
    EXPECT_EQ(zb->state, ZombieState::Attack);
    EXPECT_EQ(owner->strikes, 0) << "the swing starts; the strike waits for the clip";
    // Two seconds of frames, time enough for at least one swing to reach its event. The exact
    // number is left open, so the upper bound comes from the swings counted.
    Step(120);
    EXPECT_GE(owner->strikes, 1);
    EXPECT_LE(owner->strikes, ZombieBehaviour::counters().swings - swings0) << "one strike per swing at most";
    EXPECT_FLOAT_EQ(owner->lastDamage, zb->attackDamage);
}

TEST_F(KitTest, ShotDownMidFlinchFallsAndStaysDownUntilRenewed) {
    eng::GameObject* model = world->CreateObject("Model", zb->transform());
    model->AddComponent<render::HumanoidFigure>();
    auto* a = model->AddComponent<anim::Animator>();
    a->controller = eng::Assets::Get<anim::AnimatorController>("zombie");
    zb->animator = a;
    player->transform()->setPosition({0, 0, 1.2f});
    Step(10);  // swinging
    // Four hits of 20 take the zombie from 100 to 20, with only two frames between them, so the
    // killing 50 arrives while a flinch is still under way.
    for (int i = 0; i < 4; ++i) {
        zb->TakeDamage(20.f);
        Step(2);
    }
    zb->TakeDamage(50.f);
    ASSERT_TRUE(zb->isDead());
    for (int i = 0; i < 180; ++i) {
        Step(1);
        // Frames 0 to 20 are left for the animator to blend out of the flinch. From frame 21 to
        // 179 each frame must show "Die", so a leftover hit or attack that stands the corpse up
        // again fails the test.
        if (i > 20) {
            ASSERT_TRUE(a->IsPlaying("Die")) << "frame " << i << ": " << a->GetCurrentStateInfo().name;
        }
    }
    zb->ReturnToIdle();
    Step(2);
    EXPECT_FALSE(a->IsPlaying("Die"));
}

TEST_F(KitTest, CrosshairMarksALiveZombieInTheMiddleOfTheView) {
    zb->transform()->setPosition({0, 0, 10});
    player->transform()->setPosition({0, 0, 60});
    auto* body = zb->gameObject()->AddComponent<phys::CapsuleCollider>();
    body->radius = 0.4f;
    body->height = 1.8f;
    // A height of 1.8 centred at 0.9 spans 0 to 1.8 above the ground, so the camera's line at
    // height 1 meets the body.
    body->center = {0, 0.9f, 0};
    // A trigger in the line of sight (a key, a spawn point) does not hide the zombie.
    eng::GameObject* key = world->CreateObject("Key");
    // Halfway between the camera at z 0 and the zombie at z 10, at the camera's own height, so the
    // line of sight passes through it.
    key->transform()->setPosition({0, 1, 5});
    key->AddComponent<phys::SphereCollider>()->isTrigger = true;
    eng::GameObject* cam = world->CreateObject("Camera");
    cam->tag = "MainCamera";
    cam->transform()->setPosition({0, 1, 0});
    cam->AddComponent<render::Camera>();
    auto* cross = world->CreateObject("Crosshair")->AddComponent<zombie::Crosshair>();
    Step(2);
    EXPECT_TRUE(cross->onTarget);
    zb->TakeDamage(1000.f);
    Step(2);
    EXPECT_FALSE(cross->onTarget) << "a dead one is no target";
    // The camera now looks along x, past the zombie. The zombie is made alive again first, so the
    // empty crosshair is due to the aim and not to its death.
    cam->transform()->setEulerAngles({0, 90, 0});
    zb->ReturnToIdle();
    Step(2);
    EXPECT_FALSE(cross->onTarget);
}

TEST_F(KitTest, RadarPutsTheTargetsFacingUp) {
    eng::GameObject* r = world->CreateObject("Radar");
    auto* radar = r->AddComponent<zombie::Radar>();
    radar->target = player->transform();
    radar->range = 40.f;
    struct Case { float yaw; eng::Vec3 point; eng::Vec2 expect; };
    // Points are divided by the range of 40 and turned by the player's yaw, with up meaning
    // straight ahead. At yaw 0, a point 20 ahead gives 20 / 40 = 0.5 up. At yaw 90 the player
    // faces x, so a point 40 along z lies to the left, at the rim: -1, 0.
    for (Case c : {Case{0, {0, 0, 20}, {0, 0.5f}}, Case{0, {20, 0, 0}, {0.5f, 0}}, Case{90, {20, 0, 0}, {0, 0.5f}},
                   Case{90, {0, 0, 40}, {-1, 0}}, Case{180, {0, 0, -40}, {0, 1}}}) {
        player->transform()->setEulerAngles({0, c.yaw, 0});
        eng::Vec2 p = radar->MapPoint(c.point);
        EXPECT_NEAR(p.x, c.expect.x, 1e-4f) << "yaw " << c.yaw;
        EXPECT_NEAR(p.y, c.expect.y, 1e-4f) << "yaw " << c.yaw;
    }
}

TEST_F(KitTest, TouchpadSensitivitiesAreStoredClamped) {
    using zombie::TouchpadSettings;
    EXPECT_FLOAT_EQ(TouchpadSettings::Sensitivity(), 1.f);
    EXPECT_FLOAT_EQ(TouchpadSettings::AimingSensitivity(), 0.5f);
    struct Case { float set, expect; };
    // NaN compares false with both limits, so a plain clamp would let it through; it must come out
    // as kMax. It is the last case, which is why the stored value is kMax at the end of the test.
    for (Case c : {Case{1.5f, 1.5f}, Case{-3.f, TouchpadSettings::kMin}, Case{100.f, TouchpadSettings::kMax},
                   Case{NAN, TouchpadSettings::kMax}}) {
        TouchpadSettings::SetSensitivity(c.set);
        EXPECT_FLOAT_EQ(TouchpadSettings::Sensitivity(), c.expect) << c.set;
    }
    TouchpadSettings::SetAimingSensitivity(0.8f);
    eng::StoredSettings::Close();  // what a restart reads
    EXPECT_FLOAT_EQ(TouchpadSettings::AimingSensitivity(), 0.8f);
    EXPECT_FLOAT_EQ(TouchpadSettings::Sensitivity(), TouchpadSettings::kMax);
}

}  // namespace
