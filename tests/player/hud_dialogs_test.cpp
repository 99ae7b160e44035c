// The popup dialog, the screen fader, the value display and the typewriter the player relies on.
#include "player_range.h"

#include "hud/screen_fader.h"
#include "hud/type_writing_effect.h"

using testing_support::GameTest;
using testing_support::PlayerRangeTest;
using namespace Corventa::Controller;

namespace {
// The handlers are plain functions without an object to keep state in, so they count in globals.
// These outlive a test, and each fixture that uses them has to zero them in its setup.
int gYes = 0, gNo = 0, gSwitch = 0;
float gSwitchAt = -1.f;
void OnYes() { ++gYes; }
void OnNo() { ++gNo; }
void OnSwitch() {
    ++gSwitch;
    gSwitchAt = eng::Time::time();
}
}  // namespace

// The yes and no handler lists are static and belong to no single dialog. They are cleared both
// before and after each test, so a handler added in one test cannot be called by a click in
// another.
class DialogTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        gYes = gNo = gSwitch = 0;
        Dialog::YesButton.Clear();
        Dialog::NoButton.Clear();
        dialog = Spawn("Dialog")->GetComponent<Dialog>();
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override {
        Dialog::YesButton.Clear();
        Dialog::NoButton.Clear();
        GameTest::TearDown();
    }
    DialogBox* Small() { return dialog->smallPopUp.get(); }
    DialogBox* Large() { return dialog->largePopUp.get(); }
    static bool Shown(eng::Component* c) { return c->gameObject()->activeSelf(); }
    Dialog* dialog = nullptr;
};

TEST_F(DialogTest, SmallMessageWithoutButtonsShowsTextOnlyAndClosesAfterThreeSeconds) {
    dialog->Show("Hunger", nullptr, nullptr, "Eat something", nullptr, false);
    EXPECT_TRUE(Shown(Small()));
    EXPECT_EQ(Small()->headingText->text, "Hunger");
    EXPECT_TRUE(Shown(Small()->instructionText.get()));
    EXPECT_EQ(Small()->instructionText->text, "Eat something");
    EXPECT_FALSE(Shown(Small()->positiveButton.get()));
    EXPECT_FALSE(Shown(Small()->negativeButton.get()));
    EXPECT_FALSE(Shown(Small()->displayImage.get()));
    // 2.9 s and then 3.1 s bracket the three-second close: still shown at the first, gone at the
    // second.
    StepSeconds(2.9f);
    EXPECT_TRUE(Shown(Small()));
    StepSeconds(0.2f);
    EXPECT_FALSE(Shown(Small()));
}

// Each null argument hides its widget. One button is enough to turn off the timed close, which is
// why the popup is still up at 3.5 s.
TEST_F(DialogTest, ImageAndButtonsShowOnlyWhenGiven) {
    auto* pic = eng::Assets::Get<ui::Sprite>("bomb");
    dialog->Show("Mission", "Yes", nullptr, nullptr, pic, false);
    EXPECT_TRUE(Shown(Small()->displayImage.get()));
    EXPECT_EQ(Small()->displayImage->overrideSprite, pic);
    EXPECT_TRUE(Shown(Small()->positiveButton.get()));
    EXPECT_FALSE(Shown(Small()->negativeButton.get()));
    EXPECT_FALSE(Shown(Small()->instructionText.get()));
    StepSeconds(3.5f);
    EXPECT_TRUE(Shown(Small())) << "a popup with a button stays";
}

TEST_F(DialogTest, NegativeButtonRaisesNoOnceAndHidesPositiveStaysOpen) {
    Dialog::NoButton.Add(&OnNo);
    Dialog::YesButton.Add(&OnYes);
    // The last argument picks the full-screen popup, so the small one has to stay hidden.
    dialog->Show("Offer", "Yes", "No", "Take it?", nullptr, true);
    EXPECT_FALSE(Shown(Small()));
    Large()->positiveButton->Click();
    EXPECT_EQ(gYes, 1);
    EXPECT_TRUE(Shown(Large()));
    Large()->negativeButton->Click();
    EXPECT_EQ(gNo, 1);
    EXPECT_FALSE(Shown(Large()));
}

