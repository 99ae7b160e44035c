// The main menu: level buttons against "LevelsCleared", screen switching with checked indices,
// the way into play, the start gift (also under a kill), the graphics choice kept, the
// test-only clearing flag, the consent prompt across a restart, and the widgets' edge cases.
#include "menu/main_menu_controller.h"

#include "menu/element_tweens.h"
#include "platform/tween/tween.h"

#include "core/game_controller.h"
#include "core/globals.h"
#include "core/level_progress.h"
#include "menu/menu_content_check.h"
#include "menu/menu_widgets.h"
#include "menu/policy.h"
#include "tests/store/store_fixture.h"

namespace storetest {
namespace {

using eng::StoredSettings;

// Builds a menu by hand instead of loading the shipped scene, so each test decides how many level
// buttons there are and what is set before the menu starts. The world, the profile and the
// stepping come from MenuTest.
class MainMenuTest : public MenuTest {
protected:
    // Gives the menu eleven hidden screens and the wanted number of level buttons. The menu starts
    // in the first Step, so a caller that must set more fields beforehand passes start as false
    // and steps by itself.
    MainMenuController* MakeMenu(int levels = 0, bool start = true) {
        root = world->CreateObject("MainMenu");
        auto* m = root->AddComponent<MainMenuController>();
        m->mainMenuManager = profile;
        m->screens.resize(11);
        for (int i = 0; i < 11; ++i) {
            if (i == m->screenIndex.moregame) continue;  // no root: a screen that shows nothing
            eng::GameObject* s = world->CreateObject("Screen" + std::to_string(i), root->transform());
            s->SetActive(false);
            m->screens[size_t(i)]._Object = s;
            // The exit and loading screens have no navigation button, so the menu must open them
            // with buttonImage empty.
            if (i != m->screenIndex.exit && i != m->screenIndex.loading)
                m->screens[size_t(i)].buttonImage = world->CreateObject("Btn")->AddComponent<ui::Image>();
        }
        m->welcomeMsgObj = world->CreateObject("Welcome", root->transform());
        m->welcomeMsgObj->SetActive(false);
        m->totalDollarsText = world->CreateObject("Cash", root->transform())->AddComponent<ui::Text>();
        for (int n = 1; n <= levels; ++n) {
            eng::GameObject* b = world->CreateObject("Level" + std::to_string(n), root->transform());
            b->AddComponent<ui::Button>();
            auto* lb = b->AddComponent<LevelBtnController>();
            // Levels count from 1 but the list from 0: level n sits at levelBtns[n - 1], which the
            // tests below rely on.
            lb->levelNumber = n;
            lb->selectedCircle = world->CreateObject("Circle", b->transform());
            lb->lockImage = world->CreateObject("Lock", b->transform());
            lb->completed = world->CreateObject("Done", b->transform());
            m->levelBtns.push_back(lb);
        }
        if (start) Step();
        return m;
    }
    // Null for the moregame screen, which has no root, so callers ask only for the others.
    eng::GameObject* Shown(MainMenuController* m, int i) { return m->screens[size_t(i)]._Object.get(); }
    eng::GameObject* root = nullptr;
};

// With 3 stored, levels 1 to 3 are completed and can be replayed, level 4 is open and preselected,
// and 5 to 8 are locked.
TEST_F(MainMenuTest, LevelButtonsWithThreeLevelsCleared) {
    StoredSettings::SetInt("LevelsCleared", 3);
    MainMenuController* m = MakeMenu(8);
    EXPECT_EQ(Globals::currentLevelNumber, 4);
    struct Row { int level; bool completed, selected, interactable; };
    auto check = [&](const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            LevelBtnController* b = m->levelBtns[size_t(r.level - 1)].get();
            // Names the level in a failure message, since the failing line is the same for every
            // row.
            SCOPED_TRACE("level " + std::to_string(r.level));
            EXPECT_EQ(b->completed->activeSelf(), r.completed);
            EXPECT_EQ(b->selectedCircle->activeSelf(), r.selected);
            EXPECT_EQ(b->Button()->interactable, r.interactable);
        }
    };
    // Level 3 is the last completed one, 4 the only selected one, and 5 and 8 are the two ends of
    // the locked range.
    check({{1, true, false, true}, {2, true, false, true}, {3, true, false, true}, {4, false, true, true},
           {5, false, false, false}, {8, false, false, false}});
    // Choosing an earlier level moves the circle from 4 to 2 but locks nothing: 4 stays
    // interactable, and 2 is completed and selected at once.
    m->levelSelected(2);
    EXPECT_EQ(Globals::currentLevelNumber, 2);
    EXPECT_EQ(profile->SelectedLevel(), 2);
    check({{2, true, true, true}, {4, false, false, true}});
    // The three refused calls must leave the level, the circle and the lock as they were. There
    // are eight buttons, so 0 and 9 lie just outside the valid range of 1 to 8.
    m->levelSelected(5);  // locked
    m->levelSelected(0);  // no such button
    m->levelSelected(9);
    EXPECT_EQ(Globals::currentLevelNumber, 2);
    check({{2, true, true, true}, {5, false, false, false}});
}

TEST_F(MainMenuTest, CompletingALevelStoresTheHighestClearedNeverPlusOne) {
    struct Case { int stored, completed, expect; };
    // The result is the larger of the two numbers: 3 then 2 stays 3, 3 then 6 becomes 6, and level
    // 0 changes nothing.
    for (Case c : {Case{0, 1, 1}, Case{3, 2, 3}, Case{3, 3, 3}, Case{3, 4, 4}, Case{3, 6, 6}, Case{3, 0, 3}}) {
        StoredSettings::SetInt("LevelsCleared", c.stored);
        Corventa::RecordLevelCleared(c.completed);
        Corventa::RecordLevelCleared(c.completed);  // a double completion unlocks nothing more
        EXPECT_EQ(Corventa::LevelsCleared(), c.expect) << c.stored << " then " << c.completed;
    }
    // A locked button that becomes unlocked is interactable again.
    StoredSettings::SetInt("LevelsCleared", 0);
    MainMenuController* m = MakeMenu(3);
    // Slot 1 is level 2, which is locked as long as level 1 has not been cleared.
    EXPECT_FALSE(m->levelBtns[1]->Button()->interactable);
    Corventa::RecordLevelCleared(1);
    // The buttons take their state from the store when they are refreshed, so the new record shows
    // only after this call.
    m->RefreshLevelButtons();
    EXPECT_TRUE(m->levelBtns[1]->Button()->interactable);
}

TEST_F(MainMenuTest, TheHubRecordsTheLevelItCompletesOnce) {
    StoredSettings::SetInt("LevelsCleared", 1);
    Globals::currentLevelNumber = 3;
    auto* hub = world->CreateObject("Hub")->AddComponent<Corventa::GameController>();
    Step();
    hub->OnGameCompleted();
    hub->OnGameCompleted();  // a second completion is ignored
    EXPECT_EQ(Corventa::LevelsCleared(), 3);
    // A static outlives the test's world, so it is put back to 1 for the tests that follow in the
    // same process.
    Globals::currentLevelNumber = 1;
}

TEST_F(MainMenuTest, ScreensOpenOneAtATimeWithCheckedIndices) {
    MainMenuController* m = MakeMenu();
    const ScreenIndex& si = m->screenIndex;
    EXPECT_EQ(m->currentIndex, si.menu);
    EXPECT_TRUE(Shown(m, si.menu)->activeSelf());
    // Eleven screens make 0 to 10 valid, so -1 and 11 are the nearest misses on each side. A
    // refused index leaves the current screen open.
    for (int bad : {-1, 11, 1000}) {
        m->OpenScreen(bad);
        EXPECT_EQ(m->currentIndex, si.menu) << bad;
    }
    m->ExitGame();  // the exit prompt has no navigation button
    EXPECT_TRUE(Shown(m, si.exit)->activeSelf());
    EXPECT_FALSE(Shown(m, si.menu)->activeSelf());
    // The same button works both ways: on the exit prompt it goes back to the menu, and from the
    // menu it opens the prompt.
    m->OnExitButtonClicked();
    EXPECT_EQ(m->currentIndex, si.menu);
    m->OnExitButtonClicked();
    EXPECT_EQ(m->currentIndex, si.exit);
    m->OnMoreGameButtonClick();  // no root yet: current, nothing shown
    EXPECT_EQ(m->currentIndex, si.moregame);
    m->OnStoreButtonClick();
    // Counts over all screens, so one left open by an earlier switch is found too. The root is
    // tested first because the moregame entry has none.
    int shown = 0;
    for (auto& s : m->screens)
        if (s._Object && s._Object->activeSelf()) ++shown;
    EXPECT_EQ(shown, 1);
    // Play walks the store to inventory, inventory to mission.
    m->OnPlayButtonClick();
    EXPECT_EQ(m->currentIndex, si.inventory);
    m->OnPlayButtonClick();
    EXPECT_EQ(m->currentIndex, si.mission);
}

// The gift is offered one second after the menu starts. Pressing the button stores the 250 and the
// flag at once; the animation afterwards only brings the text up to date.
TEST_F(MainMenuTest, StartGiftIsCreditedWithItsFlagInOneWriteAndOfferedOnce) {
    MainMenuController* m = MakeMenu();
    EXPECT_FALSE(m->welcomeMsgObj->activeSelf());
    StepSeconds(1.1f);
    EXPECT_TRUE(m->welcomeMsgObj->activeSelf());
    int cash = profile->GetTotalCashCount();
    // One more write for both values means that no moment exists at which the cash is stored
    // without the flag, which would let the gift be taken twice, or the flag without the cash,
    // which would lose it.
    long writes = StoredSettings::WriteCount();
    m->takeStartCashOnClick();
    EXPECT_EQ(StoredSettings::WriteCount(), writes + 1);
    EXPECT_EQ(StoredSettings::GetInt("StartCashAwarded"), 1);
    EXPECT_EQ(profile->GetTotalCashCount(), cash + 250) << "credited at the press, not after the animation";
    EXPECT_EQ(m->totalDollarsText->text, std::to_string(cash)) << "the text catches up when the amount lands";
    // Pressed again while the amount is still flying: the flag is already set, so nothing is
    // added.
    m->takeStartCashOnClick();
    EXPECT_EQ(profile->GetTotalCashCount(), cash + 250);
    StepSeconds(0.6f);
    EXPECT_EQ(m->totalDollarsText->text, std::to_string(cash + 250));
    Restart();
    EXPECT_EQ(profile->GetTotalCashCount(), cash + 250);
    MainMenuController* again = MakeMenu();
    // Longer than the one-second delay, so the offer would be up by now if the stored flag were
    // ignored.
    StepSeconds(1.5f);
    EXPECT_FALSE(again->welcomeMsgObj->activeSelf());
}

// The starting cash is read before the killed run and the result afterwards, so the check sees
// only what had reached the store by the time of the kill.
TEST_F(MainMenuTest, StartGiftKilledDuringItsAnimationIsKept) {
    int cash = profile->GetTotalCashCount();
    RunKilled([&] {
        MainMenuController* m = MakeMenu();
        // The welcome message must be up before its button is pressed, hence the wait of a little
        // over a second.
        StepSeconds(1.1f);
        m->takeStartCashOnClick();
        StepSeconds(0.2f);  // killed while the amount flies
    });
    EXPECT_EQ(StoredSettings::GetInt("StartCashAwarded"), 1);
    EXPECT_EQ(profile->GetTotalCashCount(), cash + 250);
}

// The drop-down starts at 0, Low, while the profile holds High. If the menu applied the widget's
// value before setting it from the profile, the player's choice would be overwritten at every
// start.
TEST_F(MainMenuTest, GraphicsDropDownShowsTheStoredChoiceBeforeApplyingIt) {
    profile->SetGraphicsSettingsLevel(GraphicsSettings::High);
    profile->Save();
    // Not started yet, because the drop-down has to be assigned before the menu's first frame
    // reads it.
    MainMenuController* m = MakeMenu(0, false);
    auto* dd = world->CreateObject("Graphics", root->transform())->AddComponent<ui::Dropdown>();
    dd->AddOptions({"Low", "Medium", "High"});
    // Set without a notification, so no change handler runs and the stored High is still there
    // when the menu starts.
    dd->SetValueWithoutNotify(0);
    m->graphicsSettingsDropDown = dd;
    Step();
    EXPECT_EQ(profile->GetGraphicsSettingsLevel(), GraphicsSettings::High);
    // The options count from 0, so High is 2 and the value 3 tried below is one past the end.
    EXPECT_EQ(dd->value, 2);
    m->OnGraphicsValueChanged(3);  // not a level
    EXPECT_EQ(profile->GetGraphicsSettingsLevel(), GraphicsSettings::High);
    m->OnGraphicsValueChanged(0);
    EXPECT_EQ(profile->GetGraphicsSettingsLevel(), GraphicsSettings::Low);
}

// Clearing needs both the flag on the component and the static permission. The first menu has only
// the flag and keeps the stored 4; the second has both, and the key is gone.
TEST_F(MainMenuTest, ClearingFlagIsHonouredOnlyInTestRuns) {
    StoredSettings::SetInt("LevelsCleared", 4);
    root = world->CreateObject("MainMenu");
    // The flag is acted on at activation, with no frame stepped, so it has to be set while the
    // object is inactive.
    root->SetActive(false);
    root->AddComponent<MainMenuController>()->isClearPlayerPrefs = true;
    root->SetActive(true);
    EXPECT_EQ(StoredSettings::GetInt("LevelsCleared"), 4) << "a shipped flag deletes nothing";
    MainMenuController::allowClearPlayerPrefs = true;
    eng::GameObject* other = world->CreateObject("MainMenu2");
    other->SetActive(false);
    other->AddComponent<MainMenuController>()->isClearPlayerPrefs = true;
    other->SetActive(true);
    EXPECT_FALSE(StoredSettings::HasKey("LevelsCleared"));
}

TEST_F(MainMenuTest, ContentCheckRefusesAShippedClearingFlag) {
    root = world->CreateObject("MainMenu");
    // Kept inactive throughout, so the check reads the flag while the menu never acts on it.
    root->SetActive(false);
    auto* m = root->AddComponent<MainMenuController>();
    std::vector<std::string> errs;
    // Errors are appended to the list. This call must add none, so the single entry after the
    // second call comes from the flag alone.
    CheckMenuContent("MainMenu.json", {root}, errs);
    EXPECT_TRUE(errs.empty());
    m->isClearPlayerPrefs = true;
    CheckMenuContent("MainMenu.json", {root}, errs);
    ASSERT_EQ(errs.size(), 1u);
    // The message has to lead to the setting: it names the file, the object and the field.
    EXPECT_NE(errs[0].find("MainMenu.json: object \"MainMenu\""), std::string::npos) << errs[0];
    EXPECT_NE(errs[0].find("isClearPlayerPrefs"), std::string::npos);
}

// Each call to Showing stands for one time the player meets the prompt, so a test can count
// showings without running the menu.
class ConsentTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The counter is static and would carry over from an earlier test, which would shift the
        // showings on which the popup is due.
        PolicyPopUp::PopUpEnablingCounter = 0;
        canvas = world->CreateObject("Canvas");
        canvas->AddComponent<ui::RectTransform>();
        canvas->AddComponent<ui::Canvas>();
    }
    // Shows the prompt's object once; the popup made, if any.
    popup::PopupDialog* Showing() {
        // The host is made once and then reused, so later calls are further showings of the same
        // prompt. It is inactive while its prefab and parent are set, because activation may
        // already make the popup.
        if (!host) {
            host = world->CreateObject("Policy", canvas->transform());
            host->SetActive(false);
            auto* p = host->AddComponent<PolicyPopUp>();
            p->popUpPrefab = eng::Assets::Get<eng::Prefab>("PolicyPopup");
            p->popUpParent = canvas;
        }
        // The popup is read while the host is active. It is parented to the canvas and not to the
        // host, so it can be answered after the host is hidden again.
        host->SetActive(true);
        popup::PopupDialog* shown = host->GetComponent<PolicyPopUp>()->shown();
        host->SetActive(false);
        return shown;
    }
    eng::GameObject* canvas = nullptr;
    eng::GameObject* host = nullptr;
};

