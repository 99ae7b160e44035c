// The HUD services: timer label, countdown, defuse button, kill counter, alerts, the generic
// button and the button handlers.
#include "tests/hud/hud_fixture.h"

#include "hud/hud_button.h"
#include "hud/desktop_input.h"
#include "platform/input/input.h"
#include "hud/hud_text.h"
#include "core/ui_element.h"

using namespace hudtest;

namespace {

// Puts a timer widget with a text label under it, both made before Wake so the hud wakes with
// TimerObject and timerText already filled in. The Counter is hooked to the hud's own End event,
// so counter->n is the number of times a countdown ran out in the test.
class TimerTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        timer = Widget("Timer", false);
        label = world.CreateObject("Text", timer->transform())->AddComponent<ui::Text>();
        hud->TimerObject = timer;
        hud->timerText = label;
        Wake();
        counter = world.CreateObject("Counter")->AddComponent<Counter>();
        hud->End.Add<&Counter::Hit>(counter);
    }
    eng::GameObject* timer = nullptr;
    ui::Text* label = nullptr;
    Counter* counter = nullptr;
};

}  // namespace

// Text and visibility are decided apart. The label is written even when the widget ends up hidden,
// as with 42 and false, and the widget shows for a time above zero even when the label rounds
// down: 0.5 reads "00 : 00" yet is visible, while 0 reads the same and is hidden.
TEST_F(TimerTest, LabelFormsAndVisibility) {
    hud->ShowTimerText(0.f);
    EXPECT_EQ(label->text, "00 : 00");
    EXPECT_FALSE(timer->activeSelf());
    hud->ShowTimerText(0.5f);
    EXPECT_EQ(label->text, "00 : 00");
    EXPECT_TRUE(timer->activeSelf());
    hud->ShowTimerText(42.f, false);
    EXPECT_EQ(label->text, "00 : 42");
    EXPECT_FALSE(timer->activeSelf());
    // The suffix is passed as a std::string on purpose. A bare literal would convert from pointer
    // to bool before it converted to a string, so it would pick the call with the visibility flag
    // and lose the suffix.
    hud->ShowTimerText(42.f, std::string("left"));
    EXPECT_EQ(label->text, "00 : 42 left");
    EXPECT_TRUE(timer->activeSelf());
    // A negative time hides the widget even with a suffix. Only the visibility is checked here,
    // the text is left open.
    hud->ShowTimerText(-3.f, std::string("left"));
    EXPECT_FALSE(timer->activeSelf());
}

TEST_F(TimerTest, CountdownRaisesEndOnceAfterItsTimeAndHides) {
    hud->StartTimer(10.f);
    EXPECT_EQ(label->text, "00 : 10") << "the first label is the full time, shown at once";
    EXPECT_TRUE(timer->activeSelf());
    StepSeconds(5.f);
    EXPECT_NEAR(hud->currentTime, 5.f, 0.05f);
    // The label is compared with the one built from currentTime, not with a fixed text. The frame
    // steps may leave the time slightly above or below 5, and that could change the whole second
    // shown.
    EXPECT_EQ(label->text, hud_text::TimerLabel(hud->currentTime));
    EXPECT_TRUE(timer->activeSelf());
    EXPECT_EQ(counter->n, 0);
    StepSeconds(4.9f);
    EXPECT_EQ(counter->n, 0);
    StepSeconds(0.2f);
    EXPECT_EQ(counter->n, 1);
    EXPECT_FALSE(timer->activeSelf());
    StepSeconds(3.f);
    EXPECT_EQ(counter->n, 1);
    EXPECT_FALSE(hud->countdownRunning());
}

