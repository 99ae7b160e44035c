// The two enemy state machines: which state follows which, at which distances.
#include "tests/enemy/enemy_fixture.h"

namespace enemytest {
namespace {

class MachineTest : public EnemyLevel {};

TEST_F(MachineTest, StationaryStaysIdleUntilThePlayerIsInRange) {
    MakePlayer();
    // 30 m away with a gun range of 20, so for the first four seconds there is nothing to react
    // to.
    Enemy* e = MakeEnemy({0, 0, 30}, Behaviour::StationaryAttack, State::IDLE);
    Seconds(4.f);
    EXPECT_EQ(e->currentState, State::IDLE);
    EXPECT_EQ(Enemy::counters().shotsFired, 0);
    playerObj->transform()->setPosition({0, 0.9f, 15});  // 15 m: inside the gun's 20
    Seconds(0.2f);
    // No agent: it aims from where it stands.
    EXPECT_NE(e->currentState, State::IDLE);
    Seconds(3.f);
    EXPECT_EQ(e->currentState, State::FIRE);
    EXPECT_GT(Enemy::counters().shotsFired, 0);
}

TEST_F(MachineTest, CoverAttackNeverMovesOrFires) {
    MakePlayer();
    // At 8 m the player is well inside the gun's 20, so the enemy holds still because of its
    // behaviour and not the distance. Other tests use CoverAttack for this reason, as a target
    // that does not act on its own.
    Enemy* e = MakeEnemy({0, 0, 8}, Behaviour::CoverAttack, State::IDLE);
    const eng::Vec3 at = e->transform()->position();
    Seconds(5.f);
    EXPECT_EQ(e->currentState, State::IDLE);
    EXPECT_EQ(e->transform()->position(), at);
    EXPECT_EQ(Enemy::counters().shotsFired, 0);
}

TEST_F(MachineTest, StationaryReloadGoesToCoverThenAimsAgain) {
    MakePlayer();
    GunSetup gun;
    // An empty clip makes the first attempt to fire turn into a reload, which is what sends the
    // enemy to cover.
    gun.bulletLeft = 0;
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::StationaryAttack, State::AIM, gun);
    Seconds(3.f);  // draw, aim, fire: the empty clip reloads
    EXPECT_TRUE(eng::Log::Seen("reload"));
    EXPECT_TRUE(eng::Log::Seen("cover"));
    // Where the cycle stands after three seconds depends on the draw and aim times, so crouching,
    // aiming and firing are all accepted.
    EXPECT_TRUE(e->getIsCrouch() || e->currentState == State::AIM || e->currentState == State::FIRE);
    Seconds(3.f);  // cover time 2 s, two frames, aim
    EXPECT_FALSE(e->getIsCrouch());
    EXPECT_EQ(e->currentState, State::FIRE);
}

TEST_F(MachineTest, StationaryDrawsTheKnifeWhenThePlayerIsClose) {
    MakePlayer();
    Enemy* e = MakeEnemy({0, 0, 3}, Behaviour::StationaryAttack, State::FIRE);
    // The enemy is already active, but its start runs in the first step, so a knife attached here
    // is in place before the machine first looks at the distance.
    eng::GameObject* k = world->CreateObject("Knife", e->transform());
    auto* knife = k->AddComponent<Weapon>();
    knife->type = WeaponType::Knife;
    knife->range = 3;
    e->knifeWeapon = knife;
    Seconds(0.1f);
    EXPECT_TRUE(e->hasknife);
    EXPECT_EQ(e->currentWeapon.get(), knife);
    // Knife range is 3 once drawn; the player steps back out of it: the enemy chases.
    Seconds(1.6f);
    // From z = 3 to z = -5 is 8 m, well past the knife's 3. The 1.6 s before it gives the switch
    // to the knife time to finish.
    playerObj->transform()->setPosition({0, 0.9f, -5});
    Seconds(1.2f);
    EXPECT_EQ(e->currentState, State::CHASE);
}

class AggressiveTest : public EnemyLevel {
protected:
    void SetUp() override {
        EnemyLevel::SetUp();
        // Baked while only the ground stands in the level, so players and enemies made by the test
        // do not cut holes in the mesh.
        BakeNav();
    }
};

TEST_F(AggressiveTest, ShotFromBeyondAlertRangeChargesThePlayer) {
    MakePlayer();
    Enemy* e = MakeEnemy({0, 0, 40}, Behaviour::AggressiveAttack, State::IDLE, {}, true, true);
    // Plenty of health for a hit of 5, so the test sees the reaction and not a death.
    e->currentHealth = 500.f;
    Seconds(2.f);
    EXPECT_EQ(e->currentState, State::PETROL);
    Part(e, "Spine/BodyHit")->ApplyDamage(5.f, playerObj->transform(), false, Generic::InventoryType::Sniper);
    EXPECT_TRUE(e->isHit);
    Seconds(0.2f);
    EXPECT_EQ(e->currentState, State::CHASE);
    const float before = e->getPlayerDistance();
    Seconds(3.f);
    // More than 5 m closer in 3 s means an average above 1.6 m/s, which small patrol drift would
    // not give.
    EXPECT_LT(e->getPlayerDistance(), before - 5.f) << "runs towards the player";
}

TEST_F(AggressiveTest, PatrolsRandomPointsWhileThePlayerIsFar) {
    MakePlayer();
    Enemy* e = MakeEnemy({0, 0, 60}, Behaviour::AggressiveAttack, State::IDLE, {}, true, true);
    const eng::Vec3 start = e->transform()->position();
    Seconds(8.f);
    EXPECT_EQ(e->currentState, State::PETROL);
    // The lower bound shows that it walked at all, the upper one that the points it picks stay
    // around its starting place.
    EXPECT_GT(eng::Vec3::Distance(e->transform()->position(), start), 0.5f);
    EXPECT_LT(eng::Vec3::Distance(e->transform()->position(), start), 25.f);
}

struct FireCase {
    float distance;
    bool backsOff;
};
class AggressiveFire : public AggressiveTest, public ::testing::WithParamInterface<FireCase> {};

// Alert range 20, knife range 4: between 4 and 10 it fires and backs off 3 units; between 10 and
// 20 it fires where it stands.
TEST_P(AggressiveFire, FiresAndBacksOffOnlyInsideHalfTheAlertRange) {
    MakePlayer();
    const float d = GetParam().distance;
    // Starts in None so the machine does not act while the weapon is drawn. FIRE is set by hand
    // below, once the start position has been noted.
    Enemy* e = MakeEnemy({0, 0, d}, Behaviour::AggressiveAttack, State::None, {}, true, true);
    // The player is at the origin, behind an enemy that faces +z, so it is turned round to have a
    // target in front.
    e->transform()->setRotation(eng::Quat::LookRotation({0, 0, -1}));
    Seconds(1.6f);
    // The alert distance comes from the drawn gun's range. The cases depend on it: half of 20 is
    // 10, so 6 and 9.5 back off while 12 and 18 hold.
    ASSERT_FLOAT_EQ(e->alertDistance, 20.f);
    const eng::Vec3 start = e->transform()->position();
    e->currentState = State::FIRE;
    Seconds(2.f);
    EXPECT_GT(Enemy::counters().shotsFired, 0);
    const float moved = eng::Vec3::Distance(e->transform()->position(), start);
    if (GetParam().backsOff) {
        // For the 6 m case the distance must pass 7.5 while the enemy itself moves less than 4,
        // which brackets the 3-unit step and rules out a second one.
        EXPECT_GT(e->getPlayerDistance(), d + 1.5f) << "backed away from the player";
        EXPECT_LT(moved, 4.f);
    } else {
        EXPECT_LT(moved, 0.05f);
    }
}
INSTANTIATE_TEST_SUITE_P(Machine, AggressiveFire,
                         ::testing::Values(FireCase{6.f, true}, FireCase{9.5f, true}, FireCase{12.f, false},
                                           FireCase{18.f, false}));

TEST_F(AggressiveTest, OutOfRangeInFireChasesAgain) {
    MakePlayer();
    Enemy* e = MakeEnemy({0, 0, 15}, Behaviour::AggressiveAttack, State::None, {}, true, true);
    Seconds(1.6f);
    // From z = 15 to z = -30 is 45 m, more than twice the alert range, so FIRE has to give way at
    // once.
    playerObj->transform()->setPosition({0, 0.9f, -30});
    e->currentState = State::FIRE;
    Seconds(0.1f);
    EXPECT_EQ(e->currentState, State::CHASE);
}

TEST_F(AggressiveTest, PlayerDeathStopsTheMachines) {
    MakePlayer();
    Enemy* aggressive = MakeEnemy({0, 0, 12}, Behaviour::AggressiveAttack, State::AIM, {}, true, true);
    // At (5, 12) it is 13 m from the player, inside the gun's 20, so both enemies are engaged when
    // the player dies.
    Enemy* stationary = MakeEnemy({5, 0, 12}, Behaviour::StationaryAttack, State::AIM, {}, true, true);
    Seconds(2.f);
    fps->isDead = true;
    Seconds(3.f);
    EXPECT_TRUE(aggressive->routines_.empty())
        << "the aggressive machine stops where it stands; state " << int(aggressive->currentState);
    // The extra ten seconds cover the run to the random point, during which its routine is still
    // alive.
    Seconds(10.f);
    EXPECT_TRUE(stationary->routines_.empty()) << "the stationary one runs to a random point first";
    // The counter is shared by all enemies, so one unchanged number shows that neither of them
    // fires any more.
    const long shots = Enemy::counters().shotsFired;
    Seconds(2.f);
    EXPECT_EQ(Enemy::counters().shotsFired, shots);
}

}  // namespace
}  // namespace enemytest
