// What using an item does to the player: vitals, level counters, grenades and dressing.
#include "core/game_controller.h"
#include "inventory_fixture.h"
#include "player/fps_player.h"
#include "inventory/player_inventory_action.h"
#include "player/input_control.h"
#include "inventory/player_outfit.h"

namespace invtest {
namespace {

// Tests the effects without the inventory canvas: a use is raised through the static event and
// reaches the PlayerInventoryAction on a player put together here. The body parts are empty
// objects, since only their active flags are read.
class ItemEffectsTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterInventoryTypes();
        InventorySystem::ItemUse.Clear();
        InventorySystem::ItemPick.Clear();
        hub = world->CreateObject("Hub")->AddComponent<Corventa::GameController>();
        hub->gameData = eng::Assets::Get<Corventa::Controller::GameData>("GameData");
        eng::GameObject* p = world->CreateObject("Player");
        // The player stays inactive until its fields and parts are filled in, so its components do
        // not start on half-set data.
        p->SetActive(false);
        player = p->AddComponent<FPSPlayer>();
        player->removePrefabRoot = false;
        player->maximumHitPoints = 100;
        action = p->AddComponent<PlayerInventoryAction>();
        for (const char* n : {"Legs", "LegsFeet", "Feet", "PantModel", "BootsModel", "SandalsModel"})
            parts[n] = world->CreateObject(n);
        action->onlyLegs = parts["Legs"];
        action->legsFoot = parts["LegsFeet"];
        action->onlyFoot = parts["Feet"];
        // Each entry gives a name, a kind, a model and the kinds it replaces. Boots and sandals
        // name each other, so putting on either one takes off the other.
        action->itemsList = {{"Pant", InventoryType::Pant, parts["PantModel"], {InventoryType::BoxerPant}},
                             {"Boots", InventoryType::Boots, parts["BootsModel"], {InventoryType::Sandals}},
                             {"Sandals", InventoryType::Sandals, parts["SandalsModel"], {InventoryType::Boots}}};
        p->SetActive(true);
        hub->fpsPlayer = player;
        Step();
    }
    void TearDown() override {
        InventorySystem::ItemUse.Clear();
        InventorySystem::ItemPick.Clear();
        GameTest::TearDown();
    }
    static void Use(InventoryType t, float a) { InventorySystem::OnInventoryItemUse(t, a); }
    // The order is legs only, legs with feet, feet only; the expected tuples below read the same
    // way.
    std::tuple<bool, bool, bool> Skin() {
        return {parts["Legs"]->activeSelf(), parts["LegsFeet"]->activeSelf(), parts["Feet"]->activeSelf()};
    }
    Corventa::GameController* hub = nullptr;
    FPSPlayer* player = nullptr;
    PlayerInventoryAction* action = nullptr;
    std::map<std::string, eng::GameObject*> parts;
};

TEST_F(ItemEffectsTest, VitalsAndCountersFollowTheItemUsed) {
    // The setup never assigns ivAction, so the link has to be made by the game code as the player
    // starts.
    EXPECT_EQ(hub->ivAction.get(), action);
    // 80 + 25 would be 105, so the cap at 100 shows.
    player->hitPoints = 80;
    Use(InventoryType::Health, 25);
    EXPECT_FLOAT_EQ(player->hitPoints, 100) << "capped at the maximum";
    // Thirst and hunger are needs: a drink or a meal lowers them. The first drink takes 50 to 20,
    // and the second would give -10 but stops at 0.
    player->thirstPoints = 50;
    Use(InventoryType::Drinks, 30);
    EXPECT_FLOAT_EQ(player->thirstPoints, 20);
    Use(InventoryType::Drinks, 30);
    EXPECT_FLOAT_EQ(player->thirstPoints, 0) << "never below 0";
    player->hungerPoints = 40;
    Use(InventoryType::Foods, 30);
    EXPECT_FLOAT_EQ(player->hungerPoints, 10);
    Use(InventoryType::Shield, 60);
    // The second use comes with no step in between, so the times add up to 60 + 60 = 120 instead
    // of starting again at 60.
    Use(InventoryType::Shield, 60);
    EXPECT_TRUE(player->isShield);
    EXPECT_FLOAT_EQ(player->shieldTotalTime, 120) << "a running shield is lengthened";
    // The counters live in a loaded asset and may not start at 0, so the checks compare with the
    // values read here.
    const int bombs = hub->gameData->_data.hasBomb, kits = hub->gameData->_data.hasDefuseKit;
    Use(InventoryType::Bomb, 1.9f);
    Use(InventoryType::DefuseKit, 2);
    EXPECT_EQ(hub->gameData->_data.hasBomb, bombs + 1) << "a count drops the fraction";
    EXPECT_EQ(hub->gameData->_data.hasDefuseKit, kits + 2);
    // Cleared first, so that the use is seen to leave it false and the pick alone to set it.
    hub->gameData->_data.hasLockKey = false;
    Use(InventoryType::LockKey, 1);
    EXPECT_FALSE(hub->gameData->_data.hasLockKey) << "the key works on pick-up, not use";
    InventorySystem::OnInventoryItemPick(InventoryType::LockKey, 1);
    EXPECT_TRUE(hub->gameData->_data.hasLockKey);
    // The flashlight and the armor must leave health as it is, unlike the medkit above.
    const float hp = player->hitPoints;
    Use(InventoryType::FlashLight, 1);
    Use(InventoryType::Armor, 1);
    EXPECT_FLOAT_EQ(player->hitPoints, hp);
}

