// The whole road in the wave level: an enemy killed, its drop walked onto, a medkit and a weapon
// picked through the pickup panel's buttons, the medkit used from the inventory screen (health
// rises), the weapon equipped, and after a restart of the game both are still there.
#include <algorithm>

#include "app/autoplay.h"
#include "app/register_all.h"
#include "core/game_controller.h"
#include "enemy/damage_manager.h"
#include "enemy/enemy.h"
#include "hud/dialog.h"
#include "hud/rfps_ui_controller.h"
#include "inventory_fixture.h"
#include "missions/key_system.h"
#include "platform/character/weapons.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/register.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"
#include "player/fps_player.h"

namespace invtest {
namespace {

using namespace Corventa;

class LevelFlowTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        nav::RegisterNavigationTypes();
        RegisterInventoryTypes();
        InventorySystem::ItemPick.Clear();
        InventorySystem::ItemUse.Clear();
        StartGame();
    }
    void TearDown() override {
        world.reset();
        nav::NavMesh::Clear();
        tween::CancelEverything();
        GameTest::TearDown();
    }
    // A start of the game: nothing kept in memory but what stored settings hold.
    void StartGame(bool withControls = false) {
        world.reset();
        tween::CancelEverything();
        eng::Assets::Clear();
        eng::StoredSettings::Close();
        world = std::make_unique<eng::World>();
        if (withControls) {
            app::InstallAllSystems(*world);  // the widgets' event system too, as the game runs
        } else {
            world->AddSystem(std::make_unique<phys::PhysicsSystem>());
            world->AddSystem(std::make_unique<nav::NavigationSystem>());
            tween::AddTweenSystem(*world);
        }
        ASSERT_TRUE(world->LoadSceneNow("Gameplay"));
        hub = GameController::Instance();
        inv = InventorySystem::Instance();
        ASSERT_NE(inv, nullptr);
        Step(2);
        // START, as the player presses it: the fight waits for the briefing.
        if (RFPSUIController* hud = hub ? hub->uiController.get() : nullptr)
            if (hud->startMessage) hud->startMessage->StartMission();
    }
    InventoryItem* Slot(const char* path) {
        eng::GameObject* go = world->FindAny(path);
        return go && !go->isDestroying() ? go->GetComponent<InventoryItem>() : nullptr;
    }
    GameController* hub = nullptr;
    InventorySystem* inv = nullptr;
};

