#pragma once
// What a dead enemy's ragdoll hands its drop to: a pooled world pickup that takes the item kinds
// and its look, then shows itself. The inventory's pickup implements it; the enemy only knows this.
#include <vector>

#include "core/enums.h"

namespace Corventa::AI {

class IDropPickup {
public:
    virtual ~IDropPickup() = default;
    // Replaces whatever the pickup held before (a pooled pickup comes back empty) and activates it.
    virtual void SetPickUpItem(const std::vector<Generic::InventoryType>& inventoryList,
                               Inventory::ModelType modelType) = 0;
};

}  // namespace Corventa::AI
