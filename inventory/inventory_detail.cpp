/*
 * Keeps the player's item records: finds them by kind, changes their stock and stores the result.
 * Picking, using, dropping and buying edit a record in ivList and then save the whole list as
 * JSON; the first three also update the item's slot if it has one. On load the saved flags and
 * amounts are laid over the authored records, which stay the source of price, icon and the rest.
 * Separate checks report mistakes in the authored records as text.
 */
#include "inventory/inventory_detail.h"

#include <cmath>
#include <filesystem>
#include <set>

#include <boost/describe/enum.hpp>
#include <boost/mp11.hpp>
#include <nlohmann/json.hpp>

#include "core/player_profile.h"
#include "inventory/inventory_item.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/ui/selectable.h"

namespace Corventa::Inventory {

using Generic::InventoryType;
using json = nlohmann::json;

// A new weapon kind must be added to this list by hand, since an unlisted kind counts as no
// weapon.
bool IsWeapon(InventoryType t) {
    switch (t) {
        case InventoryType::RPG_7:
        case InventoryType::Knife:
        case InventoryType::M1911:
        case InventoryType::ShotGun:
        case InventoryType::MP5:
        case InventoryType::Ak47:
        case InventoryType::M4:
        case InventoryType::Sniper: return true;
        default: return false;
    }
}

// The first match wins, so a second record of the same kind is never reached here. The pointer
// leads into ivList and is good only until that vector is resized or replaced.
Details* InventoryDetail::getCurrentDetail(InventoryType type) {
    for (Details& d : ivList)
        if (d.type == type) return &d;
    return nullptr;
}

void InventoryDetail::PickItem(InventoryType type, float ammount) {
    Details* d = getCurrentDetail(type);
    if (!d) return;
    d->picked = true;
    // The floor matters when the amount passed in is negative: a stock of 3 with -5 gives 0.
    d->amount = std::max(0.f, d->amount + ammount);
    if (InventoryItem* slot = d->inventoryItem.get()) {
        // A slot without a button keeps its visibility and place in the row, but still receives
        // the new detail below.
        if (ui::Button* b = slot->Button()) {
            slot->gameObject()->SetActive(true);
            b->interactable = true;
            slot->transform()->SetAsFirstSibling();
        }
        slot->SetDetail(d);
    }
    Save();
}

void InventoryDetail::UseItem(InventoryType type, float ammount) {
    Details* d = getCurrentDetail(type);
    if (!d) return;
    // Stock never goes below 0, slot or not: a negative stock would hide later picks.
    d->amount = std::max(0.f, d->amount - ammount);
    if (InventoryItem* slot = d->inventoryItem.get()) {
        // Picking moves a slot to the front and using moves it to the back, so recently picked
        // items lead the row.
        slot->transform()->SetAsLastSibling();
        slot->SetDetail(d);
    }
    Save();
}

void InventoryDetail::DropItem(InventoryType type) {
    Details* d = getCurrentDetail(type);
    if (!d) return;
    d->picked = false;
    // A dropped item is gone, stock and all (else it would come back at the next level's start).
    d->amount = 0;
    if (InventoryItem* slot = d->inventoryItem.get()) slot->gameObject()->SetActive(false);
    Save();
}

bool InventoryDetail::BuyWithCash(InventoryType type, MainMenuManager* profile) {
    Details* d = getCurrentDetail(type);
    if (!d || !profile) return false;
    if (profile->GetTotalCashCount() < d->priceInCash) return false;
    // Both old values are copied before anything changes, because a failed commit has to put them
    // back exactly.
    const float before = d->amount;
    const int cashBefore = profile->mainMenuDetails.totalCash;
    // The cash and the stock are saved by two separate writes; the transaction makes them reach
    // the store together or not at all.
    eng::StoredSettings::Transaction tx;
    d->amount += d->pickAmount;
    profile->consumeCash(d->priceInCash);  // saves the profile inside the transaction
    Save();
    if (!tx.Commit()) {
        // Nothing reached the store: put memory back too, so what the player sees is what is kept.
        d->amount = before;
        profile->mainMenuDetails.totalCash = cashBefore;
        eng::Log::Error("InventoryDetail: the purchase of " + eng::EnumName(type) + " could not be saved; undone");
        return false;
    }
    return true;
}

// Only the player's state is written, so a changed price or icon still takes effect with an old
// save. Kinds are stored by name, which keeps saves valid if the enumerators are reordered.
std::string InventoryDetail::SaveText() const {
    json items = json::array();
    for (const Details& d : ivList)
        items.push_back({{"type", eng::EnumName(d.type)}, {"picked", d.picked}, {"purchased", d.purchased},
                         {"amount", d.amount}});
    return json{{"version", 1}, {"items", items}}.dump();
}

void InventoryDetail::Save() const { eng::StoredSettings::SetString(kStoreKey, SaveText()); }

// Without a saved entry the authored values stand. Otherwise the result is all or nothing: one
// malformed record throws and leaves ivList untouched.
void InventoryDetail::Restore() {
    if (!eng::StoredSettings::HasKey(kStoreKey)) return;
    const std::string text = eng::StoredSettings::GetString(kStoreKey);
    // Read into a copy first: a broken save must not leave the records half-restored.
    std::vector<Details> list = ivList;
    try {
        json doc = json::parse(text);
        if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array())
            throw std::runtime_error("no \"items\" list");
        std::set<int> seen;
        for (size_t i = 0; i < doc["items"].size(); ++i) {
            const json& r = doc["items"][i];
            const std::string where = "item " + std::to_string(i);
            if (!r.is_object() || !r.value("type", json()).is_string())
                throw std::runtime_error(where + " has no \"type\"");
            InventoryType t{};
            if (!eng::EnumFromString(r["type"].get<std::string>(), t)) continue;  // a kind no longer made
            if (!seen.insert(int(t)).second) continue;                              // first one counts
            Details* d = nullptr;
            for (Details& x : list)
                if (x.type == t) { d = &x; break; }
            if (!d) continue;  // no longer authored: dropped
            // A missing field reads as a null value, which fails the type test, so absent and
            // wrongly typed fields are rejected alike.
            if (!r.value("picked", json()).is_boolean() || !r.value("purchased", json()).is_boolean() ||
                !r.value("amount", json()).is_number())
                throw std::runtime_error(where + " (" + eng::EnumName(t) + ") is malformed");
            // Tested as a double before narrowing, so a value such as 1e300 is refused here
            // instead of overflowing a float.
            const double amount = r["amount"].get<double>();
            if (!std::isfinite(amount) || amount < 0 || amount > kMaxAmount)
                throw std::runtime_error(where + " (" + eng::EnumName(t) + ") has an amount out of range");
            d->picked = r["picked"].get<bool>();
            d->purchased = r["purchased"].get<bool>();
            d->amount = float(amount);
        }
    } catch (const std::exception& e) {
        const std::string aside = std::string(kStoreKey) + ".broken";
        eng::Log::Error(std::string("InventoryDetail: the saved items in stored settings (") + kStoreKey + ") at " +
                        eng::StoredSettings::StorePath() + " cannot be read (" + e.what() + "); kept as " + aside +
                        ", starting from the authored items");
        // The main entry keeps the broken text only until the next Save writes over it; this copy
        // survives that.
        eng::StoredSettings::SetString(aside, text);
        return;
    }
    // The list began as a copy of ivList and was not resized or reordered, so index i is the same
    // record in both.
    for (size_t i = 0; i < list.size(); ++i) {
        ivList[i].picked = list[i].picked;
        ivList[i].purchased = list[i].purchased;
        ivList[i].amount = list[i].amount;
    }
}

