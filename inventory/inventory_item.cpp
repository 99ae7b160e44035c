/*
 * Fills a slot's texts and icon from its item record and turns button presses into item events.
 * Use, QuickUse and Add raise events whose handlers change the stock, while Drop raises its event
 * and then clears the record itself. With nothing in stock, ShowNotAvailable hooks this slot's two
 * answers to the scene's shared dialog, and DropAnswers unhooks them before either answer acts.
 * The record pointer may be null, and a press then does nothing.
 */
#include "inventory/inventory_item.h"

#include <algorithm>

#include "core/player_profile.h"
#include "core/popup_dialog.h"
#include "inventory/inventory_system.h"
#include "platform/engine/format.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace Corventa::Inventory {

namespace {
void Show(eng::Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}

// The caller passes the quantity because one view shows the stock and the other the pickup size. A
// null record is stored, but the old texts and icon stay as they were.
void Fill(InventoryItem::ItemDetail& v, Details* d, float quantity, bool nativeSize) {
    v.detail = d;
    if (!d) return;
    if (auto* t = v.titleText.get()) t->text = eng::EnumName(d->type);
    if (auto* t = v.ammountText.get()) t->text = eng::fmt::Two(quantity);
    if (auto* t = v.ammountTitleText.get()) t->text = d->amountTitle;
    if (auto* img = v.iconImage.get()) {
        img->sprite = d->ivSprite;
        if (nativeSize) img->SetNativeSize();
    }
    Show(v.ammountText.get(), quantity > 0);
    Show(v.ammountTitleText.get(), quantity > 0);
}
}  // namespace

void InventoryItem::ItemDetail::SetDetail(Details* parameter) {
    Fill(*this, parameter, parameter ? parameter->amount : 0.f, true);
}

void InventoryItem::ItemDetail::SetPickUpDetail(Details* parameter) {
    Fill(*this, parameter, parameter ? parameter->pickAmount : 0.f, false);
}

// Says nothing about stock: an owned item with 0 left still passes, so Use tests the amount
// separately.
bool InventoryItem::IsAvailable() const {
    const Details* d = itemDetail.detail;
    return d && (d->purchased || d->picked);
}
float InventoryItem::getTotalAmount() const { return itemDetail.detail ? itemDetail.detail->amount : 0.f; }
// With 5 in stock and a pickAmount of 2, one use takes 2; with 1 left it takes 1. A reusable item
// with no stock gives 0, and Use still raises the event with that 0.
float InventoryItem::getUseAmount() const {
    const Details* d = itemDetail.detail;
    return d ? std::min(d->amount, d->pickAmount) : 0.f;
}
Generic::InventoryType InventoryItem::getType() const {
    return itemDetail.detail ? itemDetail.detail->type : Generic::InventoryType::None;
}
bool InventoryItem::isReuse() const { return itemDetail.detail && itemDetail.detail->isReuse; }
bool InventoryItem::isWatchVideo() const { return itemDetail.detail && itemDetail.detail->isWatchVideo; }
bool InventoryItem::isDirectApply() const { return itemDetail.detail && itemDetail.detail->isDirectApply; }

void InventoryItem::Use() {
    Details* d = itemDetail.detail;
    if (!d || !IsAvailable()) return;
    if (d->amount > 0 || d->isReuse) {
        InventorySystem::OnInventoryItemUse(d->type, getUseAmount());
        return;
    }
    if (d->isWatchVideo) ShowNotAvailable(eng::EnumName(d->type));
}

// Stock alone decides here; unlike in Use, IsAvailable, isReuse and isWatchVideo are not
// consulted.
void InventoryItem::QuickUse() {
    Details* d = itemDetail.detail;
    if (!d) return;
    if (d->amount > 0) {
        InventorySystem::OnInventoryItemUse(d->type, getUseAmount());
        return;
    }
    ShowNotAvailable(d->amountTitle);
}