// Stopping works as a jump to zero: the label reads "00 : 00" and the widget hides within two
// frames, but End stays silent. The further 10 seconds go past the moment the count would have
// ended by itself, so a countdown that was merely hidden would be caught.
TEST_F(TimerTest, StopTimerEndsAtZeroWithoutRaising) {
    hud->StartTimer(10.f);
    StepSeconds(3.f);
    hud->StopTimer();
    Step(2);
    EXPECT_EQ(label->text, "00 : 00");
    EXPECT_FALSE(timer->activeSelf());
    StepSeconds(10.f);
    EXPECT_EQ(counter->n, 0);
}

// After 6 + 6 seconds the first count would have been over for 2 seconds, while the second has 4
// left, so a hit here would come from the old count still running. The next 4.2 seconds bring the
// second count to 10.2 and its single End.
TEST_F(TimerTest, RestartCountsFromTheNewTotalAndRaisesOnce) {
    hud->StartTimer(10.f);
    StepSeconds(6.f);
    hud->StartTimer(10.f);
    StepSeconds(6.f);
    EXPECT_EQ(counter->n, 0) << "the first count must not end";
    StepSeconds(4.2f);
    EXPECT_EQ(counter->n, 1);
    StepSeconds(5.f);
    EXPECT_EQ(counter->n, 1);
}

// A stop must not leave anything behind that silences or shortens the next count. The new 2 second
// count begins half a second after the stop and ends within 2.2 seconds, raising End once.
TEST_F(TimerTest, StartTimerAfterAStopCountsAgain) {
    hud->StartTimer(2.f);
    hud->StopTimer();
    StepSeconds(0.5f);
    hud->StartTimer(2.f);
    StepSeconds(2.2f);
    EXPECT_EQ(counter->n, 1);
}

namespace {

// Builds the progress dialog with its fill, icon and message, and the defuse button, both hidden
// at first. OnBombDefused belongs to the class and not to one hud, so the Counter subscribes
// through RFPSUIController; here counter->n counts defused bombs, not ended countdowns.
class DefuseTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        dialog = Widget("Progress", false);
        fill = world.CreateObject("Fill", dialog->transform())->AddComponent<ui::Image>();
        icon = world.CreateObject("Icon", dialog->transform())->AddComponent<ui::Image>();
        msg = world.CreateObject("Msg", dialog->transform())->AddComponent<ui::Text>();
        button = Widget("Defuse", false);
        hud->progressDialog = dialog;
        hud->progressImage = fill;
        hud->progressIcon = icon;
        hud->progressMsg = msg;
        hud->defuseButton = button;
        Wake();
        counter = world.CreateObject("Counter")->AddComponent<Counter>();
        RFPSUIController::OnBombDefused.Add<&Counter::Hit>(counter);
    }
    eng::GameObject *dialog = nullptr, *button = nullptr;
    ui::Image *fill = nullptr, *icon = nullptr;
    ui::Text* msg = nullptr;
    Counter* counter = nullptr;
};

}  // namespace

// Follows one full hold of 10 seconds. The fill is the held time over the whole: 4.5 / 10 = 0.45.
// At 4.5 + 5.6 = 10.1 seconds the event is raised and the button goes, but the dialog stays about
// a second longer so that the final message can be read, then returns to its idle state.
TEST_F(DefuseTest, HoldingForTheWholeTimeDefusesOnceAndHidesTheDialogASecondLater) {
    hud->ShowDefuseBombButton(true, 10.f);
    EXPECT_TRUE(button->activeSelf());
    hud->OnDefuseButtonClick(true);
    EXPECT_TRUE(dialog->activeSelf());
    StepSeconds(4.5f);
    EXPECT_NEAR(fill->fillAmount, 0.45f, 0.01f);
    // rfind with position 0 can only match at the start, so this tests for a prefix. The
    // percentage between prefix and " %" is left unchecked, as it depends on the exact frame
    // times.
    EXPECT_EQ(msg->text.rfind("Defusing Bomb ", 0), 0u);
    EXPECT_EQ(msg->text.substr(msg->text.size() - 2), " %");
    StepSeconds(5.6f);
    EXPECT_EQ(counter->n, 1);
    EXPECT_EQ(msg->text, "Bomb Has Been Defused..");
    EXPECT_FALSE(button->activeSelf());
    EXPECT_TRUE(dialog->activeSelf());
    StepSeconds(1.05f);
    EXPECT_FALSE(dialog->activeSelf());
    // Hiding also resets the text, fill and icon, so the next use of the dialog does not open with
    // the old values.
    EXPECT_EQ(msg->text, "Progress..");
    EXPECT_EQ(fill->fillAmount, 0.f);
    EXPECT_EQ(icon->sprite, nullptr);
    StepSeconds(5.f);
    EXPECT_EQ(counter->n, 1);
}

