/*
 * Runs the store screen, from the item catalogue to the paid purchase. The store's Awake collects
 * pointers to the catalogue records that belong to one of its tabs, and a tab builds its cards
 * from that list the first time it is enabled, so the list has to be filled before then. Cards,
 * tabs and store all point at the same records: a purchase edits the record in place and the card
 * then redraws from it. Both purchase paths check the cash through CanPay first, and a shortage
 * swaps the tab for the no-cash panel until its back button restores it.
 */
#include "store/inventory_store.h"

#include <algorithm>

#include "core/player_profile.h"
#include "menu/main_menu_controller.h"
#include "platform/ads/rewarded_video.h"
#include "platform/engine/format.h"
#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/settings.h"
#include "platform/engine/world.h"
#include "platform/tween/tween.h"
#include "platform/tween/ui_tween.h"

using Corventa::Inventory::Details;
using Corventa::Inventory::InventoryDetail;

namespace {

// The enumerator's name wins; the record's own name is used only when the type value matches no
// described enumerator.
std::string RecordName(const Details& d) {
    const char* n = boost::describe::enum_to_string(d.type, nullptr);
    return n ? n : d.name;
}

// Looks in the order store, menu, asset, and the first profile found wins. Passing null skips the
// first step, which is how the store's Awake fills its own field.
MainMenuManager* Profile(InventoryStore* store) {
    if (store && store->profile) return store->profile;
    if (MainMenuController* m = MainMenuController::Instance(); m && m->mainMenuManager) return m->mainMenuManager;
    return eng::Assets::Get<MainMenuManager>("MainMenuManager");
}

}  // namespace

// ---- StoreItem ----

void StoreItem::Awake() {
    // Without this guard a second Awake would add the handlers again, and one click could then buy
    // two packs.
    if (wired_) return;
    wired_ = true;
    if (eng::GameObject* b = buyViaCash.get())
        if (auto* btn = b->GetComponent<ui::Button>()) btn->onClick.Add<&StoreItem::PurchaseViaCash>(this);
    if (ui::Button* b = addItemButton.get()) b->onClick.Add<&StoreItem::OnAddItemClick>(this);
}

// The record may have changed while the card was hidden, so the card redraws each time. Before
// SetData there is no record and ShowData returns at once.
void StoreItem::OnEnable() { ShowData(); }

void StoreItem::OnDisable() {
    if (eng::GameObject* m = itemModel.get()) m->SetActive(false);
}

// Keeps the pointer, not a copy, so a purchase on this card reaches the catalogue record itself.
// The index must be the card's position in the tab, because setUpNewIndex compares it with the
// centred position.
void StoreItem::SetData(int index, Details* currentDetail, ItemGroupHandler* handler) {
    gunIndex = index;
    itemDetail = currentDetail;
    groupHandler = handler;
    ShowData();
}

