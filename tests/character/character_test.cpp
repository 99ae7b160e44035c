// The first-person character package on its own: a test player that fills the records the
// game fills, a walker, a camera rig and a weapon set.
#include "../player/game_fixture.h"

#include "platform/character/camera_rig.h"
#include "platform/character/hittable.h"
#include "platform/character/model.h"
#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"

using testing_support::GameTest;
using namespace character;

namespace {
// What the game's input controller and vitals are to the package.
class TestPilot : public eng::Component, public InputState, public AimState {
public:
    int hitReports = 0;
    // Counts the calls as well as stamping the time, so a test can tell one report from several.
    void UpdateHitTime() override { ++hitReports; hitTime = eng::Time::time(); }
};
// Adds nothing to LookState. The rig and the weapons write recoil and the view mode into it, and
// the tests set its rotation to steer the walker.
class TestLook : public eng::Component, public LookState {};

class Dummy : public eng::Component, public IHittable {
public:
    struct Hit { float damage; eng::Transform* attacker; bool explosion; int kind; };
    // Hits in the order they arrive. Tests assert the size before they index, since an empty list
    // would make the index invalid.
    std::vector<Hit> hits;
    void OnWeaponHit(float damage, eng::Transform* attacker, bool explosion, int kind) override {
        hits.push_back({damage, attacker, explosion, kind});
    }
};
}  // namespace

class CharacterTest : public GameTest {
protected:
    // Builds the player inactive, then the camera and weapons, links them together, and only then
    // activates the player. Activating it earlier would start the walker without a rig and with no
    // weapon to hold.
    void SetUp() override {
        GameTest::SetUp();
        Ground();
        eng::GameObject* p = world->CreateObject("Player");
        p->layer = 11;
        p->SetActive(false);
        auto* cc = p->AddComponent<phys::CharacterController>();
        cc->radius = 0.35f;
        cc->height = 1.8f;
        // Half of the 1.8 height, so the capsule's bottom sits at the object's origin and a
        // position of y = 0 means feet on the ground.
        cc->center = {0, 0.9f, 0};
        pilot = p->AddComponent<TestPilot>();
        walker = p->AddComponent<Walker>();
        eng::GameObject* root = world->CreateObject("CameraRoot");
        look = root->AddComponent<TestLook>();
        eng::GameObject* cam = world->CreateObject("Camera", root->transform());
        cam->AddComponent<render::Camera>();
        rig = cam->AddComponent<CameraRig>();
        rig->thirdPerson = false;
        rig->playerObj = p;
        // The weapons hang under the camera, which hangs under CameraRoot, so they follow the
        // view. The rig test reads its pivot from that same parent.
        eng::GameObject* ws = world->CreateObject("Weapons", cam->transform());
        set = ws->AddComponent<WeaponSet>();
        rig->weaponObj = ws;
        walker->rig = rig;
        unarmed = AddWeapon(0, 100);
        unarmed->unarmed = true;
        knife = AddWeapon(1, 25);
        // The blow lands 0.2 s after Fire(), so the knife test waits 0.3 s before it counts hits.
        knife->meleeSwingDelay = 0.2f;
        knife->damage = 50.f;
        knife->fireRate = 0.5f;
        pistol = AddWeapon(2, 56);
        pistol->haveWeapon = true;
        pistol->damage = 25.f;
        pistol->fireRate = 0.25f;
        // No spread keeps each shot on the line of aim, so a dummy straight ahead is hit every
        // time.
        pistol->spread = 0.f;
        // A full magazine of 8 with 10 in reserve allows one full reload (10 - 8 = 2) and then one
        // of only 2 rounds.
        pistol->bulletsPerMag = pistol->bulletsPerReload = pistol->bulletsLeft = 8;
        pistol->ammo = 10;
        pistol->automatic = false;
        pistol->reloadTime = 1.f;
        // Slot 4 is created before slot 3, so the tests also need the set to find a weapon by its
        // slot and not by its place among the children.
        rifle = AddWeapon(4, 58);
        rifle->spread = 0.f;
        shotgun = AddWeapon(3, 57);
        shotgun->bulletsPerMag = 6;
        // One round per reload step, where the pistol takes 8. From 3 of 6 the shotgun needs three
        // steps.
        shotgun->bulletsPerReload = 1;
        shotgun->bulletsLeft = 3;
        shotgun->ammo = 10;
        shotgun->reloadTime = 1.f;
        set->currentWeapon = 2;
        p->SetActive(true);
        Step(2);
    }
    // Leaves everything but slot and kind at the weapon's defaults. haveWeapon is not set here, so
    // a test that needs the weapon must set it or go through SelectWeapon.
    Weapon* AddWeapon(int slot, int kind) {
        auto* w = world->CreateObject("W" + std::to_string(slot), set->transform())->AddComponent<Weapon>();
        w->slot = slot;
        w->inventoryKind = kind;
        return w;
    }
    // With onParent the collider goes on a child named Head while the Dummy stays on the body, so
    // a hit counts only if the weapon looks up from the collider to its parent.
    Dummy* DummyAt(eng::Vec3 pos, bool onParent = false) {
        eng::GameObject* body = world->CreateObject("Dummy");
        body->transform()->setPosition(pos);
        eng::GameObject* part = onParent ? world->CreateObject("Head", body->transform()) : body;
        part->transform()->setLocalScale({1, 2, 1});
        part->AddComponent<phys::BoxCollider>();
        return body->AddComponent<Dummy>();
    }
    // Set anew by SetUp for each test and never deleted here, as they point at components of
    // objects created in the world.
    TestPilot* pilot = nullptr;
    Walker* walker = nullptr;
    TestLook* look = nullptr;
    CameraRig* rig = nullptr;
    WeaponSet* set = nullptr;
    Weapon *unarmed = nullptr, *knife = nullptr, *pistol = nullptr, *rifle = nullptr, *shotgun = nullptr;
};