// Letting go early stops the defusing only: the die and time-over countdowns run on and still
// end the level.
TEST_F(DefuseTest, ReleasingEarlyRaisesNothingAndLeavesTheCountdownRunning) {
    // The countdown and the defuse run side by side from here. The release comes after 4 of the 10
    // seconds, and the 8 that follow bring the countdown to 12, past its own end, while the defuse
    // count stays at zero.
    hud->StartTimer(10.f);
    hud->ShowDefuseBombButton(true, 10.f);
    hud->OnDefuseButtonClick(true);
    StepSeconds(4.f);
    hud->OnDefuseButtonClick(false);
    Step(2);
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(msg->text, "Progress..");
    EXPECT_EQ(fill->fillAmount, 0.f);
    EXPECT_TRUE(hud->countdownRunning());
    StepSeconds(8.f);
    EXPECT_FALSE(hud->countdownRunning()) << "the countdown reached its end";
    EXPECT_EQ(counter->n, 0);
    EXPECT_TRUE(button->activeSelf()) << "the button stays for another try";
}

// The time given with the button is kept in defuseTime and used when the hold begins, since the
// click carries no time of its own. With 6 seconds stored nothing happens at 5.8, and the bomb is
// defused by 6.1.
TEST_F(DefuseTest, TheStoredTimeSetsTheNextDefuse) {
    hud->ShowDefuseBombButton(true, 6.f);
    EXPECT_EQ(hud->defuseTime, 6.f);
    hud->OnDefuseButtonClick(true);
    StepSeconds(5.8f);
    EXPECT_EQ(counter->n, 0);
    StepSeconds(0.3f);
    EXPECT_EQ(counter->n, 1);
}

// The time is stored only together with a button to show. Without one the 3 seconds are dropped
// and defuseTime keeps the 10 it had.
TEST_F(DefuseTest, WithoutADefuseButtonTheTimeIsNotStored) {
    hud->defuseButton = nullptr;
    hud->ShowDefuseBombButton(true, 3.f);
    EXPECT_EQ(hud->defuseTime, 10.f);
}

namespace {
// Adds nothing to the fixture: each test builds just the widgets it needs, puts them in the hud
// and then calls Wake itself.
class WidgetsTest : public HudFixture {};
}  // namespace

// Both numbers are padded to two digits, so 3 of 7 reads "03/07". With isMaxToMinFiller set, the
// bar shows the share reached, 3 / 7 or about 0.43. The widget starts hidden and the call itself
// must show it.
TEST_F(WidgetsTest, KillCounterShowsItselfAndWritesBothNumbers) {
    eng::GameObject* k = Widget("KillCount", false);
    auto* text = world.CreateObject("Text", k->transform())->AddComponent<ui::Text>();
    auto* bar = world.CreateObject("Fill", k->transform())->AddComponent<ui::Image>();
    auto* el = k->AddComponent<Corventa::Controller::UIElement>();
    el->uiText = text;
    el->uiImage = bar;
    el->isMaxToMinFiller = true;
    hud->killCount = el;
    Wake();
    hud->ShowKillCount(3, 7);
    EXPECT_TRUE(k->activeSelf());
    EXPECT_EQ(text->text, "03/07");
    EXPECT_NEAR(bar->fillAmount, 3.f / 7.f, 1e-5f);
}

