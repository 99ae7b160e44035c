// The sky-diving HUD and the lobby: what each dive phase shows, the chosen steering control and
// its axes, the timer texts, and the lobby's passengers, countdown and fade.
#include <cmath>

#include <SDL.h>

#include "platform/ui/drag_area.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "skydiving/player_lobby.h"
#include "tests/skydiving/dive_fixture.h"

namespace divetest {
namespace {

// Builds a small HUD by hand in the fixture's world, drives it through SkyDiverUI or through a
// diver that really falls, and reads back active flags, timer text and input axes. A test calls
// Build first, then MakeHud; where the diver runs the HUD, uiController is set before the dive
// starts. Steering is checked along its path: a control, a pointer or a gamepad sets an axis, the
// diver reads it a frame later at the latest, and hiding or releasing the control must bring it
// back to zero. The lobby tests reuse the same HUD and follow the countdown into the start of the
// dive.
class SkyHudTest : public DiveFixture {
protected:
    void MakeHud() {
        eng::GameObject* root = world.CreateObject("SkyDiverHUD");
        // The root stays inactive while it is wired and is switched on as the last step, so
        // SkyDiverUI first becomes active with its references set.
        root->SetActive(false);
        // Children start hidden, so one found active later was shown by the code under test.
        auto add = [&](const char* name) {
            eng::GameObject* g = world.CreateObject(name, root->transform());
            g->SetActive(false);
            return g;
        };
        jump = add("Jump");
        canopy = add("Parachute");
        chooser = add("Controls");
        slider = add("Descent");
        timer = add("Timer");
        countdown = add("CountDown");
        eng::GameObject* stick = add("Joystick");
        stick->AddComponent<ui::RectTransform>();
        stick->AddComponent<ui::Joystick>();
        eng::GameObject* tilt = add("Tilt");
        tilt->AddComponent<TiltSteering>();
        eng::GameObject* touch = add("Touch");
        touch->AddComponent<ui::RectTransform>();
        touch->AddComponent<ui::DragArea>();
        touch->AddComponent<TouchSteering>();
        // The order is the control index: 0 stick, 1 tilt, 2 touch. ChangeInputControls takes this
        // index and SteeringInput has to agree with it, so reordering the list breaks the tests
        // that use controls[i].
        controls = {stick, tilt, touch};
        eng::GameObject* textGo = world.CreateObject("Text", timer->transform());
        textGo->AddComponent<ui::RectTransform>();
        text = textGo->AddComponent<ui::Text>();
        ui = root->AddComponent<SkyDiverUI>();
        ui->uiElements.jumpButton = jump;
        ui->uiElements.parachuteButton = canopy;
        ui->uiElements.ControlsButton = chooser;
        ui->uiElements.updownSlider = slider;
        for (auto* c : controls) ui->uiElements.inputControls.push_back(c);
        ui->TimerObject = timer;
        ui->timerText = text;
        ui->countDownAnimation = countdown;
        root->SetActive(true);
    }
    // Counts each control's own flag, not its visibility under the root. Together with a check on
    // one control, a count of 1 proves that the other two are hidden.
    int ShownControls() const {
        int n = 0;
        for (auto* c : controls) n += c->activeSelf();
        return n;
    }
    SkyDiverUI* ui = nullptr;
    eng::GameObject *jump = nullptr, *canopy = nullptr, *chooser = nullptr, *slider = nullptr, *timer = nullptr,
                    *countdown = nullptr;
    std::vector<eng::GameObject*> controls;
    ui::Text* text = nullptr;
};

TEST_F(SkyHudTest, EachPhaseShowsItsButtonsAndOnlyTheChosenControl) {
    Build({});
    MakeHud();
    ui->ChangeUI(DiverState::Idle);
    EXPECT_TRUE(jump->activeSelf());
    EXPECT_TRUE(chooser->activeSelf());
    ui->ChangeInputControls(2);  // touch, chosen before the jump
    EXPECT_FALSE(chooser->activeSelf());
    ui->ChangeUI(DiverState::FreeFall);
    EXPECT_FALSE(jump->activeSelf());
    EXPECT_TRUE(canopy->activeSelf());
    ui->ChangeUI(DiverState::Parachute);
    EXPECT_FALSE(canopy->activeSelf());
    EXPECT_TRUE(slider->activeSelf());
    EXPECT_TRUE(controls[2]->activeSelf());
    EXPECT_EQ(ShownControls(), 1);
    ui->ChangeUI(DiverState::Ground);
    EXPECT_FALSE(slider->activeSelf());
    EXPECT_EQ(ShownControls(), 0);
    // Indices are checked: no control 7, and showing one that does not exist shows none.
    ui->ChangeInputControls(7);
    // The rejected 7 leaves the earlier choice of 2 in place, which is Touch.
    EXPECT_EQ(ui->inputType, SteeringInput::Touch);
    ui->ActiveInput(5);
    EXPECT_EQ(ShownControls(), 0);
}

TEST_F(SkyHudTest, EveryControlHiddenWhileHeldLeavesBothAxesAtZero) {
    Build({});
    MakeHud();
    for (int kind = 0; kind < 3; ++kind) {
        ui->ChangeInputControls(kind);
        ui->ChangeUI(DiverState::Parachute);
        ASSERT_TRUE(controls[size_t(kind)]->activeSelf()) << kind;
        input::Input::SetVirtualAxis("Horizontal", 0.7f);  // as the held control writes them
        input::Input::SetVirtualAxis("Vertical", -0.8f);
        // No frame is stepped between this call and the checks, so the axes have to be cleared
        // while the control is being hidden, not on its next update.
        ui->ChangeUI(DiverState::Ground);
        EXPECT_EQ(input::Input::GetAxisRaw("Horizontal"), 0.f) << kind;
        EXPECT_EQ(input::Input::GetAxisRaw("Vertical"), 0.f) << kind;
    }
}

TEST_F(SkyHudTest, AStickHeldThroughTheLandingDoesNotWalkTheOnFootPlayer) {
    Build({});
    MakeHud();
    diver->uiController = ui;
    opener->height = 25.f;
    diver->StartController();
    // The predicate also plays the user: on each call it writes the axes first and then tests for
    // the landing.
    ASSERT_TRUE(RunUntil([&] {
        // Held forward and right the whole way down, as long as the stick is there to hold.
        if (controls[0]->activeSelf()) {
            input::Input::SetVirtualAxis("Horizontal", 1.f);
            input::Input::SetVirtualAxis("Vertical", 1.f);
        }
        return diver->hasLanded;
    }, 120.f));
    // The last call of the predicate may have written full axes just before it saw the landing, so
    // one more frame runs before they are read.
    world.Step(1.f / 60);
    EXPECT_TRUE(diver->landedSafely);
    EXPECT_EQ(input::Input::GetAxisRaw("Horizontal"), 0.f);
    EXPECT_EQ(input::Input::GetAxisRaw("Vertical"), 0.f);
}

TEST_F(SkyHudTest, TimerTexts) {
    Build({});
    MakeHud();
    struct Case { float t; const char* text; bool shown; };
    // 75.4 s gives 75 / 60 = 1 minute and 15.4 s, truncated to 15. Zero and negative times both
    // read 00 : 00 and hide the timer.
    for (const Case& c : {Case{20.f, "00 : 20", true}, Case{75.4f, "01 : 15", true}, Case{0.f, "00 : 00", false},
                          Case{-3.f, "00 : 00", false}}) {
        ui->ShowTimerText(c.t);
        EXPECT_EQ(text->text, c.text) << c.t;
        EXPECT_EQ(timer->activeSelf(), c.shown) << c.t;
    }
    // The flag hides the timer although five seconds are left.
    ui->ShowTimerText(5.f, false);
    EXPECT_FALSE(timer->activeSelf());
    // The std::string is spelled out because a bare literal is a pointer, which C++ converts to
    // bool in preference to std::string; the call would then take the flag form and lose the
    // suffix.
    ui->ShowTimerText(5.f, std::string("to boarding"));
    EXPECT_EQ(text->text, "00 : 05 to boarding");
    EXPECT_TRUE(timer->activeSelf());
}

// The mouse drags the knob of a real stick on a canvas, through the event system, as a desktop
// player does under the canopy: the axes follow the knob, the diver reads them and turns from the
// heading it held, and releasing the button lets go.
TEST_F(SkyHudTest, TheMouseDraggingTheStickSteersTheCanopy) {
    // The screen and the canvas reference below have the same size, so one canvas unit is one
    // pixel and the pointer positions can be written in the stick's own coordinates.
    ui::Screen::SetSize(1280, 720);
    ui::EventSystem* es = ui::EventSystem::Current();
    ASSERT_NE(es, nullptr);
    Build({});
    MakeHud();
    auto* canvas = ui->gameObject()->AddComponent<ui::Canvas>();
    canvas->referenceResolution = {1280, 720};
    auto* rt = controls[0]->GetComponent<ui::RectTransform>();
    // With both anchors on the corner (0, 0), the position is measured from that corner and
    // sizeDelta is the plain size. The stick is thus centred on (270, 270) and reaches 160 to each
    // side.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {270, 270};
    rt->sizeDelta = {320, 320};
    controls[0]->AddComponent<ui::Image>();
    diver->uiController = ui;
    opener->height = 40.f;
    diver->StartController();
    ui->ChooseJoystick();
    ASSERT_TRUE(RunUntil([&] { return diver->currentState == DiverState::Parachute; }, 60.f));
    world.Step(1.f / 60);
    ASSERT_TRUE(controls[0]->activeSelf());
    // Half a second with no pointer down gives the baseline: no input, and a heading to compare
    // with later.
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    EXPECT_EQ(diver->xInput, 0.f);
    float before = diver->transform()->eulerAngles().y;
    // The held point is (390, 350), still inside the stick's rectangle, which spans 110 to 430 on
    // both axes.
    const eng::Vec2 centre{270, 270}, held = centre + eng::Vec2(120, 80);
    es->InjectPointer(-1, ui::PointerPhase::Down, centre);
    // The drag takes four frames of (30, 20) each, through (300, 290), (330, 310) and (360, 330),
    // so the stick sees a movement and not one jump.
    for (int i = 1; i <= 4; ++i) {
        es->InjectPointer(-1, ui::PointerPhase::Move, centre + (held - centre) * (float(i) / 4.f));
        world.Step(1.f / 60);
    }
    EXPECT_GT(input::Input::GetAxisRaw("Horizontal"), 0.5f);
    EXPECT_GT(input::Input::GetAxisRaw("Vertical"), 0.3f);
    // Gives the turn up to a second but stops at a landing, so the assertion after it can tell a
    // dive that was too short from a canopy that did not turn.
    for (int i = 0; i < 60 && diver->currentState == DiverState::Parachute; ++i) world.Step(1.f / 60);
    ASSERT_EQ(diver->currentState, DiverState::Parachute) << "landed before the turn could show";
    EXPECT_GT(diver->xInput, 0.5f);
    EXPECT_GT(diver->yInput, 0.3f);
    EXPECT_GT(diver->xValue, 0.1f);
    // DeltaAngle takes the short way round, so a turn from 359 to 2 degrees counts as 3 and not
    // 357. The sign is dropped because the direction is not what is tested.
    EXPECT_GT(std::fabs(eng::mathf::DeltaAngle(before, diver->transform()->eulerAngles().y)), 1.f);
    es->InjectPointer(-1, ui::PointerPhase::Up, held);
    world.Step(1.f / 60);
    EXPECT_EQ(input::Input::GetAxisRaw("Horizontal"), 0.f);
    EXPECT_EQ(input::Input::GetAxisRaw("Vertical"), 0.f);
    // The axis is already zero here; the extra frame lets the diver read it before xInput is
    // checked.
    world.Step(1.f / 60);
    EXPECT_EQ(diver->xInput, 0.f);
}

// A gamepad's left stick steers the canopy by itself, whichever on-screen control is shown, and
// the stick at rest gives the steering back to it.
TEST_F(SkyHudTest, AGamepadStickSteersTheCanopy) {
    Build({});
    MakeHud();
    diver->uiController = ui;
    opener->height = 40.f;
    diver->StartController();
    // Tilt is the control shown. Without a window it levels its axes to zero, so the input seen
    // below can come from the gamepad alone.
    ui->ChooseTilt();
    ASSERT_TRUE(RunUntil([&] { return diver->currentState == DiverState::Parachute; }, 60.f));
    auto stick = [](SDL_GameControllerAxis axis, float v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = uint8_t(axis);
        // SDL gives an axis as a signed 16-bit number. Scaling by 32767 keeps both -1 and 1 in
        // range; -0.9 becomes -29490.
        e.caxis.value = int16_t(v * 32767.f);
        input::Input::HandleEvent(e);
    };
    stick(SDL_CONTROLLER_AXIS_LEFTX, -0.9f);
    stick(SDL_CONTROLLER_AXIS_LEFTY, -0.8f);  // pushed away from the player: forward
    // No further event is sent in these 30 frames. SDL reports an axis when it changes, so the
    // last value must hold until the next event.
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    ASSERT_EQ(diver->currentState, DiverState::Parachute);
    EXPECT_LT(diver->xInput, -0.5f);
    EXPECT_GT(diver->yInput, 0.5f);
    EXPECT_LT(diver->xValue, 0.f);
    stick(SDL_CONTROLLER_AXIS_LEFTX, 0.f);
    stick(SDL_CONTROLLER_AXIS_LEFTY, 0.f);
    // Two frames, as after the mouse release, so the diver has surely read the axes at rest.
    world.Step(1.f / 60);
    world.Step(1.f / 60);
    EXPECT_EQ(diver->xInput, 0.f);
    EXPECT_EQ(diver->yInput, 0.f);
}

class LobbyTest : public SkyHudTest {
protected:
    // The lobby is switched on last, with its passengers and its 20 s already set. Passengers
    // start hidden, so Shown counts those the lobby itself has revealed.
    PlayerLobby* MakeLobby(int passengers) {
        eng::GameObject* l = world.CreateObject("Lobby");
        l->SetActive(false);
        lobby = l->AddComponent<PlayerLobby>();
        for (int i = 0; i < passengers; ++i) {
            eng::GameObject* p = world.CreateObject("Passenger " + std::to_string(i), l->transform());
            p->SetActive(false);
            lobby->players.push_back({"p", p, {}});
        }
        lobby->gameStartTime = 20.f;
        l->SetActive(true);
        return lobby;
    }
    int Shown() const {
        int n = 0;
        for (auto& p : lobby->players) n += p.player && p.player->activeSelf();
        return n;
    }
    PlayerLobby* lobby = nullptr;
};

TEST_F(LobbyTest, CountsDownShowsPassengersRunsThenFadesIntoTheDive) {
    Build({});
    MakeHud();
    diver->uiController = ui;
    MakeLobby(4);
    world.Step(1.f / 60);
    // After one frame 19.98 s are left, which would truncate to 19, so the first text must show
    // the time before that frame is taken off.
    EXPECT_EQ(text->text, "00 : 20");
    // A predicate that stays false makes RunUntil run for its full time.
    RunUntil([] { return false; }, 1.5f);
    EXPECT_EQ(text->text, "00 : 18");  // 18.5 s left, seconds truncated
    EXPECT_TRUE(timer->activeSelf());
    // About 16.5 s have now passed and 3.5 s are left, below the 4 s mark.
    RunUntil([] { return false; }, 15.f);  // 4 s left: the timer goes, the countdown plays
    EXPECT_FALSE(timer->activeSelf());
    EXPECT_TRUE(countdown->activeSelf());
    EXPECT_EQ(hud->fades, 0);
    // About 19.7 s have passed: the last moment checked before the countdown ends, with all four
    // shown and no fade yet.
    RunUntil([] { return false; }, 3.2f);  // every passenger runs
    EXPECT_EQ(Shown(), 4);
    EXPECT_EQ(hud->fades, 0);
    // About 21.7 s have passed, beyond the 20 s countdown and the delay that follows it.
    RunUntil([] { return false; }, 2.f);  // controlsDelay later: the fade, the dive starts
    EXPECT_EQ(hud->fades, 1);
    EXPECT_TRUE(lobby->closed());
    EXPECT_FALSE(lobby->gameObject()->activeSelf());
    EXPECT_TRUE(diver->controllerRunning());
}

TEST_F(LobbyTest, AnEmptyLobbyShowsNobodyAndStillStartsTheDive) {
    Build({});
    MakeHud();
    MakeLobby(0);
    // The 30 s limit leaves room for the 20 s countdown and the closing; a lobby that waited for a
    // passenger would run into it.
    ASSERT_TRUE(RunUntil([&] { return lobby->closed(); }, 30.f));
    EXPECT_EQ(lobby->index, 0);
    EXPECT_TRUE(diver->controllerRunning());
}

TEST_F(LobbyTest, ThePassengerShowerStopsWhenAllAreShownAndWhenTheLobbyCloses) {
    Build({});
    MakeHud();
    MakeLobby(2);
    ASSERT_TRUE(RunUntil([&] { return Shown() == 2; }, 15.f));
    // The index has moved past the last of the two passengers and must stay there, which the check
    // at the end repeats.
    EXPECT_EQ(lobby->index, 2);
    ASSERT_TRUE(RunUntil([&] { return lobby->closed(); }, 30.f));
    // Hidden after the lobby closed, a passenger stays hidden: no call is left to show it.
    lobby->players[0].player->SetActive(false);
    RunUntil([] { return false; }, 6.f);
    EXPECT_FALSE(lobby->players[0].player->activeSelf());
    EXPECT_EQ(lobby->index, 2);
}

TEST_F(SkyHudTest, TiltLevelsOutWhenItCannotReadTheMouse) {
    Build({});
    MakeHud();
    ui->ChangeInputControls(int(SteeringInput::Tilt));
    ui->ChangeUI(DiverState::Parachute);
    ASSERT_TRUE(controls[1]->activeSelf());
    // No window to measure the mouse against (headless), then a window that lost its focus:
    // the tilt the mouse last gave steers on in neither case.
    for (bool loseFocus : {false, true}) {
        SCOPED_TRACE(loseFocus ? "focus lost" : "no window");
        if (loseFocus) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            input::Input::HandleEvent(e);
        }
        // Written again in each round: the first leaves both axes at zero, so without this the
        // second would pass even if the control did nothing.
        input::Input::SetVirtualAxis("Horizontal", 0.7f);
        input::Input::SetVirtualAxis("Vertical", -0.6f);
        world.Step(1.f / 60);
        EXPECT_EQ(input::Input::GetVirtualAxis("Horizontal"), 0.f);
        EXPECT_EQ(input::Input::GetVirtualAxis("Vertical"), 0.f);
    }
    // Input is shared state that outlives the test, so the focus is given back for the tests that
    // follow.
    SDL_Event back{};
    back.type = SDL_WINDOWEVENT;
    back.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    input::Input::HandleEvent(back);
}

}  // namespace
}  // namespace divetest
