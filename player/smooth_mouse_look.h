#pragma once
// The look component on the camera's parent: turns aim-area drags or the mouse axes into yaw and
// pitch with limits, recoil and smoothing. The character package reads the angles; in first
// person this component also turns its own transform.
#include <boost/describe.hpp>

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
    float sensitivity = kDefaultSensitivity;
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
    void SetSensitiviy(float value);
    void setMouseData(float x, float y) { pointerX = x / 10.f; pointerY = y / 10.f; }
    void allowAim(bool allow) { canMouseLook = allow; }
    void SetetXLimit();
    // Wraps to the remainder of 360 (keeping the sign), then clamps.
    static float ClampAngle(float angle, float min, float max);
    // One look step (Update calls it).
    void LookStep();

    void Start() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(SmoothMouseLook, (eng::Component),
                         (InputComponent, FPSPlayerComponent, playerObj, sensitivity, sensitivityAmt, minimumX,
                          maximumX, minimumY, maximumY, rotationX, rotationY, inputY, horizontalDelta, smoothSpeed,
                          playerMovedTime, recoilX, recoilY, dzAiming, invertVerticalLook, thirdPerson, useLimit,
                          mouseX, mouseY, canMouseLook, OnUI, pointerX, pointerY, SetetXLimit),
                         (), ())

private:
    eng::Routine LimitLater();
    float smoothedDelta_ = 0.f;
};
