/*
 * Listens to the item events and carries them through to the record asset, the slot lists and the
 * flying icon. OnEnable hooks the handlers and OnDisable unhooks them, so events reach this object
 * only between the two. AddItem and CheckPurchased share getItem to build missing slots, and used
 * weapons go on to SetShortInventory, whose places UseQuickSlot reads back from the screen. Icon
 * flights share one image and one clock, so a new flight replaces the running one.
 */
#include "inventory/inventory_system.h"

#include "core/level_events.h"

#include <algorithm>

#include "inventory/inventory_item.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/ui/graphic.h"

namespace Corventa::Inventory {

using Generic::InventoryType;

void InventorySystem::OnInventoryItemPick(InventoryType type, float ammount) {
    if (ItemPick.HasHandlers()) ItemPick.Raise(type, ammount);
}
void InventorySystem::OnInventoryItemUse(InventoryType type, float ammount) {
    if (ItemUse.HasHandlers()) ItemUse.Raise(type, ammount);
}
void InventorySystem::OnInventoryItemDrop(InventoryType type, float ammount) {
    if (ItemDrop.HasHandlers()) ItemDrop.Raise(type, ammount);
}

void InventorySystem::Awake() {
    if (!_instance) _instance = this;
    if (maxSelectedLenght < 1) {
        eng::Log::Warning("InventorySystem: maxSelectedLenght " + std::to_string(maxSelectedLenght) +
                          " is below 1; the quick bar holds 1");
        maxSelectedLenght = 1;
    }
    if (!ivButton && eng::World::Exists()) ivButton = eng::World::Get().FindAny("HUD/Inventory");
    if (auto* img = moveImage.get()) img->gameObject()->SetActive(false);
}

void InventorySystem::OnEnable() {
    // ItemDrop gets no handler here: the slot that raises it clears the record itself.
    ItemPick.Add<&InventorySystem::AddItem>(this);
    ItemUse.Add<&InventorySystem::InventoryItemUse>(this);
    LevelEvents::inventoryRequested.Add<&InventorySystem::ShowPlayerInventory>(this);  // the HUD's BAG
}

void InventorySystem::OnDisable() {
    ItemPick.Remove<&InventorySystem::AddItem>(this);
    ItemUse.Remove<&InventorySystem::InventoryItemUse>(this);
    LevelEvents::inventoryRequested.Remove<&InventorySystem::ShowPlayerInventory>(this);
}

void InventorySystem::Start() { CheckPurchased(); }

void InventorySystem::Update() {
    // The number keys use the quick bar's places, first on screen first.
    static constexpr const char* kQuick[] = {"quick1", "quick2", "quick3", "quick4"};
    // Key i maps to place i; with the default capacity of 2 the last two keys find no slot and do
    // nothing.
    for (int i = 0; i < 4; ++i)
        if (input::Input::GetButtonDown(kQuick[i])) UseQuickSlot(i);
}

void InventorySystem::LateUpdate() {
    if (eng::GameObject* header = pickUpHeader.get()) {
        // A spent pickup slot stays a child until the end of the frame, so slots being destroyed
        // do not count and the header goes with the last pick.
        bool any = false;
        if (eng::GameObject* panel = pickUpInventoryObj.get())
            for (eng::Transform* ch : panel->transform()->children())
                if (ch->gameObject()->activeSelf() && !ch->gameObject()->isDestroying()) { any = true; break; }
        if (header->activeSelf() != any) header->SetActive(any);
    }
    ui::Text* cash = cashText.get();
    // The text is rebuilt only for a changed balance while the screen is up; a change made while
    // it is hidden shows on the next opening. shownCash_ starts at -1 so that a first balance of 0
    // is written too.
    if (cash && menuManager && IsInventoryShown() && menuManager->GetTotalCashCount() != shownCash_) {
        shownCash_ = menuManager->GetTotalCashCount();
        cash->text = "Cash : " + std::to_string(shownCash_) + " $";
    }
}

void InventorySystem::CheckPurchased() {
    if (!inventoryDetail) {
        eng::Log::Error("InventorySystem: no item records (inventoryDetail)");
        return;
    }
    for (Details& d : inventoryDetail->ivList) {
        // A picked reusable item with amount 0 keeps its slot, and so does an owned item with none
        // left; a used-up item that is neither owned nor reusable is skipped.
        if (!d.purchased && d.amount <= 0 && !(d.isReuse && d.picked)) continue;
        d.picked = true;
        if (isAvailableInList(d.type)) continue;
        if (InventoryItem* slot = getItem(d.type)) playerInventoryItems.push_back(slot);
    }
}

InventorySystem::ivGroup* InventorySystem::getCurrentivGroup(Generic::InventoryGroup _type) {
    for (ivGroup& g : ivGroups)
        if (g.type == _type) return &g;
    return nullptr;
}

// Refs whose slot is gone are passed over, so a destroyed slot does not stop a new one from being
// made.
bool InventorySystem::isAvailableInList(InventoryType type) const {
    for (const auto& r : playerInventoryItems)
        if (const InventoryItem* s = r.get(); s && s->getType() == type) return true;
    return false;
}

// Makes a new slot on each successful call, so callers check isAvailableInList first and add the
// result to playerInventoryItems.
InventoryItem* InventorySystem::getItem(InventoryType type) {
    Details* d = inventoryDetail ? inventoryDetail->getCurrentDetail(type) : nullptr;
    if (!d) return nullptr;
    ivGroup* g = getCurrentivGroup(d->uiGroup);
    if (!g) {
        eng::Log::Error("Add Canvas Group Item Of :" + eng::EnumName(d->uiGroup));
        return nullptr;
    }
    if (!g->InstantiateObj) return nullptr;
    eng::GameObject* go = eng::World::Get().Instantiate(*g->InstantiateObj, g->uiParrent.get());
    go->name = eng::EnumName(type);
    auto* slot = go->GetComponent<InventoryItem>();
    if (!slot) return nullptr;
    go->transform()->setLocalScale({1, 1, 1});
    go->transform()->SetAsFirstSibling();
    go->SetActive(true);
    // This link lets the asset show, refresh and hide the slot when the record changes.
    d->inventoryItem = slot;
    slot->SetDetail(d);
    return slot;
}

eng::GameObject* InventorySystem::getPickItem(InventoryType type) {
    if (!pickObject) return nullptr;
    eng::GameObject* go = eng::World::Get().Instantiate(*pickObject, pickUpInventoryObj ? pickUpInventoryObj->transform() : nullptr);
    go->name = eng::EnumName(type);
    go->SetActive(false);
    if (auto* slot = go->GetComponent<InventoryItem>())
        if (Details* d = inventoryDetail ? inventoryDetail->getCurrentDetail(type) : nullptr) slot->SetPickDetail(d);
    return go;
}

void InventorySystem::AddItem(InventoryType _type, float ammount) {
    if (!inventoryDetail) return;
    // The slot is made before the stock changes, because PickItem shows and refreshes the slot
    // linked to the record.
    if (!isAvailableInList(_type))
        if (InventoryItem* slot = getItem(_type)) playerInventoryItems.push_back(slot);
    inventoryDetail->PickItem(_type, ammount);
    const eng::Vec2 p = input::Input::mousePosition();
    IconAnimation(eng::Vec3{p.x, p.y, 0}, _type);
}

void InventorySystem::InventoryItemUse(InventoryType type, float ammount) {
    if (!inventoryDetail) return;
    inventoryDetail->UseItem(type, ammount);
    if (IsWeapon(type)) {
        SetShortInventory(type);
        if (auto* screen = playerInventoryObj.get()) screen->SetActive(false);
    }
}

// A weapon already on the bar keeps its place. With capacity 2 and A then B on the bar, using C
// removes B and leaves A and C.
void InventorySystem::SetShortInventory(InventoryType type) {
    // Dead entries go first: the code below uses the refs without a null test, and the capacity is
    // meant for live slots.
    selectedItemList.erase(std::remove_if(selectedItemList.begin(), selectedItemList.end(),
                                          [](const eng::Ref<InventoryItem>& r) { return !r || r->spent(); }),
                           selectedItemList.end());
    for (const auto& r : selectedItemList)
        if (r->getType() == type) return;
    while (!selectedItemList.empty() && int(selectedItemList.size()) >= std::max(1, maxSelectedLenght)) {
        // The bar is full: the most recent entry (the last one added) gives its place.
        InventoryItem* last = selectedItemList.back().get();
        selectedItemList.pop_back();
        eng::Destroy(last->gameObject());
    }
    if (!selectedItemPrefab) return;
    eng::GameObject* go = eng::World::Get().Instantiate(*selectedItemPrefab, selectedCanvasTransform.get());
    go->name = eng::EnumName(type);
    auto* slot = go->GetComponent<InventoryItem>();
    if (!slot) return;
    // The record's inventoryItem is left alone here, so it keeps pointing to the slot on the
    // inventory screen.
    slot->SetDetail(inventoryDetail->getCurrentDetail(type));
    go->transform()->SetAsFirstSibling();
    selectedItemList.push_back(slot);
}

// Walks the children in screen order, the reverse of selectedItemList because new slots go in
// first: with A then B added, index 0 is B. Slots hidden or being destroyed take no number.
bool InventorySystem::UseQuickSlot(int index) {
    if (index < 0 || !selectedCanvasTransform) return false;
    int seen = 0;
    for (eng::Transform* ch : selectedCanvasTransform->children()) {
        auto* slot = ch->gameObject()->GetComponent<InventoryItem>();
        if (!slot || ch->gameObject()->isDestroying() || !ch->gameObject()->activeSelf()) continue;
        if (seen++ == index) {
            slot->QuickUse();
            return true;
        }
    }
    return false;
}

void InventorySystem::DirectUse(InventoryType type, float amount) { StartRoutine(DirectApply(type, amount)); }

// Type and amount are carried by value from the moment of the pick, and the inventory is looked up
// again after the wait.
eng::Routine InventorySystem::DirectApply(InventoryType type, float amount) {
    co_await eng::WaitSeconds(1.f);
    if (InventorySystem* inv = Instance()) inv->OnInventoryItemUse(type, amount);
}

void InventorySystem::ShowPlayerInventory() {
    if (auto* screen = playerInventoryObj.get()) screen->SetActive(!screen->activeSelf());
}

bool InventorySystem::IsInventoryShown() const {
    auto* screen = playerInventoryObj.get();
    return screen && screen->activeInHierarchy();
}

void InventorySystem::IconAnimation(eng::Vec3 _startPos, InventoryType type) {
    startPos = _startPos;
    if (eng::GameObject* b = ivButton.get()) endPos = b->transform()->position();
    Details* d = inventoryDetail ? inventoryDetail->getCurrentDetail(type) : nullptr;
    if (!d) return;
    if (auto* img = moveImage.get()) {
        img->sprite = d->ivSprite;
        img->SetNativeSize();
    }
    PlayAnimation();
}

void InventorySystem::IconAnimation(eng::Vec3 _startPos, eng::Vec3 _endPos, InventoryType type) {
    Details* d = inventoryDetail ? inventoryDetail->getCurrentDetail(type) : nullptr;
    if (!d) return;
    startPos = _startPos;
    endPos = _endPos;
    if (auto* img = moveImage.get()) {
        img->sprite = d->ivSprite;
        img->SetNativeSize();
    }
    PlayAnimation();
}

void InventorySystem::PlayAnimation() {
    ui::Image* img = moveImage.get();
    if (!img) return;
    img->gameObject()->SetActive(true);
    animTempTime = 0.f;
    // Two routines running together would both advance animTempTime and move the icon at twice the
    // speed.
    if (flight_) StopRoutine(flight_);
    flight_ = StartRoutine(Flight());
}

eng::Routine InventorySystem::Flight() {
    while (true) {
        ui::Image* img = moveImage.get();
        if (!img) co_return;
        animTempTime += eng::Time::deltaTime();
        // With moveSpeed 5, 0.1 s gives 0.5, halfway, and 0.2 s gives 1; the clamp keeps a long
        // frame from carrying the icon past endPos.
        const float t = std::clamp(animTempTime * moveSpeed, 0.f, 1.f);
        img->transform()->setPosition(startPos + (endPos - startPos) * t);
        co_await eng::NextFrame{};
        // Tested after the frame wait, so the icon gets a frame at its target before it hides. The
        // image is fetched again because it may have been destroyed during the wait.
        if (t >= 1.f) {
            if (ui::Image* i = moveImage.get()) i->gameObject()->SetActive(false);
            flight_ = {};
            co_return;
        }
    }
}

}  // namespace Corventa::Inventory
