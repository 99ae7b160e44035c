/*
 * Runs a door from trigger contact to finished turn. A contact leads to ShowButton, which
 * subscribes this door either to the HUD button or to the no-key dialog. A press goes through
 * OnButtonClick, turns the view first if asked, and reaches Open, whose routine waits for the
 * player's animation and then turns the leaf. The button and dialog events are static and shared
 * between doors, so each door has to remove its own handlers. The view turn and the leaf turn both
 * count time in tempTime, and each starts it from zero.
 */
#include "missions/key_system.h"

#include <algorithm>
#include <cmath>

#include "core/game_controller.h"
#include "hud/dialog.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/physics/collider.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"

using Corventa::GameController;
using Corventa::Controller::Dialog;

namespace {
bool IsPlayer(eng::Collider* c) { return c && c->gameObject()->CompareTag("Player"); }
// Brings an angle into -180 to 180, so 350 becomes -10 and -350 becomes 10. fmod keeps the sign of
// its input, hence the two corrections.
float Signed(float deg) {
    deg = std::fmod(deg, 360.f);
    if (deg > 180.f) deg -= 360.f;
    if (deg < -180.f) deg += 360.f;
    return deg;
}
}  // namespace

void KeySystem::Start() {
    // The closed rotation is whatever pose the leaf has at start, and closing turns back to it.
    if (eng::GameObject* leaf = openRotationObj.get()) startAngle = leaf->transform()->localEulerAngles();
    if (GameController* hub = GameController::Instance())
        if (hub->gameData) {
            // Icons set on the door win; the game data fills in just the missing ones.
            if (!openSprite) openSprite = hub->gameData->DoorOpenIcon();
            if (!closeSprite) closeSprite = hub->gameData->DoorCloseIcon();
        }
}

// The events outlive the door, so handlers left behind would still be called after it is disabled.
void KeySystem::OnDisable() {
    DropDialogHandlers();
    RFPSUIController::onClick.Remove<&KeySystem::OnButtonClick>(this);
}

void KeySystem::OnTriggerEnter(eng::Collider* other) {
    if (IsPlayer(other)) ShowButton(true);
}
void KeySystem::OnTriggerExit(eng::Collider* other) {
    if (IsPlayer(other)) ShowButton(false);
}

void KeySystem::DropDialogHandlers() {
    Dialog::NoButton.Remove<&KeySystem::WatchVideo>(this);
    Dialog::YesButton.Remove<&KeySystem::DialogOk>(this);
}

void KeySystem::ShowButton(bool isActive) {
    // A door already kicked open offers nothing on entry. Leaving still passes this test, so a
    // button that is showing gets hidden.
    if (isActive && openThroughKick && isOpen) return;
    GameController* hub = GameController::Instance();
    // The key is looked up again on every contact, so one picked up between two visits counts.
    isKey = hub && hub->gameData && hub->gameData->HasKey();
    RFPSUIController* hud = hub ? hub->uiController.get() : nullptr;
    if (isKey) {
        // One handler while the player is here, however the contacts come.
        RFPSUIController::onClick.Remove<&KeySystem::OnButtonClick>(this);
        if (isActive) RFPSUIController::onClick.Add<&KeySystem::OnButtonClick>(this);
        buttonShown = isActive;
        if (hud) hud->ShowButton(isOpen ? closeSprite : openSprite, isActive);
        return;
    }
    if (!isActive) return;
    Dialog* d = Dialog::Instance();
    if (!d) {
        eng::Log::Warning("KeySystem: no dialog to say the key is missing");
        return;
    }
    // Removing before adding keeps one subscription when the player comes back without having
    // answered the dialog.
    DropDialogHandlers();
    Dialog::NoButton.Add<&KeySystem::WatchVideo>(this);
    Dialog::YesButton.Add<&KeySystem::DialogOk>(this);
    d->Show("Don't have Key", "OK", "Watch Video", "You dont have key to unlock find Key aur Watch Video to Unlock",
            nullptr, true);
}

void KeySystem::WatchVideo() {
    eng::Log::Info("Watch video");
    DropDialogHandlers();
}

void KeySystem::DialogOk() {
    DropDialogHandlers();
    if (Dialog* d = Dialog::Instance()) d->DeActive();
}

// One press uses up the visit: the handler and the button go, and the player must enter the
// trigger again for another press.
void KeySystem::OnButtonClick() {
    if (isRotatePlayer) RFPS_PlayerRotate();
    else Open();
    RFPSUIController::onClick.Remove<&KeySystem::OnButtonClick>(this);
    buttonShown = false;
    if (GameController* hub = GameController::Instance())
        if (RFPSUIController* hud = hub->uiController.get()) hud->ShowButton(nullptr, false);
}

