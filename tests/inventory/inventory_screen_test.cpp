// The inventory screen, the quick bar, the not-available dialog and the pickup panel, driven
// through their real widgets.
#include <SDL2/SDL.h>

#include "inventory_fixture.h"
#include "platform/input/input.h"
#include "../support/sdl_events.h"

namespace invtest {
namespace {

// Foods starts without a slot, so the first pick has to make one and the second has to reuse it.
TEST_F(InventoryTest, StartMakesASlotForEveryOwnedOrStockedItemAndPicksMoveItToTheTop) {
    // Authored: a medkit in stock and the pistol owned.
    ASSERT_NE(SlotOf(InventoryType::Health), nullptr);
    ASSERT_NE(SlotOf(InventoryType::M1911), nullptr);
    EXPECT_EQ(SlotOf(InventoryType::Bomb), nullptr);
    EXPECT_EQ(SlotOf(InventoryType::Health)->itemDetail.ammountText->text, "25");
    EXPECT_EQ(SlotOf(InventoryType::Health)->itemDetail.titleText->text, "Health");

    // Two picks of 30 must add up to the 60 shown below; a pick that overwrote the stock would
    // show 30.
    InventorySystem::OnInventoryItemPick(InventoryType::Foods, 30);
    InventorySystem::OnInventoryItemPick(InventoryType::Foods, 30);
    InventoryItem* food = SlotOf(InventoryType::Foods);
    ASSERT_NE(food, nullptr);
    // The medkit and the pistol had slots from the start, and both food picks share the third.
    EXPECT_EQ(inv->playerInventoryItems.size(), 3u) << "one slot per kind";
    EXPECT_EQ(food->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(food->itemDetail.ammountText->text, "60");
    EXPECT_EQ(food->itemDetail.ammountTitleText->text, "Bites");
}

// Contrasts the two kinds of use: a medkit leaves the screen open and stays out of the quick bar,
// while a weapon closes the screen and takes a place in the bar.
TEST_F(InventoryTest, TheBagButtonTogglesTheScreenAndUsingAWeaponClosesIt) {
    EXPECT_FALSE(inv->IsInventoryShown());
    inv->ShowPlayerInventory();
    EXPECT_TRUE(inv->IsInventoryShown());
    Button(SlotOf(InventoryType::Health))->Click();
    EXPECT_TRUE(inv->IsInventoryShown()) << "a medkit closes nothing";
    EXPECT_TRUE(QuickBar().empty());
    Button(SlotOf(InventoryType::M1911))->Click();
    EXPECT_FALSE(inv->IsInventoryShown());
    EXPECT_EQ(QuickBar(), std::vector<InventoryType>{InventoryType::M1911});
}

// Follows a stock of 40 through three clicks with a pick amount of 25: the first takes 25 and
// leaves 15, the second takes the 15 that remain, and the third finds nothing and opens the
// dialog.
TEST_F(InventoryTest, AUseTakesAtMostOnePickAmountThenOffersTheDialog) {
    Details& health = Rec(InventoryType::Health);
    health.amount = 40;
    inv->ShowPlayerInventory();
    InventoryItem* slot = SlotOf(InventoryType::Health);
    float used = 0;
    // Event handlers are bound to a component, so the test adds a small one that sums the amounts
    // the use event reports.
    struct Probe : eng::Component {
        float* sum;
        void On(InventoryType, float a) { *sum += a; }
    };
    auto* probe = invObj->AddComponent<Probe>();
    probe->sum = &used;
    InventorySystem::ItemUse.Add<&Probe::On>(probe);
    Button(slot)->Click();
    EXPECT_FLOAT_EQ(used, 25);
    EXPECT_FLOAT_EQ(health.amount, 15);
    Button(slot)->Click();
    EXPECT_FLOAT_EQ(used, 40);
    EXPECT_FLOAT_EQ(health.amount, 0);
    EXPECT_FALSE(slot->itemDetail.ammountText->gameObject()->activeSelf()) << "no figure at 0";
    Button(slot)->Click();
    // The sum stays at 40, so a click on an empty stock raises no use of a positive amount; it
    // only leads to the dialog.
    EXPECT_FLOAT_EQ(used, 40);
    ASSERT_TRUE(LargeShown());
    EXPECT_EQ(LargeTitle(), "Health Not Available");
    // Buying sits on the negative button and the video on the positive one. The tests below rely
    // on this when they press negativeButton to buy.
    EXPECT_EQ(Large()->negativeButton->GetComponentInChildren<ui::Text>()->text, "Buy :150 $");
    EXPECT_EQ(Large()->positiveButton->GetComponentInChildren<ui::Text>()->text, "Watch Video");
}

TEST_F(InventoryTest, TheNotAvailableDialogClosesWithoutBuying) {
    profile->mainMenuDetails.totalCash = 1000;
    Rec(InventoryType::Health).amount = 0;
    inv->ShowPlayerInventory();
    Button(SlotOf(InventoryType::Health))->Click();
    ASSERT_TRUE(LargeShown());
    Large()->positiveButton->Click();
    EXPECT_FALSE(LargeShown());
    EXPECT_EQ(profile->GetTotalCashCount(), 1000);
    EXPECT_FLOAT_EQ(Rec(InventoryType::Health).amount, 0);
    // The purchase waits as a handler on the static NoButton event. If it outlived this dialog,
    // the negative answer of a later, unrelated dialog would spend the cash.
    EXPECT_FALSE(Corventa::Controller::Dialog::NoButton.HasHandlers()) << "no purchase left pending";
}

TEST_F(InventoryTest, BuyingFromTheDialogSpendsCashOnceAndShowsThePickupQuantity) {
    Rec(InventoryType::Health).amount = 0;
    inv->ShowPlayerInventory();
    struct Case { int cash; float stock; int cashAfter; };
    // Both sides of the price of 150: with 149 nothing is bought and the cash stays, with exactly
    // 150 the stock becomes 25 and the cash 0.
    for (Case c : {Case{149, 0, 149}, Case{150, 25, 0}}) {
        SCOPED_TRACE(c.cash);
        profile->mainMenuDetails.totalCash = c.cash;
        // The stock is emptied in each round, because a click with stock left would use the item
        // instead of opening the dialog.
        Rec(InventoryType::Health).amount = 0;
        Button(SlotOf(InventoryType::Health))->Click();
        Large()->negativeButton->Click();
        EXPECT_FLOAT_EQ(Rec(InventoryType::Health).amount, c.stock);
        EXPECT_EQ(profile->GetTotalCashCount(), c.cashAfter);
        // A second press of the (now hidden) answer must not buy again.
        Corventa::Controller::Dialog::NoButton.Raise();
        // The purchase must be gone from the event after one answer, even when that answer failed
        // for lack of cash.
        EXPECT_EQ(profile->GetTotalCashCount(), c.cashAfter);
    }
    // Read after the loop, so this is the message of the last round, the one that succeeded.
    EXPECT_EQ(dialog->smallPopUp->instructionText->text, "25 Is Added in Your Inventory");
    EXPECT_EQ(dialog->smallPopUp->headingText->text, "Congratulations !");
}

// Two dialogs share one static answer event. Showing the second must drop the purchase left by the
// first, yet keep the handler that belongs to the second.
TEST_F(InventoryTest, AnotherDialogReplacingTheBuyDialogNeverRunsThePurchase) {
    profile->mainMenuDetails.totalCash = 1000;
    Rec(InventoryType::Health).amount = 0;
    inv->ShowPlayerInventory();
    Button(SlotOf(InventoryType::Health))->Click();
    ASSERT_EQ(LargeTitle(), "Health Not Available");
    // The player dies while the offer is open: the die dialog replaces it.
    int ended = 0;
    struct Caller : eng::Component {
        int* ended;
        void End() { ++*ended; }
    };
    auto* caller = world->CreateObject("Caller")->AddComponent<Caller>();
    caller->ended = &ended;
    // The caller subscribes before Show and is also passed to it as the last argument. Show
    // therefore has to clear the old purchase without removing this handler, or ended would stay
    // 0.
    Corventa::Controller::Dialog::NoButton.Add<&Caller::End>(caller);
    dialog->Show("Player Died", "Wath Video", "End", "...", nullptr, true, caller);
    Large()->negativeButton->Click();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(profile->GetTotalCashCount(), 1000) << "End ran the pending purchase";
    EXPECT_FLOAT_EQ(Rec(InventoryType::Health).amount, 0);

    // A plain message beside a dialog leaves that dialog's answers alone.
    Button(SlotOf(InventoryType::Health))->Click();
    // This message has no button labels and no caller, so the open offer keeps its handler. The
    // press that follows still buys: 1000 - 150 = 850.
    dialog->Show("Hunger", nullptr, nullptr, "Eat", nullptr, false);
    Large()->negativeButton->Click();
    EXPECT_EQ(profile->GetTotalCashCount(), 850);
}

// The bar has room for two and shows the newest first. After M4 and MP5, the Sniper pushes out
// MP5, the latest addition, and not M4, the oldest.
TEST_F(InventoryTest, TheQuickBarEvictsItsLastEntryWhenFull) {
    using T = InventoryType;
    auto use = [&](T t) { InventorySystem::OnInventoryItemUse(t, 0); };
    use(T::M4);
    use(T::MP5);
    EXPECT_EQ(QuickBar(), (std::vector<T>{T::MP5, T::M4}));
    use(T::Sniper);
    Step();
    EXPECT_EQ(QuickBar(), (std::vector<T>{T::Sniper, T::M4})) << "the newest shows first, the first stays";
    // M4 already has a place, so using it again neither adds a second entry nor moves it to the
    // front.
    use(T::M4);
    Step();
    EXPECT_EQ(QuickBar(), (std::vector<T>{T::Sniper, T::M4}));
    // A medkit is no quick-bar kind: the list keeps its two weapons.
    use(T::Health);
    EXPECT_EQ(inv->selectedItemList.size(), 2u);

    // A bar authored with no room holds one.
    inv->maxSelectedLenght = 0;
    // Awake is called by hand so that the changed size is checked again; it raises 0 to 1.
    inv->Awake();
    EXPECT_EQ(inv->maxSelectedLenght, 1);
    use(T::Ak47);
    Step();
    EXPECT_EQ(QuickBar(), (std::vector<T>{T::Ak47}));
}

// A quick-bar use of the MP5 takes up to 60: 70 becomes 10, then the last 10 go, and the third use
// opens the dialog.
TEST_F(InventoryTest, QuickBarSlotUsesWhileInStockElseOffersTheDialog) {
    Details& mp5 = Rec(InventoryType::MP5);
    mp5.amount = 70;
    // A use with amount 0 puts the weapon in the bar without touching its stock, which is still 70
    // at the first quick use.
    InventorySystem::OnInventoryItemUse(InventoryType::MP5, 0);
    ASSERT_TRUE(inv->UseQuickSlot(0));
    EXPECT_FLOAT_EQ(mp5.amount, 10);
    ASSERT_TRUE(inv->UseQuickSlot(0));
    EXPECT_FLOAT_EQ(mp5.amount, 0);
    EXPECT_FALSE(LargeShown());
    inv->UseQuickSlot(0);
    EXPECT_TRUE(LargeShown());
    EXPECT_EQ(LargeTitle(), "Bullets Not Available");
    // Places count from 0 and only place 0 is filled, so 3 is refused.
    EXPECT_FALSE(inv->UseQuickSlot(3));
}

// A drop hides the slot object rather than destroying it, so the same pointer is good for the
// checks after the new pick.
TEST_F(InventoryTest, ADroppedItemIsGoneUntilPickedAgain) {
    int drops = 0;
    struct Probe : eng::Component {
        int* n;
        void On(InventoryType t, float) { if (t == InventoryType::Health) ++*n; }
    };
    auto* probe = invObj->AddComponent<Probe>();
    probe->n = &drops;
    InventorySystem::ItemDrop.Add<&Probe::On>(probe);
    inv->ShowPlayerInventory();
    InventoryItem* slot = SlotOf(InventoryType::Health);
    EXPECT_TRUE(slot->dropOnHold);
    slot->Drop();
    EXPECT_EQ(drops, 1);
    EXPECT_FALSE(slot->gameObject()->activeSelf());
    EXPECT_FALSE(Rec(InventoryType::Health).picked);
    EXPECT_FLOAT_EQ(Rec(InventoryType::Health).amount, 0);
    InventorySystem::OnInventoryItemPick(InventoryType::Health, 25);
    EXPECT_TRUE(slot->gameObject()->activeSelf());
    // 25 and not 50: the drop had emptied the stock, so only the new pick counts.
    EXPECT_FLOAT_EQ(Rec(InventoryType::Health).amount, 25);
}

TEST_F(InventoryTest, NumberKeysUseTheQuickBarPlaces) {
    // Connects the input to this test's world and sets the default bindings, so the result does
    // not depend on bindings loaded earlier.
    input::Install(*world);
    input::Input::SetBindings(input::Bindings::Defaults());
    Rec(InventoryType::MP5).amount = 120;
    Rec(InventoryType::M4).amount = 120;
    InventorySystem::OnInventoryItemUse(InventoryType::MP5, 0);
    InventorySystem::OnInventoryItemUse(InventoryType::M4, 0);  // shown first
    auto press = [&](SDL_Scancode sc) {
        testing_support::TapKey(sc, [&] { Step(); });
    };
    // M4 was placed last and so is shown first, which makes it key 1. Each press takes 60 of 120
    // from its own weapon and leaves the other alone.
    press(SDL_SCANCODE_1);
    EXPECT_FLOAT_EQ(Rec(InventoryType::M4).amount, 60);
    EXPECT_FLOAT_EQ(Rec(InventoryType::MP5).amount, 120);
    press(SDL_SCANCODE_2);
    EXPECT_FLOAT_EQ(Rec(InventoryType::MP5).amount, 60);
    press(SDL_SCANCODE_3);  // an empty place: nothing
    EXPECT_FALSE(LargeShown());
    // The input state is static; without the reset the next test would inherit it.
    input::Input::Reset();
}

// Each pick needs its own delay. With picks at 0 and 0.5 s, the uses are due at 1.0 and 1.5 s: at
// 1.05 s there is one, at 1.55 s there are two. One timer restarted by the second pick would show
// none at 1.05 s.
TEST_F(InventoryTest, DirectApplyItemsAreEachUsedOneSecondAfterTheirPick) {
    Rec(InventoryType::Shield).isDirectApply = true;
    int uses = 0;
    struct Probe : eng::Component {
        int* n;
        void On(InventoryType t, float) { if (t == InventoryType::Shield) ++*n; }
    };
    auto* probe = invObj->AddComponent<Probe>();
    probe->n = &uses;
    InventorySystem::ItemUse.Add<&Probe::On>(probe);
    auto pickSlot = [&] {
        // The slot object is switched on by hand and its button clicked, so the pick goes through
        // the widget and not straight to the static call.
        eng::GameObject* go = inv->getPickItem(InventoryType::Shield);
        go->SetActive(true);
        Button(go->GetComponent<InventoryItem>())->Click();
    };
    pickSlot();
    EXPECT_FLOAT_EQ(Rec(InventoryType::Shield).amount, 30) << "stock at once";
    StepSeconds(0.5f);
    pickSlot();
    StepSeconds(0.55f);
    EXPECT_EQ(uses, 1);
    StepSeconds(0.5f);
    EXPECT_EQ(uses, 2);
}

}  // namespace
}  // namespace invtest
