// World pickups: the player's contact routing, the pickup panel, pooled drops and weapon crates.
#include "core/game_controller.h"
#include "enemy/pooling_manager.h"
#include "platform/engine/alloc_counter.h"
#include "inventory_fixture.h"
#include "platform/physics/character_controller.h"
#include "inventory/collision_detector.h"
#include "player/input_control.h"

namespace invtest {
namespace {

// Every test here builds on a ground and a player capsule that starts at z = -20, while the
// pickups are mostly spawned near z = 5. Contacts come from the physics as the capsule is moved,
// so the panel changes only after a step; the last test skips the physics and calls the detector
// directly.
class PickupTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        Ground();
        playerObj = world->CreateObject("Player");
        playerObj->layer = 11;
        playerObj->transform()->setPosition({0, 0.1f, -20});
        // A height of 1.8 around a centre at 0.9 puts the capsule between 0 and 1.8 above the
        // object's position, so the position is the player's feet.
        auto* cc = playerObj->AddComponent<phys::CharacterController>();
        cc->center = {0, 0.9f, 0};
        cc->height = 1.8f;
        detector = playerObj->AddComponent<CollisionDetector>();
    }
    // Walks the player's capsule to a point (the physics reports the trigger contacts).
    void WalkTo(eng::Vec3 p) {
        // The player is set down at the point without crossing the ground between, so nothing on
        // the way is touched. The steps that follow let the contacts be reported and the panel
        // react before a test reads it.
        playerObj->transform()->setPosition(p + eng::Vec3{0, 0.1f, 0});
        Step(3);
    }
    // Kinds come out in slot order, so comparing the result checks the order of the panel as well
    // as its contents.
    std::vector<InventoryType> PanelKinds() {
        std::vector<InventoryType> out;
        for (InventoryItem* s : PanelSlots()) out.push_back(s->getType());
        return out;
    }
    eng::GameObject* playerObj = nullptr;
    CollisionDetector* detector = nullptr;
};

TEST_F(PickupTest, WalkingIntoABoxShowsItsKindsAndEachTapTakesOne) {
    eng::GameObject* box = Spawn("PickupBox", {0, 0, 5});
    auto* pick = box->GetComponent<PickUpItem>();
    pick->pickUpItems = {InventoryType::Health, InventoryType::Drinks};
    // The player is still 25 units away, so the panel must stay empty although the box is already
    // filled.
    Step();
    EXPECT_TRUE(PanelSlots().empty());
    EXPECT_TRUE(box->transform()->Find("Box")->gameObject()->activeSelf());
    EXPECT_FALSE(box->transform()->Find("Bag")->gameObject()->activeSelf());

    WalkTo({0, 0, 5});
    ASSERT_EQ(PanelKinds(), (std::vector<InventoryType>{InventoryType::Health, InventoryType::Drinks}));
    EXPECT_EQ(PanelSlots()[0]->itemDetail.ammountText->text, "25") << "the pickup quantity";
    // The stock is copied before the click, because the check below compares against the value
    // from before the pick.
    const float health = Rec(InventoryType::Health).amount;
    Button(PanelSlots()[0])->Click();
    // After this step the Health slot is gone and Drinks has moved up to index 0, which the later
    // click on the first slot relies on.
    Step();
    EXPECT_FLOAT_EQ(Rec(InventoryType::Health).amount, health + 25);
    EXPECT_EQ(PanelKinds(), std::vector<InventoryType>{InventoryType::Drinks});

    WalkTo({0, 0, -20});
    EXPECT_TRUE(PanelSlots().empty()) << "leaving hides the slots";
    // Coming back must show only what is left: the Health already taken may not reappear, and
    // Drinks may not be listed twice.
    WalkTo({0, 0, 5});
    EXPECT_EQ(PanelKinds(), std::vector<InventoryType>{InventoryType::Drinks}) << "no new slots on re-entry";
    Button(PanelSlots()[0])->Click();
    // The two waits bracket the one-second delay: at 0.5 s the box is still there, at 0.5 + 0.6 =
    // 1.1 s it must be gone.
    StepSeconds(0.5f);
    EXPECT_TRUE(box->activeSelf());
    StepSeconds(0.6f);
    EXPECT_FALSE(box->activeSelf()) << "empty: gone a second after the last pick";
    EXPECT_TRUE(PanelSlots().empty());
}

TEST_F(PickupTest, ASlotPressedTwiceInOneFrameAddsTheItemOnce) {
    eng::GameObject* box = Spawn("PickupBox", {0, 0, 5});
    box->GetComponent<PickUpItem>()->pickUpItems = {InventoryType::Foods};
    WalkTo({0, 0, 5});
    ASSERT_EQ(PanelSlots().size(), 1u);
    // The slot is held in a variable and no step runs between the three presses, so they all reach
    // the same slot within one frame.
    InventoryItem* slot = PanelSlots()[0];
    slot->Add();
    slot->Add();
    Button(slot)->Click();
    // This is the whole stock, not a difference: one pick gives 30, while a second one counted
    // would push it higher.
    EXPECT_FLOAT_EQ(Rec(InventoryType::Foods).amount, 30);
}