void InventoryItem::ShowNotAvailable(const std::string& what) {
    Details* d = itemDetail.detail;
    IPopupDialog* dialog = IPopupDialog::Find();
    if (!d || !dialog) return;
    DropAnswers();  // a second press must not answer twice
    dialog->Yes().Add<&InventoryItem::WatchVideo>(this);
    dialog->No().Add<&InventoryItem::BuyItem>(this);
    const std::string title = what + " Not Available";
    const std::string buy = "Buy :" + eng::fmt::Two(d->priceInCash) + " $";
    dialog->Show(title.c_str(), "Watch Video", buy.c_str(), "Watch video and get reward or Buy from cash", d->ivSprite,
                 true, this);
}

void InventoryItem::DropAnswers() {
    if (IPopupDialog* dialog = IPopupDialog::Find()) {
        dialog->Yes().Remove<&InventoryItem::WatchVideo>(this);
        dialog->No().Remove<&InventoryItem::BuyItem>(this);
    }
}

// The answers come off first because the confirmation below puts its OK on the No answer, the one
// that buys: still hooked, pressing OK would buy again.
void InventoryItem::BuyItem() {
    DropAnswers();
    Details* d = itemDetail.detail;
    InventorySystem* inv = InventorySystem::Instance();
    MainMenuManager* profile = inv ? inv->getMainMenuManager() : nullptr;
    if (!d || !profile || !inv->inventoryDetail) return;
    eng::Log::Info("Buy Item :");
    // A refused purchase has changed nothing, so the slot keeps its figures and no confirmation
    // appears.
    if (!inv->inventoryDetail->BuyWithCash(d->type, profile)) return;
    SetPickDetail(d);
    if (IPopupDialog* dialog = IPopupDialog::Find()) {
        const std::string added = eng::fmt::Shortest(d->pickAmount) + " Is Added in Your Inventory";
        dialog->Show("Congratulations !", nullptr, "OK", added.c_str(), nullptr, false, nullptr);
    }
}

void InventoryItem::WatchVideo() {
    // There is no video to watch: the answer closes the dialog without buying anything.
    DropAnswers();
    if (IPopupDialog* dialog = IPopupDialog::Find()) dialog->DeActive();
}

void InventoryItem::Add() {
    Details* d = itemDetail.detail;
    if (spent_ || !d) return;
    // Spent before the pick is raised: a second press in the same frame (the object goes only at
    // the end of it) must not add the item again.
    spent_ = true;
    if (ui::Button* b = Button()) b->interactable = false;
    const Generic::InventoryType type = d->type;
    const float amount = d->pickAmount;
    const bool direct = d->isDirectApply;
    // The pick goes first so that the stock is there when the delayed use arrives. That use runs
    // on the inventory, because this slot is destroyed below.
    InventorySystem::OnInventoryItemPick(type, amount);
    if (direct)
        if (InventorySystem* inv = InventorySystem::Instance()) inv->DirectUse(type, amount);
    eng::Destroy(gameObject());
}

// A pressStart_ below 0 means no press is being timed. The first pressed frame stores the time and
// later ones compare: pressed at 10.0 with holdToDrop 0.8, the drop comes on the first frame at or
// after 10.8. Letting go earlier resets the count.
void InventoryItem::Update() {
    ui::Button* b = dropOnHold ? Button() : nullptr;
    if (!b || !b->IsPressed()) {
        pressStart_ = -1.f;
        return;
    }
    const float now = eng::Time::unscaledTime();
    if (pressStart_ < 0) pressStart_ = now;
    else if (now - pressStart_ >= holdToDrop) {
        pressStart_ = -1.f;
        Drop();  // hides the slot, which cuts the press off: no use follows on release
    }
}

void InventoryItem::Drop() {
    Details* d = itemDetail.detail;
    InventorySystem* inv = InventorySystem::Instance();
    if (!d || !inv || !inv->inventoryDetail) return;
    const Generic::InventoryType type = d->type;
    // Raised before DropItem empties the record, so handlers still get the full stock being thrown
    // away.
    InventorySystem::OnInventoryItemDrop(type, d->amount);
    inv->inventoryDetail->DropItem(type);
}

ui::Button* InventoryItem::Button() {
    // Looked up on use: a slot made under the hidden screen is not awoken until it is shown.
    if (!button) button = GetComponent<ui::Button>();
    return button.get();
}

}  // namespace Corventa::Inventory