// The counter goes round in fours: showing 1 asks, 2 to 4 stay quiet and leave it at 0, and 5 asks
// again. A stored yes ends the cycle.
TEST_F(ConsentTest, AskedOnShowingsOneAndFiveUntilYesWhichSurvivesARestart) {
    popup::PopupDialog* first = Showing();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->instructionText->text, "Do you want to subscribe updates ?");
    EXPECT_EQ(first->headingText->text, "Privacy Policy Guide");
    // A handle, because the popup is destroyed after the answer and a plain pointer could not tell
    // that it is gone.
    eng::Ref<popup::PopupDialog> firstRef(first);
    first->OnNegative();
    Step();
    EXPECT_FALSE(firstRef) << "No only closes";
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(Showing(), nullptr) << "showing " << i << " makes no popup";
    EXPECT_EQ(PolicyPopUp::PopUpEnablingCounter, 0);
    popup::PopupDialog* fifth = Showing();
    ASSERT_NE(fifth, nullptr);
    EXPECT_NE(eng::Ref<popup::PopupDialog>(fifth), firstRef);
    fifth->OnPositive();
    fifth->OnPositive();  // a second press of the same popup is ignored
    Step();
    EXPECT_TRUE(PolicyPopUp::Agreed());
    Restart();
    // Set to 0 as in a new process, so the next showing would be due for a popup if the stored yes
    // did not stop it.
    PolicyPopUp::PopUpEnablingCounter = 0;
    EXPECT_TRUE(PolicyPopUp::Agreed());
    canvas = world->CreateObject("Canvas");
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>();
    // Makes Showing build a new host, since the old one belonged to the world before the restart.
    host = nullptr;
    EXPECT_EQ(Showing(), nullptr);
    // Still 0: once the player has agreed, showings are no longer counted.
    EXPECT_EQ(PolicyPopUp::PopUpEnablingCounter, 0);
}