// Thirst and hunger share one list of widgets, so ending the hunger alert also brings back what
// the thirst alert hid. The null between a and b must be skipped without losing the entry after
// it.
TEST_F(WidgetsTest, AlertsHideTheListedWidgetsAndEitherEndShowsThemAgain) {
    eng::GameObject* a = Widget("A");
    eng::GameObject* b = Widget("B");
    hud->hideOnThirstAlert = {a, nullptr, b};
    Wake();
    hud->ThirstAlert(true);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    hud->HungerAlert(false);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
}

// No widget is wired here, and null is passed where a sprite is expected. There is nothing to
// compare: the test passes if every call returns, so a new hud method with an optional widget fits
// in this list.
TEST_F(WidgetsTest, OptionalWidgetsMayBeMissing) {
    Wake();
    hud->SprintIcon(true);
    hud->ChangeWeaponIcon(nullptr);
    hud->SetCoverButton(true);
    hud->ShowButton(nullptr, true);
    hud->ShowProgress(true, 0.5f, "x", nullptr);
    hud->ShowKillCount(1, 2);
    hud->ShowTimerText(3.f);
    hud->OnGameFailed();
    hud->OnGameCompleted();
    hud->OnPauseButtonClick();
    SUCCEED();
}

TEST_F(WidgetsTest, GenericButtonBroadcastsItsClickAndShowsTheSprite) {
    eng::GameObject* g = Widget("Generic", false);
    auto* img = g->AddComponent<ui::Image>();
    auto* button = g->AddComponent<ui::Button>();
    hud->genericButton = button;
    Wake();
    Counter* c = world.CreateObject("Counter")->AddComponent<Counter>();
    RFPSUIController::onClick.Add<&Counter::Hit>(c);
    auto named = std::make_unique<Corventa::Sprite>();
    named->name = "bomb";
    auto* sprite = eng::Assets::Add(std::move(named));
    hud->ShowButton(sprite, true);
    EXPECT_TRUE(g->activeSelf());
    // The image gets the sprite that the ui registry holds under the name "bomb". The match goes
    // by name, so the sprite passed in needs one.
    EXPECT_EQ(img->sprite, ui::sprites::Get("bomb"));
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(c->n, 1);
    hud->ShowButton(sprite, false);
    EXPECT_FALSE(g->activeSelf());
    // With the only handler of this test gone, the direct call below must do nothing, and the
    // count stays at the 1 from the click.
    RFPSUIController::onClick.Remove<&Counter::Hit>(c);
    hud->OnGenericButtonClick();  // no handler: nothing
    EXPECT_EQ(c->n, 1);
}

TEST_F(WidgetsTest, CoverButtonsAndSprintIconFollowTheirCalls) {
    eng::GameObject* l = Widget("L", false);
    eng::GameObject* r = Widget("R", false);
    ui::Image* sprint = ImageWidget("Sprint");
    sprint->gameObject()->SetActive(false);
    hud->leftCoverButton = l;
    hud->rightCoverButton = r;
    hud->sprintIcon = sprint;
    Wake();
    hud->SetCoverButton(true);
    EXPECT_TRUE(l->activeSelf() && r->activeSelf());
    hud->SetCoverButton(false);
    EXPECT_FALSE(l->activeSelf() || r->activeSelf());
    hud->SprintIcon(true);
    EXPECT_TRUE(sprint->gameObject()->activeSelf());
}

// The hub has no controller until the hud wakes. Code that reaches the hud through the hub
// therefore has to run after Wake.
TEST_F(WidgetsTest, TheHudRegistersInTheHubOnCreation) {
    EXPECT_EQ(hub->uiController.get(), nullptr);
    Wake();
    EXPECT_EQ(hub->uiController.get(), hud);
}