TEST_F(DialogTest, AHandlerLeftRegisteredHearsTheNextDialogsButtonToo) {
    Dialog::YesButton.Add(&OnYes);  // the first caller never removes it
    dialog->Show("First", "Yes", nullptr, nullptr, nullptr, true);
    // Closes the first popup without a click, so its handler is still in the list when the second
    // dialog opens.
    dialog->getActivePopup()->SetActive(false);
    dialog->Show("Second", "Yes", "No", nullptr, nullptr, true);
    Large()->positiveButton->Click();
    EXPECT_EQ(gYes, 1);
}

// The call does more than answer: the small popup was switched on by hand, and it is hidden again
// once the full-screen one has been returned.
TEST_F(DialogTest, ActivePopupBeforeAnyShowIsTheFullScreenOne) {
    Small()->gameObject()->SetActive(true);
    EXPECT_EQ(dialog->getActivePopup(), Large()->gameObject());
    EXPECT_FALSE(Shown(Small()));
}

// The message shown at 0 s is due to close at 3 s. The second dialog opens at 1 s and is checked
// at 4 s, so a close still pending from the first would have hit it by then. It has buttons and
// therefore no timed close of its own.
TEST_F(DialogTest, NewShowCancelsThePendingCloseOfTheLastMessage) {
    dialog->Show("Hunger", nullptr, nullptr, "Eat", nullptr, false);
    StepSeconds(1.f);
    dialog->Show("Player Died", "Wath Video", "End", "...", nullptr, true);
    StepSeconds(3.f);
    EXPECT_TRUE(Shown(Large())) << "the die dialog must not vanish with the old message";
    dialog->DeActive();
    EXPECT_FALSE(Shown(Large()));
}

class DialogSprintTest : public PlayerRangeTest {};

// Order matters here: the small dialog comes first and must leave the sprint held, so that the
// release seen afterwards can only come from the full-screen one.
TEST_F(DialogSprintTest, FullScreenDialogStopsASprintASmallOneDoesNot) {
    input->Sprint();
    dialog->Show("Note", nullptr, nullptr, "hi", nullptr, false);
    EXPECT_TRUE(input->sprintHold);
    dialog->Show("Big", "Yes", "No", nullptr, nullptr, true);
    EXPECT_FALSE(input->sprintHold);
}

// Like the dialog's buttons, the fader's switch event is static, so it is cleared on both sides of
// each test.
class FaderTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        gSwitch = 0;
        gSwitchAt = -1.f;
        ScreenFader::Switch.Clear();
        fader = Spawn("ScreenFader")->GetComponent<ScreenFader>();
        ASSERT_NE(fader, nullptr);
        ScreenFader::Switch.Add(&OnSwitch);
    }
    void TearDown() override {
        ScreenFader::Switch.Clear();
        GameTest::TearDown();
    }
    float Alpha() { return fader->fadeImage->color.a; }
    ScreenFader* fader = nullptr;
};

// With no hold the cover grows linearly, 0.5 after half a second, and is full at 1 s. The switch
// follows about a frame later, and the clearing takes another second, so everything is over by the
// last check at 2.25 s.
TEST_F(FaderTest, HoldZeroCoversInASecondSwitchesNextFrameAndClearsASecondLater) {
    fader->Fade(0.f);
    EXPECT_TRUE(fader->fadeImage->gameObject()->activeSelf());
    StepSeconds(0.5f);
    EXPECT_NEAR(Alpha(), 0.5f, 0.03f);
    StepSeconds(0.55f);
    EXPECT_GT(Alpha(), 0.97f);
    StepSeconds(0.1f);
    EXPECT_EQ(gSwitch, 1);
    EXPECT_NEAR(gSwitchAt, 1.05f, 0.06f);
    StepSeconds(1.1f);
    EXPECT_LT(Alpha(), 0.03f);
    EXPECT_FALSE(fader->fading());
    EXPECT_TRUE(fader->fadeImage->gameObject()->activeSelf()) << "the cover stays shown";
}