// Restore comes first because the cleanup must judge the restored amounts. A picked record with
// amount 0 that is neither purchased nor reusable loses its picked flag; a reusable one keeps it.
void InventoryDetail::OnLoaded() {
    Restore();
    for (Details& d : ivList) {
        if (d.amount < 0) d.amount = 0;
        // A weapon picked up stays the player's with its magazine empty (it is used with no stock).
        if (d.amount <= 0 && !d.purchased && !(d.isReuse && d.picked)) d.picked = false;
    }
}

// Gathers the problems instead of stopping at the first, so one run lists them together; an empty
// result means none were found.
std::vector<std::string> InventoryDetail::Validate(const std::string& file) const {
    std::vector<std::string> problems;
    auto bad = [&](const std::string& what) { problems.push_back(file + ": " + what); };
    std::set<int> kinds;
    for (size_t i = 0; i < ivList.size(); ++i) {
        const Details& d = ivList[i];
        const std::string at = "record " + std::to_string(i) + " (" + eng::EnumName(d.type) + ")";
        if (d.type == InventoryType::None) bad(at + ": the kind None has no record");
        // The insert also fills the set that the check for absent kinds reads after the loop, so
        // it has to run for every record.
        if (!kinds.insert(int(d.type)).second) bad(at + ": a second record of this kind (only the first is used)");
        if (d.priceInCash < 0 || d.priceInCash > kMaxPrice)
            bad(at + ": priceInCash " + std::to_string(d.priceInCash) + " is outside 0.." + std::to_string(kMaxPrice));
        // The finite test is needed beside the range: NaN compares false with both bounds and
        // would otherwise pass.
        if (!std::isfinite(d.amount) || d.amount < 0 || d.amount > kMaxAmount)
            bad(at + ": amount is outside 0.." + std::to_string(int(kMaxAmount)));
        if (!std::isfinite(d.pickAmount) || d.pickAmount < 0 || d.pickAmount > kMaxAmount)
            bad(at + ": pickAmount is outside 0.." + std::to_string(int(kMaxAmount)));
        if (d.pickAmount <= 0 && !d.isReuse) bad(at + ": pickAmount must be above 0 for an item that is used up");
        if (!d.ivSprite) bad(at + ": no icon (ivSprite)");
        else if (d.ivSprite->placeholder) bad(at + ": icon \"" + d.ivSprite->name + "\" does not exist");
    }
    // Walks the enumerators described for the type, so a newly described kind is checked for a
    // record without an edit here.
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<InventoryType>>([&](auto e) {
        if (e.value != InventoryType::None && !kinds.count(int(e.value)))
            bad(std::string("no record for the kind ") + e.name);
    });
    return problems;
}

// A missing file, a wrong asset type and a load that throws each come back as a single entry, so
// the caller handles them like any content problem. The strings are returned by value and outlive
// the asset loaded here.
std::vector<std::string> CheckInventoryContent() {
    const std::string file = eng::Content::Path("assets/InventoryDetail.json");
    if (!std::filesystem::exists(file)) return {file + ": missing (the item records)"};
    try {
        auto asset = eng::Registry::LoadDataAsset("InventoryDetail", file);
        auto* d = dynamic_cast<InventoryDetail*>(asset.get());
        if (!d) return {file + ": not an InventoryDetail asset"};
        return d->Validate(file);
    } catch (const std::exception& e) {
        return {e.what()};
    }
}

}  // namespace Corventa::Inventory