TEST_F(LevelFlowTest, AKilledEnemysDropIsPickedUsedAndKeptAfterARestart) {
    FPSPlayer* fps = hub->fpsPlayer.get();
    ASSERT_NE(fps, nullptr);
    fps->invulnerable = true;
    const float medkitsBefore = inv->inventoryDetail->getCurrentDetail(InventoryType::Health)->amount;

    // Wait for a soldier and shoot him in the head until he falls; he drops a medkit and an M4.
    AI::Enemy* enemy = nullptr;
    for (int f = 0; f < 60 * 40 && !enemy; ++f) {
        Step();
        auto all = world->FindObjectsOfType<AI::Enemy>();
        if (!all.empty()) enemy = all.front();
    }
    ASSERT_NE(enemy, nullptr) << "no soldier came";
    enemy->onDeathDropList = {InventoryType::Health, InventoryType::M4, InventoryType::Health};
    auto* head = enemy->transform()->Find("Hips/Spine/Head/HeadHit")->gameObject()->GetComponent<AI::DamageManager>();
    for (int i = 0; i < 20 && !enemy->isDied; ++i) {
        head->ApplyDamage(40.f, fps->transform(), false, InventoryType::M1911);
        Step();
    }
    ASSERT_TRUE(enemy->isDied);

    PickUpItem* drop = nullptr;
    for (int f = 0; f < 60 * 6 && !drop; ++f) {
        Step();
        for (PickUpItem* p : world->FindObjectsOfType<PickUpItem>())
            if (p->modelType == ModelType::MysteryBox && p->pickUpItems.size() == 2 &&
                std::count(p->pickUpItems.begin(), p->pickUpItems.end(), InventoryType::M4))
                drop = p;
    }
    ASSERT_NE(drop, nullptr) << "the ragdoll dropped no pickup";

    // Walk onto it: the pickup panel offers both.
    fps->transform()->setPosition(drop->transform()->position() + eng::Vec3{0, 0.1f, 0});
    Step(3);
    InventoryItem* medSlot = Slot("Inventory/PickupPanel/Slots/Health");
    InventoryItem* gunSlot = Slot("Inventory/PickupPanel/Slots/M4");
    ASSERT_TRUE(medSlot && gunSlot && medSlot->gameObject()->activeInHierarchy());
    ASSERT_TRUE(medSlot->Button()->Click());
    Step();
    ASSERT_TRUE(gunSlot->Button()->Click());
    Step();
    EXPECT_FLOAT_EQ(inv->inventoryDetail->getCurrentDetail(InventoryType::Health)->amount, medkitsBefore + 25);
    StepSeconds(1.2f);
    EXPECT_FALSE(drop->gameObject()->activeSelf()) << "the emptied drop went back to the pool";

    // The BAG button opens the inventory; the medkit heals, the M4 is equipped and joins the bar.
    fps->hitPoints = 40;
    ASSERT_TRUE(world->Find("HUD/Inventory")->GetComponent<ui::Button>()->Click());
    Step();
    ASSERT_TRUE(inv->IsInventoryShown());
    ASSERT_TRUE(Slot("Inventory/Screen/Groups/Kits/List/Health")->Button()->Click());
    EXPECT_FLOAT_EQ(fps->hitPoints, 65);
    ASSERT_TRUE(Slot("Inventory/Screen/Groups/Weapon/List/M4")->Button()->Click());
    Step();
    EXPECT_FALSE(inv->IsInventoryShown());
    auto* weapons = world->FindObjectOfType<character::WeaponSet>();
    ASSERT_NE(weapons, nullptr);
    EXPECT_EQ(weapons->currentWeapon, 6);
    EXPECT_NE(Slot("Inventory/QuickBar/M4"), nullptr);
    const float medkitsLeft = inv->inventoryDetail->getCurrentDetail(InventoryType::Health)->amount;

    StartGame();
    Details* med = inv->inventoryDetail->getCurrentDetail(InventoryType::Health);
    Details* m4 = inv->inventoryDetail->getCurrentDetail(InventoryType::M4);
    EXPECT_FLOAT_EQ(med->amount, medkitsLeft);
    EXPECT_TRUE(m4->picked);
    EXPECT_NE(Slot("Inventory/Screen/Groups/Kits/List/Health"), nullptr);
    EXPECT_NE(Slot("Inventory/Screen/Groups/Weapon/List/M4"), nullptr) << "the picked weapon is gone after a restart";
    EXPECT_EQ(Slot("Inventory/QuickBar/M4"), nullptr) << "the quick bar starts empty";
}

// Keyboard or gamepad: the focus moves between the inventory's slots and submit uses the one
// focused, as a tap would.
TEST_F(LevelFlowTest, FocusMovesBetweenSlotsAndSubmitUsesTheFocusedOne) {
    StartGame(true);
    FPSPlayer* fps = hub->fpsPlayer.get();
    fps->hitPoints = 40;
    fps->regenerateHealth = false;
    inv->ShowPlayerInventory();
    Step(2);
    ui::EventSystem* es = ui::EventSystem::Current();
    ASSERT_NE(es, nullptr);
    eng::GameObject* health = world->FindAny("Inventory/Screen/Groups/Kits/List/Health");
    eng::GameObject* pistol = world->FindAny("Inventory/Screen/Groups/Weapon/List/M1911");
    ASSERT_TRUE(health && pistol);
    es->SetSelectedGameObject(pistol);
    // From the weapons on the left, the kits on the right are reached by moving right.
    for (int i = 0; i < 6 && es->currentSelectedGameObject() != health; ++i) es->Navigate(ui::MoveDirection::Right);
    ASSERT_EQ(es->currentSelectedGameObject(), health);
    es->Submit();
    EXPECT_FLOAT_EQ(fps->hitPoints, 65);
}