void StoreItem::ShowData() {
    const Details* d = itemDetail;
    if (!d) return;
    if (ui::Text* t = weaponNameText.get()) t->text = RecordName(*d);
    if (ui::Text* t = shortDetailsText.get()) t->text = d->weaponShortDetails;
    // The amount, its title and the pack size are filled only on a card that also has a price
    // text.
    if (ui::Text* t = addItemPriceText.get()) {
        t->text = eng::fmt::Three(d->priceInCash);
        if (ui::Text* a = amounText.get()) a->text = eng::fmt::Two(d->amount);
        if (ui::Text* a = amountTitleText.get()) a->text = d->amountTitle;
        if (ui::Text* a = addAmountText.get()) a->text = eng::fmt::Two(d->pickAmount);
    }
    if (ui::Image* i = itemIconImage.get()) i->sprite = HudSprite(d->ivSprite);
    if (ui::Text* t = cashPrice.get()) t->text = std::to_string(d->priceInCash);
    // A bar shows with its label (its parent) only for records that have the value.
    if (ui::Image* b = damageBar.get()) {
        // A damage of 100 fills the bar: 25 gives 0.25, and 150 is held at 1.
        b->fillAmount = std::clamp(d->damageValue / 100.f, 0.f, 1.f);
        if (eng::Transform* bar = b->transform()->parent()) bar->gameObject()->SetActive(d->damageValue > 0.f);
    }
    if (ui::Image* b = ammoPerClipBar.get()) {
        // Here 60 rounds make a full bar, so a clip of 30 gives 0.5 and one of 90 is held at 1.
        b->fillAmount = std::clamp(float(d->ammoPerClip) / 60.f, 0.f, 1.f);
        if (eng::Transform* bar = b->transform()->parent()) bar->gameObject()->SetActive(d->ammoPerClip > 0);
    }
    // The one-time buy button belongs to reusable records (weapons) not yet owned; packs of a
    // consumable are bought through the add button.
    bool weapon = d->isReuse;
    // The three conditions exclude each other: a weapon not owned shows the buy button, an owned
    // one the selected text, and a consumable the add button.
    if (eng::GameObject* b = buyViaCash.get()) b->SetActive(weapon && !d->purchased);
    if (eng::GameObject* s = selectedText.get()) s->SetActive(weapon && d->purchased);
    if (ui::Button* b = addItemButton.get()) b->gameObject()->SetActive(!weapon);
    // A weapon has no stock to show: it is owned or not.
    if (ui::Text* a = amounText.get()) a->gameObject()->SetActive(!weapon);
    if (ui::Text* a = amountTitleText.get()) a->gameObject()->SetActive(!weapon);
}

void StoreItem::ClickSound() {
    if (MainMenuController* m = MainMenuController::Instance())
        if (audio::AudioSource* s = m->btnClick.get()) s->Play();
}

// Call it after the commit, so that the cash text is refreshed once the price has been taken.
void StoreItem::AfterSpend() {
    if (MainMenuController* m = MainMenuController::Instance()) {
        m->updateDollarsText();
        m->showSpendCurrencyParticles();
    }
}

// Hands over the card's tab, so the panel knows what to hide and later bring back.
void StoreItem::OpenNoCash() {
    if (InventoryStore* s = InventoryStore::Instance()) s->OpenNoCashPanel(groupHandler.get());
}

// Only checks, never charges. A balance equal to the price is enough: 500 cash buys an item at
// 500, while 499 opens the no-cash panel. The two out parameters may be used only when the result
// is true, since a refusal can leave them null.
bool StoreItem::CanPay(const Details& d, MainMenuManager*& profile, InventoryDetail*& inv) {
    InventoryStore* store = InventoryStore::Instance();
    profile = Profile(store);
    inv = store ? store->inventory : nullptr;
    // Tested before the balance is read through the profile. No panel opens here, because the
    // cause is not a lack of cash.
    if (!profile || !inv) {
        eng::Log::Error("StoreItem: no profile or item records; nothing bought");
        return false;
    }
    if (profile->GetTotalCashCount() < d.priceInCash) {
        OpenNoCash();
        return false;
    }
    return true;
}

bool StoreItem::PurchaseViaCash() {
    Details* d = itemDetail;
    if (!d) return false;
    // This path overwrites the stock, so a consumable with 25 in stock and a pack of 10 would drop
    // to 10.
    if (!d->isReuse) {
        eng::Log::Errorf("StoreItem: %s is bought in packs; the weapon purchase is refused", RecordName(*d).c_str());
        return false;
    }
    // Comes before CanPay, so pressing buy on an owned weapon does not open the no-cash panel when
    // the balance is low.
    if (d->purchased) return false;  // owned already: nothing to charge
    MainMenuManager* profile = nullptr;
    InventoryDetail* inv = nullptr;
    if (!CanPay(*d, profile, inv)) return false;
    ClickSound();
    // The record is changed and saved inside the callback, next to the cash, so that both belong
    // to the same commit. Moving Save outside would split them.
    profile->CommitPurchase([&](MainMenuManager& p) {
        p.consumeCash(d->priceInCash);
        d->purchased = true;
        d->amount = d->pickAmount;  // the stock is set to one pack, not added
        inv->Save();
    });
    ShowData();
    AfterSpend();
    return true;
}