TEST(PolicyAddress, AccountsOneToTenAndHttpsOnly) {
    // None and any number past 10 give an empty string, so a caller has to expect that there is no
    // address to open.
    EXPECT_EQ(PolicyUI::AddressOf(PolicyUI::Accounts::None), "");
    EXPECT_EQ(PolicyUI::AddressOf(PolicyUI::Accounts(1)), "https://corventa.example/privacy");
    EXPECT_EQ(PolicyUI::AddressOf(PolicyUI::Accounts(10)), "https://world.corventa.example/privacy");
    EXPECT_EQ(PolicyUI::AddressOf(PolicyUI::Accounts(11)), "");
    for (int a = 1; a <= 10; ++a) EXPECT_TRUE(PolicyUI::IsSafeAddress(PolicyUI::AddressOf(PolicyUI::Accounts(a)))) << a;
    // The check asks for more than the right prefix: other schemes, a missing host, and blanks,
    // quotes or line breaks inside the address are all refused.
    for (const char* bad : {"http://corventa.example/privacy", "javascript:alert(1)", "https://", "https://a b",
                            "https://x/\";rm -rf ~", "file:///etc/passwd", "https:///etc", "https://x\n"})
        EXPECT_FALSE(PolicyUI::IsSafeAddress(bad)) << bad;
}

