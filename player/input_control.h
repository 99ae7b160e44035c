#pragma once
// The player's input record and actions. The HUD's on-screen controls and this game's logic
// write the record; the character package (walker, weapon set, weapons) reads it every frame.
// Movement comes from the virtual axes "Horizontal" and "Vertical" (joystick, keys, gamepad).
//
// The cover-path movement lives here too (NextDestination and the rest, in
// input_control_cover.cpp).
#include <string>

#include <boost/describe.hpp>

#include "core/enums.h"
#include "core/interfaces.h"
#include "platform/character/input.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

namespace anim { class Animator; }
namespace character { class CameraRig; class Walker; }
class FPSPlayer;
class RFPSUIController;

class InputControl : public eng::Component, public character::InputState, public Corventa::ICoverPath {
public:
    // State names of the character model's animator.
    struct AnimationName {
        std::string pickUp = "PickItem";
        std::string openDoor = "OpenDoor";
        std::string drinkWater = "DrinkWater";
        std::string kickDoor = "KickDoor";
        std::string playerDie = "Die";
        BOOST_DESCRIBE_CLASS(AnimationName, (), (pickUp, openDoor, drinkWater, kickDoor, playerDie), (), ())
    };
    static constexpr const char* runString = "Run";
    static constexpr const char* coverString = "Cover";
    static constexpr const char* jumpString = "Jump";
    static constexpr const char* leftrightString = "LeftRight";
    static constexpr const char* victoryString = "Victory";

    float thirstValue = 0.f;  // last thirst increment computed
    eng::Ref<RFPSUIController> uiController;  // authored; the HUD follows the sprint event
    eng::Ref<FPSPlayer> FPSPlayerComponent;   // at start
    eng::Ref<anim::Animator> animator;        // the character model's, on first use
    AnimationName animationName;
    int fullBodyLayerId = 4;
    int upperBodyLayerId = 5;
    // Camera pull of the cover path.
    float initialDistance = 0.f;
    float backwardDistance = 2.f;  // metres added to the rig's zoom distance
    float backwardTime = 0.5f;     // seconds

    // ---- actions ----
    void Crouch(bool isTrue);
    void Prone(bool isProne);
    // Toggles sprinting; turning it on also leaves the sights.
    void Sprint();
    void ZoomWeapon() { zoomHold = !zoomHold; }
    // reloadPress true for 1 s; a new call restarts the pulse.
    void RelodWeapon();
    void Fire(bool isTrue) { fireHold = isTrue; }
    void Jump(bool isJump) { jumpPress = isJump; }
    void SelectGrenade(bool isHold) { grenadeHold = isHold; }
    void SelectNextWeapon(bool isTrue) { selectNextPress = isTrue; }
    void SelectPreviousWeapon(bool isTrue) { selectPrevPress = isTrue; }
    void MoveForward(bool isTrue) { forwardHold = isTrue; }
    // Switches first/third person through the hub's camera mode.
    void ChangeGameType();
    // |moveY|, doubled while sprinting (0 standing still).
    float getThristValue();
    void OnHungerAlert(bool isAlert) { OnAlert(isAlert); }
    void OnThirstAlert(bool isAlert) { OnAlert(isAlert); }
    // True when the animator's "MoveState" is 2 (crouched).
    bool IsCrouch();
    void PickAnimation();
    void DrinkAnimation();
    void OpenAnimation();
    void OpenKickAnimation();
    void PlayerDie(bool isTrue);
    // Pulls the third-person camera back for backwardTime seconds.
    void SetCameraBackward();
    void SetHeadBobbing(bool isTrue);
    // Every audio source on the player object takes the sound player's volume.
    void SetVolume();

    // ---- cover path (input_control_cover.cpp) ----
    void StartPath();
    void NextDestination() override;
    void LeftDestination();
    void RightDestination();

    anim::Animator* Animator();
    character::CameraRig* Rig() const;
    character::Walker* walker() const;

    void Start() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(InputControl, (eng::Component, character::InputState),
                         (thirstValue, uiController, FPSPlayerComponent, animationName, fullBodyLayerId,
                          upperBodyLayerId, initialDistance, backwardDistance, backwardTime, Sprint, ZoomWeapon,
                          RelodWeapon, ChangeGameType, PickAnimation, DrinkAnimation, OpenAnimation,
                          OpenKickAnimation, SetCameraBackward, SetVolume, StartPath, NextDestination,
                          LeftDestination, RightDestination),
                         (), ())

private:
    void OnAlert(bool isAlert);
    void PressCrouch();
    void SetCrouchHold(bool v);
    eng::Routine ReloadPulse();
    eng::Routine CrouchPress();
    eng::Routine CameraPull();
    eng::RoutineHandle reloadRun_, crouchRun_, pullRun_;
};
