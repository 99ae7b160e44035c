// The store's purchases (kept with their cash across a restart and a kill), the weapon-only buy
// button, selection of owned weapons only, tab checks and the no-cash panel; achievements
// collected once with their reward.
#include "store/inventory_store.h"
#include "store/stats_screens.h"
#include "platform/ads/rewarded_video.h"
#include "tests/store/store_fixture.h"

namespace storetest {
namespace {

// Runs purchases, tabs, the no-cash panel and achievement cards against the real profile and item
// records. Build wires a store with six tabs and a panel; Card adds a loose card tied to tab 0, so
// a purchase can be tried on an item of another group without opening its tab. Money and stock are
// compared before and after each action, then again after a restart or a kill, to show that they
// were saved together. References into the profile or the records are good until the restart;
// after it the tests fetch them anew.
class StoreTest : public MenuTest {
protected:
    void Build() {
        storeObj = world->CreateObject("Store");
        // Kept inactive until the tabs, buttons and panel are in place, because the store opens
        // tab 0 when it becomes active.
        storeObj->SetActive(false);
        store = storeObj->AddComponent<InventoryStore>();
        store->inventory = records;
        store->profile = profile;
        // The tab index doubles as the item group, so OpenWeaponPanel(4) opens the group with
        // value 4, the melee weapons.
        for (int g = 0; g < 6; ++g) {
            eng::GameObject* tab = world->CreateObject("Tab", storeObj->transform());
            auto* h = tab->AddComponent<ItemGroupHandler>();
            h->ivGroup = Corventa::Generic::InventoryGroup(g);
            h->weaponPrefab = eng::Assets::Get<eng::Prefab>("StoreCard");
            h->navigateNextButton = world->CreateObject("Next", tab->transform())->AddComponent<ui::Button>();
            h->navigatePreviousButton = world->CreateObject("Prev", tab->transform())->AddComponent<ui::Button>();
            store->itemGroupHandlers.push_back(h);
        }
        panelObj = world->CreateObject("NoCash", storeObj->transform());
        panel = panelObj->AddComponent<NoCashPanel>();
        panel->details = panelObj->AddComponent<ui::Text>();
        panel->watchVideoBtn = world->CreateObject("Video", panelObj->transform())->AddComponent<ui::Button>();
        store->noCashPanel = panel;
        store->itemModels = world->CreateObject("Stage");
        storeObj->SetActive(true);
        Step();
    }
    // `buy` optionally hands back the one-time buy button, whose visibility tells a weapon card
    // from a consumable one.
    StoreItem* Card(InventoryType t, eng::GameObject** buy = nullptr) {
        eng::GameObject* go = world->CreateObject("Card");
        auto* c = go->AddComponent<StoreItem>();
        c->buyViaCash = world->CreateObject("Buy", go->transform());
        c->selectedText = world->CreateObject("Owned", go->transform());
        c->addItemButton = world->CreateObject("Add", go->transform())->AddComponent<ui::Button>();
        c->addItemPriceText = world->CreateObject("Price", go->transform())->AddComponent<ui::Text>();
        c->amounText = world->CreateObject("Stock", go->transform())->AddComponent<ui::Text>();
        // SetData comes last because it fills the widgets set above; the tests read the buttons
        // right after it.
        c->SetData(0, records->getCurrentDetail(t), store->itemGroupHandlers[0].get());
        if (buy) *buy = c->buyViaCash.get();
        return c;
    }
    eng::GameObject* storeObj = nullptr;
    InventoryStore* store = nullptr;
    eng::GameObject* panelObj = nullptr;
    NoCashPanel* panel = nullptr;
};

TEST_F(StoreTest, WeaponBoughtWithExactCashSurvivesARestartWithItsCash) {
    Build();
    Details& m4 = Rec(InventoryType::M4);
    // The test needs an item that is bought once and kept; if the catalogue changed this, it
    // should stop here and not fail further down.
    ASSERT_TRUE(m4.isReuse);
    // Exactly the price, so the purchase succeeds at the limit and the cash after the restart must
    // be 0.
    profile->addCash(m4.priceInCash);
    eng::GameObject* buy = nullptr;
    StoreItem* card = Card(InventoryType::M4, &buy);
    EXPECT_TRUE(buy->activeSelf());
    // Selecting must not serve as a way to buy: it fails, and the check below it finds the weapon
    // still unpurchased.
    EXPECT_FALSE(card->selectWeapon()) << "not owned: no free weapon";
    EXPECT_FALSE(m4.purchased);
    EXPECT_TRUE(card->PurchaseViaCash());
    EXPECT_FALSE(buy->activeSelf());
    EXPECT_TRUE(card->selectWeapon());
    int cash = profile->GetTotalCashCount();
    EXPECT_FALSE(card->PurchaseViaCash()) << "owned: nothing charged twice";
    EXPECT_EQ(profile->GetTotalCashCount(), cash);
    Restart();
    EXPECT_EQ(profile->GetTotalCashCount(), 0);
    EXPECT_TRUE(Rec(InventoryType::M4).purchased);
    // A first purchase sets the stock to one pack.
    EXPECT_EQ(Rec(InventoryType::M4).amount, Rec(InventoryType::M4).pickAmount);
}

TEST_F(StoreTest, PurchaseKilledRightAfterLeavesCashAndStockTogether) {
    profile->addCash(1000);
    float health = Rec(InventoryType::Health).amount;
    RunKilled([&] {
        Build();
        // Nothing is stepped or saved after the click and the child is killed as the body returns,
        // so the click itself must have written both values.
        Card(InventoryType::Health)->OnAddItemClick();
    });
    // The price and the pack size come from the reloaded records, while the old stock was read
    // before the child ran.
    EXPECT_EQ(profile->GetTotalCashCount(), 1000 - Rec(InventoryType::Health).priceInCash);
    EXPECT_EQ(Rec(InventoryType::Health).amount, health + Rec(InventoryType::Health).pickAmount);
    EXPECT_TRUE(Rec(InventoryType::Health).picked);
}

TEST_F(StoreTest, ConsumableIsBoughtInPacksNeverThroughTheWeaponButton) {
    Build();
    Details& drinks = Rec(InventoryType::Drinks);
    drinks.amount = 3;
    // Enough for two packs, so the refusal by the weapon button cannot be for lack of cash.
    profile->addCash(drinks.priceInCash * 2);
    eng::GameObject* buy = nullptr;
    StoreItem* card = Card(InventoryType::Drinks, &buy);
    EXPECT_FALSE(buy->activeSelf());
    EXPECT_FALSE(card->PurchaseViaCash());
    EXPECT_EQ(drinks.amount, 3.f) << "the stock is not cut to one pack";
    EXPECT_TRUE(card->OnAddItemClick());
    EXPECT_EQ(drinks.amount, 3.f + drinks.pickAmount);
    // 3 in stock plus a pack of 30.
    EXPECT_EQ(card->amounText->text, "33");
    // The price of 40 is padded to three digits.
    EXPECT_EQ(card->addItemPriceText->text, "040");
}

TEST_F(StoreTest, ShortOfCashOpensThePanelWithoutAVideoAndBackRestoresTheTab) {
    Build();
    ItemGroupHandler* tab0 = store->itemGroupHandlers[0].get();
    ASSERT_TRUE(tab0->gameObject()->activeSelf());
    StoreItem* card = Card(InventoryType::Sniper);
    // One short of the price, the largest amount that must still be refused.
    profile->addCash(Rec(InventoryType::Sniper).priceInCash - 1);
    EXPECT_FALSE(card->PurchaseViaCash());
    EXPECT_TRUE(panelObj->activeSelf());
    // While the panel is open, the tab and the models make way for it; the back button must
    // restore both.
    EXPECT_FALSE(tab0->gameObject()->activeSelf());
    EXPECT_FALSE(store->itemModels->activeSelf());
    EXPECT_FALSE(panel->watchVideoBtn->gameObject()->activeSelf()) << "no provider: no video offered";
    EXPECT_EQ(panel->details->text, ads::kNoVideoText);
    int cash = profile->GetTotalCashCount();
    // Called directly although its button is hidden, to show that the handler does not rely on the
    // button being out of reach.
    panel->OnWatchVideo();
    EXPECT_EQ(profile->GetTotalCashCount(), cash) << "no reward without a watched video";
    panel->BackButtonPress();
    EXPECT_TRUE(tab0->gameObject()->activeSelf());
    EXPECT_TRUE(store->itemModels->activeSelf());
    EXPECT_FALSE(panelObj->activeSelf());
    // Opened with no tab set: nothing is hidden, and back shows nothing stray.
    store->OpenNoCashPanel(nullptr);
    panel->BackButtonPress();
    EXPECT_TRUE(tab0->gameObject()->activeSelf());
}

TEST_F(StoreTest, TabIndicesAreCheckedAndReopeningStartsOnTabZero) {
    Build();
    EXPECT_EQ(store->selectedWeaponPanel, 0);
    // Just below the range, just past the last of the six tabs, and far outside; each leaves the
    // selection where it was.
    for (int bad : {-1, 6, 100}) {
        store->OpenWeaponPanel(bad);
        EXPECT_EQ(store->selectedWeaponPanel, 0) << bad;
    }
    store->OpenWeaponPanel(3);
    EXPECT_TRUE(store->itemGroupHandlers[3]->gameObject()->activeSelf());
    EXPECT_FALSE(store->itemGroupHandlers[0]->gameObject()->activeSelf());
    // Hiding and showing the store stands for leaving and coming back. Tab 3 was open, so the
    // checks show that the selection is reset and the old tab hidden.
    storeObj->SetActive(false);
    storeObj->SetActive(true);
    EXPECT_EQ(store->selectedWeaponPanel, 0);
    EXPECT_FALSE(store->itemGroupHandlers[3]->gameObject()->activeSelf());
}

TEST_F(StoreTest, TabsBuildCardsOfTheirGroupAndNavigateWithinThem) {
    Build();
    ItemGroupHandler* weapons = store->itemGroupHandlers[0].get();
    ASSERT_EQ(weapons->weapons.size(), 7u);  // the seven guns of the catalogue
    EXPECT_EQ(weapons->weapons[0]->gameObject()->name, "RPG_7");
    EXPECT_FALSE(weapons->navigatePreviousButton->interactable);
    EXPECT_TRUE(weapons->navigateNextButton->interactable);
    EXPECT_EQ(store->currentStoreItem.get(), weapons->weapons[0].get());
    // Ten steps from card 0 are more than the seven cards allow, so the index must stop at 6 and
    // not wrap or run past the end.
    for (int i = 0; i < 10; ++i) weapons->NavigateNext();  // stops at the last card
    EXPECT_EQ(weapons->currentGunIndex, 6);
    EXPECT_FALSE(weapons->navigateNextButton->interactable);
    EXPECT_TRUE(weapons->navigatePreviousButton->interactable);
    store->OpenWeaponPanel(4);  // melee: the knife alone
    ItemGroupHandler* melee = store->itemGroupHandlers[4].get();
    ASSERT_EQ(melee->weapons.size(), 1u);
    // With one card, the first is also the last, so both buttons are off.
    EXPECT_FALSE(melee->navigateNextButton->interactable);
    EXPECT_FALSE(melee->navigatePreviousButton->interactable);
    // A weapon card offers the one-time buy; a consumable card only packs.
    StoreItem* gun = weapons->weapons[0].get();
    EXPECT_TRUE(gun->buyViaCash->activeSelf());
    EXPECT_FALSE(gun->addItemButton->gameObject()->activeSelf());
    store->OpenWeaponPanel(1);
    StoreItem* kit = store->itemGroupHandlers[1]->weapons[0].get();
    EXPECT_FALSE(kit->buyViaCash->activeSelf());
    EXPECT_TRUE(kit->addItemButton->gameObject()->activeSelf());
    EXPECT_EQ(kit->addItemPriceText->text, "150");
}

// A provider whose next video ends as told.
struct ScriptedVideo : ads::IRewardedVideo {
    // Passed on as the result of the next video: false for one that was skipped, true for one
    // watched to the end.
    bool finishes = false;
    bool IsAvailable() const override { return true; }
    // Calls back before it returns, so the tests can check the cash right after OnWatchVideo
    // without stepping a frame.
    void Show(std::function<void(bool)> done) override { done(finishes); }
};

TEST_F(StoreTest, VideoRewardOnlyForAWatchedVideoAndCreditedBeforeItsAnimation) {
    Build();
    eng::GameObject* menuObj = world->CreateObject("MainMenu");
    auto* menu = menuObj->AddComponent<MainMenuController>();
    menu->mainMenuManager = profile;
    ScriptedVideo video;
    // Set before the panel opens, because opening it decides whether the video button is shown.
    ads::SetRewardedVideo(&video);
    store->OpenNoCashPanel(store->itemGroupHandlers[0].get());
    EXPECT_TRUE(panel->watchVideoBtn->gameObject()->activeSelf());
    EXPECT_EQ(panel->details->text, NoCashPanel::kVideoText);
    int cash = profile->GetTotalCashCount();
    panel->OnWatchVideo();  // skipped
    EXPECT_EQ(profile->GetTotalCashCount(), cash);
    video.finishes = true;
    panel->OnWatchVideo();
    // No frame has run since the video ended, so the credit cannot depend on the animation.
    EXPECT_EQ(profile->GetTotalCashCount(), cash + 100) << "saved at once; the flying amount only shows it";
    // The provider is a local of this test; the global pointer must be cleared before it goes out
    // of scope.
    ads::SetRewardedVideo(nullptr);
    Restart();
    EXPECT_EQ(profile->GetTotalCashCount(), cash + 100);
}

class AchievementTest : public MenuTest {};

TEST_F(AchievementTest, CollectedOnceWithItsRewardInOneWrite) {
    ASSERT_FALSE(profile->gameAchievements.empty());
    auto& a = profile->gameAchievements[0];
    // Current equal to max is the smallest progress that counts as finished.
    a.current = a.max = 10;
    a.valueOfReward = 150;
    a.isRewadCollect = false;
    profile->Save();
    eng::GameObject* go = world->CreateObject("Card");
    auto* card = go->AddComponent<Corventa::Achievements::AchievementItem>();
    card->rewardButton = world->CreateObject("Collect", go->transform());
    card->collectedObject = world->CreateObject("Collected", go->transform());
    card->progressObject = world->CreateObject("Progress", go->transform());
    card->SetData(profile, 0);
    EXPECT_TRUE(card->rewardButton->activeSelf());
    EXPECT_FALSE(card->progressObject->activeSelf());
    int cash = profile->GetTotalCashCount();
    // Counted after the setup has saved, so the difference of 1 belongs to the collect call alone.
    // Two writes would leave a gap in which a kill could keep the cash without the flag, or the
    // flag without the cash.
    long writes = eng::StoredSettings::WriteCount();
    EXPECT_TRUE(card->OnRewardCollectButton());
    EXPECT_EQ(eng::StoredSettings::WriteCount(), writes + 1) << "cash and flag in one transaction";
    EXPECT_FALSE(card->OnRewardCollectButton()) << "collected twice";
    EXPECT_EQ(profile->GetTotalCashCount(), cash + 150);
    EXPECT_TRUE(card->collectedObject->activeSelf());
    EXPECT_FALSE(card->rewardButton->activeSelf());
    // The second call above was refused in memory; the reload shows that the collected flag and
    // the 150 are both in the store.
    Restart();
    EXPECT_TRUE(profile->gameAchievements[0].isRewadCollect);
    EXPECT_EQ(profile->GetTotalCashCount(), cash + 150);
}

TEST_F(AchievementTest, UnfinishedOrZeroMaxIsNotCollectedAndFillsSafely) {
    auto& a = profile->gameAchievements[0];
    a.current = 3;
    // A max of 0 gives no ratio to divide by. Progress of 3 then fills the bar, yet the reward
    // stays out of reach, so the full bar is not what allows collecting.
    a.max = 0;
    eng::GameObject* go = world->CreateObject("Card");
    auto* card = go->AddComponent<Corventa::Achievements::AchievementItem>();
    card->filler = go->AddComponent<ui::Image>();
    card->SetData(profile, 0);
    EXPECT_EQ(card->filler->fillAmount, 1.f);
    EXPECT_FALSE(card->OnRewardCollectButton());
    a.max = 10;
    // The card reads the record again, so the new max shows without another SetData: 3 / 10 = 0.3.
    card->Set();
    EXPECT_FLOAT_EQ(card->filler->fillAmount, 0.3f);
    int cash = profile->GetTotalCashCount();
    EXPECT_FALSE(card->OnRewardCollectButton());
    EXPECT_EQ(profile->GetTotalCashCount(), cash);
    // The two edges of the fill: nothing out of nothing is an empty bar, and 12 of 10 is held at 1
    // and not 1.2.
    EXPECT_EQ(Corventa::Achievements::ProgressFill(0, 0), 0.f);
    EXPECT_EQ(Corventa::Achievements::ProgressFill(12, 10), 1.f);
}

}  // namespace
}  // namespace storetest