// There is no ownership test, as packs can be bought again and again: each accepted click charges
// the price and adds one pack.
bool StoreItem::OnAddItemClick() {
    Details* d = itemDetail;
    if (!d) return false;
    MainMenuManager* profile = nullptr;
    InventoryDetail* inv = nullptr;
    if (!CanPay(*d, profile, inv)) return false;
    profile->CommitPurchase([&](MainMenuManager& p) {
        p.consumeCash(d->priceInCash);
        d->picked = true;
        // With 20 in stock and a pack of 5 the sum is 25; a sum above kMaxAmount is cut down to
        // it.
        d->amount = std::min(InventoryDetail::kMaxAmount, d->amount + d->pickAmount);
        inv->Save();
    });
    // Name, price, bars and buttons do not depend on the stock, so this one text is enough and no
    // full redraw is done.
    if (ui::Text* a = amounText.get()) a->text = eng::fmt::Two(d->amount);
    AfterSpend();
    return true;
}

// Changes only what the card shows; neither the record nor the profile is written.
bool StoreItem::selectWeapon() {
    Details* d = itemDetail;
    if (!d || !d->purchased) {
        eng::Log::Info("StoreItem: only a weapon that was bought can be selected");
        return false;
    }
    ClickSound();
    if (eng::GameObject* s = selectedText.get()) s->SetActive(true);
    if (eng::GameObject* b = buyViaCash.get()) b->SetActive(false);
    return true;
}

// The tab calls this on its cards with the centred index. The matching card shows its model and
// becomes the store's current item, and the others hide theirs.
void StoreItem::setUpNewIndex(int index) {
    bool centred = index == gunIndex;
    if (eng::GameObject* m = itemModel.get()) m->SetActive(centred);
    if (centred)
        if (InventoryStore* s = InventoryStore::Instance()) s->currentStoreItem = this;
}

// ---- ItemGroupHandler ----

void ItemGroupHandler::OnEnable() {
    // Seeds the key with 0 when it is absent; a stored value is left as it is.
    if (!eng::StoredSettings::HasKey("UserFirstTime")) eng::StoredSettings::SetInt("UserFirstTime", 0);
    if (!wired_) {
        wired_ = true;
        if (ui::Button* b = navigateNextButton.get()) b->onClick.Add<&ItemGroupHandler::NavigateNext>(this);
        if (ui::Button* b = navigatePreviousButton.get()) b->onClick.Add<&ItemGroupHandler::NavigatePrevious>(this);
    }
    // Cards must exist before UpdateNavigation, which clamps the index to their count and picks
    // the centred one.
    if (!dataFetched) Build();
    UpdateNavigation();
}

void ItemGroupHandler::Build() {
    // Set before the checks, so a build that stops early is not tried again at the next enable.
    dataFetched = true;
    InventoryStore* store = weaponStore ? weaponStore.get() : InventoryStore::Instance();
    allWeapons.clear();
    // Keeps the order of the store's list, and a card's index is its record's position in this
    // filtered list.
    if (store)
        for (Details* d : store->allWeaponsList)
            if (d->uiGroup == ivGroup) allWeapons.push_back(d);
    if (allWeapons.empty()) {
        const char* g = boost::describe::enum_to_string(ivGroup, "?");
        eng::Log::Errorf("%s Weapons count is zero in inventory", g);
        return;
    }
    if (!weaponPrefab) {
        eng::Log::Error("ItemGroupHandler: no card template (weaponPrefab)");
        return;
    }
    eng::Transform* strip = buttonsParent ? buttonsParent->transform() : transform();
    for (size_t k = 0; k < allWeapons.size(); ++k) {
        eng::GameObject* go = eng::World::Get().Instantiate(*weaponPrefab, strip);
        StoreItem* card = go ? go->GetComponent<StoreItem>() : nullptr;
        // A template without the component would fail for the remaining records too, so the stray
        // object is destroyed and the build ends.
        if (!card) {
            eng::Log::Error("ItemGroupHandler: the card template has no StoreItem");
            if (go) eng::Destroy(go);
            return;
        }
        go->name = RecordName(*allWeapons[k]);
        card->SetData(int(k), allWeapons[k], this);
        // With the default gap of 700 the cards sit at 0, 700, 1400 and so on along y.
        if (auto* rt = go->GetComponent<ui::RectTransform>()) rt->anchoredPosition.y = itemGap * float(k);
        weapons.push_back(card);
    }
}

