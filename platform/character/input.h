#pragma once
// The records the game fills and the package reads. The game's components inherit them (so
// the field names are the game's own), and the package finds them on the player by type:
//   class InputControl : public eng::Component, public character::InputState { ... };
//   class SmoothMouseLook : public eng::Component, public character::LookState { ... };
//   class FPSPlayer : public eng::Component, public character::AimState { ... };
#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace character {

// One frame's movement values and button flags. Holds stay set until their control releases
// them; the package clears none of them except where noted.
struct InputState {
    float moveX = 0.f;  // strafe, -1..1
    float moveY = 0.f;  // forward, -1..1
    bool fireHold = false;
    bool reloadPress = false;  // the walker/weapon reloads on the rising edge
    bool jumpPress = false;
    bool crouchHold = false;   // the walker toggles crouch on each press (rising edge)
    bool proneHold = false;    // the walker toggles prone on each press
    bool sprintHold = false;
    bool zoomHold = false;
    bool grenadeHold = false;  // throws on release
    bool selectNextPress = false;
    bool selectPrevPress = false;
    bool forwardHold = false;  // walk forward (the cover path)
    float deadzone = 0.2f;     // dead-zone aiming fraction of the view
    // Further flags the package understands; nothing in the game sets them yet.
    bool fireModePress = false, leanLeftHold = false, leanRightHold = false, usePress = false;
    bool toggleCameraPress = false, meleePress = false, flashlightPress = false, holsterPress = false;
    bool dropPress = false, bulletTimePress = false, deadzonePress = false, selectGrenadePress = false;
    bool menuPress = false, pausePress = false, helpPress = false, moveHold = false, throwHold = false;
    int selectWeaponNumber = -1;  // 0..9 from the number keys; -1 none
    float mouseWheel = 0.f;
    float lookX = 0.f, lookY = 0.f;

    BOOST_DESCRIBE_CLASS(InputState, (),
                          (moveX, moveY, fireHold, reloadPress, jumpPress, crouchHold, proneHold, sprintHold,
                           zoomHold, grenadeHold, selectNextPress, selectPrevPress, forwardHold, deadzone), (), ())
};

// The look angles. The look component writes the angles; the package writes the recoil, the
// dead-zone flag, the forced-turn time and the third-person flag.
struct LookState {
    float rotationX = 0.f, rotationY = 0.f;  // yaw and pitch, degrees
    float inputY = 0.f;                      // pitch including vertical recoil
    eng::Quat xQuaternion{}, yQuaternion{};
    float horizontalDelta = 0.f;             // yaw change of the last frame, degrees
    float sensitivityAmt = 4.f;
    float recoilX = 0.f, recoilY = 0.f;      // degrees, written by weapons, folded in by the look
    bool dzAiming = false;
    float playerMovedTime = 0.f;             // game clock of the last forced turn
    bool thirdPerson = true;
    eng::Quat originalRotation{};            // the look's yaw and pitch at start, no roll
    // The rotation the angles describe: originalRotation x yaw x pitch (recoil included).
    eng::Quat LookRotation() const { return originalRotation * xQuaternion * yQuaternion; }
};

// What the player's aiming logic tells the package.
struct AimState {
    bool zoomed = false;       // aiming down the sights
    bool canBackstab = false;
    bool blockState = false;   // the current hit was blocked
    float hitTime = -10.f;     // game clock of the last weapon hit reported (UpdateHitTime)
    virtual ~AimState() = default;
    // A weapon of the package hit something that takes damage.
    virtual void UpdateHitTime() = 0;
};

// The first component on `go` (or one of its parents) that carries record T, or null.
template <class T>
T* FindRecord(eng::GameObject* go) {
    for (eng::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (auto* r = dynamic_cast<T*>(c.get())) return r;
    return nullptr;
}
// The component that carries the record (for keeping a Ref to it).
template <class T>
eng::Component* FindRecordOwner(eng::GameObject* go) {
    for (eng::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (dynamic_cast<T*>(c.get())) return c.get();
    return nullptr;
}

}  // namespace character
