/*
 * Fills the input record from the movement axes each frame and from the actions other code calls,
 * and starts the matching animator and camera effects. Sprinting overrides the axes, so crouching,
 * going prone or a hunger or thirst alert ends it first. The timed effects (reload, crouch press,
 * camera pull) are routines whose stored handles let a new call replace the one still running.
 * Camera rig and animator are looked up through the player or the hub, and a failed lookup turns
 * the action into a no-op.
 */
#include "player/input_control.h"

#include <cmath>

#include "core/game_controller.h"
#include "core/level_events.h"
#include "core/rfps_sound_controller.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/character/camera_rig.h"
#include "platform/character/model.h"
#include "platform/character/walker.h"
#include "platform/input/input.h"
#include "player/camera_handler.h"
#include "player/fps_player.h"

using Corventa::GameController;
using Corventa::Generic::GameType;

void InputControl::Start() {
    if (!FPSPlayerComponent) FPSPlayerComponent = GetComponent<FPSPlayer>();
    // The sources are collected when SetVolume runs, so those added to the player during these 2 s
    // get the volume as well.
    Invoke<&InputControl::SetVolume>("SetVolume", 2.f);
}

void InputControl::Update() {
    FPSPlayer* p = FPSPlayerComponent.get();
    // A trigger held when the level restarts is released here, otherwise the weapon would go on
    // firing.
    if (!p || p->restarting) {
        fireHold = false;
        return;
    }
    // A sprint runs straight ahead: the axes are ignored, and canRun is set again every frame
    // while it lasts.
    if (sprintHold) {
        moveX = 0.f;
        moveY = 1.f;
        if (auto* w = walker()) w->canRun = true;
    } else {
        moveX = input::Input::GetAxis("Horizontal");
        moveY = input::Input::GetAxis("Vertical");
    }
}

character::Walker* InputControl::walker() const { return GetComponent<character::Walker>(); }

// Tries the player's own reference, then the hub's main camera, then the whole world. May return
// null, so callers test the result.
character::CameraRig* InputControl::Rig() const {
    if (FPSPlayer* p = FPSPlayerComponent.get())
        if (auto* r = p->CameraControlComponent.get()) return r;
    if (GameController* gc = GameController::Instance())
        if (eng::GameObject* cam = gc->mainCamera.get())
            if (auto* r = cam->GetComponentInChildren<character::CameraRig>(true)) return r;
    return eng::World::Exists() ? eng::World::Get().FindObjectOfType<character::CameraRig>() : nullptr;
}

void InputControl::Crouch(bool isTrue) {
    crouchHold = isTrue;
    // Sprint() is a toggle, so it may only be called while sprinting; without the test, crouching
    // would start a sprint.
    if (sprintHold) Sprint();
}

void InputControl::Prone(bool isProne) {
    proneHold = isProne;
    if (sprintHold) Sprint();
}

void InputControl::Sprint() {
    sprintHold = !sprintHold;
    if (sprintHold) zoomHold = false;
    Corventa::LevelEvents::sprintChanged.Raise(sprintHold);  // the HUD's sprint icon
}

void InputControl::RelodWeapon() {
    // Without the stop, the older pulse would cut the new one short: a second call after 0.6 s
    // would end at 1.0 s instead of 1.6 s.
    if (reloadRun_) StopRoutine(reloadRun_);
    reloadRun_ = StartRoutine(ReloadPulse());
}

eng::Routine InputControl::ReloadPulse() {
    reloadPress = true;
    co_await eng::WaitSeconds(1.f);
    reloadPress = false;
    reloadRun_ = {};
}

void InputControl::ChangeGameType() {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    character::CameraRig* rig = Rig();
    if (gc->gameType == GameType::TPS) {
        if (rig) rig->thirdPerson = false;
        gc->gameType = GameType::FPS;
    } else {
        if (rig) rig->thirdPerson = true;
        gc->gameType = GameType::TPS;
    }
}

