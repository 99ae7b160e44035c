#pragma once
// The item records: one shared data asset ("InventoryDetail", content/assets/InventoryDetail.json)
// with one record per item kind, read and written by the in-level inventory and the store.
//
// Stock rules: a pick adds to `amount` (no upper limit); a use takes from it and never leaves it
// below 0, for every kind; `picked` says the player has the item here, `purchased` that it is
// owned. What the player has survives a restart: `picked`, `purchased` and `amount` of every
// record are kept in stored settings under kStoreKey (one JSON text) and put back over the
// authored values when the asset loads, so the authored asset only gives the first-run values.
// Every change saves at once. A saved text that cannot be read is logged, kept aside under
// kStoreKey + ".broken", and the authored values are used.
#include <string>
#include <vector>

#include "core/enums.h"
#include "core/sprite.h"
#include "platform/engine/assets.h"
#include "platform/engine/handle.h"
#include "platform/engine/reflect.h"

class MainMenuManager;

namespace Corventa::Inventory {

class InventoryItem;

// One item record. Field order is the authored order.
struct Details {
    std::string name;
    Generic::InventoryType type = Generic::InventoryType::None;  // the key of every lookup
    bool IsShowDetail = false;
    int32_t weaponIndex = 0;
    Generic::WeaponGroup weaponGroup = Generic::WeaponGroup::None;
    std::string weaponShortDetails;
    float damageValue = 0.f;
    int32_t ammoPerClip = 0;
    int32_t priceInCash = 0;        // in the profile's cash; 0..kMaxPrice
    Generic::InventoryGroup uiGroup = Generic::InventoryGroup::Kits;  // the list the slot goes in
    bool picked = false;            // the player has it in this inventory
    bool purchased = false;         // the player owns it (bought in the store)
    bool isReuse = false;           // usable with no stock (weapons)
    bool isDirectApply = false;     // a pick also uses it, 1 s later
    bool isWatchVideo = false;      // out of stock: its slot offers the video-or-buy dialog
    bool isAmount = false;
    std::string amountTitle;        // the unit word shown next to the stock
    float amount = 0.f;             // the stock, never below 0
    float pickAmount = 1.f;         // what one pick or purchase adds and the most one use takes
    Sprite* ivSprite = nullptr;     // the icon
    eng::Ref<InventoryItem> inventoryItem;  // its slot on the inventory screen (runtime only)

    BOOST_DESCRIBE_CLASS(Details, (),
                         (name, type, IsShowDetail, weaponIndex, weaponGroup, weaponShortDetails, damageValue,
                          ammoPerClip, priceInCash, uiGroup, picked, purchased, isReuse, isDirectApply,
                          isWatchVideo, isAmount, amountTitle, amount, pickAmount, ivSprite),
                         (), ())
};

// The weapon kinds (the quick bar holds them; using one closes the inventory screen).
bool IsWeapon(Generic::InventoryType t);

class InventoryDetail : public eng::Asset {
public:
    static constexpr const char* kStoreKey = "InventoryRecords";
    static constexpr int32_t kMaxPrice = 1000000;
    static constexpr float kMaxAmount = 100000.f;

    std::vector<Details> ivList;

    // The first record of the kind, or null.
    Details* getCurrentDetail(Generic::InventoryType type);
    // Adds stock and marks the record picked; shows and refreshes its slot. No record: nothing.
    void PickItem(Generic::InventoryType type, float ammount);
    // Takes stock (never below 0); the slot moves to the bottom of its list. No record: nothing.
    void UseItem(Generic::InventoryType type, float ammount);
    // Marks the record not picked, empties its stock and hides its slot.
    void DropItem(Generic::InventoryType type);

    // Buys one pickup quantity of the kind for its price: with at least the price in cash, the
    // stock grows by `pickAmount` and the cash falls by `priceInCash`, both saved in one stored-
    // settings transaction (both or neither). Neither `purchased` nor `picked` changes. Returns
    // false (and changes nothing) with too little cash, no profile or no record.
    bool BuyWithCash(Generic::InventoryType type, MainMenuManager* profile);

    // After the authored values are read: puts the saved ones over them, then marks every record
    // with no stock that is not owned as not picked (a picked reusable item, a weapon, stays).
    void OnLoaded();
    // Writes picked, purchased and amount of every record now.
    void Save() const;
    // The text Save writes.
    std::string SaveText() const;
    // Problems of the authored records ("" none): kinds without a record, duplicate records,
    // prices and amounts out of range, icons missing. `file` names the asset in the messages.
    std::vector<std::string> Validate(const std::string& file) const;

    BOOST_DESCRIBE_CLASS(InventoryDetail, (), (ivList), (), ())

private:
    void Restore();
};

// Checks content/assets/InventoryDetail.json (for --check-content).
std::vector<std::string> CheckInventoryContent();

}  // namespace Corventa::Inventory
