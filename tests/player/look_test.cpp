// The look component, the aim area, the head bob and the movement helpers.
#include "player_range.h"

#include <SDL.h>

#include "core/game_options.h"

#include "player/player_move.h"
#include "player/aim_area.h"
#include "platform/zombie/touchpad_settings.h"

using testing_support::GameTest;

class LookTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        look = world->CreateObject("CameraRoot")->AddComponent<SmoothMouseLook>();
        // OnUI makes the look take the drag given to setMouseData; the mouse and stick test clears
        // it to read the input axes.
        look->OnUI = true;
        look->canMouseLook = true;
        Step(1);
    }
    // Gives the look one frame's drag in pixels, then runs the step that turns the view by it.
    void Drag(float x, float y) {
        look->setMouseData(x, y);
        Step(1);
    }
    SmoothMouseLook* look = nullptr;
};

// A pixel counts a tenth: 30 pixels give a pointerX of 3, and 3 x sensitivity 4 turns 12 degrees.
// horizontalDelta holds the last step's turn, not the sum, so the drag back gives -12 instead of
// 0.
TEST_F(LookTest, ThirtyPixelDragTurnsTwelveDegreesAtSensitivityFour) {
    ASSERT_FLOAT_EQ(look->sensitivityAmt, 4.f);
    Drag(30.f, 0.f);
    EXPECT_FLOAT_EQ(look->pointerX, 3.f);
    EXPECT_FLOAT_EQ(look->rotationX, 12.f);
    EXPECT_FLOAT_EQ(look->horizontalDelta, 12.f);
    Drag(-30.f, 0.f);
    EXPECT_FLOAT_EQ(look->horizontalDelta, -12.f);
}

TEST_F(LookTest, FrozenTimeDoesNotTurnTheView) {
    eng::Time::setTimeScale(0.f);
    Drag(30.f, 30.f);
    EXPECT_FLOAT_EQ(look->rotationX, 0.f);
    EXPECT_FLOAT_EQ(look->rotationY, 0.f);
}

TEST_F(LookTest, PitchStaysWithinItsLimitsLessTheVerticalRecoil) {
    for (int i = 0; i < 20; ++i) Drag(0.f, 100.f);
    EXPECT_FLOAT_EQ(look->rotationY, 85.f);
    // The limit holds for pitch and recoil together: inputY stays at 85, and rotationY gives up
    // the 5 degrees of recoil, 85 - 5 = 80.
    look->recoilY = 5.f;
    Drag(0.f, 100.f);
    EXPECT_FLOAT_EQ(look->rotationY, 80.f);
    EXPECT_FLOAT_EQ(look->inputY, 85.f);
    look->recoilY = 0.f;
    for (int i = 0; i < 40; ++i) Drag(0.f, -100.f);
    EXPECT_FLOAT_EQ(look->rotationY, -85.f);
}

TEST_F(LookTest, DeadZoneAimingIgnoresInputButNotRecoil) {
    look->dzAiming = true;
    Drag(30.f, 30.f);
    EXPECT_FLOAT_EQ(look->rotationX, 0.f);
    EXPECT_FLOAT_EQ(look->rotationY, 0.f);
    look->recoilY = 100.f;  // beyond the limit: folded into the pitch
    Drag(0.f, 0.f);
    EXPECT_FLOAT_EQ(look->recoilY, 0.f);
    EXPECT_FLOAT_EQ(look->rotationY, 85.f);
}

TEST_F(LookTest, YawWrapsByItsRemainderAndFirstPersonTurnsTheTransform) {
    look->thirdPerson = false;
    look->smoothSpeed = 100.f;  // no smoothing
    // Each drag turns 100 x 0.1 x 4 = 40 degrees, so the ten make 400, kept as 400 - 360 = 40.
    for (int i = 0; i < 10; ++i) Drag(100.f, 0.f);  // 400 degrees
    EXPECT_NEAR(look->rotationX, 40.f, 1e-3);
    EXPECT_NEAR(look->transform()->eulerAngles().y, 40.f, 0.01);
    EXPECT_NEAR(look->transform()->eulerAngles().z, 0.f, 0.01) << "no roll";
}