TEST_F(CharacterTest, AShotHitsTheHittableBehindTheColliderWithTheCameraAsAttacker) {
    Dummy* d = DummyAt({0, 1.6f, 10}, true);
    // The trigger is down for one step and then up, and the pistol is not automatic, so one round
    // leaves the magazine: 8 becomes 7.
    pilot->fireHold = true;
    Step(1);
    pilot->fireHold = false;
    Step(1);
    ASSERT_EQ(d->hits.size(), 1u);
    EXPECT_FLOAT_EQ(d->hits[0].damage, 25.f);
    EXPECT_EQ(d->hits[0].attacker, rig->transform());
    EXPECT_FALSE(d->hits[0].explosion);
    EXPECT_EQ(d->hits[0].kind, 56);
    EXPECT_EQ(pilot->hitReports, 1);
    EXPECT_EQ(pistol->bulletsLeft, 7);
    EXPECT_GT(look->recoilY, 0.f) << "the view kicks";
}

TEST_F(CharacterTest, FireRateMagazineAndReloadLimitTheShots) {
    pistol->automatic = true;  // hold the trigger
    pilot->fireHold = true;
    // At 0.25 s a shot, one second fires 4 of the 8 rounds. The next two seconds use up the other
    // 4, and the trigger still held on an empty magazine starts the reload.
    StepSeconds(1.f);
    EXPECT_EQ(pistol->bulletsLeft, 8 - 4) << "one shot per 0.25 s";
    StepSeconds(2.f);
    EXPECT_EQ(pistol->bulletsLeft, 0);
    pilot->fireHold = false;
    EXPECT_TRUE(pistol->reloading) << "an empty trigger pull reloads";
    // Just over the 1 s reload time. The reload finishes although the trigger is now up, and moves
    // 8 rounds from the reserve of 10.
    StepSeconds(1.1f);
    EXPECT_FALSE(pistol->reloading);
    EXPECT_EQ(pistol->bulletsLeft, 8);
    EXPECT_EQ(pistol->ammo, 2);
    pistol->bulletsLeft = 0;
    EXPECT_TRUE(pistol->Reload());
    StepSeconds(1.1f);
    EXPECT_EQ(pistol->bulletsLeft, 2) << "only the reserve that is left";
    EXPECT_EQ(pistol->ammo, 0);
    // The magazine holds 2 of 8 here, so it is the empty reserve and not a full magazine that
    // refuses the reload.
    EXPECT_FALSE(pistol->Reload()) << "no reserve";
}

