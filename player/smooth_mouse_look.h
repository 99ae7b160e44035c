#pragma once
// The look component on the camera's parent: turns aim-area drags or the mouse axes into yaw and
// pitch with limits, recoil and smoothing. The character package reads the angles; in first
// person this component also turns its own transform.
//
// The player's options (core/game_options.h) set how far it turns, read when it starts and
// whenever they are saved: the mouse by the look sensitivity, or the aim one while aiming down
// the sights; the right stick by the stick look or stick aim one; invert Y flips the pitch. The
// aim area (touch) turns by the look sensitivity times its own touchpad scale.
#include <boost/describe.hpp>

#include "core/game_options.h"

#include "platform/character/input.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

class InputControl;
class FPSPlayer;

class SmoothMouseLook : public eng::Component, public character::LookState {
public:
    eng::Ref<InputControl> InputComponent;
    eng::Ref<FPSPlayer> FPSPlayerComponent;
    eng::Ref<eng::GameObject> playerObj;
    static constexpr float kDefaultSensitivity = 4.f;
    float sensitivity = kDefaultSensitivity;   // the mouse's, as sensitivityAmt (the look option)
    float aimSensitivity = 2.f;                 // the mouse's while aiming down the sights
    float stickLookSensitivity = 4.f;           // the right stick's
    float stickAimSensitivity = 2.f;            // the right stick's while aiming
    float minimumX = -360.f, maximumX = 360.f;  // yaw limits, degrees
    float minimumY = -85.f, maximumY = 85.f;    // pitch limits, degrees
    float smoothSpeed = 0.35f;                  // first-person smoothing per 60 Hz frame
    bool invertVerticalLook = false;
    bool useLimit = false;
    float mouseX = 0.f, mouseY = 0.f;
    bool canMouseLook = false;
    bool OnUI = false;                          // input from the aim area
    float pointerX = 0.f, pointerY = 0.f;

    // "Sensitivity" from stored settings, else this component's own value.
    float getSensitivity() const;
    // Saves `value` as the look sensitivity option (every look follows).
    void SetSensitiviy(float value);
    // Takes the sensitivities and invert Y of the options.
    void ApplyOptions(const Corventa::GameOptions& o);
    void setMouseData(float x, float y) { pointerX = x / 10.f; pointerY = y / 10.f; }
    void allowAim(bool allow) { canMouseLook = allow; }
    void SetetXLimit();
    // Wraps to the remainder of 360 (keeping the sign), then clamps.
    static float ClampAngle(float angle, float min, float max);
    // One look step (Update calls it).
    void LookStep();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(SmoothMouseLook, (eng::Component),
                         (InputComponent, FPSPlayerComponent, playerObj, sensitivity, sensitivityAmt, aimSensitivity,
                          stickLookSensitivity, stickAimSensitivity, minimumX,
                          maximumX, minimumY, maximumY, rotationX, rotationY, inputY, horizontalDelta, smoothSpeed,
                          playerMovedTime, recoilX, recoilY, dzAiming, invertVerticalLook, thirdPerson, useLimit,
                          mouseX, mouseY, canMouseLook, OnUI, pointerX, pointerY, SetetXLimit),
                         (), ())

private:
    eng::Routine LimitLater();
    float smoothedDelta_ = 0.f;
};