TEST_F(LookTest, SensitivityComesFromStoredSettings) {
    EXPECT_FLOAT_EQ(look->getSensitivity(), look->sensitivity) << "absent key";
    look->SetSensitiviy(2.f);
    EXPECT_FLOAT_EQ(eng::StoredSettings::GetFloat("Sensitivity"), 2.f);
    EXPECT_FLOAT_EQ(look->sensitivityAmt, 2.f);
    look->useLimit = true;
    look->minimumX = -30.f;
    look->maximumX = 30.f;
    look->transform()->setLocalEulerAngles({0, 90, 0});
    // The yaw limits are moved to lie around the current heading: at 90 degrees, -30 and 30 become
    // 60 and 120.
    look->SetetXLimit();
    EXPECT_FLOAT_EQ(look->minimumX, 60.f);
    EXPECT_FLOAT_EQ(look->maximumX, 120.f);
}

TEST_F(LookTest, AimAreaPassesItsDragToTheLook) {
    auto* aim = world->CreateObject("AimArea")->AddComponent<UI_Aim>();
    EXPECT_EQ(aim->PlayerAim.get(), look);
    // Off at first, so the true read later shows that the drag itself switched the look on; its
    // end switches it off again.
    look->canMouseLook = false;
    ui::PointerEventData e;
    e.delta = {30.f, 0.f};
    aim->OnBeginDrag(e);
    aim->OnDrag(e);
    Step(2);
    EXPECT_TRUE(look->canMouseLook);
    EXPECT_FLOAT_EQ(look->pointerX, 3.f);
    EXPECT_GT(look->rotationX, 0.f);
    aim->OnEndDrag(e);
    Step(1);
    EXPECT_FALSE(look->canMouseLook);
}

// The aim area is the touchpad: its drag turns by the stored touchpad sensitivity, and by the
// aiming one while the player aims down the sights. Unset, they are 1 and 0.5.
TEST_F(LookTest, AimAreaDragFollowsTheStoredTouchpadSensitivities) {
    auto* aim = world->CreateObject("AimArea")->AddComponent<UI_Aim>();
    auto* fps = world->CreateObject("Player")->AddComponent<FPSPlayer>();
    // This player has no prefab around it, so the removal of the prefab root at start is turned
    // off.
    fps->removePrefabRoot = false;
    look->FPSPlayerComponent = fps;
    struct Case { float look, aiming; bool zoomed; float pointerX; };
    // pointerX is 30 x 0.1 x the sensitivity in use, as 3 x 0.25 = 0.75 in the last row. A zero
    // skips the setter, so the unset rows must stay first: values stored by one row remain for the
    // rows after it.
    const Case cases[] = {
        {0.f, 0.f, false, 3.f},   // never set
        {0.f, 0.f, true, 1.5f},
        {2.f, 0.25f, false, 6.f},
        {2.f, 0.25f, true, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.look << "/" << c.aiming << (c.zoomed ? " zoomed" : ""));
        if (c.look > 0.f) zombie::TouchpadSettings::SetSensitivity(c.look);
        if (c.aiming > 0.f) zombie::TouchpadSettings::SetAimingSensitivity(c.aiming);
        fps->zoomed = c.zoomed;
        ui::PointerEventData e;
        e.delta = {30.f, 0.f};
        aim->OnBeginDrag(e);
        aim->OnDrag(e);
        Step(1);
        EXPECT_FLOAT_EQ(look->pointerX, c.pointerX);
        aim->OnEndDrag(e);
        Step(1);
    }
}