TEST_F(CharacterTest, ShellByShellReloadAndTheReloadPressEdge) {
    set->SelectWeapon(3, 0);
    // Waits out the weapon switch, during which a weapon does not fire.
    StepSeconds(0.5f);
    pilot->reloadPress = true;  // held for a second, as the HUD's pulse does
    // One shell is in by now (3 + 1 = 4). By 1.1 s all three are, which leaves 10 - 3 = 7 in
    // reserve. The press is still held then, and must not start another reload.
    StepSeconds(0.4f);
    EXPECT_EQ(shotgun->bulletsLeft, 4);
    StepSeconds(0.7f);
    EXPECT_EQ(shotgun->bulletsLeft, 6);
    EXPECT_EQ(shotgun->ammo, 7);
    EXPECT_FALSE(shotgun->reloading);
}

TEST_F(CharacterTest, KnifeSwingHitsWithinReachOnly) {
    set->SelectWeapon(1, 0);
    StepSeconds(0.5f);
    Dummy* near = DummyAt({0, 1.6f, 1.8f});
    // True means the swing began, not that it hit: the second swing below also returns true and
    // strikes nothing.
    ASSERT_TRUE(knife->Fire());
    StepSeconds(0.3f);
    ASSERT_EQ(near->hits.size(), 1u);
    EXPECT_FLOAT_EQ(near->hits[0].damage, 50.f);
    EXPECT_EQ(near->hits[0].kind, 25);
    near->transform()->setPosition({0, 1.6f, 5.f});
    // With the 0.3 s above, 0.8 s have passed since the first swing, more than the knife's 0.5 s
    // fire rate, so the next swing is allowed.
    StepSeconds(0.5f);
    ASSERT_TRUE(knife->Fire());
    StepSeconds(0.3f);
    EXPECT_EQ(near->hits.size(), 1u);
}

TEST_F(CharacterTest, SelectingGivesAmmunitionAndNextPreviousSkipUnownedSlots) {
    // Select() refuses a weapon the player lacks, while SelectWeapon() hands it over with
    // ammunition and then switches to it.
    EXPECT_FALSE(set->Select(4)) << "not owned";
    set->SelectWeapon(4, 30);
    EXPECT_EQ(set->currentWeapon, 4);
    // 90 is the reserve the rifle has by default, since SetUp leaves its ammo alone. The 30 is
    // added to it.
    EXPECT_EQ(rifle->ammo, 90 + 30);
    set->SelectWeapon(4, 1000);
    EXPECT_EQ(rifle->ammo, rifle->maxAmmo) << "capped";
    // Only slots 2 and 4 are owned, so next and previous alternate between them. No step runs
    // between the calls, so a switch in progress must not block the next one.
    set->SelectNext();
    EXPECT_EQ(set->currentWeapon, 2) << "wraps past the unowned slots and bare hands";
    set->SelectNext();
    EXPECT_EQ(set->currentWeapon, 4);
    set->SelectPrevious();
    EXPECT_EQ(set->currentWeapon, 2);
    set->SelectPrevious();
    EXPECT_EQ(set->currentWeapon, 4) << "bare hands skipped backwards too";
    // A held next button switches once.
    pilot->selectNextPress = true;
    // If each of the ten updates switched, the even count would end back on slot 4. Ending on 2
    // shows that the held press counted once.
    Step(10);
    pilot->selectNextPress = false;
    EXPECT_EQ(set->currentWeapon, 2);
    // With nothing else owned, bare hands come up.
    set->GetWeapon(2)->haveWeapon = set->GetWeapon(4)->haveWeapon = false;
    set->SelectNext();
    EXPECT_EQ(set->currentWeapon, 0);
    // A slot with no weapon is reported in the log.
    set->SelectWeapon(12, 5);
    EXPECT_TRUE(eng::Log::Seen("no weapon in slot 12"));
}

TEST_F(CharacterTest, SwitchingLowersTheWeaponsForAMoment) {
    set->SelectWeapon(4, 0);
    // The flag is up as soon as the call returns, before any step, so there is no moment in which
    // the new weapon can fire early.
    EXPECT_TRUE(set->switching);
    EXPECT_FALSE(rifle->Fire());
    StepSeconds(0.4f);
    EXPECT_FALSE(set->switching);
    EXPECT_TRUE(rifle->Fire());
}

