// The input record and the player's actions.
#include "player_range.h"

using testing_support::PlayerRangeTest;
using Corventa::Generic::GameType;

class InputTest : public PlayerRangeTest {};

TEST_F(InputTest, ProneOrCrouchEndsASprintAndHidesItsIcon) {
    auto* icon = world->CreateObject("SprintIcon")->AddComponent<ui::Image>();
    hud->sprintIcon = icon;
    input->Sprint();
    EXPECT_TRUE(input->sprintHold);
    EXPECT_TRUE(icon->gameObject()->activeSelf());
    input->Prone(true);
    EXPECT_TRUE(input->proneHold);
    EXPECT_FALSE(input->sprintHold);
    EXPECT_FALSE(icon->gameObject()->activeSelf());
    // Prone is released before the second sprint, so the cleared sprintHold below can come from
    // the crouch alone.
    input->Prone(false);
    input->Sprint();
    input->Crouch(true);
    EXPECT_TRUE(input->crouchHold);
    EXPECT_FALSE(input->sprintHold);
}

TEST_F(InputTest, SprintLeavesTheSightsButZoomDoesNotStopASprint) {
    input->ZoomWeapon();
    ASSERT_TRUE(input->zoomHold);
    input->Sprint();
    EXPECT_FALSE(input->zoomHold);
    // Zoom is a toggle: Sprint cleared zoomHold, so this press sets it again, this time with the
    // sprint left running.
    input->ZoomWeapon();
    EXPECT_TRUE(input->zoomHold);
    EXPECT_TRUE(input->sprintHold);
}

TEST_F(InputTest, SprintingRunsStraightAheadWhateverTheJoystick) {
    input::Input::SetVirtualAxis("Horizontal", 1.f);
    input::Input::SetVirtualAxis("Vertical", -0.5f);
    Step(1);
    EXPECT_FLOAT_EQ(input->moveX, 1.f);
    input->Sprint();
    Step(1);
    EXPECT_FLOAT_EQ(input->moveX, 0.f);
    EXPECT_FLOAT_EQ(input->moveY, 1.f);
    EXPECT_TRUE(walker->sprintActive);
    EXPECT_FLOAT_EQ(input->getThristValue(), 2.f);
    // A second press ends the sprint. The thrust then drops from the sprint's 2 to 0.5 for an axis
    // of -0.5: its sign is lost.
    input->Sprint();
    input::Input::SetVirtualAxis("Vertical", -0.5f);
    Step(1);
    EXPECT_FLOAT_EQ(input->getThristValue(), 0.5f);
}

TEST_F(InputTest, ReloadPulseRestartsOnASecondPress) {
    input->RelodWeapon();
    StepSeconds(0.6f);
    input->RelodWeapon();
    StepSeconds(0.9f);  // 1.5 s after the first press
    EXPECT_TRUE(input->reloadPress);
    StepSeconds(0.2f);
    EXPECT_FALSE(input->reloadPress);
}

TEST_F(InputTest, CameraModeSwitchFlipsTheRigBothWays) {
    auto* rig = player->CameraControlComponent.get();
    hub->gameType = GameType::FPS;
    input->ChangeGameType();
    EXPECT_EQ(hub->gameType, GameType::TPS);
    EXPECT_TRUE(rig->thirdPerson);
    input->ChangeGameType();
    EXPECT_EQ(hub->gameType, GameType::FPS);
    EXPECT_FALSE(rig->thirdPerson);
}

TEST_F(InputTest, AlertWhileCrouchedKeepsTheCrouchAndStandsUpOnlyIfStillCrouched) {
    input->Crouch(true);
    Step(2);
    // The walker stays crouched after the release: the press toggles it, so standing up takes
    // another press.
    input->Crouch(false);
    Step(2);
    ASSERT_TRUE(walker->crouched);
    ASSERT_TRUE(input->IsCrouch()) << "the animator reports MoveState 2";
    input->OnHungerAlert(true);
    EXPECT_FALSE(input->crouchHold) << "already crouched: no press";
    // Twenty steps give a wrongly sent press the time to stand the walker up.
    Step(20);
    EXPECT_TRUE(walker->crouched);
    input->OnHungerAlert(false);
    EXPECT_TRUE(input->crouchHold) << "pressed to stand up";
    StepSeconds(0.3f);
    EXPECT_FALSE(input->crouchHold);
    EXPECT_FALSE(walker->crouched);
    input->OnHungerAlert(false);  // standing: nothing to press
    EXPECT_FALSE(input->crouchHold);
}

TEST_F(InputTest, CameraPullReturnsToTheStartEvenWhenRepeated) {
    auto* rig = player->CameraControlComponent.get();
    float d = rig->zoomDistance;
    // Both pulls must end at the distance held before the first. If the second took the pulled rig
    // as its start, it would reach d + 4 and come back to d + 2.
    input->SetCameraBackward();
    EXPECT_FLOAT_EQ(rig->zoomDistance, d + 2.f);
    StepSeconds(0.2f);
    input->SetCameraBackward();  // replaces the running pull
    EXPECT_FLOAT_EQ(rig->zoomDistance, d + 2.f);
    StepSeconds(0.6f);
    EXPECT_FLOAT_EQ(rig->zoomDistance, d);
}

TEST_F(InputTest, DieAnimationAndVolumeTwoSecondsAfterStart) {
    input->PlayerDie(true);
    EXPECT_TRUE(input->Animator()->GetBool("KS"));
    auto sources = player->gameObject()->GetComponents<audio::AudioSource>();
    // Set to 1 after the death, so the 0.5 read below must come from the delayed change.
    for (auto* s : sources) s->volume = 1.f;
    StepSeconds(2.f);
    for (auto* s : sources) EXPECT_FLOAT_EQ(s->volume, 0.5f) << "the sound player's default without one";
    input->SetHeadBobbing(true);
    EXPECT_TRUE(hub->cameraHandler->isBobbing);
}

TEST_F(InputTest, DesktopKeysDriveTheSameActionsWhenTheHudHasNoKeyBindings) {
    input::Install(*world);
    input::Input::SimulateButton("reload", true);
    Step(1);
    input::Input::SimulateButton("reload", false);
    EXPECT_TRUE(input->reloadPress);
    input::Input::SimulateButton("sprint", true);
    Step(1);
    // Released for a step as well: a key that toggled on its release too would end the sprint
    // here.
    input::Input::SimulateButton("sprint", false);
    Step(1);
    EXPECT_TRUE(input->sprintHold) << "toggled once";
}
