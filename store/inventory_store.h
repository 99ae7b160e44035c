#pragma once
// The store screen: one tab per item group, cards of the item records, the no-cash panel.
//
// Every purchase writes the cash and the record in one stored-settings transaction (both or
// neither, also under a kill). A weapon (a reusable record) is bought once: its card shows the
// buy button until it is owned. A consumable is bought in packs through its add button; it
// never shows the weapon buy button (that would set its stock to one pack). Only an owned
// weapon can be selected. Tab and card indices are checked; the no-cash panel remembers the
// tab it hid and never leaves a tab hidden when it has none.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "inventory/inventory_detail.h"
#include "platform/engine/assets.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

class MainMenuManager;
class ItemGroupHandler;
class InventoryStore;

class StoreItem : public eng::Component {
public:
    Corventa::Inventory::Details* itemDetail = nullptr;  // a record of the catalogue asset (not owned)
    int32_t gunIndex = 0;
    eng::Ref<ui::Text> weaponNameText, shortDetailsText;
    eng::Ref<ui::Image> damageBar, ammoPerClipBar;
    eng::Ref<ui::Text> amountTitleText, amounText;
    eng::Ref<ui::Image> itemIconImage;
    eng::Ref<ui::Button> addItemButton;
    eng::Ref<ui::Text> addItemPriceText, addAmountText, cashPrice;
    eng::Ref<eng::GameObject> selectedText;
    eng::Ref<eng::GameObject> buyViaCash;  // carries a Button
    eng::Ref<eng::GameObject> itemModel;
    eng::Ref<ItemGroupHandler> groupHandler;

    void SetData(int index, Corventa::Inventory::Details* currentDetail, ItemGroupHandler* handler);
    void ShowData();
    // Buys a weapon once; true when bought. Short of cash: the no-cash panel opens.
    bool PurchaseViaCash();
    // Buys one pack of a consumable; true when bought.
    bool OnAddItemClick();
    // Selects an owned weapon (no charge); a record not owned is refused.
    bool selectWeapon();
    void setUpNewIndex(int index);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(StoreItem, (eng::Component),
                         (weaponNameText, shortDetailsText, damageBar, ammoPerClipBar, amountTitleText, amounText,
                          itemIconImage, addItemButton, addItemPriceText, addAmountText, cashPrice, selectedText,
                          buyViaCash, itemModel, PurchaseViaCash, OnAddItemClick),
                         (), ())

private:
    void ClickSound();
    void AfterSpend();
    void OpenNoCash();
    // The profile and item records a purchase of `d` is paid from, and whether the cash is there
    // (the no-cash panel opens when it is not).
    bool CanPay(const Corventa::Inventory::Details& d, MainMenuManager*& profile,
                Corventa::Inventory::InventoryDetail*& inv);
    bool wired_ = false;
};

class ItemGroupHandler : public eng::Component {
public:
    int32_t currentGunIndex = 0;
    eng::Ref<ui::Button> navigateNextButton, navigatePreviousButton;
    eng::Ref<ui::RectTransform> buttonsParent;
    std::vector<eng::Ref<StoreItem>> weapons;
    eng::Ref<InventoryStore> weaponStore;
    Corventa::Generic::InventoryGroup ivGroup = Corventa::Generic::InventoryGroup::Kits;
    eng::Prefab* weaponPrefab = nullptr;  // a card (StoreItem)
    float itemGap = 700.f;
    std::vector<Corventa::Inventory::Details*> allWeapons;
    bool dataFetched = false;

    void NavigateNext();
    void NavigatePrevious();
    void doneSelection();
    void UpdateNavigation();
    void OnEnable() override;

    BOOST_DESCRIBE_CLASS(ItemGroupHandler, (eng::Component),
                         (navigateNextButton, navigatePreviousButton, buttonsParent, weaponStore, ivGroup, weaponPrefab,
                          itemGap, NavigateNext, NavigatePrevious, doneSelection),
                         (), ())

private:
    void Build();
    void MoveStrip();
    bool wired_ = false;
};

class NoCashPanel : public eng::Component {
public:
    static constexpr const char* kVideoText = "Watch video to get 100 cash";
    eng::Ref<ui::Button> backBtn, watchVideoBtn;
    eng::Ref<eng::GameObject> noCashEffect;
    eng::Ref<ui::Text> details;
    eng::Ref<ItemGroupHandler> currentScreen;

    void BackButtonPress();
    void DisablePanel() { BackButtonPress(); }
    // Plays a rewarded video; the 100 cash come only from a video watched to the end.
    void OnWatchVideo();
    void OnEnable() override;
    void Awake() override;

    BOOST_DESCRIBE_CLASS(NoCashPanel, (eng::Component), (backBtn, watchVideoBtn, noCashEffect, details, BackButtonPress,
                                                          DisablePanel, OnWatchVideo),
                         (), ())

private:
    bool wired_ = false;
};

class InventoryStore : public eng::Component {
public:
    static inline eng::Ref<InventoryStore> _instance;
    static InventoryStore* Instance() { return _instance.get(); }

    eng::Ref<NoCashPanel> noCashPanel;
    eng::Ref<eng::GameObject> noVideoEffect;
    std::vector<eng::Ref<ItemGroupHandler>> itemGroupHandlers;
    eng::Ref<StoreItem> currentStoreItem;
    eng::Ref<eng::GameObject> itemModels;  // the model stage
    Corventa::Inventory::InventoryDetail* inventory = nullptr;
    MainMenuManager* profile = nullptr;
    std::vector<Corventa::Inventory::Details*> allWeaponsList;
    int32_t selectedWeaponPanel = -1;
    std::vector<eng::Ref<ui::RectTransform>> listOfGroupButtons;

    // Opens tab `i` (0..tabs-1; anything else is logged and ignored).
    void OpenWeaponPanel(int weaponsPanelIndex);
    void OpenTab0() { OpenWeaponPanel(0); }
    void OpenTab1() { OpenWeaponPanel(1); }
    void OpenTab2() { OpenWeaponPanel(2); }
    void OpenTab3() { OpenWeaponPanel(3); }
    void OpenTab4() { OpenWeaponPanel(4); }
    void OpenTab5() { OpenWeaponPanel(5); }
    void OffEffect();
    // Opens the no-cash panel over `from` (may be null: no tab is hidden then).
    void OpenNoCashPanel(ItemGroupHandler* from);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(InventoryStore, (eng::Component),
                         (noCashPanel, noVideoEffect, itemGroupHandlers, itemModels, inventory, profile,
                          listOfGroupButtons, OpenTab0, OpenTab1, OpenTab2, OpenTab3, OpenTab4, OpenTab5, OffEffect),
                         (), ())
};