// A table of member pointers lets one loop check every hold control against its own flag. The flag
// must follow the control both ways, true on press and false on release, also for those named as a
// press, such as jumpPress.
TEST_F(WidgetsTest, HoldButtonsSetTheInputRecordOnPressAndRelease) {
    struct Case { HudControl control; bool InputControl::*field; };
    const Case cases[] = {
        {HudControl::Fire, &InputControl::fireHold},         {HudControl::Jump, &InputControl::jumpPress},
        {HudControl::Grenade, &InputControl::grenadeHold},   {HudControl::NextWeapon, &InputControl::selectNextPress},
        {HudControl::PrevWeapon, &InputControl::selectPrevPress}, {HudControl::Prone, &InputControl::proneHold},
        {HudControl::Cover, &InputControl::crouchHold},
    };
    Wake();
    for (const Case& c : cases) {
        ASSERT_TRUE(HudButton::IsHold(c.control));
        HudButton::Apply(hud, c.control, true);
        EXPECT_TRUE(input->*c.field) << int(c.control);
        HudButton::Apply(hud, c.control, false);
        EXPECT_FALSE(input->*c.field) << int(c.control);
    }
}

// Click controls act on the call with false, the value that means release for a hold control. Zoom
// flips its flag on each call, so two calls turn it on and off again.
TEST_F(WidgetsTest, ClickButtonsRunTheirActions) {
    Wake();
    EXPECT_FALSE(HudButton::IsHold(HudControl::Zoom));
    HudButton::Apply(hud, HudControl::Zoom, false);
    EXPECT_TRUE(input->zoomHold);
    HudButton::Apply(hud, HudControl::Zoom, false);
    EXPECT_FALSE(input->zoomHold);
    HudButton::Apply(hud, HudControl::Reload, false);
    EXPECT_TRUE(input->reloadPress);
    HudButton::Apply(hud, HudControl::Sprint, false);
    EXPECT_TRUE(input->sprintHold);
    HudButton::Apply(hud, HudControl::Cover, true);  // crouching ends the sprint
    EXPECT_FALSE(input->sprintHold);
}

TEST_F(WidgetsTest, AnOnScreenButtonDrivesItsHandlerThroughTheToolkit) {
    eng::GameObject* fire = Widget("Fire");
    fire->AddComponent<ui::Image>();
    fire->AddComponent<ui::Button>();
    // The object is inactive while HudButton is added, so control is already Fire when the object
    // becomes active.
    fire->SetActive(false);
    fire->AddComponent<HudButton>()->control = HudControl::Fire;
    fire->SetActive(true);
    Wake();
    auto* button = fire->GetComponent<ui::Button>();
    ui::PointerEventData e;
    e.pointerId = 5;
    button->OnPointerDown(e);
    EXPECT_TRUE(input->fireHold);
    button->OnPointerUp(e);
    EXPECT_FALSE(input->fireHold);
}

// Sends simulated actions through the input system, with a Step after each change because an
// action is seen on the next frame. Aiming differs from the on-screen zoom button: the press turns
// it on and the release turns it off.
TEST_F(WidgetsTest, DesktopBindingsRunTheSameHandlers) {
    input::Install(world);
    input::Input::Reset();
    hudObj->AddComponent<DesktopInput>();
    Wake();
    input::Input::SimulateButton("fire", true);
    input::Input::SimulateButton("aim", true);
    Step();
    EXPECT_TRUE(input->fireHold);
    EXPECT_TRUE(input->zoomHold);
    input::Input::SimulateButton("fire", false);
    input::Input::SimulateButton("aim", false);
    Step();
    EXPECT_FALSE(input->fireHold);
    EXPECT_FALSE(input->zoomHold) << "aiming lasts while the button is held";
    input::Input::SimulateButton("sprint", true);
    Step(3);
    EXPECT_TRUE(input->sprintHold) << "a held key toggles once";
    input::Input::SimulateButton("sprint", false);
    Step();
    // The input state is static and would otherwise carry over into the next test.
    input::Input::Reset();
}