TEST_F(PickupTest, OnePickReachesEveryPickupThePlayerStandsIn) {
    eng::GameObject* a = Spawn("PickupBox", {0, 0, 5});
    // Only 0.3 units from the first pickup, so the capsule stands in both at once.
    eng::GameObject* b = Spawn("PickupBag", {0.3f, 0, 5});
    a->GetComponent<PickUpItem>()->pickUpItems = {InventoryType::Health};
    b->GetComponent<PickUpItem>()->pickUpItems = {InventoryType::Health, InventoryType::Foods};
    WalkTo({0, 0, 5});
    // One slot from the first pickup and two from the second. Health is listed twice, and a single
    // press must clear both of its slots.
    ASSERT_EQ(PanelSlots().size(), 3u);
    Button(PanelSlots()[0])->Click();
    Step();
    EXPECT_EQ(PanelKinds(), std::vector<InventoryType>{InventoryType::Foods});
    // The panel alone could hide a stale entry, so the second pickup's own list is checked too.
    EXPECT_TRUE(b->GetComponent<PickUpItem>()->pickUpItems == std::vector<InventoryType>{InventoryType::Foods});
}

TEST_F(PickupTest, APooledDropCanBeEmptiedAndReturnedAgainAndAgain) {
    eng::GameObject* poolObj = world->CreateObject("ObjectPool");
    // The object stays inactive until its pool entry is complete. Activating it earlier would let
    // the manager wake up with an empty list.
    poolObj->SetActive(false);
    auto* pool = poolObj->AddComponent<Corventa::AI::PoolingManager>();
    Corventa::AI::PoolingManager::PoolObject drops;
    drops.typeOfObject = Corventa::AI::PoolObjectType::PickUpItem;
    drops.prefab = eng::Assets::Get<eng::Prefab>("PickupMysteryBox");
    // With one pooled object, getting the same pointer on each round shows that the emptied pickup
    // really was returned.
    drops.numberOfPool = 1;
    pool->pools.push_back(drops);
    poolObj->SetActive(true);
    eng::GameObject* first = nullptr;
    const std::vector<std::vector<InventoryType>> contents = {
        {InventoryType::Health, InventoryType::Drinks},
        {InventoryType::Foods, InventoryType::Shield},
        {InventoryType::HE_Grenade, InventoryType::Health}};
    for (size_t use = 0; use < contents.size(); ++use) {
        SCOPED_TRACE(use);
        // The drop is placed where the last one was, so the player must have walked away at the
        // end of the previous round for a new contact to be reported.
        eng::GameObject* go = pool->getPoolGameObject(Corventa::AI::PoolObjectType::PickUpItem, {0, 0, 5}, {});
        ASSERT_NE(go, nullptr);
        if (!first) first = go;
        EXPECT_EQ(go, first) << "the emptied pickup went back to its pool";
        go->GetComponent<Corventa::AI::IDropPickup>()->SetPickUpItem(contents[use], Corventa::Inventory::ModelType::MysteryBox);
        EXPECT_TRUE(go->transform()->Find("MysteryBox")->gameObject()->activeSelf());
        WalkTo({0, 0, 5});
        ASSERT_EQ(PanelKinds(), contents[use]);
        // Both presses go to index 0: the step between them removes the first slot and moves the
        // second one up. In round one that takes Health, then Drinks.
        Button(PanelSlots()[0])->Click();
        Step();
        Button(PanelSlots()[0])->Click();
        // Longer than the one-second delay after which an emptied pickup disappears.
        StepSeconds(1.2f);
        EXPECT_FALSE(go->activeSelf());
        // The player leaves a pickup that is already inactive. That late exit must neither bring
        // slots back nor leave entries in the pickup's list for its next use.
        WalkTo({0, 0, -20});
        EXPECT_TRUE(PanelSlots().empty());
        EXPECT_TRUE(go->GetComponent<PickUpItem>()->pickUpList.empty()) << "no list made on the exit";
    }
}

