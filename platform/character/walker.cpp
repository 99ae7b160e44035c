/*
 * Turns the input record into movement of the player's body. Each Update reads input, settles
 * stance and sprint, turns the body, then moves it and measures the result. The order matters,
 * because speed depends on the stance and the direction on the new facing. Camera, weapons and
 * model read the resulting flags and velocity.
 */
#include "platform/character/walker.h"

#include <cmath>

#include "platform/character/camera_rig.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace character {

InputState* Walker::Input() const {
    // The reference is kept to the component that carries the record, and the cast crosses over to
    // its InputState base.
    if (eng::Component* c = inputOwner_.get()) return dynamic_cast<InputState*>(c);
    return nullptr;
}

void Walker::Start() {
    inputOwner_ = FindRecordOwner<InputState>(gameObject());
    if (!rig && eng::World::Exists())
        for (CameraRig* r : eng::World::Get().FindObjectsOfType<CameraRig>(true))
            if (!r->playerObj || r->playerObj.get() == gameObject()) { rig = r; break; }
    ApplyStance();
}

float Walker::EyeHeight() const {
    // Prone is tested first. The default heights give eyes at 0.4 m prone, 0.99 m crouched and
    // 1.656 m standing.
    if (prone) return proneHeight * 0.8f;
    if (crouched) return crouchHeight * 0.9f;
    return standHeight * 0.92f;
}

void Walker::StopMoving() {
    inputX = inputY = 0.f;
    cancelSprint = true;
    if (InputState* in = Input()) {
        // The record is cleared as well, or the next Update would copy the old movement back in.
        in->moveX = in->moveY = 0.f;
        in->sprintHold = false;
    }
}

void Walker::ApplyStance() {
    auto* cc = GetComponent<phys::CharacterController>();
    if (!cc) return;
    float h = prone ? proneHeight : crouched ? crouchHeight : standHeight;
    // A capsule cannot be shorter than its two end caps: with a radius of 0.3, the prone height of
    // 0.5 becomes 0.6. Centring at half the height keeps the feet in place.
    cc->height = std::max(h, cc->radius * 2.f);
    cc->center = eng::Vec3(0.f, cc->height * 0.5f, 0.f);
}

void Walker::Update() {
    InputState* in = Input();
    float dt = eng::Time::deltaTime();
    float now = eng::Time::time();

    // Input this frame.
    if (in && canMove) {
        inputX = in->moveX;
        inputY = in->forwardHold ? 1.f : in->moveY;
    } else {
        inputX = inputY = 0.f;
    }
    bool crouchPress = in && in->crouchHold && !lastCrouch_;
    bool pronePress = in && in->proneHold && !lastProne_;
    bool jumpPress = in && in->jumpPress && !lastJump_;
    // Stored even while movement is locked, so a button held through the lock does not count as a
    // new press afterwards.
    lastCrouch_ = in && in->crouchHold;
    lastProne_ = in && in->proneHold;
    lastJump_ = in && in->jumpPress;

    // Stance toggles on each press.
    if (crouchPress) {
        crouched = !crouched;
        prone = false;
        ApplyStance();
    }
    if (pronePress) {
        prone = !prone;
        crouched = false;
        ApplyStance();
    }

    // Sprint.
    bool wasSprinting = sprintActive;
    if (cancelSprint) {
        cancelSprint = false;
        // Releasing the hold keeps the sprint from starting again on the next frame.
        if (in) in->sprintHold = false;
        sprintActive = false;
    } else {
        sprintActive = in && in->sprintHold && canRun && canMove && inputY > 0.1f && !crouched && !prone;
    }
    if (wasSprinting && !sprintActive) lastSprintTime = now;
    hideWeapon = sprintActive;

    // Facing: the look yaw, or the cover path's rotation.
    LookState* look = rig ? rig->Look() : nullptr;
    if (walkingForCover) {
        transform()->setRotation(coverRotation);
    } else if (look) {
        // Only the yaw is taken, so looking up or down does not tilt the body.
        float yaw = look->LookRotation().EulerAngles().y;
        transform()->setRotation(eng::Quat::Euler(0.f, yaw, 0.f));
    }

    // Horizontal motion in the body's frame.
    eng::Vec3 local(inputX, 0.f, inputY);
    // Full diagonal input (1, 1) is cut to about 0.71 on each axis, so it is no faster than
    // straight ahead; smaller inputs keep their length.
    if (local.SqrMagnitude() > 1.f) local = local.Normalized();
    float speed = sprintActive ? sprintSpeed : prone ? proneSpeed : crouched ? crouchSpeed : walkSpeed;
    speed *= speedMult;
    eng::Vec3 move = transform()->rotation() * local * speed;
    proneMove = prone && local.SqrMagnitude() > 0.01f;

    // Jump: from standing stands up first when crouched or prone.
    if (jumpPress && canMove) {
        // This press only stands the player up; leaving the ground takes another one.
        if (crouched || prone) {
            crouched = prone = false;
            ApplyStance();
        } else if (grounded) {
            verticalSpeed_ = jumpSpeed;
            jumping = true;
        }
    }

    auto* cc = GetComponent<phys::CharacterController>();
    verticalSpeed_ -= gravity * dt;
    eng::Vec3 delta = (move + eng::Vec3(0.f, verticalSpeed_, 0.f)) * dt;
    eng::Vec3 before = transform()->position();
    if (cc && cc->isActiveAndEnabled()) {
        phys::CollisionFlags f = cc->Move(delta);
        grounded = f & phys::CollisionFlags::Below;
        // Hitting a ceiling ends the rise at once, instead of hovering there until gravity has
        // used up the speed.
        if ((f & phys::CollisionFlags::Above) && verticalSpeed_ > 0.f) verticalSpeed_ = 0.f;
    } else {
        // No controller: walk on the plane y = 0 (test rigs, menus).
        eng::Vec3 p = before + delta;
        if (p.y <= 0.f) { p.y = 0.f; }
        transform()->setPosition(p);
        grounded = p.y <= 0.f;
    }
    // Ground contact during take-off is ignored, since the speed is still positive then.
    if (grounded && verticalSpeed_ < 0.f) {
        verticalSpeed_ = -1.f;  // keeps the controller pressed to slopes and steps
        jumping = false;
    }
    // Measured from the distance really covered, so walking into a wall reads as slow or still.
    velocity = dt > 0.f ? (transform()->position() - before) / dt : eng::Vec3{};
}

}  // namespace character