TEST_F(CharacterTest, GrenadesAreCappedThrownOnReleaseAndBlastHittables) {
    // The count is held between 0 and maxGrenades: -5 ends at 0 and 50 ends at the maximum.
    set->SetGrenade(-5);
    EXPECT_EQ(set->grenades, 0);
    EXPECT_FALSE(set->ThrowGrenade());
    set->SetGrenade(50);
    EXPECT_EQ(set->grenades, set->maxGrenades);
    set->grenades = 1;
    // Shortened so that the 0.7 s wait after the throw covers the blast.
    set->grenadeFuse = 0.5f;
    Dummy* d = DummyAt({0, 1.f, 2.5f});
    pilot->grenadeHold = true;
    Step(2);
    EXPECT_EQ(set->grenades, 1) << "thrown on release";
    pilot->grenadeHold = false;
    Step(1);
    EXPECT_EQ(set->grenades, 0);
    StepSeconds(0.7f);
    ASSERT_EQ(d->hits.size(), 1u);
    EXPECT_TRUE(d->hits[0].explosion);
    // 52 is the number of HE_Grenade in Generic::InventoryType. The blast reports that kind and
    // not the kind of the weapon in hand.
    EXPECT_EQ(d->hits[0].kind, 52);
    EXPECT_GT(d->hits[0].damage, 0.f);
}

TEST_F(CharacterTest, SprintingHoldsFireAndCancelSprintClearsTheRequest) {
    pilot->sprintHold = true;
    pilot->moveY = 1.f;
    Step(2);
    EXPECT_TRUE(walker->sprintActive);
    EXPECT_TRUE(walker->hideWeapon);
    // The weapon is hidden during a sprint, so a held trigger must leave all 8 rounds in the
    // magazine.
    pilot->fireHold = true;
    Step(2);
    EXPECT_EQ(pistol->bulletsLeft, 8);
    pilot->fireHold = false;
    // The test never releases sprintHold itself. The walker clears it in the input record,
    // otherwise the sprint would start again on the next update.
    walker->StopMoving();
    Step(1);
    EXPECT_FALSE(walker->sprintActive);
    EXPECT_FALSE(pilot->sprintHold);
    EXPECT_GE(walker->lastSprintTime, 0.f);
}

TEST_F(CharacterTest, CrouchAndProneToggleOnEachPress) {
    pilot->crouchHold = true;
    Step(5);
    EXPECT_TRUE(walker->crouched);
    pilot->crouchHold = false;
    // A step with the button up is needed before the later crouch press, which would otherwise not
    // count as a new one.
    Step(1);
    EXPECT_TRUE(walker->crouched) << "a toggle, not a hold";
    EXPECT_FLOAT_EQ(walker->GetComponent<phys::CharacterController>()->height, walker->crouchHeight);
    // Prone replaces crouch directly and crouch replaces prone, so the two flags are never both
    // set here.
    pilot->proneHold = true;
    Step(1);
    pilot->proneHold = false;
    EXPECT_TRUE(walker->prone);
    EXPECT_FALSE(walker->crouched);
    pilot->crouchHold = true;
    Step(1);
    pilot->crouchHold = false;
    Step(1);
    EXPECT_TRUE(walker->crouched);
    EXPECT_FALSE(walker->prone);
}

TEST_F(CharacterTest, WalkerMovesAlongTheLookYawAtItsSpeedTimesTheMultiplier) {
    // A yaw of 90 degrees turns forward from +z to +x, so the walk must show in x and leave z
    // alone.
    look->originalRotation = eng::Quat::Euler(0, 90, 0);  // facing +x
    pilot->moveY = 1.f;
    walker->speedMult = 0.5f;
    eng::Vec3 start = walker->transform()->position();
    StepSeconds(1.f);
    eng::Vec3 d = walker->transform()->position() - start;
    // 2 units in one second at a multiplier of 0.5 means a full speed of about 4.
    EXPECT_NEAR(d.x, 2.f, 0.15f);
    EXPECT_NEAR(d.z, 0.f, 0.05f);
    // moveY stays at 1, so only canMove holds the walker in place.
    walker->canMove = false;
    start = walker->transform()->position();
    StepSeconds(0.5f);
    EXPECT_NEAR((walker->transform()->position() - start).Magnitude(), 0.f, 0.01f);
}