// Hurt and without a medkit, the autopilot walks to the supply box ahead, takes what it offers
// through the pickup panel and uses the medkit from the inventory screen.
TEST_F(LevelFlowTest, TheAutopilotFetchesAndUsesAMedkitWhenHurt) {
    StartGame(true);
    FPSPlayer* fps = hub->fpsPlayer.get();
    fps->invulnerable = true;
    fps->regenerateHealth = false;
    fps->hitPoints = 30;
    inv->inventoryDetail->getCurrentDetail(InventoryType::Health)->amount = 0;
    app::Autopilot pilot;
    bool healed = false;
    for (int f = 0; f < 60 * 20 && !healed; ++f) {
        pilot.Tick();
        Step();
        if (fps->hitPoints < 30) fps->hitPoints = 30;  // the fight goes on around it
        healed = fps->hitPoints >= 55;
    }
    EXPECT_TRUE(healed) << "health " << fps->hitPoints;
    EXPECT_TRUE(eng::Log::Seen("autopilot: picked Health"));
    EXPECT_TRUE(eng::Log::Seen("autopilot: used a medkit"));
}

// The shed in the wave level: its key lies in the corner as a pickup; picked through the pickup
// panel it opens the shed's door. The key belongs to the level: played again, the level starts
// without it and the door asks for it.
TEST_F(LevelFlowTest, TheShedsKeyIsPickedUpOpensTheDoorAndStaysWithItsLevel) {
    FPSPlayer* fps = hub->fpsPlayer.get();
    ASSERT_NE(fps, nullptr);
    fps->invulnerable = true;
    ASSERT_FALSE(hub->gameData->HasKey());
    eng::GameObject* key = world->FindAny("Key Shed/Key");
    ASSERT_NE(key, nullptr);
    fps->transform()->setPosition(key->transform()->position() + eng::Vec3{0, 0.1f, 0});
    Step(3);
    InventoryItem* keySlot = Slot("Inventory/PickupPanel/Slots/LockKey");
    ASSERT_TRUE(keySlot && keySlot->gameObject()->activeInHierarchy()) << "the key is offered";
    ASSERT_TRUE(keySlot->Button()->Click());
    Step();
    EXPECT_TRUE(hub->gameData->HasKey());

    auto* door = world->FindAny("Key Shed/Door")->GetComponent<KeySystem>();
    ASSERT_NE(door, nullptr);
    RFPSUIController* hud = hub->uiController.get();
    ASSERT_TRUE(hud && hud->genericButton);
    fps->transform()->setPosition(door->transform()->position() + eng::Vec3{0, -1.0f, 0});
    Step(5);
    EXPECT_TRUE(hud->genericButton->gameObject()->activeSelf()) << "the open button, no dialog";
    RFPSUIController::onClick.Raise();
    StepSeconds(3.f);
    EXPECT_TRUE(door->isOpen);

    // Played again (the level data asset lives on), as the completed or failed panel replays.
    Controller::GameData* data = hub->gameData;
    ASSERT_TRUE(world->LoadSceneNow("Gameplay"));
    Step(2);
    hub = GameController::Instance();
    ASSERT_EQ(hub->gameData, data);
    EXPECT_FALSE(data->HasKey()) << "the key stays with the level it was found in";
    fps = hub->fpsPlayer.get();
    fps->invulnerable = true;
    door = world->FindAny("Key Shed/Door")->GetComponent<KeySystem>();
    fps->transform()->setPosition(door->transform()->position() + eng::Vec3{0, -1.0f, 0});
    Step(5);
    Controller::Dialog* dialog = Controller::Dialog::Instance();
    ASSERT_TRUE(dialog && dialog->currentDialogBox);
    EXPECT_EQ(dialog->currentDialogBox->headingText->text, "Don't have Key");
    EXPECT_FALSE(door->isOpen);
}

}  // namespace
}  // namespace invtest