// The checks fall at 1.1, 2.1, 2.9 and 4.2 s. The screen is covered after 1 s, the switch comes
// near 2 s, the cover holds until about 3 s and is gone a second after that.
TEST_F(FaderTest, HoldTwoKeepsTheScreenCoveredAndSwitchesAfterTheFirstSecond) {
    fader->Fade(2.f);
    StepSeconds(1.1f);
    EXPECT_EQ(gSwitch, 0);
    StepSeconds(1.f);
    EXPECT_EQ(gSwitch, 1);
    EXPECT_NEAR(gSwitchAt, 2.03f, 0.06f);
    EXPECT_GT(Alpha(), 0.97f);
    StepSeconds(0.8f);
    EXPECT_GT(Alpha(), 0.97f) << "still covered at 2.9 s";
    StepSeconds(1.3f);
    EXPECT_LT(Alpha(), 0.03f);
}

TEST_F(FaderTest, ANewFadeReplacesTheRunningOne) {
    fader->Fade(0.f);
    StepSeconds(0.6f);
    fader->Fade(0.f);
    StepSeconds(0.1f);
    // The new fade starts from clear: 0.1 s in, the cover is near 0.1, where the old one would
    // have reached 0.7.
    EXPECT_LT(Alpha(), 0.2f);
    StepSeconds(1.1f);
    // The second fade is now 1.2 s old and has switched once; a first fade still running would
    // have made it two.
    EXPECT_EQ(gSwitch, 1);
}

class ValueDisplayTest : public GameTest {};

TEST_F(ValueDisplayTest, FillsAndTextsFollowTheirRules) {
    auto* e = world->CreateObject("E")->AddComponent<UIElement>();
    e->SetTextValue(3.f, 7.f);  // no widgets: nothing happens
    e->uiText = world->CreateObject("T")->AddComponent<ui::Text>();
    e->uiImage = world->CreateObject("I")->AddComponent<ui::Image>();
    struct Case { bool maxToMin; float value, max, fill; };
    // With the flag set the fill is value / max, 30 / 100 = 0.3; without it the fill is the rest,
    // 1 - 0.3 = 0.7, so a full 50 of 50 gives 0.
    for (Case c : {Case{true, 30, 100, 0.3f}, Case{false, 30, 100, 0.7f}, Case{true, 0, 50, 0.f}, Case{false, 50, 50, 0.f}}) {
        e->isMaxToMinFiller = c.maxToMin;
        e->SetImageValue(c.value, c.max);
        EXPECT_NEAR(e->uiImage->fillAmount, c.fill, 1e-6);
    }
    struct Text { float v, m; const char* text; };
    // Numbers are rounded to whole ones and padded to at least two digits: 3 becomes 03, 99.5
    // becomes 100, and longer numbers are left as they are.
    for (Text t : {Text{3, 7, "03/07"}, Text{7, 100, "07/100"}, Text{99.5f, 200, "100/200"}, Text{0, 200, "00/200"}}) {
        e->SetTextValue(t.v, t.m);
        EXPECT_EQ(e->uiText->text, t.text);
    }
    // Strings are joined with the slash as given, without padding or rounding.
    e->SetTextValue(std::string("00 : 02"), std::string("00 : 08"));
    EXPECT_EQ(e->uiText->text, "00 : 02/00 : 08");
    e->SetTextColor(1, 0, 0, 1);
    e->SetImageColor(eng::Color(0, 1, 0, 1));
    EXPECT_EQ(e->uiText->color, eng::Color(1, 0, 0, 1));
    EXPECT_EQ(e->uiImage->color, eng::Color(0, 1, 0, 1));
}

TEST_F(ValueDisplayTest, TypewriterShowsOneMoreCharacterEachStep) {
    eng::GameObject* o = world->CreateObject("Typed");
    // Kept inactive until the text and the speed are set, so that the effect starts with the full
    // text in place.
    o->SetActive(false);
    auto* t = o->AddComponent<ui::Text>();
    t->text = "abc";
    auto* tw = o->AddComponent<TypeWritingEffect>();
    tw->speed = 0.1f;
    o->SetActive(true);
    Step(1);
    EXPECT_EQ(t->text, "a");
    StepSeconds(0.1f);
    EXPECT_EQ(t->text, "ab");
    StepSeconds(0.1f);
    EXPECT_EQ(t->text, "abc");
    // Five more intervals pass after the last character, to show that the effect stops at the end
    // of the text.
    StepSeconds(0.5f);
    EXPECT_EQ(t->text, "abc");
}
