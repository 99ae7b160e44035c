#pragma once
// The walker: moves the player's character controller from the input record (walk, sprint,
// crouch and prone toggles, jump), turns the body with the look yaw, and keeps the flags the
// game's vitals and cover path read and write.
#include <boost/describe.hpp>

#include "platform/character/input.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace character {

class CameraRig;

class Walker : public eng::Component {
public:
    // --- tuning (metres, seconds) ---
    float walkSpeed = 4.f;       // m/s
    float sprintSpeed = 7.f;
    float crouchSpeed = 2.f;
    float proneSpeed = 0.9f;
    float jumpSpeed = 5.f;       // upward m/s at take-off
    float gravity = 20.f;        // m/s^2
    float standHeight = 1.8f;    // controller height standing
    float crouchHeight = 1.1f;
    float proneHeight = 0.5f;
    float sprintStopDelay = 0.4f;  // seconds after a sprint stop before backstabs/reticles return

    // --- state the game reads and writes ---
    float inputX = 0.f, inputY = 0.f;  // movement input this frame (-1..1); the game may zero it
    bool canMove = true;         // false holds the player still (death, restart)
    bool cancelSprint = false;   // request: end sprinting now (cleared once handled)
    bool sprintActive = false;   // sprinting this frame
    bool canRun = true;          // sprinting allowed
    bool crouched = false;
    bool prone = false;
    bool proneMove = false;      // moving while prone
    bool grounded = true;
    bool jumping = false;
    bool drowning = false;       // under water without air
    bool holdingBreath = false;  // under water
    bool hideWeapon = false;     // weapon lowered (sprinting, climbing)
    bool holdingObject = false;
    float speedMult = 1.f;       // multiplies every speed (bullet time sets it)
    float heightModifier = 0.f;  // extra reach added to the player's reach rays, metres
    bool walkingForCover = false;  // the cover path steers: face coverRotation
    eng::Quat coverRotation{};
    float lastSprintTime = -10.f;  // game clock when sprinting last stopped
    eng::Vec3 velocity{};          // m/s, last frame's motion

    eng::Ref<CameraRig> rig;     // the camera rig (found at start when empty)

    // Eye height above the feet for the current stance, metres.
    float EyeHeight() const;
    // Stops sprinting and zeroes the movement input (the die dialog, restarts).
    void StopMoving();

    void Start() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(Walker, (),
                         (walkSpeed, sprintSpeed, crouchSpeed, proneSpeed, jumpSpeed, gravity, standHeight,
                          crouchHeight, proneHeight, inputX, inputY, canMove, cancelSprint, sprintActive, canRun, crouched,
                          prone, proneMove, grounded, drowning, holdingBreath, hideWeapon, speedMult,
                          heightModifier, walkingForCover, rig, StopMoving),
                         (), ())

private:
    InputState* Input() const;
    void ApplyStance();
    eng::Ref<eng::Component> inputOwner_;
    bool lastCrouch_ = false, lastProne_ = false, lastJump_ = false;
    float verticalSpeed_ = 0.f;
};

}  // namespace character