float InputControl::getThristValue() {
    // Strafing does not count. Walking back at moveY -0.5 gives 0.5; a sprint, where Update holds
    // moveY at 1, gives 2.
    thirstValue = sprintHold ? moveY * 2.f : moveY;
    return std::fabs(thirstValue);
}

void InputControl::OnAlert(bool isAlert) {
    if (isAlert) {
        sprintHold = false;
        Corventa::LevelEvents::sprintChanged.Raise(false);
        moveX = moveY = 0.f;
        // PressCrouch flips the pose, so it is sent only when the animator shows the other one:
        // standing when the alert starts, crouched when it ends.
        if (IsCrouch()) return;
        PressCrouch();
    } else if (IsCrouch()) {
        PressCrouch();
    }
}

void InputControl::SetCrouchHold(bool v) {
    crouchHold = v;
    if (sprintHold) Sprint();
}

void InputControl::PressCrouch() {
    if (crouchRun_) StopRoutine(crouchRun_);
    crouchRun_ = StartRoutine(CrouchPress());
}

eng::Routine InputControl::CrouchPress() {
    SetCrouchHold(true);
    co_await eng::WaitSeconds(0.2f);
    SetCrouchHold(false);
    crouchRun_ = {};
}

anim::Animator* InputControl::Animator() {
    // Cached on the first success; until the hub has a character model, every call looks again.
    if (anim::Animator* a = animator.get()) return a;
    if (GameController* gc = GameController::Instance())
        if (character::CharacterModel* m = gc->playerCharacter.get()) animator = m->Animator();
    return animator.get();
}

bool InputControl::IsCrouch() {
    anim::Animator* a = Animator();
    return a && a->GetInteger("MoveState") == 2;
}

void InputControl::PickAnimation() {
    if (anim::Animator* a = Animator()) a->CrossFadeInFixedTime(animationName.pickUp, 0.1f);
}
void InputControl::DrinkAnimation() {
    if (anim::Animator* a = Animator()) a->CrossFadeInFixedTime(animationName.drinkWater, 0.1f);
}
void InputControl::OpenAnimation() {
    if (anim::Animator* a = Animator()) a->CrossFadeInFixedTime(animationName.openDoor, 0.1f);
}
void InputControl::OpenKickAnimation() {
    if (anim::Animator* a = Animator()) a->CrossFadeInFixedTime(animationName.kickDoor, 0.1f);
}

void InputControl::PlayerDie(bool isTrue) {
    anim::Animator* a = Animator();
    if (!a) return;
    a->SetBool("KS", isTrue);
    if (isTrue) a->CrossFadeInFixedTime(animationName.playerDie, 0.1f);
}

void InputControl::SetCameraBackward() {
    character::CameraRig* rig = Rig();
    if (!rig) return;
    // A pull still running has moved the camera already: keep the distance it started from,
    // or repeated pulls would push the camera further back for good.
    if (pullRun_) StopRoutine(pullRun_);
    else initialDistance = rig->zoomDistance;
    // With a distance of 3 and backwardDistance 2, the first pull goes to 5; a second one during
    // it stays at 5 and restarts the wait, and the camera returns to 3.
    rig->zoomDistance = initialDistance + backwardDistance;
    pullRun_ = StartRoutine(CameraPull());
}

eng::Routine InputControl::CameraPull() {
    co_await eng::WaitSeconds(backwardTime);
    if (character::CameraRig* rig = Rig()) rig->zoomDistance = initialDistance;
    pullRun_ = {};
}

void InputControl::SetHeadBobbing(bool isTrue) {
    if (GameController* gc = GameController::Instance())
        if (CameraHandler* h = gc->cameraHandler.get()) h->isBobbing = isTrue;
}

void InputControl::SetVolume() {
    auto* snd = Corventa::Controller::RfpsSoundController::Instance();
    float v = snd ? snd->soundVolume : 0.5f;
    for (audio::AudioSource* s : gameObject()->GetComponents<audio::AudioSource>()) s->volume = v;
}
