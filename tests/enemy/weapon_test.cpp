// Enemy weapons: fire rate, clip and reserve arithmetic, grenades, damage falloff and the delayed
// damage ray.
#include "tests/enemy/enemy_fixture.h"

namespace enemytest {
namespace {

// Both pointers stay null until Arm has run, so a test calls Arm before it touches either of them.
class WeaponTest : public EnemyLevel {
protected:
    Enemy* enemy = nullptr;
    Weapon* gun = nullptr;
    // The player is made before the enemy, and the wait lets the enemy draw its gun, so tests
    // start with that gun in hand. ASSERT_EQ can only stand in a function returning void, and on
    // failure it leaves Arm, not the calling test.
    void Arm(const GunSetup& s, eng::Vec3 enemyAt = {0, 0, 10}) {
        MakePlayer();
        // CoverAttack: no machine, so only the test fires.
        enemy = MakeEnemy(enemyAt, Behaviour::CoverAttack, State::None, s);
        gun = enemy->heavyWeapons[0].get();
        Seconds(1.6f);  // the start weapon is drawn after the switch time
        ASSERT_EQ(enemy->currentWeapon.get(), gun);
    }
};

TEST_F(WeaponTest, SecondShotWithinFireRateDoesNothing) {
    Arm({});
    gun->Fire();
    EXPECT_EQ(gun->bulletLeft, 9);
    Frames(10);  // 0.17 s < 0.5 s
    gun->Fire();
    EXPECT_EQ(gun->bulletLeft, 9);
    // 0.17 s + 0.4 s = 0.57 s since the first shot, past the 0.5 s interval. The refused call must
    // not restart the wait: counted from it, only 0.4 s would have passed and this shot would fail
    // too.
    Seconds(0.4f);
    gun->Fire();
    EXPECT_EQ(gun->bulletLeft, 8);
}

// The five values after the name are loaded into the gun, and the want values are compared after a
// single Fire. The name becomes part of the test's name, so it must be unique and free of spaces.
struct ClipCase {
    const char* name;
    int bulletLeft, maxBullet, perClip, tempBullet;
    bool infinity;
    int wantLeft, wantMax, wantTemp;
    State wantState;
};

class ClipArithmetic : public WeaponTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipArithmetic, OneCall) {
    const ClipCase& c = GetParam();
    Arm({});
    gun->bulletLeft = c.bulletLeft;
    gun->maxBullet = c.maxBullet;
    gun->bulletPerClip = c.perClip;
    gun->tempBullet = c.tempBullet;
    gun->infinityAmmo = c.infinity;
    // Set by hand so that a RELOAD seen afterwards can only come from this one call.
    enemy->currentState = State::FIRE;
    gun->Fire();
    EXPECT_EQ(gun->bulletLeft, c.wantLeft);
    EXPECT_EQ(gun->maxBullet, c.wantMax);
    EXPECT_EQ(gun->tempBullet, c.wantTemp);
    EXPECT_EQ(enemy->currentState, c.wantState);
}

// A reload moves at most what the reserve holds: with 30 in reserve, 10 go to the clip and 20
// stay; with 4, all 4 go. tempBullet counts shots since the last reload, and reaching
// bulletPerClip forces a reload even with 5 rounds left. With infinite ammunition the rounds stay
// at 10, but the count still runs from 3 to 4 and reloads at 10.
INSTANTIATE_TEST_SUITE_P(
    Weapon, ClipArithmetic,
    ::testing::Values(
        ClipCase{"shot", 10, 30, 10, 0, false, 9, 30, 1, State::FIRE},
        ClipCase{"emptyClipReloadsFromReserve", 0, 30, 10, 0, false, 10, 20, 0, State::RELOAD},
        ClipCase{"shortReserveEmptiesIt", 0, 4, 10, 0, false, 4, 0, 0, State::RELOAD},
        ClipCase{"clipCountReachedReloads", 5, 30, 10, 10, false, 10, 20, 0, State::RELOAD},
        ClipCase{"infiniteShotKeepsRounds", 10, 0, 10, 3, true, 10, 0, 4, State::FIRE},
        ClipCase{"infiniteStillReloadsAfterAClip", 10, 0, 10, 10, true, 10, 0, 0, State::RELOAD}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponTest, NoAmmunitionSwitchesToNextGunEveryCall) {
    Arm({});
    gun->bulletLeft = 0;
    gun->maxBullet = 0;
    gun->Fire();
    EXPECT_TRUE(eng::Log::Seen("get Bullet"));
    EXPECT_TRUE(eng::Log::Seen("Hands UP Animation"));
    EXPECT_EQ(enemy->currentState, State::SWITCH_WEAPON);
    // Without this the second check would find the message of the first call.
    eng::Log::ClearCaptured();
    // Longer than the 0.5 s fire interval, so the second call is not turned away by the fire rate.
    Seconds(0.6f);
    gun->Fire();
    EXPECT_TRUE(eng::Log::Seen("get Bullet")) << "each call repeats the switch attempt";
}

TEST_F(WeaponTest, GrenadeWeaponWithSpentClipSwitchesBackInsteadOfReloading) {
    Arm({});
    eng::GameObject* g = world->CreateObject("GrenadeHand", enemy->transform());
    auto* grenade = g->AddComponent<Weapon>();
    grenade->type = WeaponType::Grenade;
    // One round in the clip and two in reserve: after the throw a reload would be possible, so the
    // switch comes from the weapon's type and not from a lack of ammunition.
    grenade->bulletLeft = 1;
    grenade->bulletPerClip = 1;
    grenade->maxBullet = 2;
    enemy->GrenadeWeapon = grenade;
    enemy->SelectGrenade();
    Seconds(1.6f);
    ASSERT_EQ(enemy->currentWeapon.get(), grenade);
    grenade->Fire();  // throws (no pool: nothing flies)
    EXPECT_EQ(grenade->bulletLeft, 0);
    Seconds(0.6f);
    enemy->currentState = State::FIRE;
    grenade->Fire();
    EXPECT_EQ(enemy->currentState, State::SWITCH_WEAPON);
    EXPECT_EQ(enemy->prevWeapon.get(), grenade);
    EXPECT_EQ(enemy->currentWeapon.get(), gun) << "back to the gun held before";
}

// Both points fit damage inverse to distance: 15 * 10 = 30 * 5 = 150. The distance is measured
// from the gun, not from the enemy's own position.
TEST_F(WeaponTest, DamageFallsOffWithDistance) {
    Arm({WeaponType::AK47, 20, 3.f});
    eng::Vec3 at = gun->transform()->position();
    EXPECT_FLOAT_EQ(gun->GetDamage(at + eng::Vec3{0, 0, 10}), 15.f);
    EXPECT_FLOAT_EQ(gun->GetDamage(at + eng::Vec3{0, 0, 5}), 30.f);
}

TEST_F(WeaponTest, ShotHurtsThePlayerHalfAFireIntervalLater) {
    Arm({WeaponType::AK47, 20, 3.f, 0.5f});
    fps->hitPoints = 200.f;
    fps->maximumHitPoints = 200.f;
    // Allows up to 30 frames, about half a second, for the enemy to come on aim, and stops at the
    // first frame where it is.
    for (int i = 0; i < 30 && !enemy->IsAimed(); ++i) Frames(1);
    gun->Fire();
    const float before = fps->hitPoints;
    Frames(10);  // 0.17 s: the damage waits 0.25 s
    EXPECT_EQ(fps->hitPoints, before);
    // 20 frames make 0.33 s, past the 0.25 s delay, which is half of the 0.5 s interval.
    Frames(10);
    EXPECT_LT(fps->hitPoints, before);
    EXPECT_TRUE(eng::Log::Seen("Damage Done :"));
}

// The ray is 20 + 5 = 25 m long, so 23 m is still hit.
TEST_F(WeaponTest, DamageRayReachesFiveMetresBeyondRange) {
    // Player 23 m away from a range-20 gun: beyond the range, inside the damage ray.
    Arm({WeaponType::AK47, 20, 3.f, 0.5f}, {0, 0, 23});
    fps->hitPoints = 200.f;
    for (int i = 0; i < 30 && !enemy->IsAimed(); ++i) Frames(1);
    gun->Fire();
    Seconds(0.5f);
    EXPECT_LT(fps->hitPoints, 200.f);
}

}  // namespace
}  // namespace enemytest
