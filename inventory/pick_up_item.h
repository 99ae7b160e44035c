#pragma once
// A pickup lying in the level: a box, a bag, a mystery box or weapons on the ground, holding a
// list of item kinds. While the player stands in it, one pickup slot per kind shows on the
// inventory's pickup panel; each pick removes that kind and plays a short effect; the last pick
// deactivates the pickup (a pooled one thereby goes back to its pool).
//
// Slots are made on the player's first entry only (never on an exit, which the physics also sends
// when the pickup is deactivated) and are thrown away when the pool hands the pickup out again
// with new contents, so a pooled pickup can be emptied and returned any number of times.
#include <vector>

#include <boost/describe.hpp>

#include "core/drop_pickup.h"
#include "core/pickup_target.h"
#include "core/enums.h"
#include "core/sprite.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace Corventa::Inventory {

class PickUpItem : public eng::Component, public AI::IDropPickup, public IPickupTarget {
public:
    using ModelType = Inventory::ModelType;
    struct Item {
        std::string name;
        Generic::InventoryType type = Generic::InventoryType::None;
        eng::Ref<eng::GameObject> itemObject;  // the weapon model lying in the pickup
        BOOST_DESCRIBE_CLASS(Item, (), (name, type, itemObject), (), ())
    };

    ModelType modelType = ModelType::Box;
    std::vector<eng::Ref<eng::GameObject>> models;   // entry modelType shows for Box, Bag, MysteryBox
    eng::Ref<eng::GameObject> particle;              // the pick effect
    std::vector<Generic::InventoryType> pickUpItems;  // the contents, in order
    std::vector<Item> totalItems;                    // weapon models a Weapon pickup can show
    eng::Ref<eng::GameObject> pickedObject;          // the weapon model to hide after a pick
    std::vector<eng::Ref<eng::GameObject>> pickUpList;  // pickup slots, parallel to pickUpItems
    bool isCreated = false;
    Corventa::Sprite* reticle = nullptr;  // the crosshair while the player looks at it (optional)

    // Gives the pickup new contents and look (a pooled drop), forgets old slots, activates it.
    void SetPickUpItem(const std::vector<Generic::InventoryType>& inventoryList, ModelType modelType) override;
    // The player entered (true) or left (false).
    void PickUpItemUI(bool isActive);
    // ItemPick handler while the player is inside.
    void Picked(Generic::InventoryType type, float ammount);
    void ShowItem();
    void CreatList();
    bool playerInside() const { return inside_; }

    // What the player's reticle needs of it.
    Sprite* OwnReticle() const override { return reticle; }
    bool NothingLeft() const override { return pickUpItems.empty(); }
    bool OffersUnownedWeapon() const override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(PickUpItem, (),
                         (modelType, models, particle, pickUpItems, totalItems, pickedObject, isCreated, reticle), (), ())

private:
    eng::Routine Effect();
    void DropSlots();
    void Listen(bool on);
    eng::RoutineHandle effect_;
    bool inside_ = false;
    bool listening_ = false;
};

}  // namespace Corventa::Inventory