// Moves the strip opposite to the card's offset: card 2 sits at 1400, so the strip goes to -1400
// and the card lands at 0. The target comes from the index, not from the present y, so quick
// presses during a running tween do not add up an error.
void ItemGroupHandler::MoveStrip() {
    if (ui::RectTransform* rt = buttonsParent.get())
        tween::MoveAnchored(rt, {rt->anchoredPosition.x, -itemGap * float(currentGunIndex)}, 0.4f)
            .SetEase(tween::Ease::OutBack);
}

void ItemGroupHandler::NavigateNext() {
    // With 3 cards, index 2 stops here because 3 >= 3. An empty tab stops as well, and neither
    // plays the click.
    if (currentGunIndex + 1 >= int(weapons.size())) return;
    if (MainMenuController* m = MainMenuController::Instance())
        if (audio::AudioSource* s = m->btnClick.get()) s->Play();
    ++currentGunIndex;
    MoveStrip();
    UpdateNavigation();
}

void ItemGroupHandler::NavigatePrevious() {
    if (currentGunIndex <= 0) return;
    if (MainMenuController* m = MainMenuController::Instance())
        if (audio::AudioSource* s = m->btnClick.get()) s->Play();
    --currentGunIndex;
    MoveStrip();
    UpdateNavigation();
}

void ItemGroupHandler::UpdateNavigation() {
    int n = int(weapons.size());
    // With no cards n - 1 is -1, and std::clamp needs an upper bound not below the lower one,
    // hence the max with 0.
    currentGunIndex = std::clamp(currentGunIndex, 0, std::max(0, n - 1));
    if (n > 1) {
        if (ui::Button* b = navigatePreviousButton.get()) b->interactable = currentGunIndex != 0;
        if (ui::Button* b = navigateNextButton.get()) b->interactable = currentGunIndex + 1 != n;
    } else {
        if (ui::Button* b = navigatePreviousButton.get()) b->interactable = false;
        if (ui::Button* b = navigateNextButton.get()) b->interactable = false;
    }
    for (auto& w : weapons)
        if (StoreItem* c = w.get()) c->setUpNewIndex(n > 1 ? currentGunIndex : 0);
}

void ItemGroupHandler::doneSelection() {
    if (MainMenuController* m = MainMenuController::Instance())
        if (audio::AudioSource* s = m->btnClick.get()) s->Play();
    gameObject()->SetActive(false);
}

// ---- NoCashPanel ----

void NoCashPanel::Awake() {
    if (wired_) return;
    wired_ = true;
    if (ui::Button* b = backBtn.get()) b->onClick.Add<&NoCashPanel::BackButtonPress>(this);
    if (ui::Button* b = watchVideoBtn.get()) b->onClick.Add<&NoCashPanel::OnWatchVideo>(this);
}

// Reads currentScreen to hide the tab, so it has to be set before the panel is activated.
void NoCashPanel::OnEnable() {
    if (MainMenuController* m = MainMenuController::Instance()) m->HideTopBar();
    if (ItemGroupHandler* h = currentScreen.get()) h->gameObject()->SetActive(false);
    bool video = ads::RewardedVideo().IsAvailable();
    if (ui::Button* b = watchVideoBtn.get()) b->gameObject()->SetActive(video);
    if (ui::Text* t = details.get()) t->text = video ? kVideoText : ads::kNoVideoText;
}

// Undoes the opening: top bar, model stage and tab come back. The tab reference is then cleared,
// so a later opening without a tab cannot bring this one back.
void NoCashPanel::BackButtonPress() {
    if (MainMenuController* m = MainMenuController::Instance()) m->ShowTopBar();
    if (InventoryStore* s = InventoryStore::Instance())
        if (eng::GameObject* stage = s->itemModels.get()) stage->SetActive(true);
    if (ItemGroupHandler* h = currentScreen.get()) h->gameObject()->SetActive(true);
    currentScreen = nullptr;
    gameObject()->SetActive(false);
}