// Adds nothing to MenuTest; it only gives the widget tests a group name of their own.
class WidgetTest : public MenuTest {};

// The step is 1 / (count - 1): five pages give 0.25, while one page would divide by zero and gets
// 0 instead.
TEST_F(WidgetTest, AutoScrollingOnOnePageHasNoStepAndHidingCancelsItsChain) {
    eng::GameObject* go = world->CreateObject("Scroll");
    go->SetActive(false);
    auto* a = go->AddComponent<AutoScrolling>();
    a->ScrollBar = world->CreateObject("Bar", go->transform())->AddComponent<ui::Scrollbar>();
    a->count = 1;
    a->IsAutoScroll = true;
    a->slideDelay = 1.f;
    go->SetActive(true);
    EXPECT_EQ(a->ScrollSteps, 0.f);
    // With a step of 0 the button has nowhere to go, so the position stays at 0.
    a->NextButton();
    EXPECT_EQ(a->k, 0.f);
    go->SetActive(false);
    // The step is worked out on activation, so the new count takes effect only when the object is
    // shown again.
    a->count = 5;
    go->SetActive(true);
    EXPECT_FLOAT_EQ(a->ScrollSteps, 0.25f);  // real division
    // Shown again and again: still one chain, one step per slideDelay.
    for (int i = 0; i < 3; ++i) {
        go->SetActive(false);
        go->SetActive(true);
    }
    // Puts the scroller at its starting position, so the times below count from a known state.
    a->index = 1;
    a->k = 0.f;
    // One step is due after 1 s. Chains left over from the three showings would each add 0.25 and
    // push the value past it. The extra 0.05 s keeps every sample clear of the moment a step falls
    // due.
    StepSeconds(1.05f);
    EXPECT_FLOAT_EQ(a->k, 0.25f);
    // Three more steps, 0.5, 0.75 and 1, reach the end. After the pause the direction turns and
    // the next step gives 0.75.
    StepSeconds(3.0f);
    EXPECT_FLOAT_EQ(a->k, 1.f);
    StepSeconds(1.0f);  // the pause at the end
    EXPECT_FLOAT_EQ(a->k, 1.f);
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(a->k, 0.75f);
}