// The options reach the look: the mouse turns by the look sensitivity (the aim one while aiming
// down the sights), the right stick by the stick ones, and invert Y flips the pitch of both.
TEST_F(LookTest, MouseAndStickTurnByTheirOwnOptionsAndInvertYFlipsThePitch) {
    input::Install(*world);
    auto* fps = world->CreateObject("Player")->AddComponent<FPSPlayer>();
    fps->removePrefabRoot = false;
    look->FPSPlayerComponent = fps;
    look->OnUI = false;
    Step(1);  // the player starts
    Corventa::GameOptions o;
    o.lookSensitivity = 5.f;
    o.aimSensitivity = 1.f;
    o.stickLookSensitivity = 8.f;
    o.stickAimSensitivity = 3.f;
    o.Save();
    EXPECT_FLOAT_EQ(look->sensitivityAmt, 5.f) << "a saved option reaches a running look";
    o.painFlash = 0.3f;
    o.Save();
    EXPECT_FLOAT_EQ(fps->painFlashScale, 0.3f) << "and the player's pain flash";
    // Stick turns grow with time: at 60 steps a second a full tilt gives 0.25 degrees a step per
    // unit of sensitivity, so 8 turns 2 degrees and 3 turns 0.75. The mouse turns by distance, 10
    // x 0.1 x 5 = 5 degrees.
    const float stickUnit = 15.f / 60.f;  // full tilt: stickLookSpeed x one frame
    struct Case { const char* what; bool stick, zoomed, invert; float degrees; };
    const Case cases[] = {
        {"mouse", false, false, false, 5.f},
        {"mouse aiming", false, true, false, 1.f},
        {"mouse inverted", false, false, true, 5.f},
        {"stick", true, false, false, 8.f * stickUnit},
        {"stick aiming", true, true, false, 3.f * stickUnit},
        {"stick inverted aiming", true, true, true, 3.f * stickUnit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        o.invertY = c.invert;
        o.Save();
        fps->zoomed = c.zoomed;
        look->rotationX = look->rotationY = 0.f;
        SDL_Event e{};
        if (c.stick) {
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX;
            e.caxis.value = 32767;
            input::Input::HandleEvent(e);
            // SDL counts stick and mouse as negative upwards, so both inputs push up and must
            // raise the pitch unless it is inverted.
            e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTY;
            e.caxis.value = -32767;  // pushed up
            input::Input::HandleEvent(e);
        } else {
            e.type = SDL_MOUSEMOTION;
            e.motion.xrel = 10;   // one unit of "Mouse X" at the default 0.1
            e.motion.yrel = -10;  // up
            input::Input::HandleEvent(e);
        }
        Step(1);
        EXPECT_NEAR(look->rotationX, c.degrees, 1e-3);
        EXPECT_NEAR(look->rotationY, c.invert ? -c.degrees : c.degrees, 1e-3);
        if (c.stick) {
            // The stick keeps its tilt until an event reports a new value, so both axes are
            // brought back to zero; e still names the vertical one here. Mouse motion is relative
            // and needs no such reset.
            e.caxis.value = 0;
            input::Input::HandleEvent(e);
            e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX;
            input::Input::HandleEvent(e);
        }
        Step(1);
    }
}

TEST_F(LookTest, HeadBobFollowsTheSineWhileMovingAndRestsAtTheMidPoint) {
    auto* bob = world->CreateObject("Cam")->AddComponent<CameraHandler>();
    bob->midPoint = 0.f;
    bob->vertical = 1.f;
    bob->timer = 1.f;
    // Called by hand, so one call is one advance: the height is sin(timer) x 0.2, taken before the
    // timer grows by 0.18.
    bob->Bob();
    EXPECT_NEAR(bob->tempPos.y, std::sin(1.f) * 0.2f, 1e-6);
    EXPECT_NEAR(bob->timer, 1.18f, 1e-6);
    // 6.2 + 0.18 = 6.38 passes a full turn, so 2 pi is taken off and about 0.097 is left, which
    // keeps the wave unbroken.
    bob->timer = 6.2f;
    bob->Bob();
    EXPECT_NEAR(bob->timer, 6.38f - 6.2831855f, 1e-5);
    bob->vertical = 0.f;
    bob->Bob();
    EXPECT_FLOAT_EQ(bob->timer, 0.f);
    EXPECT_FLOAT_EQ(bob->tempPos.y, 0.f);
}

TEST_F(LookTest, SpinnerTurnsAtItsSpeedAndTheJumpCurveInterpolates) {
    auto* spin = world->CreateObject("Gun")->AddComponent<GunRotationcontroller>();
    StepSeconds(1.f);
    EXPECT_NEAR(spin->transform()->eulerAngles().y, 60.f, 0.5);
    JumpCurve c;
    EXPECT_FLOAT_EQ(c.Evaluate(0.f), 1.f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 0.5f);
    // Late in time the curve rests at 0, where a straight line through the two points above would
    // give -3.
    EXPECT_FLOAT_EQ(c.Evaluate(2.f), 0.f);
}