// A soldier's death in a crowded fight hands a pooled pickup its drop: once the pool is warm,
// that takes nothing from the heap (the frame budget of the big fights counts on it).
TEST_F(PickupTest, HandingOutAWarmPooledDropAllocatesNothing) {
    eng::GameObject* poolObj = world->CreateObject("ObjectPool");
    poolObj->SetActive(false);
    auto* pool = poolObj->AddComponent<Corventa::AI::PoolingManager>();
    Corventa::AI::PoolingManager::PoolObject drops;
    drops.typeOfObject = Corventa::AI::PoolObjectType::PickUpItem;
    drops.prefab = eng::Assets::Get<eng::Prefab>("PickupMysteryBox");
    drops.numberOfPool = 2;
    pool->pools.push_back(drops);
    poolObj->SetActive(true);
    // Built once outside the cycle, so that the test's own vector does not count as an allocation
    // of the game.
    const std::vector<InventoryType> kinds = {InventoryType::Health, InventoryType::Shield};
    auto cycle = [&](int i) {
        // The drop appears at x = 0, 1 or 2 and z = 10, far from the player at z = -20, so the
        // panel plays no part in what is measured.
        eng::GameObject* go = pool->getPoolGameObject(Corventa::AI::PoolObjectType::PickUpItem,
                                                      {float(i % 3), 0, 10}, {});
        go->GetComponent<Corventa::AI::IDropPickup>()->SetPickUpItem(kinds, Corventa::Inventory::ModelType::MysteryBox);
        Step();
        go->SetActive(false);  // as an emptied pickup does
        Step();
    };
    eng::Log::SetCapture(false);  // kept log lines are the test's, not the game's
    // Four unmeasured rounds use the x positions 0, 1, 2, 0, so each position has been visited,
    // and buffers have had a chance to grow, before counting starts.
    for (int i = 0; i < 4; ++i) cycle(i);
    const uint64_t before = eng::AllocCounter::Allocations();
    for (int i = 0; i < 6; ++i) cycle(i);
    // The difference covers the six whole cycles, including both steps in each, so an allocation
    // made anywhere in the frame fails the test too.
    EXPECT_EQ(eng::AllocCounter::Allocations() - before, 0u);
}

TEST_F(PickupTest, WeaponCrateShowsItsWeaponsAndHidesEachPickedOne) {
    eng::GameObject* crate = Spawn("PickupWeaponCrate", {0, 0, 5});
    auto* pick = crate->GetComponent<PickUpItem>();
    pick->pickUpItems = {InventoryType::M4, InventoryType::MP5, InventoryType::ShotGun};
    // The contents were set after the crate was spawned, so the models have to be refreshed by
    // hand to match them.
    pick->ShowItem();
    auto model = [&](const char* n) { return crate->transform()->Find(std::string("Weapons/") + n)->gameObject(); };
    EXPECT_TRUE(model("M4")->activeSelf());
    EXPECT_TRUE(model("MP5")->activeSelf());
    EXPECT_FALSE(model("Sniper")->activeSelf());
    WalkTo({0, 0, 5});
    ASSERT_EQ(PanelSlots().size(), 3u);
    Button(PanelSlots()[0])->Click();
    StepSeconds(0.6f);
    EXPECT_FALSE(model("M4")->activeSelf());
    // Two quick picks: the first weapon's model goes too.
    Button(PanelSlots()[0])->Click();
    // This step moves ShotGun up to index 0, so the next click takes it only one frame after MP5.
    // Hiding the second model must not cancel the hiding of the first.
    Step();
    Button(PanelSlots()[0])->Click();
    StepSeconds(0.6f);
    EXPECT_FALSE(model("MP5")->activeSelf());
    EXPECT_FALSE(model("ShotGun")->activeSelf());
}

TEST_F(PickupTest, ThePoolHazardFailsTheLevelOnceAndTriggersStopSprinting) {
    int failed = 0;
    // Without this, a "Default" line logged earlier could satisfy the check at the end.
    eng::Log::ClearCaptured();
    eng::GameObject* hazard = world->CreateObject("Pool");
    hazard->layer = CollisionDetector::kDoorLayer;
    // The detector is called directly, with true for entering and false for leaving, so the hazard
    // needs no collider.
    detector->CollisionAction(hazard, true);
    EXPECT_TRUE(hub->levelEnded());
    failed = hub->isLevelEnded ? 1 : 0;
    // The flag is noted first and then cleared. Were it left set, a second failure caused by the
    // exit call could not be seen.
    hub->isLevelEnded = false;
    detector->CollisionAction(hazard, false);
    EXPECT_FALSE(hub->levelEnded()) << "leaving the hazard fails nothing more";
    EXPECT_EQ(failed, 1);

    auto* input = playerObj->AddComponent<InputControl>();
    hub->inputControl = input;
    input->sprintHold = true;
    // This object gets neither the hazard's name nor the door layer, so it falls to the detector's
    // default branch, which still has to release the sprint.
    eng::GameObject* other = world->CreateObject("Anything");
    detector->CollisionAction(other, true);
    EXPECT_FALSE(input->sprintHold);
    EXPECT_TRUE(eng::Log::Seen("Default"));
}

}  // namespace
}  // namespace invtest