TEST_F(WidgetTest, NewsFeedCyclesThreeItemsAndKeepsFewerStill) {
    // The feed is filled while inactive, so that activation already sees its final number of
    // items.
    auto make = [&](int items) {
        eng::GameObject* go = world->CreateObject("News");
        go->SetActive(false);
        auto* n = go->AddComponent<NewsFeed>();
        for (int i = 0; i < items; ++i) {
            n->newsImages.push_back(world->CreateObject("Img", go->transform())->AddComponent<ui::Image>());
            n->newsText.push_back(world->CreateObject("Txt", go->transform())->AddComponent<ui::Text>());
        }
        go->SetActive(true);
        return n;
    };
    // Returns the places of all visible texts, so a feed showing two at once fails as surely as
    // one showing the wrong item.
    auto shown = [](NewsFeed* n) {
        std::vector<int> out;
        for (size_t i = 0; i < n->newsText.size(); ++i)
            if (n->newsText[i]->gameObject()->activeSelf()) out.push_back(int(i));
        return out;
    };
    NewsFeed* three = make(3);
    NewsFeed* one = make(1);
    NewsFeed* none = make(0);
    // The samples fall at 5.05, 15.05 and 25.05 s and must read items 1, 2 and 0: one further each
    // time, wrapping round after the third.
    StepSeconds(5.05f);
    EXPECT_EQ(shown(three), std::vector<int>({1}));
    StepSeconds(10.f);
    EXPECT_EQ(shown(three), std::vector<int>({2}));
    StepSeconds(10.f);
    EXPECT_EQ(shown(three), std::vector<int>({0}));
    // A single item stays visible the whole time, as there is nothing to change to, and the empty
    // feed has to get through the same 25 seconds.
    EXPECT_EQ(shown(one), std::vector<int>({0}));
    EXPECT_EQ(one->currentIndex, 0);
    EXPECT_EQ(none->Count(), 0);
}

