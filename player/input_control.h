#pragma once
// The player's input record and actions. The HUD's on-screen controls and this game's logic
// write the record; the character package (walker, weapon set, weapons) reads it every frame.
// Movement comes from the virtual axes "Horizontal" and "Vertical" (joystick, keys, gamepad).
//
// The cover-path movement lives here too (NextDestination and the rest, in
// input_control_cover.cpp).
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "core/enums.h"
#include "core/interfaces.h"
#include "platform/character/input.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/physics/rigidbody.h"
#include "player/cover_point.h"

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
    // Camera rig offsets of the path (right, up; metres).
    struct OffSets {
        eng::Vec2 currentOffSet{};            // the rig's offset when the path starts
        eng::Vec2 slideOffSet{0.9f, 0.05f};   // while sliding into cover
        eng::Vec2 CoverOffset{0.7f, 0.15f};
        eng::Vec2 jumpOffset{0.5f, 0.4f};
        BOOST_DESCRIBE_CLASS(OffSets, (), (currentOffSet, slideOffSet, CoverOffset, jumpOffset), (), ())
    };
    Corventa::Generic::PlayerState playerState = Corventa::Generic::PlayerState::Idle;
    Corventa::Generic::Cover currentCover = Corventa::Generic::Cover::None;
    std::vector<eng::Ref<CoverPoint>> coverPoints;  // the path, in joining order
    int32_t currentPoint = 0;            // the point run to or held
    float agentStoppingDistace = 1.f;    // extra arrival margin on the run, metres
    bool isJump = false;                 // the departure vaults
    eng::Vec3 coverAngel{};              // unit direction to the point faced
    eng::Quat lookRotation{};            // the facing handed to the walker
    eng::Ref<nav::NavMeshAgent> agent;   // the player's, taken at StartPath
    eng::Ref<phys::Rigidbody> rb;        // the player's, taken at StartPath
    bool nextPath = false;               // a move is under way: requests are ignored
    OffSets offSets;
    float stuckTime = 1.5f;    // seconds without 5 cm of progress that count as arriving
    float victoryTime = 2.5f;  // seconds the victory plays before the level completes

    // Starts the path of a Cover level: takes the agent, body and animator, runs to the first
    // point once it has joined. Refused (logged) outside a Cover level or without an agent.
    void StartPath() override;
    void NextDestination() override;
    void LeftDestination();
    void RightDestination();
    void LeftCover();
    void RightCover();
    void MiddleCover();
    bool GetIsJump();
    eng::Vec3 GetPlayerDestination();
    void SetAgent(bool isTrue, float Speed);
    void SetCameraOffSet(float x, float y);
    void VictoryAnimation();
    void RunAnimation();
    void CoverAnimation();
    void JumpAnimation();
    void LeftRightAnimation();
    // The path was started and has not ended with the victory.
    bool pathRunning() const { return pathStarted_ && !pathEnded_; }
    bool pathEnded() const { return pathEnded_; }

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
                          LeftDestination, RightDestination, playerState, currentCover, coverPoints, currentPoint,
                          agentStoppingDistace, isJump, coverAngel, agent, rb, nextPath, offSets, stuckTime,
                          victoryTime),
                         (), ())

private:
    void OnAlert(bool isAlert);
    void PressCrouch();
    void SetCrouchHold(bool v);
    eng::Routine ReloadPulse();
    eng::Routine CrouchPress();
    eng::Routine CameraPull();
    eng::RoutineHandle reloadRun_, crouchRun_, pullRun_;

    // Cover path.
    void Go();  // (re)starts the step routine
    eng::Routine Step();
    eng::Routine SlideSequence();
    eng::Routine ArrivalSequence();
    eng::Routine DepartureSequence();
    eng::Routine Victory();
    void PeekMove(float speed, CoverPoint::Cover& to);
    void Face(eng::Vec3 direction);
    void FaceTowards(eng::Vec3 target);
    void SetLayer3(float w);
    void ShowCoverButtons(bool show);
    // The agent is as good as there: within `margin` of the stopping distance, or its path is
    // partial or invalid, or it has stopped making progress (logged).
    bool Arrived(float margin);
    CoverPoint* Point(int index) const;
    bool pathStarted_ = false, pathEnded_ = false;
    eng::RoutineHandle stepRun_, victoryRun_;
    eng::Vec3 progressAt_{};
    float progressTime_ = 0.f;
};
