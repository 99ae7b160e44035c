// Perception and cover choice, and the animator driver underneath.
#include "tests/enemy/enemy_fixture.h"

#include "platform/engine/assets.h"

namespace enemytest {
namespace {

class CoverTest : public EnemyLevel {
protected:
    // Puts a small trigger on layer 9, which MakeEnemy's cover mask selects. Being a trigger, it
    // can be found by a query without blocking anyone. The position is the sphere's centre, not
    // its foot.
    CoverPoint* AddCover(eng::Vec3 at, const char* name = "Cover") {
        eng::GameObject* go = world->CreateObject(name);
        go->layer = 9;
        go->transform()->setPosition(at);
        auto* s = go->AddComponent<phys::SphereCollider>();
        s->isTrigger = true;
        s->radius = 0.3f;
        return go->AddComponent<CoverPoint>();
    }
};

// The name becomes part of the generated test's name, so it must be unique and hold only letters,
// digits and underscores.
struct CoverCase {
    const char* name;
    eng::Vec3 player;  // feet
    eng::Vec3 cover;
    bool taken;
};
class CoverRange7 : public CoverTest, public ::testing::WithParamInterface<CoverCase> {};

// Range 7: a point must lie more than 7/3 = 2 units (whole) from the player and less than
// 7/2 = 3 units from the enemy.
TEST_P(CoverRange7, WholeNumberThirdsAndHalves) {
    const CoverCase& c = GetParam();
    MakePlayer(c.player);
    GunSetup gun;
    gun.range = 7;
    Enemy* e = MakeEnemy({0, 0, 0}, Behaviour::CoverAttack, State::None, gun);
    CoverPoint* cp = AddCover(c.cover);
    Frames(1);  // start: the gun is selected
    // Called directly, since an enemy started in None does not look for cover by itself. It needs
    // the step before it, because the limits come from the selected gun's range.
    CoverPoint* got = e->GetCoverPoint();
    EXPECT_EQ(got == cp, c.taken);
    EXPECT_TRUE(eng::Log::Seen("Lenght"));
}
// The second case is 3.05 from the enemy: under a true half of 3.5 but over the whole 3. The last
// two are 2.1 and 1.7 from the player along z, or about 2.28 and 1.92 to its centre 0.9 up. So the
// third case passes 2 but not a true third of 2.33, and a change to fractional division would
// break cases two and three.
INSTANTIATE_TEST_SUITE_P(
    Cover, CoverRange7,
    ::testing::Values(CoverCase{"nearEnemyFarFromPlayer", {0, 0, -10}, {0, 0, 2.9f}, true},
                      CoverCase{"threeFromEnemyIsTooFar", {0, 0, -10}, {0, 0, 3.05f}, false},
                      CoverCase{"justOverTwoFromPlayer", {0, 0, 4.6f}, {0, 0, 2.5f}, true},
                      CoverCase{"withinTwoOfPlayer", {0, 0, 4.2f}, {0, 0, 2.5f}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoverTest, TakenPointsAndOtherLayersAreSkipped) {
    MakePlayer({0, 0, -10});
    GunSetup gun;
    gun.range = 7;
    Enemy* e = MakeEnemy({0, 0, 0}, Behaviour::CoverAttack, State::None, gun);
    // About 1.7 from the enemy and 11 from the player, so it meets both distance limits and is
    // refused for being taken.
    CoverPoint* a = AddCover({1, 0.9f, 1}, "A");
    a->inCover = true;
    Frames(1);
    EXPECT_EQ(e->GetCoverPoint(), nullptr);
    // The mirror image of A at the same distances, which leaves the layer as the one reason to
    // refuse it.
    CoverPoint* b = AddCover({-1, 0.9f, 1}, "B");
    b->gameObject()->layer = 0;  // not a cover layer
    Frames(1);  // the physics world takes layer changes at its next step
    EXPECT_EQ(e->GetCoverPoint(), nullptr);
    // No step is needed here: the flag is read at the call, whereas the layer change above had to
    // reach the physics world.
    a->inCover = false;
    EXPECT_EQ(e->GetCoverPoint(), a);
    EXPECT_TRUE(eng::Log::Seen("<color=green> Cover Name :A</color>"));
}

TEST_F(CoverTest, NoWeaponNoCover) {
    MakePlayer({0, 0, -10});
    GunSetup gun;
    gun.type = WeaponType::RPG;  // the start weapon RPG equips nothing
    Enemy* e = MakeEnemy({0, 0, 0}, Behaviour::CoverAttack, State::None, gun);
    // With the default range of 20 the limits would be 6 and 10 units, and this point, about 11
    // from the player and 1.7 from the enemy, would pass. Having no weapon is what rules it out.
    AddCover({1, 0.9f, 1});
    Frames(1);
    EXPECT_EQ(e->currentWeapon.get(), nullptr);
    EXPECT_EQ(e->GetCoverPoint(), nullptr);
    EXPECT_FALSE(e->IsDetectEnemy());
}

TEST_F(CoverTest, AimTurnsTowardsThePlayerAndDetectsIt) {
    // Equal x and z put the player at a bearing of 45 degrees and about 14 m away, inside the
    // gun's range.
    MakePlayer({10, 0, 10});
    Enemy* e = MakeEnemy({0, 0, 0}, Behaviour::CoverAttack, State::None);
    Seconds(1.6f);
    EXPECT_FALSE(e->IsDetectEnemy()) << "facing +z, the player is 45 degrees off";
    for (int i = 0; i < 120; ++i) {
        // Each call turns the body part of the way, so it is repeated every frame for two seconds
        // until the turn has settled.
        e->IsAimed();
        Frames(1);
    }
    EXPECT_NEAR(e->transform()->eulerAngles().y, 45.f, 0.5f);
    // The aim point is at 1.4 and the player's centre at 0.9, so an aim that tilted the whole body
    // would show up here.
    EXPECT_NEAR(e->transform()->eulerAngles().x, 0.f, 1e-3f) << "the body stays upright";
    EXPECT_TRUE(e->IsDetectEnemy());
    EXPECT_EQ(e->hit.gameObject.get(), playerObj);
}

// ---------------------------------------------------------------------------------------------

class AnimatorDriver : public EnemyLevel {};

TEST_F(AnimatorDriver, OperationsWriteTheirParametersAndLayers) {
    MakePlayer({0, 0, -30});
    Enemy* e = MakeEnemy({0, 0, 0}, Behaviour::CoverAttack, State::None);
    Frames(1);
    anim::Animator* a = e->animator.get();
    ASSERT_NE(a, nullptr);
    // Firing has to end in arms state 2 whatever came before. 2 itself is not among the starting
    // values, as it would prove nothing.
    for (int before : {0, 1, 3}) {
        e->ArmsState(before);
        e->Fire();
        EXPECT_EQ(a->GetInteger("ArmsState"), 2);
    }
    // Fire is a trigger. No frame has been stepped since it was set, so nothing has consumed it
    // yet.
    EXPECT_TRUE(a->GetBool("Fire"));
    e->SetArmsLayer(0.5f);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.5f) << "a weight, not a layer number";
    e->ThrowGrenade();
    // Index 2 is UpperBody in the fixture's controller, which starts at weight 0, so the throw
    // must have raised it.
    EXPECT_FLOAT_EQ(a->GetLayerWeight(2), 1.f);
    EXPECT_TRUE(a->GetBool("Throw"));
    e->Move(0.f, -1.f);
    EXPECT_FLOAT_EQ(a->GetFloat("MoveY"), -1.f);
    e->ShotgunAnimation(true);
    EXPECT_TRUE(a->GetBool("ShotgunAnim"));
    const eng::Vec3 before = e->transform()->eulerAngles();
    e->SetHeadEulerAngle({10, 20, 30});  // no head bone: nothing
    EXPECT_EQ(e->transform()->eulerAngles(), before);
}

TEST_F(AnimatorDriver, WeaponSelectionSetsTheEquipParameters) {
    MakePlayer({0, 0, -30});
    GunSetup gun;
    gun.type = WeaponType::Pistol;
    Enemy* e = MakeEnemy({0, 0, 0}, Behaviour::CoverAttack, State::None, gun);
    Weapon* pistol = e->heavyWeapons[0].get();
    // Set before the first step because the selection begins there. The value comes back below as
    // the WeaponType parameter.
    pistol->animtionIndex = 1;
    Frames(1);  // start: the selection begins
    anim::Animator* a = e->animator.get();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->GetBool("EquipWeapon"));
    EXPECT_FALSE(pistol->gameObject()->activeSelf()) << "holstered during the switch";
    // The checks after this wait describe the finished switch: gun visible, arms idle, arms layer
    // on, upper-body layer off again.
    Seconds(1.6f);
    EXPECT_TRUE(pistol->gameObject()->activeSelf());
    EXPECT_EQ(a->GetInteger("WeaponType"), 1);
    EXPECT_EQ(a->GetInteger("ArmsState"), 0);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 1.f);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(2), 0.f);
    EXPECT_FLOAT_EQ(e->alertDistance, 20.f);
}

TEST(EnemyContent, SoldierControllerOffersEveryParameterTheAIWrites) {
    app::RegisterAllTypes();
    std::unique_ptr<anim::AnimatorController> c = anim::AnimatorController::Load("enemy_soldier");
    ASSERT_NE(c, nullptr);
    // The same names the fixture's own controller declares. A parameter the AI starts to write
    // belongs in both lists, or the other tests would pass with a controller the real soldier does
    // not match.
    for (const char* p : {"StrafeAmt", "MoveX", "MoveY", "MoveState", "MoveDir", "ForwardSpeed", "ProneTransition",
                          "SwimBlend", "ShotgunAnim", "RPG", "OffhandMeleeBash", "ArmsState", "Pull", "Throw", "Fire",
                          "WeaponType", "EquipWeapon", "OnHit"})
        EXPECT_GE(c->FindParameter(p), 0) << p;
    // The driver writes weights to layers 1 and 2, so a controller with fewer than three has no
    // place for them.
    EXPECT_GE(c->layers.size(), 3u) << "locomotion, arms and upper-body layers";
}

}  // namespace
}  // namespace enemytest