TEST_F(WidgetTest, RandomBackgroundWithNoSpritesLeavesTheImage) {
    eng::GameObject* go = world->CreateObject("Bg");
    go->SetActive(false);
    auto* img = go->AddComponent<ui::Image>();
    auto* bg = go->AddComponent<RandomBg>();
    go->SetActive(true);
    EXPECT_EQ(img->overrideSprite, nullptr);
    ui::Sprite* a = eng::Assets::Get<ui::Sprite>("white");
    // A list of one makes the random choice certain, so the test can name the sprite it expects.
    bg->loadingBG = {a};
    // The picture is chosen on activation, so the object is hidden and shown again after the list
    // is filled.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(img->overrideSprite, a);
}

TEST_F(WidgetTest, TweenedElementsStartFromTheirInitialValuesAndStopWhenHidden) {
    // Tweens move only when their system is in the world, so it is added before the first element
    // is shown.
    tween::AddTweenSystem(*world);
    eng::GameObject* go = world->CreateObject("Badge");
    go->SetActive(false);
    auto* rt = go->AddComponent<ui::RectTransform>();
    auto* tw = go->AddComponent<TweenerUI>();
    Tweens move;
    move.initialVector = {0, -300, 0};
    move.finalVector = {0, 0, 0};
    move.speed = 0.5f;
    move.startingWait = 0.5f;
    tw->tweens = {move};
    go->SetActive(true);
    // No frame has run yet: the initial value is set on activation, so the element never appears
    // at its final place first.
    EXPECT_EQ(rt->anchoredPosition.y, -300.f);
    StepSeconds(0.4f);
    EXPECT_EQ(rt->anchoredPosition.y, -300.f) << "still waiting";
    // 1.2 s in all, 0.7 s after the wait ended, by which time the move has to be finished.
    StepSeconds(0.8f);
    EXPECT_NEAR(rt->anchoredPosition.y, 0.f, 0.5f);
    // Hidden during its wait: nothing fires later; shown again, it starts over.
    go->SetActive(false);
    go->SetActive(true);
    go->SetActive(false);
    // Longer than the 1.2 s in which the move ran before, so a delayed start that survived the
    // hiding would have shifted the element from -300.
    StepSeconds(1.5f);
    EXPECT_EQ(rt->anchoredPosition.y, -300.f);

    eng::GameObject* spinner = world->CreateObject("Spinner");
    spinner->SetActive(false);
    spinner->AddComponent<ui::RectTransform>();
    auto* anim = spinner->AddComponent<UIElementAnimationController>();
    anim->isRotate = true;
    spinner->SetActive(true);
    StepSeconds(6.f);
    // One and a half turns back are -540 degrees, which is the same angle as 180, since -540 + 720
    // = 180.
    EXPECT_NEAR(spinner->transform()->localEulerAngles().z, 180.f, 2.f) << "one and a half turns back";
    StepSeconds(6.5f);
    // Brings the angle into 0 to 360. A rest position close to a whole turn may then read just
    // above 0 or just below 360, so both ends are accepted.
    float z = std::fmod(spinner->transform()->localEulerAngles().z + 360.f, 360.f);
    EXPECT_TRUE(z < 1.f || z > 359.f) << z;
}

}  // namespace
}  // namespace storetest