// The three skin objects stand for what clothing leaves bare. Leg wear hides the legs and foot
// wear the feet, and the action picks the one object that fits, or none when both are covered.
TEST_F(ItemEffectsTest, DressingSwitchesPartsAndTheBareSkinFollowsLegAndFootWear) {
    EXPECT_EQ(Skin(), std::make_tuple(true, true, true)) << "nothing changed before the first item";
    // Dressing uses amount 0, so health stays out of it until the last checks.
    Use(InventoryType::Sandals, 0);
    EXPECT_EQ(Skin(), std::make_tuple(false, true, false)) << "boxers and sandals: legs and feet";
    Use(InventoryType::Pant, 0);
    EXPECT_EQ(Skin(), std::make_tuple(false, false, true)) << "pants and sandals: feet only";
    EXPECT_TRUE(parts["PantModel"]->activeSelf());
    Use(InventoryType::Boots, 0);
    // Pants cover the legs and boots the feet, so no bare part is left to show.
    EXPECT_EQ(Skin(), std::make_tuple(false, false, false));
    EXPECT_FALSE(parts["SandalsModel"]->activeSelf()) << "boots replace sandals";
    player->hitPoints = 50;
    // There is no Helmet entry in itemsList, so its amount of 10 is not added to health either.
    Use(InventoryType::Helmet, 10);
    EXPECT_FLOAT_EQ(player->hitPoints, 50) << "a kind the player has no part for does nothing";
    // The boots are already on, yet the use still adds its amount: 50 + 10 = 60.
    Use(InventoryType::Boots, 10);
    EXPECT_FLOAT_EQ(player->hitPoints, 60) << "wearing adds its amount to health";
}

}  // namespace
}  // namespace invtest

namespace invtest {
namespace {

// The player prefab's own parts: made by code on the figure's bones, switched by use.
TEST_F(InventoryTest, ThePlayersModelWearsWhatIsUsedAndShowsTheDrinkWhileDrinking) {
    eng::GameObject* root = Spawn("Player");
    ASSERT_NE(root, nullptr);
    Step(3);
    auto* action = world->FindObjectOfType<PlayerInventoryAction>();
    ASSERT_NE(action, nullptr);
    // The hub was made before this player, so the test hands it the player's input control.
    hub->inputControl = world->FindObjectOfType<InputControl>();
    ASSERT_GE(action->itemsList.size(), 14u);
    auto* pant = action->GetCurrentItem(InventoryType::Pant);
    ASSERT_NE(pant, nullptr);
    EXPECT_FALSE(pant->itemObject->activeSelf());
    InventorySystem::OnInventoryItemUse(InventoryType::Pant, 0);
    EXPECT_TRUE(pant->itemObject->activeSelf());
    int shown = 0;
    // The item's own object is one piece, and PartGroup holds the others that must switch with it.
    // Adding up the flags counts the active ones.
    for (auto& r : pant->itemObject->GetComponent<Corventa::Player::PartGroup>()->others) shown += r->activeSelf();
    EXPECT_EQ(shown, 3) << "the other leg pieces follow";
    // Here the replacement comes from the prefab's own item list, not from entries written in the
    // test.
    InventorySystem::OnInventoryItemUse(InventoryType::Trouser, 0);
    EXPECT_FALSE(pant->itemObject->activeSelf()) << "trousers replace pants";

    ASSERT_TRUE(action->drinkModel);
    EXPECT_FALSE(action->drinkModel->activeSelf());
    InventorySystem::OnInventoryItemUse(InventoryType::Drinks, 10);
    // Ten steps let the drink animation begin, so the model is checked in the middle of it.
    Step(10);
    EXPECT_TRUE(action->drinkModel->activeSelf()) << "shown while the drink animation plays";
    // Four seconds outlast the animation, after which the model has to hide again without another
    // use.
    StepSeconds(4.f);
    EXPECT_FALSE(action->drinkModel->activeSelf());
}

}  // namespace
}  // namespace invtest
