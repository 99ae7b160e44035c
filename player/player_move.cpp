/*
 * Each frame the mover walks its controller along the input axes, presses it down on slopes and
 * eases its speed towards walk or run. A jump runs alongside as a routine that adds its own upward
 * moves until landing or a hit from above. Both share isJumping, which blocks a second jump and
 * switches the slope test off.
 */
#include "player/player_move.h"

#include <algorithm>

#include "core/game_controller.h"
#include "platform/character/model.h"
#include "platform/character/camera_rig.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

float JumpCurve::Evaluate(float t) const {
    if (keys.empty()) return 0.f;
    if (t <= keys.front().x) return keys.front().y;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].x) {
            // Keys must be in ascending x. With the default keys, t = 0.25 gives u = 0.5 and a
            // result of 0.5.
            float span = keys[i].x - keys[i - 1].x;
            float u = span > 0.f ? (t - keys[i - 1].x) / span : 1.f;
            return keys[i - 1].y + (keys[i].y - keys[i - 1].y) * u;
        }
    return keys.back().y;
}

void PlayerMove::Awake() {
    if (!charController) charController = GetComponent<phys::CharacterController>();
}

bool PlayerMove::OnSlope() const {
    phys::CharacterController* cc = charController.get();
    if (isJumping || !cc) return false;
    phys::RaycastHit hit;
    // With a height of 2 and the default factor of 1.5, the ray reaches 1.5 units down from the
    // transform's position.
    if (phys::Physics::Raycast(transform()->position(), eng::Vec3::Down(), &hit, cc->height / 2.f * slopeForceRayLength))
        if ((hit.normal - eng::Vec3::Up()).SqrMagnitude() >= 1e-10f) return true;
    return false;
}

void PlayerMove::Update() {
    phys::CharacterController* cc = charController.get();
    if (!cc) return;
    float h = input::Input::GetAxis(horizontalInputName);
    float v = input::Input::GetAxis(verticalInputName);
    eng::Vec3 dir = transform()->forward() * v + transform()->right() * h;
    if (dir.SqrMagnitude() > 1.f) dir = dir.Normalized();
    cc->SimpleMove(dir * movementSpeed);

    if ((v != 0.f || h != 0.f) && OnSlope()) {
        cc->Move(eng::Vec3::Down() * cc->height / 2.f * slopeForce * eng::Time::deltaTime());
        eng::Log::Info("OnSlope");
    }

    float target = input::Input::GetKey(runKey) ? runSpeed : walkSpeed;
    // The clamp prevents overshoot on long frames. At the defaults, 0.1 s closes 0.4 of the gap,
    // taking 4 to 5.6 on the way to 8; from 0.25 s up it lands on the target.
    movementSpeed += (target - movementSpeed) * std::clamp(eng::Time::deltaTime() * runBuildUpSpeed, 0.f, 1.f);

    if (input::Input::GetKeyDown(jumpKey) && !isJumping) {
        isJumping = true;
        StartRoutine(JumpEvent());
    }
}

eng::Routine PlayerMove::JumpEvent() {
    phys::CharacterController* cc = charController.get();
    if (cc) cc->slopeLimit = 90.f;
    float timeInAir = 0.f;
    bool first = true;
    while (true) {
        cc = charController.get();
        if (!cc) break;
        float jumpForce = jumpFallOff.Evaluate(timeInAir);
        cc->Move(eng::Vec3::Up() * jumpForce * jumpMultiplier * eng::Time::deltaTime());
        timeInAir += eng::Time::deltaTime();
        co_await eng::NextFrame{};
        // The first pass skips this test, since the controller may still count as grounded just
        // after take-off.
        if (!first && (cc->isGrounded() || (cc->collisionFlags() & phys::CollisionFlags::Above))) break;
        first = false;
    }
    // Landing, a hit above and a vanished controller all end up here, so isJumping is cleared in
    // each case.
    if (auto* c = charController.get()) c->slopeLimit = 45.f;
    isJumping = false;
}

void GunRotationcontroller::Update() {
    transform()->Rotate(eng::Vec3(0.f, speed * eng::Time::deltaTime(), 0.f));
}

void PlayerCharacterLink::Start() {
    Corventa::GameController* gc = Corventa::GameController::Instance();
    auto* model = GetComponent<character::CharacterModel>();
    if (!gc || !model) return;
    gc->playerCharacter = model;
    gc->playerHead = model->head;
}