TEST_F(CharacterTest, JumpLeavesTheGroundAndLands) {
    // Gives the walker time to settle, since the jump has to start from the ground.
    Step(10);
    ASSERT_TRUE(walker->grounded);
    pilot->jumpPress = true;
    StepSeconds(0.2f);
    pilot->jumpPress = false;
    EXPECT_GT(walker->transform()->position().y, 0.5f);
    StepSeconds(1.f);
    EXPECT_TRUE(walker->grounded);
    EXPECT_NEAR(walker->transform()->position().y, 0.f, 0.1f);
}

TEST_F(CharacterTest, RigPlacesTheCameraAtTheEyesOrBehindTheShoulder) {
    Step(1);
    eng::Vec3 eyes = walker->transform()->position() + eng::Vec3(0, walker->EyeHeight(), 0);
    EXPECT_LT((rig->transform()->position() - eyes).Magnitude(), 0.05f);
    rig->thirdPerson = true;
    // Without the shoulder offset the distance from pivot to camera is the boom length alone:
    // zoomDistance 3 + currentDistance 0.5 = 3.5.
    rig->offset = {0, 0};
    rig->zoomDistance = 3.f;
    rig->currentDistance = 0.5f;
    Step(1);
    EXPECT_TRUE(look->thirdPerson) << "the rig tells the look";
    eng::Vec3 pivot = rig->transform()->parent()->position();
    EXPECT_NEAR((rig->transform()->position() - pivot).Magnitude(), 3.5f, 0.05f);
    EXPECT_LT(rig->transform()->position().z, pivot.z) << "behind, looking forward";
}

TEST_F(CharacterTest, RocketLauncherFiresAProjectileThroughTheHook) {
    // Static because On() is a plain function and cannot reach the test's ordinary locals. It is
    // reset on the next line so that a repeated run in one process starts from 0.
    static int fired = 0;
    fired = 0;
    struct Listener {
        static void On(eng::GameObject* p, Weapon* w) { fired += p && w ? 1 : 0; }
    };
    Weapon::projectileFired.Add(&Listener::On);
    Weapon* rpg = AddWeapon(8, 20);
    auto prefab = std::make_unique<eng::Prefab>();
    prefab->name = "TestRocket";
    prefab->root = {{"name", "Rocket"}, {"components", nlohmann::json::array({{{"type", "MeshRenderer"}, {"fields", {{"mesh", "rocket"}}}}})}};
    // The weapon gets a bare pointer while the unique_ptr above keeps ownership, so the prefab has
    // to outlive the Fire() call.
    rpg->projectilePrefab = prefab.get();
    rpg->bulletsLeft = 1;
    set->SelectWeapon(8, 2);
    StepSeconds(0.5f);
    EXPECT_TRUE(rpg->Fire());
    EXPECT_EQ(fired, 1);
    EXPECT_NE(world->Find("Rocket"), nullptr);
    // projectileFired belongs to the class and not to one weapon, so a listener left in it would
    // still be called in later tests.
    Weapon::projectileFired.Remove(&Listener::On);
}

TEST_F(CharacterTest, FaderAndPainOverlayFadeOverTheirTimes) {
    eng::GameObject* o = world->CreateObject("Fade");
    auto* img = o->AddComponent<ui::Image>();
    auto* fader = o->AddComponent<LevelFader>();
    // This fade starts at the given colour and clears: alpha 1 is down to 0.5 at 0.75 s of 1.5 s
    // and reaches 0 before 1.6 s.
    fader->FadeIn(eng::Color(0, 0, 0, 1), 1.5f);
    StepSeconds(0.75f);
    EXPECT_NEAR(img->color.a, 0.5f, 0.03f);
    StepSeconds(0.85f);
    EXPECT_FALSE(fader->fading);
    EXPECT_NEAR(img->color.a, 0.f, 1e-4);
    eng::GameObject* po = world->CreateObject("Pain");
    auto* pimg = po->AddComponent<ui::Image>();
    auto* pain = po->AddComponent<PainOverlay>();
    // The overlay's FadeIn goes the other way first: it rises to the given alpha of 0.4 over 0.75
    // s and then falls back to 0 by itself within about as long again.
    pain->FadeIn(eng::Color(1, 0, 0, 0.4f), 0.75f);
    StepSeconds(0.76f);
    EXPECT_NEAR(pimg->color.a, 0.4f, 0.02f);
    StepSeconds(0.7f);
    EXPECT_NEAR(pimg->color.a, 0.f, 0.02f);
}
