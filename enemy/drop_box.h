#pragma once
// The mystery box a dead enemy leaves, until the world pickup takes over this role: it keeps the
// two item kinds it was given and shows itself. Picking up is the world pickup's business.
#include <vector>

#include <boost/describe.hpp>

#include "core/enums.h"
#include "enemy/ragdoll_settings.h"
#include "platform/engine/object.h"

namespace Corventa::AI {

class DropBox : public eng::Component, public IDropPickup {
public:
    std::vector<Generic::InventoryType> pickUpItems;
    Inventory::ModelType modelType = Inventory::ModelType::MysteryBox;

    void SetPickUpItem(const std::vector<Generic::InventoryType>& inventoryList,
                       Inventory::ModelType model) override {
        pickUpItems = inventoryList;
        modelType = model;
        gameObject()->SetActive(true);
    }

    BOOST_DESCRIBE_CLASS(DropBox, (), (pickUpItems, modelType), (), ())
};

}  // namespace Corventa::AI
