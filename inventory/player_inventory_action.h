#pragma once
// Item effects on the player: listens to the inventory's item events and equips weapons, hands
// out grenades, heals, feeds and waters the player, starts the shield, adds bombs and defuse kits
// to the level's counters, and dresses the player's model (each clothing kind switches its part
// on, the parts it replaces off, and the bare-skin parts follow the lower-body and foot wear).
// Every pick also plays the player's pick-up animation; the lock key works on pick-up.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "core/enums.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace Corventa::Inventory {

class PlayerInventoryAction : public eng::Component {
public:
    struct PlayerItem {
        std::string name;
        Generic::InventoryType type = Generic::InventoryType::None;
        eng::Ref<eng::GameObject> itemObject;             // the part on the player's model
        std::vector<Generic::InventoryType> similarTypes;  // the kinds this one replaces
        BOOST_DESCRIBE_CLASS(PlayerItem, (), (name, type, itemObject, similarTypes), (), ())
    };

    Generic::InventoryType lowerBodyType = Generic::InventoryType::BoxerPant;
    Generic::InventoryType footType = Generic::InventoryType::None;
    PlayerItem* currentItem = nullptr;  // the clothing record applied last (in itemsList)
    std::vector<PlayerItem> itemsList;
    eng::Ref<eng::GameObject> onlyLegs, legsFoot, onlyFoot;  // bare-skin parts
    eng::Ref<eng::GameObject> drinkModel;                     // optional

    // ItemUse handler; ammount becomes a count by dropping its fraction where a count is meant.
    void InventoryAction(Generic::InventoryType type, float ammount);
    // ItemPick handler.
    void InventoryAdd(Generic::InventoryType type, float ammount);
    PlayerItem* GetCurrentItem(Generic::InventoryType type);
    void DeActiveSimilarList(const std::vector<Generic::InventoryType>& types);
    void LowerBody(Generic::InventoryType type);
    void Foot(Generic::InventoryType type);
    void GameSetActive(bool legs, bool legFoot, bool foot);
    void OnPlayerDrinkModel(bool isActive);

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(PlayerInventoryAction, (),
                         (lowerBodyType, footType, itemsList, onlyLegs, legsFoot, onlyFoot, drinkModel), (), ())

private:
    void Dress(Generic::InventoryType type, float ammount);
    void SetSkin();
};

}  // namespace Corventa::Inventory

namespace Corventa::Player {

// On the player's animated model: shows the drink model while the state named `stateName`
// plays, when `animationType` is "Drink".
class AniamtionStateBehavior : public eng::Component {
public:
    std::string animationType = "Drink";
    std::string stateName = "DrinkWater";  // the animator state it watches

    void AnimationAction(bool has);
    void Start() override;

    BOOST_DESCRIBE_CLASS(AniamtionStateBehavior, (), (animationType, stateName), (), ())
};

}  // namespace Corventa::Player
