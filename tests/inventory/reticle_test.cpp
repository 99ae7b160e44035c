// The crosshair over a pickup, and which soldiers the knife can strike from behind.
#include "enemy/enemy.h"
#include "inventory_fixture.h"
#include "platform/character/weapons.h"
#include "player/aiming_helpers.h"

namespace invtest {
namespace {

TEST_F(InventoryTest, TheReticleOverAPickupSaysWhatAPickWouldDo) {
    FPSPlayerAim aim;
    aim.pickupReticle = ui::sprites::Get("circle");
    aim.swapReticle = ui::sprites::Get("arrow");
    aim.noPickupReticle = ui::sprites::Get("crosshair");
    // A sprite that none of the aim's three reticles uses, so the result tells which rule made the
    // choice.
    ui::Sprite* own = ui::sprites::Get("health");
    PickUpItem* box = Spawn("PickupBox")->GetComponent<PickUpItem>();
    box->reticle = own;

    // A full weapon set: every slot owned.
    eng::GameObject* setObj = world->CreateObject("Weapons");
    auto* set = setObj->AddComponent<character::WeaponSet>();
    auto* gun = world->CreateObject("Gun", setObj->transform())->AddComponent<character::Weapon>();
    // The only weapon in the set is owned, which makes the set full. Without this a slot would be
    // free and no swap would be needed.
    gun->haveWeapon = true;
    // Whether the player already has a weapon is read from its record. That is the only difference
    // between the M4 and M1911 cases, which use the same full set.
    Rec(InventoryType::M4).picked = false;
    Rec(InventoryType::M1911).picked = true;

    struct Case {
        const char* what;
        std::vector<InventoryType> contents;
        bool ownReticle;
        // Null means that no full set is in the way, so a new weapon shows the pickup's own
        // reticle.
        const character::WeaponSet* weapons;
        ui::Sprite* expected;
    };
    const Case cases[] = {
        {"supplies", {InventoryType::Health, InventoryType::Drinks}, true, set, own},
        {"a new weapon, set full", {InventoryType::M4}, true, set, aim.swapReticle},
        {"a new weapon, room left", {InventoryType::M4}, true, nullptr, own},
        {"a weapon already had", {InventoryType::M1911}, true, set, own},
        {"no own reticle", {InventoryType::Health}, false, set, aim.pickupReticle},
        {"nothing left", {}, true, set, aim.noPickupReticle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->pickUpItems = c.contents;
        // One box serves all the cases, so its reticle is set or cleared each time along with its
        // contents.
        box->reticle = c.ownReticle ? own : nullptr;
        EXPECT_EQ(aim.ChooseReticle(box, c.weapons), c.expected);
    }
    EXPECT_EQ(aim.ChooseReticle(nullptr, set), aim.pickupReticle) << "an object tagged Usable";
    // With swapping switched off, the M4 over a full set, which gave the swap reticle in the
    // table, falls back to the pickup's own.
    aim.useSwapReticle = false;
    box->pickUpItems = {InventoryType::M4};
    box->reticle = own;
    EXPECT_EQ(aim.ChooseReticle(box, set), own);
}

TEST_F(InventoryTest, OnlyALiveSoldierWithHisBackToTheAttackerCanBeBackstabbed) {
    eng::GameObject* go = world->CreateObject("Soldier");
    // Inactive before the component is added, so the soldier's own behaviour does not start and
    // cannot move or turn him.
    go->SetActive(false);
    auto* soldier = go->AddComponent<Corventa::AI::Enemy>();
    go->transform()->setPosition({0, 0, 0});  // facing +z
    struct Case { eng::Vec3 attacker; bool dead; bool backstab; };
    // He stands at the origin facing +z, so a negative z is behind him. The attacker at (0.5, -1)
    // is about 27 degrees off his back and still counts, while the one at his side, slightly in
    // front, does not. The last case repeats the first position with a dead soldier.
    for (Case c : {Case{{0, 0, -1.5f}, false, true}, Case{{0.5f, 0, -1}, false, true}, Case{{0, 0, 1.5f}, false, false},
                   Case{{1.5f, 0, 0.3f}, false, false}, Case{{0, 0, -1.5f}, true, false}}) {
        soldier->isDied = c.dead;
        EXPECT_EQ(soldier->CanBeBackstabbed(c.attacker), c.backstab)
            << c.attacker.x << "," << c.attacker.z << (c.dead ? " dead" : "");
    }
}

}  // namespace
}  // namespace invtest
