#pragma once
// The in-level inventory: the inventory screen (one slot per item the player has, in the list of
// its group), the quick bar (the last weapons used), the pickup panel (the contents of the pickups
// the player stands in) and the three process-wide item events. It sits on an object that stays
// active for the whole level, so no pick is lost while the screen is hidden.
//
// Flow: a pickup slot raises ItemPick; the inventory adds stock (making the slot if needed) and
// flies the icon to the HUD's inventory button; a slot raises ItemUse; the inventory takes stock
// and, for weapons, puts the weapon on the quick bar and closes the screen. The player's item
// actions listen to the same events and apply the item.
#include <vector>

#include <boost/describe.hpp>

#include "core/player_profile.h"
#include "inventory/inventory_detail.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"
#include "platform/engine/world.h"

namespace ui { class Image; class Text; }

namespace Corventa::Inventory {

class InventoryItem;

class InventorySystem : public eng::Component {
public:
    struct ivGroup {
        std::string name;
        Generic::InventoryGroup type = Generic::InventoryGroup::Weapon;
        eng::Prefab* InstantiateObj = nullptr;   // template of a slot of this group
        eng::Ref<eng::Transform> uiParrent;      // the list holding the group's slots
        BOOST_DESCRIBE_CLASS(ivGroup, (), (name, type, InstantiateObj, uiParrent), (), ())
    };

    // (type, amount): process-wide; raised only when they have handlers.
    static inline eng::Event<Generic::InventoryType, float> ItemPick;
    static inline eng::Event<Generic::InventoryType, float> ItemDrop;
    static inline eng::Event<Generic::InventoryType, float> ItemUse;
    static inline eng::Ref<InventorySystem> _instance;

    InventoryDetail* inventoryDetail = nullptr;
    MainMenuManager* menuManager = nullptr;
    eng::Ref<eng::GameObject> playerInventoryObj;  // the inventory screen
    std::vector<ivGroup> ivGroups;
    std::vector<eng::Ref<InventoryItem>> playerInventoryItems;
    int maxSelectedLenght = 2;                     // quick-bar capacity, at least 1
    eng::Ref<eng::Transform> selectedCanvasTransform;
    eng::Prefab* selectedItemPrefab = nullptr;
    std::vector<eng::Ref<InventoryItem>> selectedItemList;  // in the order added
    eng::Ref<eng::GameObject> pickUpInventoryObj;  // the pickup panel (its slot list)
    eng::Prefab* pickObject = nullptr;
    eng::Ref<eng::GameObject> ivButton;            // the HUD's inventory button; "HUD/Inventory" when empty
    eng::Ref<ui::Image> moveImage;
    float moveSpeed = 5.f;                         // the icon arrives after 1 / moveSpeed s
    eng::Vec3 startPos, endPos;
    float animTempTime = 0.f;
    eng::Ref<ui::Text> cashText;                   // the profile's cash on the screen (optional)
    eng::Ref<eng::GameObject> pickUpHeader;        // shown while the pickup panel has slots (optional)

    static InventorySystem* Instance() { return eng::FindInstance(_instance); }
    MainMenuManager* getMainMenuManager() const { return menuManager; }

    static void OnInventoryItemPick(Generic::InventoryType type, float ammount);
    static void OnInventoryItemUse(Generic::InventoryType type, float ammount);
    static void OnInventoryItemDrop(Generic::InventoryType type, float ammount);
    // Uses the item 1 second from now (each call its own; none is cancelled).
    void DirectUse(Generic::InventoryType type, float amount);
    // Shows the inventory screen if hidden, hides it if shown.
    void ShowPlayerInventory();
    bool IsInventoryShown() const;

    InventoryItem* getItem(Generic::InventoryType type);
    eng::GameObject* getPickItem(Generic::InventoryType type);
    ivGroup* getCurrentivGroup(Generic::InventoryGroup _type);
    bool isAvailableInList(Generic::InventoryType type) const;
    void CheckPurchased();
    void AddItem(Generic::InventoryType _type, float ammount);
    void InventoryItemUse(Generic::InventoryType type, float ammount);
    void SetShortInventory(Generic::InventoryType type);
    void IconAnimation(eng::Vec3 _startPos, Generic::InventoryType type);
    void IconAnimation(eng::Vec3 _startPos, eng::Vec3 _endPos, Generic::InventoryType type);
    void PlayAnimation();

    // Uses the item on quick-bar place `index` (0 is the newest, shown first), as its button
    // does. False when the place is empty.
    bool UseQuickSlot(int index);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

    BOOST_DESCRIBE_CLASS(InventorySystem, (),
                         (inventoryDetail, menuManager, playerInventoryObj, ivGroups, playerInventoryItems,
                          maxSelectedLenght, selectedCanvasTransform, selectedItemPrefab, selectedItemList,
                          pickUpInventoryObj, pickObject, ivButton, moveImage, moveSpeed, animTempTime, cashText, pickUpHeader,
                          ShowPlayerInventory, CheckPurchased),
                         (), ())

private:
    eng::Routine Flight();
    eng::Routine DirectApply(Generic::InventoryType type, float amount);
    eng::RoutineHandle flight_;
    int shownCash_ = -1;
};

}  // namespace Corventa::Inventory
