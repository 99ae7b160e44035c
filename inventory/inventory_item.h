#pragma once
// One item slot: a button with the item's name, icon, stock figure and unit word. The same
// component serves the inventory screen (its button calls Use), the quick bar (QuickUse) and the
// pickup panel (Add); the slot template's button names the call.
//
// Out of stock, the inventory and quick-bar slots ask the scene's dialog "<name> Not Available"
// with "Watch Video" and "Buy :<price> $". "Buy" spends cash through InventoryDetail::BuyWithCash;
// "Watch Video" closes the dialog without buying (no video is offered in this game). The dialog's
// answers are this slot's own: a dialog shown later by anyone else drops them.
#include <boost/describe.hpp>

#include "inventory/inventory_detail.h"
#include "platform/engine/object.h"

namespace ui { class Text; class Image; class Button; }

namespace Corventa::Inventory {

class InventoryItem : public eng::Component {
public:
    struct ItemDetail {
        eng::Ref<ui::Text> titleText;
        eng::Ref<ui::Text> ammountText;
        eng::Ref<ui::Text> ammountTitleText;
        eng::Ref<ui::Image> iconImage;
        Details* detail = nullptr;  // the record shown (owned by the InventoryDetail asset)

        // Name, stock ("00"), unit word and icon at native size; figure and word hidden at 0.
        void SetDetail(Details* parameter);
        // The same with the pickup quantity, icon at its authored size.
        void SetPickUpDetail(Details* parameter);
        BOOST_DESCRIBE_CLASS(ItemDetail, (), (titleText, ammountText, ammountTitleText, iconImage), (), ())
    };

    ItemDetail itemDetail;
    eng::Ref<ui::Button> button;  // the slot's button; the one on the slot when empty
    bool dropOnHold = false;      // inventory-screen slots: holding the button drops the item
    float holdToDrop = 0.8f;      // seconds of unscaled time
    ui::Button* Button();

    void SetDetail(Details* parameter) { itemDetail.SetDetail(parameter); }
    void SetPickDetail(Details* parameter) { itemDetail.SetPickUpDetail(parameter); }

    bool IsAvailable() const;
    float getTotalAmount() const;
    float getUseAmount() const;  // min(amount, pickAmount)
    Generic::InventoryType getType() const;
    bool isReuse() const;
    bool isWatchVideo() const;
    bool isDirectApply() const;

    // Inventory screen: uses one take of the item, or offers the not-available dialog.
    void Use();
    // Quick bar: uses one take while in stock, else offers the dialog.
    void QuickUse();
    // Pickup panel: picks the item once (the slot is disabled at once and destroyed).
    void Add();
    // Throws the item away (raises ItemDrop; the record loses it and the slot hides).
    void Drop();
    // The dialog's answers.
    void BuyItem();
    void WatchVideo();

    // True once Add ran: the slot is spent even before its object goes at the end of the frame.
    bool spent() const { return spent_; }

    void Update() override;


    BOOST_DESCRIBE_CLASS(InventoryItem, (),
                         (itemDetail, button, dropOnHold, holdToDrop, Use, QuickUse, Add, Drop, BuyItem, WatchVideo), (), ())

private:
    void ShowNotAvailable(const std::string& what);
    void DropAnswers();
    bool spent_ = false;
    float pressStart_ = -1.f;
};

}  // namespace Corventa::Inventory