void NoCashPanel::OnWatchVideo() {
    ads::IRewardedVideo& v = ads::RewardedVideo();
    // Asked again because a video that was ready when the panel opened may be gone by the time of
    // the click.
    if (!v.IsAvailable()) {
        if (ui::Text* t = details.get()) t->text = ads::kNoVideoText;
        return;
    }
    // Captures nothing and looks up the menu when it runs, so it does not depend on this panel
    // still existing.
    v.Show([](bool completed) {
        if (!completed) return;  // no reward without a whole video
        if (MainMenuController* m = MainMenuController::Instance()) m->addRewardAfterWatchingAd();
    });
}

// ---- InventoryStore ----

void InventoryStore::Awake() {
    // The first store to wake keeps the slot, and OnDestroy empties it only for that same store.
    if (!_instance) _instance = this;
    if (!inventory) inventory = eng::Assets::Get<InventoryDetail>("InventoryDetail");
    if (!profile) profile = Profile(nullptr);
    allWeaponsList.clear();
    // Stores the addresses of the catalogue's own elements, valid only while those stay in place.
    // A record whose group has no tab is left out. Give each group one tab: a record is added once
    // per matching tab.
    if (inventory)
        for (Details& d : inventory->ivList)
            for (auto& h : itemGroupHandlers)
                if (h && d.uiGroup == h->ivGroup) allWeaponsList.push_back(&d);
    if (allWeaponsList.empty()) eng::Log::Error("Weapon count is zero");
}

void InventoryStore::OnDestroy() {
    if (_instance.get() == this) _instance = nullptr;
}

void InventoryStore::OnEnable() {
    if (NoCashPanel* p = noCashPanel.get()) p->gameObject()->SetActive(false);
    if (!eng::StoredSettings::HasKey("FirstTime")) eng::StoredSettings::SetInt("FirstTime", 0);
    if (eng::GameObject* stage = itemModels.get()) stage->SetActive(true);
    // Must be reset before tab 0 is opened; a 0 left from the last visit would make
    // OpenWeaponPanel return early, with the tab just hidden below.
    selectedWeaponPanel = -1;
    for (auto& h : itemGroupHandlers)
        if (h) h->gameObject()->SetActive(false);
    OpenWeaponPanel(0);
}

void InventoryStore::OnDisable() {
    for (auto& h : itemGroupHandlers)
        if (h) h->gameObject()->SetActive(false);
}

void InventoryStore::OpenWeaponPanel(int i) {
    if (i < 0 || i >= int(itemGroupHandlers.size()) || !itemGroupHandlers[size_t(i)]) {
        eng::Log::Errorf("InventoryStore: tab %d does not exist (%zu tabs); ignored", i, itemGroupHandlers.size());
        return;
    }
    if (i == selectedWeaponPanel) return;
    // At the first opening the value is -1, so there is no old tab to hide.
    if (selectedWeaponPanel >= 0 && selectedWeaponPanel < int(itemGroupHandlers.size()))
        if (ItemGroupHandler* h = itemGroupHandlers[size_t(selectedWeaponPanel)].get()) h->gameObject()->SetActive(false);
    itemGroupHandlers[size_t(i)]->gameObject()->SetActive(true);
    selectedWeaponPanel = i;
    // The list of markers may be shorter than the list of tabs; for a tab without one, the markers
    // stay as they are.
    if (i < int(listOfGroupButtons.size())) {
        for (auto& m : listOfGroupButtons)
            if (m) m->gameObject()->SetActive(false);
        if (ui::RectTransform* m = listOfGroupButtons[size_t(i)].get()) m->gameObject()->SetActive(true);
    }
}

void InventoryStore::OffEffect() {
    if (eng::GameObject* e = noVideoEffect.get()) e->SetActive(false);
}

void InventoryStore::OpenNoCashPanel(ItemGroupHandler* from) {
    NoCashPanel* p = noCashPanel.get();
    if (!p) {
        eng::Log::Error("InventoryStore: no no-cash panel");
        return;
    }
    // Set before activation, because the panel's OnEnable uses it to hide the tab.
    p->currentScreen = from;
    p->gameObject()->SetActive(true);
    if (eng::GameObject* stage = itemModels.get()) stage->SetActive(false);
}
