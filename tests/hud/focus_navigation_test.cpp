// The shipped gameplay scene driven by gamepad and key events only: the briefing, the pause
// panel and the dialog take the focus when they open, A / Enter and B / Escape answer them, and
// the presses that are both UI and play (A jump, B crouch, Escape pause) do one thing at a time.
#include <SDL.h>
#include <gtest/gtest.h>

#include "../support/sdl_events.h"

#include "app/register_all.h"
#include "core/game_controller.h"
#include "hud/dialog.h"
#include "platform/engine/settings.h"
#include "hud/start_message.h"
#include "hud/controls_page.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "player/input_control.h"

namespace {

using input::Input;

class FocusNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        eng::Time::Reset();
        eng::Random::Seed(1);
        Input::Reset();
        Input::SetBindings(input::Bindings::Defaults());
        eng::StoredSettings::DeleteKey(ControlsPage::kSeenKey);
        app::InstallAllSystems(world);
        if (LoadsOnSetUp()) Load();
    }
    void TearDown() override {
        eng::Time::setTimeScale(1.f);
        ControlsPage::showOnFirstStart = false;
        eng::StoredSettings::DeleteKey(ControlsPage::kSeenKey);
        Input::Reset();
    }
    virtual bool LoadsOnSetUp() const { return true; }
    // The shipped gameplay scene, loaded (again) and run for half a second.
    void Load() {
        ASSERT_TRUE(world.LoadSceneNow("Gameplay"));
        Step(30);
        hub = Corventa::GameController::Instance();
        ASSERT_NE(hub, nullptr);
        hud = hub->uiController.get();
        in = hub->inputControl.get();
        es = ui::EventSystem::Current();
        ASSERT_TRUE(hud && in && es);
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.f / 60);
    }
    static void Pad(SDL_GameControllerButton b, bool down) { testing_support::SendPad(b, down); }
    static void Key(SDL_Scancode sc, bool down) { testing_support::SendKey(sc, down); }
    std::string Focused() const {
        eng::GameObject* go = es->currentSelectedGameObject();
        return go ? go->transform()->Path() : "(none)";
    }
    bool PauseUp() const { return hud->_pause->gameObject()->activeInHierarchy(); }
    // START by Enter alone: the briefing has the focus from the start.
    void StartByKeyboard() {
        ASSERT_EQ(Focused(), hud->startMessage->transform()->Path() + "/Start");
        Key(SDL_SCANCODE_RETURN, true);
        Step();
        Key(SDL_SCANCODE_RETURN, false);
        Step(40);
        ASSERT_FALSE(hud->startMessage->gameObject()->activeInHierarchy());
    }

    eng::World world;
    Corventa::GameController* hub = nullptr;
    RFPSUIController* hud = nullptr;
    InputControl* in = nullptr;
    ui::EventSystem* es = nullptr;
};

TEST_F(FocusNavigationTest, TheBriefingsStartTakesEnterAndAInPlayJumpsWithoutPressingAWidget) {
    // On the briefing, A is START, not a jump.
    ASSERT_TRUE(hud->startMessage->gameObject()->activeInHierarchy());
    Pad(SDL_CONTROLLER_BUTTON_A, true);
    Step();
    EXPECT_FALSE(in->jumpPress) << "A on the briefing jumped";
    EXPECT_FALSE(hub->fightHeld) << "A pressed START";
    Pad(SDL_CONTROLLER_BUTTON_A, false);
    Step(40);
    ASSERT_FALSE(hud->startMessage->gameObject()->activeInHierarchy());
    EXPECT_TRUE(Input::pointerCaptured());
    // In play, with a HUD button left selected (as a finger would leave it), A jumps and
    // presses nothing: the Pause button stays unpressed.
    es->SetSelectedGameObject(world.Find("HUD/Pause"));
    Pad(SDL_CONTROLLER_BUTTON_A, true);
    Step();
    EXPECT_TRUE(in->jumpPress);
    Pad(SDL_CONTROLLER_BUTTON_A, false);
    Key(SDL_SCANCODE_RETURN, true);
    Step();
    Key(SDL_SCANCODE_RETURN, false);
    Step(2);
    EXPECT_FALSE(in->jumpPress);
    EXPECT_FALSE(PauseUp()) << "A or Enter in play pressed a HUD widget";
}

