#include "inventory/pick_up_item.h"

#include <algorithm>

#include "inventory/inventory_item.h"
#include "inventory/inventory_system.h"
#include "platform/engine/world.h"

namespace Corventa::Inventory {

using Generic::InventoryType;

void PickUpItem::SetPickUpItem(const std::vector<InventoryType>& inventoryList, ModelType model) {
    // A pooled pickup comes back with the slots of its last use (or none): start afresh.
    DropSlots();
    pickUpItems.assign(inventoryList.begin(), inventoryList.end());
    modelType = model;
    pickedObject = nullptr;
    isCreated = false;
    gameObject()->SetActive(true);
    ShowItem();
}

void PickUpItem::OnEnable() { ShowItem(); }

void PickUpItem::OnDisable() {
    // Deactivated (emptied, or the level ends): no more picks reach this pickup.
    Listen(false);
    inside_ = false;
}

void PickUpItem::OnDestroy() { DropSlots(); }

void PickUpItem::ShowItem() {
    for (auto& m : models)
        if (eng::GameObject* go = m.get()) go->SetActive(false);
    if (modelType != ModelType::Weapon) {
        const size_t i = size_t(modelType);
        if (i < models.size())
            if (eng::GameObject* go = models[i].get()) go->SetActive(true);
        return;
    }
    for (InventoryType t : pickUpItems)
        for (Item& it : totalItems)
            if (it.type == t)
                if (eng::GameObject* go = it.itemObject.get()) go->SetActive(true);
}

void PickUpItem::CreatList() {
    if (isCreated) return;
    isCreated = true;
    ShowItem();
    DropSlots();
    InventorySystem* inv = InventorySystem::Instance();
    for (InventoryType t : pickUpItems) pickUpList.push_back(inv ? inv->getPickItem(t) : nullptr);
}

void PickUpItem::DropSlots() {
    for (auto& r : pickUpList)
        if (eng::GameObject* go = r.get(); go && !go->isDestroying()) eng::Destroy(go);
    pickUpList.clear();
}

void PickUpItem::Listen(bool on) {
    if (on == listening_) return;
    listening_ = on;
    if (on) InventorySystem::ItemPick.Add<&PickUpItem::Picked>(this);
    else InventorySystem::ItemPick.Remove<&PickUpItem::Picked>(this);
}

void PickUpItem::PickUpItemUI(bool isActive) {
    // The list is made on entry only: the exit the physics sends when an emptied pickup is
    // deactivated must not make it again.
    if (isActive) CreatList();
    inside_ = isActive;
    for (auto& r : pickUpList)
        if (eng::GameObject* go = r.get(); go && !go->isDestroying()) go->SetActive(isActive);
    Listen(isActive && isActiveAndEnabled());
}

void PickUpItem::Picked(InventoryType type, float) {
    auto it = std::find(pickUpItems.begin(), pickUpItems.end(), type);
    if (it == pickUpItems.end()) return;
    const size_t i = size_t(it - pickUpItems.begin());
    pickUpItems.erase(it);
    if (i < pickUpList.size()) {
        // The slot that was pressed destroys itself; one of another pickup holding the same kind
        // goes with the kind.
        if (eng::GameObject* go = pickUpList[i].get()) {
            auto* slot = go->GetComponent<InventoryItem>();
            if (!go->isDestroying() && !(slot && slot->spent())) eng::Destroy(go);
        }
        pickUpList.erase(pickUpList.begin() + std::ptrdiff_t(i));
    }
    if (modelType == ModelType::Weapon) {
        // A second pick inside one effect would leave the first weapon's model lying there.
        if (eng::GameObject* prev = pickedObject.get()) prev->SetActive(false);
        pickedObject = nullptr;
        for (Item& item : totalItems)
            if (item.type == type && item.itemObject) {
                pickedObject = item.itemObject;
                break;
            }
    }
    if (effect_) StopRoutine(effect_);
    effect_ = StartRoutine(Effect());
}

eng::Routine PickUpItem::Effect() {
    if (eng::GameObject* p = particle.get()) p->SetActive(true);
    co_await eng::WaitSeconds(0.5f);
    if (eng::GameObject* o = pickedObject.get()) o->SetActive(false);
    co_await eng::WaitSeconds(0.5f);
    if (eng::GameObject* p = particle.get()) p->SetActive(false);
    effect_ = {};
    if (pickUpItems.empty()) {
        isCreated = false;
        gameObject()->SetActive(false);
    }
}

bool PickUpItem::OffersUnownedWeapon() const {
    InventorySystem* inv = InventorySystem::Instance();
    InventoryDetail* records = inv ? inv->inventoryDetail : nullptr;
    if (!records) return false;
    bool anyWeapon = false, allOwned = true;
    for (Generic::InventoryType t : pickUpItems) {
        if (!IsWeapon(t)) continue;
        anyWeapon = true;
        const Details* d = records->getCurrentDetail(t);
        allOwned = allOwned && d && (d->picked || d->purchased);
    }
    return anyWeapon && !allOwned;
}

}  // namespace Corventa::Inventory
