/*
 * Turns inventory events into changes on the player. While the component is enabled, ItemUse
 * reaches InventoryAction, whose switch passes the amount to the game controller, the player, the
 * input control or the level's data. Clothing goes on to Dress, which finds its record in
 * itemsList, swaps model parts and has SetSkin work out the bare skin from lowerBodyType and
 * footType. ItemPick reaches InventoryAdd. A second component hooks an animator state and comes
 * back through the controller's ivAction to switch the drink model.
 */
#include "inventory/player_inventory_action.h"

#include <algorithm>

#include "core/game_controller.h"
#include "inventory/inventory_system.h"
#include "platform/animation/animator.h"
#include "platform/character/weapons.h"
#include "platform/engine/log.h"
#include "player/fps_player.h"
#include "player/input_control.h"

namespace Corventa::Inventory {

using Generic::InventoryType;

namespace {
// This helper and the two below look their object up afresh on each call and give null while there
// is no GameController, so callers test the result and skip the effect.
FPSPlayer* Player() {
    GameController* gc = GameController::Instance();
    return gc ? gc->fpsPlayer.get() : nullptr;
}
InputControl* Input() {
    GameController* gc = GameController::Instance();
    return gc ? gc->inputControl.get() : nullptr;
}
Controller::GameData* Data() {
    GameController* gc = GameController::Instance();
    return gc ? gc->gameData : nullptr;
}
}  // namespace

// Only an empty ivAction is filled, so a component already registered there keeps its place. The
// two handlers added here must stay matched with the two removed in OnDisable, or events would go
// on reaching a disabled component.
void PlayerInventoryAction::OnEnable() {
    if (GameController* gc = GameController::Instance(); gc && !gc->ivAction) gc->ivAction = this;
    InventorySystem::ItemUse.Add<&PlayerInventoryAction::InventoryAction>(this);
    InventorySystem::ItemPick.Add<&PlayerInventoryAction::InventoryAdd>(this);
}

void PlayerInventoryAction::OnDisable() {
    InventorySystem::ItemUse.Remove<&PlayerInventoryAction::InventoryAction>(this);
    InventorySystem::ItemPick.Remove<&PlayerInventoryAction::InventoryAdd>(this);
}

void PlayerInventoryAction::InventoryAction(InventoryType type, float ammount) {
    GameController* gc = GameController::Instance();
    // Weapon slots count from 1 (Knife) to 8 (RPG_7) and have to agree with the numbering
    // ChangeWeapon uses.
    auto weapon = [&](int slot) {
        if (gc) gc->ChangeWeapon(slot, ammount);
    };
    switch (type) {
        case InventoryType::Knife: weapon(1); break;
        case InventoryType::M1911: weapon(2); break;
        case InventoryType::ShotGun: weapon(3); break;
        case InventoryType::MP5: weapon(4); break;
        case InventoryType::Ak47: weapon(5); break;
        case InventoryType::M4: weapon(6); break;
        case InventoryType::Sniper: weapon(7); break;
        case InventoryType::RPG_7: weapon(8); break;
        case InventoryType::HE_Grenade: {
            // The weapon set under the main camera comes first; the search of the whole world is
            // only a fallback, and is tried only when a world exists.
            character::WeaponSet* set = nullptr;
            if (gc && gc->mainCamera) set = gc->mainCamera->GetComponentInChildren<character::WeaponSet>(true);
            if (!set && eng::World::Exists()) set = eng::World::Get().FindObjectOfType<character::WeaponSet>();
            if (set) set->SetGrenade(int(ammount));
            break;
        }
        case InventoryType::Health:
            if (FPSPlayer* p = Player()) p->UpdateHealth(ammount);
            break;
        case InventoryType::Drinks:
            if (InputControl* in = Input()) in->DrinkAnimation();
            // Thirst and hunger take the amount with its sign flipped, unlike health: a drink with
            // ammount 25 calls UpdateThirst(-25).
            if (FPSPlayer* p = Player()) p->UpdateThirst(-ammount);
            break;
        case InventoryType::Foods:
            if (InputControl* in = Input()) in->DrinkAnimation();
            if (FPSPlayer* p = Player()) p->UpdateHunger(-ammount);
            break;
        case InventoryType::Shield:
            if (FPSPlayer* p = Player()) p->UseShield(ammount);
            break;
        case InventoryType::DefuseKit:
            if (auto* d = Data()) d->SetDefuseKit(int(ammount));
            break;
        case InventoryType::Bomb:
            if (auto* d = Data()) d->SetBomb(int(ammount));
            break;
        case InventoryType::BoxerPant: case InventoryType::Wig: case InventoryType::Cap:
        case InventoryType::Helmet: case InventoryType::Glasses: case InventoryType::Mask:
        case InventoryType::Pant: case InventoryType::Trouser: case InventoryType::Shirt:
        case InventoryType::Jacket: case InventoryType::Bag: case InventoryType::Sandals:
        case InventoryType::Boots: case InventoryType::Sneakers:
            Dress(type, ammount);
            break;
        default: break;  // FlashLight, Armor, LockKey, None: no effect on use
    }
}

// Runs for every pick, whatever the kind. The lock key has to be recorded here because using one
// falls into InventoryAction's default case.
void PlayerInventoryAction::InventoryAdd(InventoryType type, float) {
    if (InputControl* in = Input()) in->PickAnimation();
    if (type == InventoryType::LockKey)
        if (auto* d = Data()) d->_data.hasLockKey = true;
}

// The first record of the kind wins; null means the kind has none. The pointer leads into
// itemsList, so growing or replacing that vector leaves it, and currentItem with it, dangling.
PlayerInventoryAction::PlayerItem* PlayerInventoryAction::GetCurrentItem(InventoryType type) {
    for (PlayerItem& it : itemsList)
        if (it.type == type) return &it;
    return nullptr;
}

void PlayerInventoryAction::DeActiveSimilarList(const std::vector<InventoryType>& types) {
    for (PlayerItem& it : itemsList)
        if (std::find(types.begin(), types.end(), it.type) != types.end())
            if (eng::GameObject* go = it.itemObject.get()) go->SetActive(false);
}

// A kind without a record in itemsList changes nothing at all: the return comes before the health
// update and before the skin is touched. For Pant with the records PlayerOutfit makes, the Pant
// part goes on, BoxerPant and Trouser go off, and LowerBody(Pant) then refreshes the skin.
void PlayerInventoryAction::Dress(InventoryType type, float ammount) {
    currentItem = GetCurrentItem(type);
    if (!currentItem) return;
    if (eng::GameObject* go = currentItem->itemObject.get()) go->SetActive(true);
    if (FPSPlayer* p = Player()) p->UpdateHealth(ammount);
    if (!currentItem->similarTypes.empty()) DeActiveSimilarList(currentItem->similarTypes);
    // Only lower-body and foot wear affect which bare skin shows; other clothing leaves the skin
    // parts as they are.
    switch (type) {
        case InventoryType::BoxerPant: case InventoryType::Pant: case InventoryType::Trouser: LowerBody(type); break;
        case InventoryType::Sandals: case InventoryType::Boots: case InventoryType::Sneakers: Foot(type); break;
        default: break;
    }
}

void PlayerInventoryAction::LowerBody(InventoryType type) {
    lowerBodyType = type;
    SetSkin();
}

void PlayerInventoryAction::Foot(InventoryType type) {
    footType = type;
    SetSkin();
}

// Picks at most one skin part from the two remembered kinds. Sandals do not count as shoes, so
// bare feet stay visible in them. BoxerPant with no footwear shows legsFoot, BoxerPant with Boots
// shows onlyLegs, Pant with Sandals shows onlyFoot, and Pant with Boots shows none.
void PlayerInventoryAction::SetSkin() {
    const bool shoes = footType == InventoryType::Boots || footType == InventoryType::Sneakers;
    if (lowerBodyType == InventoryType::BoxerPant) GameSetActive(shoes, !shoes, false);
    else GameSetActive(false, false, !shoes);
}

void PlayerInventoryAction::GameSetActive(bool legs, bool legFoot, bool foot) {
    if (eng::GameObject* go = onlyLegs.get()) go->SetActive(legs);
    if (eng::GameObject* go = legsFoot.get()) go->SetActive(legFoot);
    if (eng::GameObject* go = onlyFoot.get()) go->SetActive(foot);
}

void PlayerInventoryAction::OnPlayerDrinkModel(bool isActive) {
    if (eng::GameObject* go = drinkModel.get()) go->SetActive(isActive);
}

}  // namespace Corventa::Inventory

namespace Corventa::Player {

// stateName is handed over once, here, so changing it later does not move the hook. animationType
// is tested each time the hook fires. Without an Animator on the same object nothing is hooked.
void AniamtionStateBehavior::Start() {
    auto* animator = GetComponent<anim::Animator>();
    if (!animator) return;
    animator->AddStateHook(stateName, [this] { AnimationAction(true); }, [this] { AnimationAction(false); }, this);
}

void AniamtionStateBehavior::AnimationAction(bool has) {
    if (animationType != "Drink") return;
    eng::Log::Info("I am here");
    if (GameController* gc = GameController::Instance())
        if (Inventory::PlayerInventoryAction* a = gc->ivAction.get()) a->OnPlayerDrinkModel(has);
}

}  // namespace Corventa::Player
