/*
 * Makes the inventory's types known to the engine by name and installs the loader for
 * InventoryDetail assets. One call does everything, and later calls return at once.
 */
#include "inventory/register.h"

#include "inventory/collision_detector.h"
#include "inventory/inventory_detail.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "inventory/inventory_item.h"
#include "inventory/inventory_system.h"
#include "inventory/pick_up_item.h"
#include "inventory/player_inventory_action.h"
#include "inventory/player_outfit.h"
#include "inventory/slot_grid.h"
#include "platform/engine/assets.h"

void RegisterInventoryTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    using namespace Corventa::Inventory;
    // The strings are the names the types are registered under, so each must keep its exact
    // spelling, AniamtionStateBehavior included, wherever it is referred to by name.
    eng::Registry::RegisterComponent<InventorySystem>("InventorySystem");
    eng::Registry::RegisterComponent<InventoryItem>("InventoryItem");
    eng::Registry::RegisterComponent<PickUpItem>("PickUpItem");
    eng::Registry::RegisterComponent<SlotGrid>("SlotGrid");
    eng::Registry::RegisterComponent<CollisionDetector>("CollisionDetector");
    eng::Registry::RegisterComponent<PlayerInventoryAction>("PlayerInventoryAction");
    eng::Registry::RegisterComponent<Corventa::Player::AniamtionStateBehavior>("AniamtionStateBehavior");
    eng::Registry::RegisterComponent<Corventa::Player::PlayerOutfit>("PlayerOutfit");
    eng::Registry::RegisterComponent<Corventa::Player::PartGroup>("PartGroup");
    eng::Registry::RegisterDataAsset<InventoryDetail>("InventoryDetail");
    // The name becomes a path, so "Items" reads assets/Items.json. OnLoaded runs before the asset
    // is returned; if loading gives null or another type, the cast yields null and the result is
    // passed on as it is.
    eng::Assets::SetLoader<InventoryDetail>([](const std::string& name) {
        auto a = eng::Registry::LoadDataAsset(name, eng::Content::Path("assets/" + name + ".json"));
        if (auto* d = dynamic_cast<InventoryDetail*>(a.get())) d->OnLoaded();
        return a;
    });
}