TEST_F(FocusNavigationTest, PauseByKeysAloneAndBackWithoutACrouchOrASecondPause) {
    StartByKeyboard();
    // Escape pauses; the panel's Resume has the focus at once.
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    Key(SDL_SCANCODE_ESCAPE, false);
    Step(30);
    ASSERT_TRUE(PauseUp());
    EXPECT_FALSE(Input::pointerCaptured());
    const std::string pause = hud->_pause->transform()->Path();
    EXPECT_EQ(Focused(), pause + "/Content/Resume");
    // Escape again goes back (Resume) and does not pause again in the same press.
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    Key(SDL_SCANCODE_ESCAPE, false);
    Step(5);
    EXPECT_FALSE(PauseUp());
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    // The pad: Start pauses, B goes back without crouching (B is crouch in play).
    Pad(SDL_CONTROLLER_BUTTON_START, true);
    Step();
    Pad(SDL_CONTROLLER_BUTTON_START, false);
    Step(30);
    ASSERT_TRUE(PauseUp());
    Pad(SDL_CONTROLLER_BUTTON_B, true);
    Step();
    EXPECT_FALSE(PauseUp());
    EXPECT_FALSE(in->crouchHold) << "B closing the panel also crouched";
    Pad(SDL_CONTROLLER_BUTTON_B, false);
    Step();
    // With the panel up, A presses the focused button and does not jump; the d-pad moves on.
    Pad(SDL_CONTROLLER_BUTTON_START, true);
    Step();
    Pad(SDL_CONTROLLER_BUTTON_START, false);
    Step(30);
    ASSERT_TRUE(PauseUp());
    Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    Step();
    Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    Step();
    EXPECT_NE(Focused(), pause + "/Content/Resume");
    EXPECT_EQ(Focused().rfind(pause + "/Content/", 0), 0u) << Focused();
    Pad(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    Step();
    Pad(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    Step();
    ASSERT_EQ(Focused(), pause + "/Content/Resume");
    Pad(SDL_CONTROLLER_BUTTON_A, true);
    Step();
    EXPECT_FALSE(PauseUp());
    EXPECT_FALSE(in->jumpPress) << "A on Resume also jumped";
    Pad(SDL_CONTROLLER_BUTTON_A, false);
    Step();
}

// The options screen over the pause panel is the top scope: Escape closes it alone (the pause
// panel stays up and takes the keys again), and the next Escape resumes.
TEST_F(FocusNavigationTest, EscapeClosesTheOptionsOverThePausePanelAndThenResumes) {
    StartByKeyboard();
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    Key(SDL_SCANCODE_ESCAPE, false);
    Step(30);
    ASSERT_TRUE(PauseUp());
    const std::string pause = hud->_pause->transform()->Path();
    ASSERT_TRUE(es->Click(pause + "/Content/Options"));
    Step(2);
    eng::Transform* options = hud->_pause->transform()->Find("Options");
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->gameObject()->activeInHierarchy());
    EXPECT_EQ(Focused().rfind(options->Path() + "/", 0), 0u) << "the options screen has the keys: " << Focused();
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    Key(SDL_SCANCODE_ESCAPE, false);
    Step(5);
    EXPECT_FALSE(options->gameObject()->activeInHierarchy()) << "Escape did not close the options";
    ASSERT_TRUE(PauseUp()) << "the Escape that closed the options also resumed";
    EXPECT_EQ(Focused().rfind(pause + "/Content/", 0), 0u) << Focused();
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    Key(SDL_SCANCODE_ESCAPE, false);
    Step(5);
    EXPECT_FALSE(PauseUp());
}

// The negative answer is the dialog's way back: Escape gives it and does not also pause.
class Answers : public eng::Component {
public:
    int yes = 0, no = 0;
    void Yes() { ++yes; }
    void No() { ++no; }
};

TEST_F(FocusNavigationTest, ADialogFocusesItsAnswerAndEscapeSaysNo) {
    StartByKeyboard();
    auto* dialog = Corventa::Controller::Dialog::Instance();
    ASSERT_NE(dialog, nullptr);
    auto* answers = world.CreateObject("Answers")->AddComponent<Answers>();
    Corventa::Controller::Dialog::YesButton.Add<&Answers::Yes>(answers);
    Corventa::Controller::Dialog::NoButton.Add<&Answers::No>(answers);
    dialog->Show("Leave the area?", "YES", "NO", nullptr, nullptr, false, answers);
    Step(2);
    ASSERT_TRUE(dialog->getActivePopup()->activeInHierarchy());
    EXPECT_EQ(Focused(), dialog->getActivePopup()->transform()->Path() + "/Positive");
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    Key(SDL_SCANCODE_ESCAPE, false);
    Step(2);
    EXPECT_EQ(answers->no, 1);
    EXPECT_EQ(answers->yes, 0);
    EXPECT_FALSE(dialog->getActivePopup()->activeInHierarchy());
    EXPECT_FALSE(PauseUp()) << "the Escape that answered the dialog also paused";
    // Shown again: Enter says yes at once.
    dialog->Show("Leave the area?", "YES", "NO", nullptr, nullptr, false, answers);
    Step(2);
    Key(SDL_SCANCODE_RETURN, true);
    Step();
    Key(SDL_SCANCODE_RETURN, false);
    Step();
    EXPECT_EQ(answers->yes, 1);
    Corventa::Controller::Dialog::YesButton.Remove<&Answers::Yes>(answers);
    Corventa::Controller::Dialog::NoButton.Remove<&Answers::No>(answers);
    dialog->DeActive();
}

// The controls page over the first briefing a player sees: opened only for a player at the
// window, over the briefing and holding the keys, closed by Escape for good; the briefing's
// START has the keys again afterwards.
class FirstControlsTest : public FocusNavigationTest {
protected:
    bool LoadsOnSetUp() const override { return false; }
    void Escape() { testing_support::TapKey(SDL_SCANCODE_ESCAPE, [&] { Step(); }); }
    bool PageUp() const {
        ControlsPage* p = hud->startMessage->firstControls.get();
        return p && p->gameObject()->activeInHierarchy();
    }
};

TEST_F(FirstControlsTest, OpensOnceOverTheFirstBriefingForAPlayerAtTheWindow) {
    ControlsPage::showOnFirstStart = true;
    Load();
    ASSERT_TRUE(PageUp()) << "the first briefing shows the controls";
    EXPECT_TRUE(hud->startMessage->gameObject()->activeInHierarchy()) << "the briefing waits under it";
    EXPECT_EQ(Focused().rfind(hud->startMessage->firstControls->transform()->Path() + "/", 0), 0u) << Focused();
    Escape();
    EXPECT_FALSE(PageUp());
    EXPECT_TRUE(hud->startMessage->gameObject()->activeInHierarchy()) << "closing the page left the briefing";
    EXPECT_EQ(Focused(), hud->startMessage->transform()->Path() + "/Start");
    EXPECT_EQ(eng::StoredSettings::GetInt(ControlsPage::kSeenKey), 1);

    Load();  // the next level, or a replay
    EXPECT_FALSE(PageUp()) << "the page came back after it was closed";
}

TEST_F(FirstControlsTest, TheAutopilotScenariosAndTestsNeverMeetIt) {
    ControlsPage::showOnFirstStart = false;
    Load();
    EXPECT_FALSE(PageUp());
    EXPECT_FALSE(eng::StoredSettings::HasKey(ControlsPage::kSeenKey));
}

}  // namespace
