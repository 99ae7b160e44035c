/*
 * Start finds the player's components, loads the options and subscribes to their changes. From
 * then on Update runs one look step per frame while looking is allowed. A step turns input into
 * degrees, adds them to the stored yaw and pitch, folds in recoil, clamps, and publishes the
 * angles and quaternions. Only in first person does it also rotate its own transform.
 */
#include "player/smooth_mouse_look.h"

#include <cmath>

#include "platform/character/camera_rig.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/components.h"
#include "player/fps_player.h"
#include "player/input_control.h"

float SmoothMouseLook::getSensitivity() const {
    return eng::StoredSettings::GetFloat("Sensitivity", sensitivity);
}

void SmoothMouseLook::SetSensitiviy(float value) {
    Corventa::GameOptions o = Corventa::GameOptions::Load();
    o.lookSensitivity = value;
    o.Save();  // ApplyOptions follows through `changed`
    // Reading the options back keeps these fields equal to what was stored.
    sensitivity = sensitivityAmt = Corventa::GameOptions::Load().lookSensitivity;
}

void SmoothMouseLook::ApplyOptions(const Corventa::GameOptions& o) {
    sensitivity = sensitivityAmt = o.lookSensitivity;
    aimSensitivity = o.aimSensitivity;
    stickLookSensitivity = o.stickLookSensitivity;
    stickAimSensitivity = o.stickAimSensitivity;
    invertVerticalLook = o.invertY;
}

// Pairs with the Add in Start; without it a later save would call into a destroyed component.
void SmoothMouseLook::OnDestroy() { Corventa::GameOptions::changed.Remove<&SmoothMouseLook::ApplyOptions>(this); }

void SmoothMouseLook::Start() {
    render::Camera* cam = render::Camera::main();
    character::CameraRig* rig = cam ? cam->GetComponent<character::CameraRig>() : nullptr;
    if (!rig) rig = GetComponentInChildren<character::CameraRig>(true);
    if (rig) playerObj = rig->playerObj;
    if (eng::GameObject* p = playerObj.get()) {
        if (!InputComponent) InputComponent = p->GetComponent<InputControl>();
        if (!FPSPlayerComponent) FPSPlayerComponent = p->GetComponent<FPSPlayer>();
    }
    if (auto* rb = GetComponent<phys::Rigidbody>()) rb->setFreezeRotation(true);
    eng::Vec3 e = transform()->eulerAngles();
    originalRotation = eng::Quat::Euler(e.x, e.y, 0.f);
    ApplyOptions(Corventa::GameOptions::Load());
    Corventa::GameOptions::changed.Add<&SmoothMouseLook::ApplyOptions>(this);
    xQuaternion = yQuaternion = eng::Quat{};
    StartRoutine(LimitLater());
}

eng::Routine SmoothMouseLook::LimitLater() {
    co_await eng::WaitSeconds(0.1f);
    SetetXLimit();
}

// Treats the limits as relative to the current yaw: -45..45 at a yaw of 90 becomes 45..135. With
// useLimit on, each further call shifts them again, so call it once per set of limits.
void SmoothMouseLook::SetetXLimit() {
    if (useLimit) {
        float yaw = transform()->localEulerAngles().y;
        minimumX += yaw;
        maximumX += yaw;
    } else {
        minimumX = -360.f;
        maximumX = 360.f;
    }
}

float SmoothMouseLook::ClampAngle(float angle, float min, float max) {
    // 370 wraps to 10 and -370 to -10, while 350 stays 350.
    return eng::mathf::Clamp(std::fmod(angle, 360.f), min, max);
}

void SmoothMouseLook::Update() {
    if (canMouseLook) LookStep();
}

void SmoothMouseLook::LookStep() {
    // Degrees per unit of time scale this frame.
    float turnX = 0.f, turnY = 0.f;
    if (OnUI) {
        mouseX = pointerX;
        mouseY = pointerY;
        turnX = mouseX * sensitivityAmt;
        turnY = mouseY * sensitivityAmt;
    } else {
        const input::Input::LookParts x = input::Input::GetLookAxis("Mouse X");
        const input::Input::LookParts y = input::Input::GetLookAxis("Mouse Y");
        const FPSPlayer* fps = FPSPlayerComponent.get();
        const bool aiming = fps && fps->zoomed;
        const float mouse = aiming ? aimSensitivity : sensitivityAmt;
        const float stick = aiming ? stickAimSensitivity : stickLookSensitivity;
        mouseX = x.mouse + x.stick + x.other;
        mouseY = y.mouse + y.stick + y.other;
        // Mouse and stick are scaled apart because each has its own sensitivity; mouseX and mouseY
        // hold the unscaled sums.
        turnX = (x.mouse + x.other) * mouse + x.stick * stick;
        turnY = (y.mouse + y.other) * mouse + y.stick * stick;
    }
    float ts = eng::Time::timeScale();
    float dt = eng::Time::deltaTime();
    // Leaves the angles alone while time is stopped, and keeps the division by ts below away from
    // zero.
    if (!(ts > 0.f) || !(dt > 0.f)) return;

    float oldX = rotationX;
    if (!dzAiming) {
        rotationX += turnX * ts;
        if (invertVerticalLook) rotationY -= turnY * ts;
        else rotationY += turnY * ts;
    }
    // Recoil too large for the limit moves into the stored pitch. The sum is unchanged here, and
    // the clamp below then trims it.
    if (recoilY > maximumY - turnY * ts) {
        rotationY += recoilY;
        recoilY = 0.f;
    }
    if (recoilX > maximumX - turnX * ts) {
        rotationX += recoilX;
        recoilX = 0.f;
    }
    rotationX = ClampAngle(rotationX, minimumX, maximumX);
    // Limits shift by the recoil so that the sum stays in range: with recoilY at 5, rotationY may
    // span -90..80 and the total -85..85.
    rotationY = ClampAngle(rotationY, minimumY - recoilY, maximumY - recoilY);

    inputY = recoilY + rotationY;
    xQuaternion = eng::Quat::AngleAxis(rotationX + recoilX, eng::Vec3::Up());
    yQuaternion = eng::Quat::AngleAxis(rotationY + recoilY, -eng::Vec3::Right());

    // Takes the shortest signed turn: from 359 to 1 the raw -358 becomes 2, and from 1 to 359 it
    // becomes -2.
    float d = std::fmod(rotationX - oldX, 360.f);
    if (d < 0.f) d += 360.f;
    horizontalDelta = d > 180.f ? d - 360.f : d;

    if (!thirdPerson) {
        eng::Quat target = LookRotation();
        eng::Quat r;
        // Within 0.1 s of playerMovedTime the view snaps to the target; otherwise it eases, by
        // 0.35 per frame at 60 Hz and normal time scale.
        if (eng::Time::time() > playerMovedTime + 0.1f)
            r = eng::Quat::Slerp(transform()->rotation(), target, smoothSpeed * dt * 60.f / ts);
        else
            r = target;
        eng::Vec3 e = r.EulerAngles();
        transform()->setRotation(eng::Quat::Euler(e.x, e.y, 0.f));
    }
}