void KeySystem::RFPS_PlayerRotate() {
    GameController* hub = GameController::Instance();
    SmoothMouseLook* look = nullptr;
    if (hub && hub->mainCamera) look = hub->mainCamera->GetComponent<SmoothMouseLook>();
    if (!look && hub && hub->FPSMAIN) look = hub->FPSMAIN->GetComponentInChildren<SmoothMouseLook>();
    playerTrans = look ? look->transform() : nullptr;
    // Without a look component or a pose to face, the door opens at once instead of waiting for a
    // view turn.
    if (!look || !playerPos) {
        Open();
        return;
    }
    tempTime = 0.f;
    StopRoutine(view_);
    view_ = StartRoutine(RotatePlayer());
}

eng::Routine KeySystem::RotatePlayer() {
    GameController* hub = GameController::Instance();
    SmoothMouseLook* look = nullptr;
    if (eng::Transform* t = playerTrans.get()) look = t->gameObject()->GetComponent<SmoothMouseLook>();
    if (!look || !playerPos || !hub) co_return;
    eng::Ref<SmoothMouseLook> lookRef(look);
    const float yaw0 = look->rotationX, pitch0 = look->rotationY;
    const eng::Vec3 target = playerPos->eulerAngles();
    // DeltaAngle takes the short way round: from yaw 350 to 10 the difference is 20, so the view
    // runs to 370 and not back through 340 degrees.
    const float yaw1 = yaw0 + eng::mathf::DeltaAngle(yaw0, target.y);
    // The look's pitch has the opposite sign to the Euler x angle: a target x of 350 is -10 when
    // signed and gives a pitch of 10.
    const float pitch1 = -Signed(target.x);
    while (true) {
        tempTime += eng::Time::deltaTime();
        // The factor is elapsed seconds capped at 1, so the view turn takes one second.
        float f = std::min(1.f, tempTime);
        if (SmoothMouseLook* l = lookRef.get()) {
            // The look's own angles: it writes the view from them every frame.
            l->rotationX = eng::mathf::LerpUnclamped(yaw0, yaw1, f);
            l->rotationY = eng::mathf::LerpUnclamped(pitch0, pitch1, f);
        }
        if (f >= 1.f) break;
        co_await eng::NextFrame{};
    }
    Open();
}

// Stopping the earlier move first keeps two routines from turning the same leaf.
void KeySystem::Open() {
    StopRoutine(move_);
    move_ = StartRoutine(AnimationDelay());
}

eng::Routine KeySystem::AnimationDelay() {
    tempTime = 0.f;
    GameController* hub = GameController::Instance();
    InputControl* input = hub ? hub->inputControl.get() : nullptr;
    if (openThroughKick) {
        if (input) input->OpenKickAnimation();
        co_await eng::WaitSeconds(animationKickDelay);
        // The kick branch has no closing turn, so a door that is already open keeps its leaf where
        // it is.
        if (!isOpen) co_await OpenRotation();
        co_return;
    }
    if (input) input->OpenAnimation();
    co_await eng::WaitSeconds(animationDelay);
    if (isOpen) co_await CloseRotation();
    else co_await OpenRotation();
}

eng::Routine KeySystem::OpenRotation() { return Turn(startAngle, openAngle, true); }
eng::Routine KeySystem::CloseRotation() { return Turn(openAngle, startAngle, false); }

eng::Routine KeySystem::Turn(eng::Vec3 from, eng::Vec3 to, bool opening) {
    eng::GameObject* leaf = openRotationObj.get();
    // A door without a leaf still changes state, at once and with nothing to turn.
    if (!leaf) {
        isOpen = opening;
        co_return;
    }
    eng::Ref<eng::GameObject> leafRef(leaf);
    const eng::Quat a = eng::Quat::Euler(from), b = eng::Quat::Euler(to);
    tempTime = 0.f;
    while (true) {
        tempTime += eng::Time::deltaTime();
        // At speed 3 with frames of 0.1 seconds the factor runs 0.3, 0.6, 0.9 and then 1, clamped
        // from 1.2. The clamp makes the last step land exactly on the end rotation.
        float f = std::clamp(tempTime * openSpeed, 0.f, 1.f);
        if (eng::GameObject* l = leafRef.get()) l->transform()->setLocalRotation(eng::Quat::Slerp(a, b, f));
        if (f >= 1.f) break;
        co_await eng::NextFrame{};
    }
    // The state flips after the last step, so during a turn isOpen still tells the old state.
    isOpen = opening;
}
