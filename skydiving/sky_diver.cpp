/*
 * Runs the dive from the plane to the hand-over to the on-foot player, as a state machine in the
 * fixed step. Idle starts the plane and waits in Stop; JumpButton leads through Jump to FreeFall,
 * ParachuteButton through OpenParachute to Parachute, and a touchdown or Fail ends in Ground.
 * Idle, Jump and OpenParachute do their setup in one step and move on. Update blends the camera,
 * using the speeds and anchors the states choose. A landing under the canopy goes on to
 * SwitchControls, a hard one fails the level.
 */
#include "skydiving/sky_diver.h"

#include <algorithm>
#include <cmath>

#include "core/enums.h"
#include "core/game_controller.h"
#include "platform/animation/animator.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "skydiving/airplane_controller.h"
#include "skydiving/follow_camera.h"
#include "skydiving/sky_diver_ui.h"

namespace Corventa::SkyDiver {

namespace {
minimap::MiniMap* Map() {
    GameController* hub = GameController::Instance();
    return hub ? dynamic_cast<minimap::MiniMap*>(hub->miniMap.get()) : nullptr;
}
void Track(eng::Transform* t) {
    if (minimap::MiniMap* m = Map()) m->target = t;
}
// Compares the objects themselves, so a hub player already listed by hand is not added twice.
template <class T>
bool Holds(const std::vector<eng::Ref<T>>& v, const T* x) {
    for (auto& r : v)
        if (r.get() == x) return true;
    return false;
}
}  // namespace

void SkyDiver::Awake() {
    _instance = this;
    GameController* hub = GameController::Instance();
    if (includeHubPlayer && hub && hub->FPSMAIN) {
        eng::GameObject* p = hub->FPSMAIN.get();
        if (!Holds(ActiveOrDeactiveObjs, p)) ActiveOrDeactiveObjs.push_back(p);
        if (!Holds(PostionObjects, p->transform())) PostionObjects.push_back(p->transform());
        if (!Holds(RotationObjects, p->transform())) RotationObjects.push_back(p->transform());
    }
    // Hidden before they start, so the on-foot player's start (and its briefing) comes at the
    // hand-over.
    NextController(false);
}

void SkyDiver::Start() {
    GameController* hub = GameController::Instance();
    if (hub)
        if (IHudServices* h = hub->Hud()) h->SetHudVisible(false);
    if (uiController) uiController->gameObject()->SetActive(true);
    anim = GetComponent<anim::Animator>();
    rb = GetComponent<phys::Rigidbody>();
    if (!autoCam) autoCam = eng::World::Get().FindObjectOfType<SkyFollowCamera>();
    // All or nothing: one unset anchor makes Anchor() return null for every index, and the camera
    // changes that rely on it are skipped.
    anchorsOk_ = int(cameraFollowTransform.size()) >= kAnchorCount;
    for (auto& a : cameraFollowTransform) anchorsOk_ = anchorsOk_ && a;
    if (!anchorsOk_)
        eng::Log::Error("sky diver " + transform()->Path() + ": needs " + std::to_string(kAnchorCount) +
                        " camera anchors, has " + std::to_string(cameraFollowTransform.size()) +
                        ": the camera stays where it is");
    // Physics must not move the diver while it rides in the plane; the Jump step releases it.
    if (rb) rb->isKinematic = true;
    if (parachuteTransform) {
        // Read before the opening animation shrinks the canopy to zero. It keeps x alone;
        // LerpParachuteScale restores the proportions of the other axes.
        endScale = parachuteTransform->localScale().x;
        parachuteTransform->gameObject()->SetActive(false);
    }
    Track(transform());
}

// A fade still under way must not call SwitchControls on a destroyed diver.
void SkyDiver::OnDestroy() {
    if (switchRegistered_)
        if (GameController* hub = GameController::Instance())
            if (IHudServices* h = hub->Hud()) h->FadeSwitch().Remove<&SkyDiver::SwitchControls>(this);
}

eng::Transform* SkyDiver::Anchor(int index) const {
    if (!anchorsOk_ || index < 0 || index >= int(cameraFollowTransform.size())) return nullptr;
    return cameraFollowTransform[size_t(index)].get();
}

// Does nothing without an animator or a controller, so the states can call it unchecked.
void SkyDiver::AnimBool(const char* name, bool v) {
    if (anim && anim->controller) anim->SetBool(name, v);
}
void SkyDiver::AnimFloat(const char* name, float v) {
    if (anim && anim->controller) anim->SetFloat(name, v);
}

// Lets the fixed step run. Calls after the dive has left Idle change nothing.
void SkyDiver::StartController() {
    if (currentState == States::Idle) running_ = true;
}

void SkyDiver::JumpButton() {
    // Once, and only from the plane.
    if (currentState != States::Stop || (airplaneControls && airplaneControls->isJumped)) return;
    // Without a body the diver could never fall, so the level fails here instead of waiting in the
    // plane.
    if (!rb) {
        eng::Log::Error("Rigidbody missing");
        Fail("the sky diver cannot leave the plane: " + transform()->Path() + " has no Rigidbody");
        return;
    }
    if (airplaneControls) {
        // Set at the press, before the diver leaves in the next step, so the plane does not ask
        // for a forced jump as well.
        airplaneControls->isJumped = true;
        airplaneControls->ShowLine(false);
    }
    currentState = States::Jump;
    running_ = true;
}

// Works in free fall alone. The canopy, drag and camera change follow in the next fixed step.
void SkyDiver::ParachuteButton() {
    if (!rb || currentState != States::FreeFall) return;
    currentState = States::OpenParachute;
    AnimBool("Jump", false);
}

void SkyDiver::PlaneLeftWithDiver() {
    if (!OnPlane()) return;
    Fail("the plane reached its target with the sky diver still aboard");
}

// Stops the step and enters Ground, so the limits in Step cannot fail the same dive again.
void SkyDiver::Fail(const std::string& why) {
    failReason = why;
    eng::Log::Error("sky dive failed: " + why);
    running_ = false;
    currentState = States::Ground;
    GameController* hub = GameController::Instance();
    if (!hub) return;
    if (IHudServices* h = hub->Hud()) h->SetHudVisible(true);  // the failed panel is the HUD's
    hub->OnGameFailed();
}

// The plane calls this on its first step. The camera is moved to the point at once, then keeps
// facing the plane until SetTarget clears lookAt.
void SkyDiver::ChangeCamerPosition(eng::Transform* point) {
    SpeedRamp(3.f);
    SkyFollowCamera* cam = autoCam.get();
    if (!cam || !point) return;
    cam->transform()->setPosition(point->position());
    if (airplaneControls) cam->transform()->LookAt(airplaneControls->transform()->position());
    cam->target = point;
    cam->lookAt = airplaneControls ? airplaneControls->transform() : nullptr;
    cam->setEnabled(true);
}

// Clearing lookAt makes the camera take the anchor's rotation again. With a missing anchor or
// camera the old target stays.
void SkyDiver::SetTarget(int index) {
    SkyFollowCamera* cam = autoCam.get();
    eng::Transform* a = Anchor(index);
    if (!cam || !a) return;
    cameraFollowIndex = index;
    cam->target = a;
    cam->lookAt = nullptr;
}

// Restarts the camera almost from rest so that a change of anchor glides instead of snapping. The
// speed grows by `factor` per second: factor 5 up to a cameraMoveSpeed of 15 takes about 3 s.
void SkyDiver::SpeedRamp(float factor) {
    isSpeedLerp = true;
    ramp_ = 0.1f;
    rampFactor_ = factor;
}

void SkyDiver::FlayerEffect(bool isEffect) {
    if (flayerEffect) flayerEffect->SetActive(isEffect);
}

void SkyDiver::Update() {
    float dt = eng::Time::deltaTime();
    SkyFollowCamera* cam = autoCam.get();
    if (isSpeedLerp && cam) {
        ramp_ += dt * rampFactor_;
        cam->moveSpeed = ramp_;
        cam->turnSpeed = ramp_;
        // After a jump, with factor 5, the ramp passes 2 in about 0.4 s. Once the ramp ends the
        // effect keeps its last state until the canopy opens or the diver lands.
        FlayerEffect(ramp_ > 2.f && currentState == States::FreeFall);
        if (ramp_ >= cameraMoveSpeed) {
            isSpeedLerp = false;
            cam->moveSpeed = cameraMoveSpeed;
            cam->turnSpeed = cameraTurnSpeed;
        }
    }
    if (isLookAt && cam) {
        // The time since the switch is the blend weight, so the aim is complete after 1 s at the
        // latest and the position after 2 s.
        lookAtTime_ += dt;
        eng::Vec3 d = transform()->position() - cam->transform()->position();
        if (d.Magnitude() > 1e-3f)
            cam->transform()->setRotation(eng::Quat::Slerp(cam->transform()->rotation(),
                                                          eng::Quat::LookRotation(d.Normalized()),
                                                          std::clamp(lookAtTime_, 0.f, 1.f)));
        if (eng::Transform* a = Anchor(followIndex_)) {
            eng::Vec3 p = cam->transform()->position();
            cam->transform()->setPosition(p + (a->position() - p) * std::clamp(lookAtTime_ * 0.5f, 0.f, 1.f));
        }
    }
}

void SkyDiver::FixedUpdate() {
    if (running_) Step(eng::Time::fixedDeltaTime());
}

// Trigger colliders are ignored, so walking into a trigger volume does not count as ground or as a
// wall.
bool SkyDiver::IsRaycastHitGround(float hitDistance, int layerMask, eng::Vec3 start, eng::Vec3 direction) {
    phys::RaycastHit h;
    return phys::Physics::Raycast(start, direction, &h, hitDistance, layerMask, phys::QueryTriggerInteraction::Ignore);
}

void SkyDiver::Step(float dt) {
    phys::Rigidbody* body = rb.get();
    // Two ways out of a dive that never touches ground: falling below floorHeight, and staying in
    // the air beyond diveTimeLimit.
    if (inAir()) {
        diveTime_ += dt;
        if (transform()->position().y < floorHeight) {
            Fail("the sky diver fell below the terrain (height " + std::to_string(int(transform()->position().y)) +
                 " m) and never landed");
            return;
        }
        if (diveTime_ > diveTimeLimit) {
            Fail("the sky diver did not land within " + std::to_string(int(diveTimeLimit)) + " s");
            return;
        }
    }
    // Kept for the landing speed that OnGround reports.
    if (body) lastVelocity_ = body->velocity;
    // The ground ray starts a little above the feet and reaches as far as this step will carry
    // the body, so a fast fall cannot pass the touchdown between two steps.
    auto groundHit = [&](float length) {
        eng::Vec3 down = -transform()->up();
        // A fall of 50 m/s over 0.02 s adds 1 m to the ray; rising adds nothing. The extra 0.1 m
        // makes up for the raised start. The ray itself follows the body's own down, which leans
        // with the tilt.
        float travel = body ? std::max(0.f, -body->velocity.y) * dt : 0.f;
        return IsRaycastHitGround(length + 0.1f + travel, hitLayer, transform()->position() + transform()->up() * 0.1f,
                                  down);
    };
    switch (currentState) {
    case States::Idle:
        if (body) body->isKinematic = true;
        if (autoCam) autoCam->turnSpeed = cameraTurnSpeed;
        if (airplaneControls) airplaneControls->Fly();
        if (uiController) uiController->ChangeUI(States::Idle);
        // Waits here for the jump while the plane flies.
        currentState = States::Stop;
        break;
    case States::Stop: break;
    case States::Jump: {
        if (!body) break;
        // The world pose is saved and put back around the change of parent, so leaving the plane
        // does not move the diver. It becomes a sibling of the plane and no longer travels with
        // it.
        eng::Vec3 at = transform()->position();
        eng::Quat rot = transform()->rotation();
        eng::Transform* planeParent = airplaneControls ? airplaneControls->transform()->parent() : transform()->parent();
        transform()->SetParent(planeParent);
        transform()->setPosition(at);
        transform()->setRotation(rot);
        // Must come before the forces below, which do not move a kinematic body.
        body->isKinematic = false;
        body->drag = freeFallDrag;
        body->MovePosition(at);
        SpeedRamp(5.f);
        SetTarget(freeFallCameraIndex);
        AnimBool("Jump", true);
        // Multiplying by mass makes the push the same for light and heavy bodies; it is five times
        // stronger forwards than downwards.
        body->AddForce(transform()->forward() * body->mass * 100.f * jumpForce);
        body->AddForce(-transform()->up() * body->mass * 20.f * jumpForce);
        // From here Move turns the body, and collisions must not spin it.
        body->setFreezeRotation(true);
        Track(transform());
        currentState = States::FreeFall;
        if (uiController) uiController->ChangeUI(States::FreeFall);
        break;
    }
    case States::FreeFall:
        if (!body) break;
        // Tested before the forces, so no push is added in the step that lands. isFocusOn is set
        // under the canopy alone, so a touchdown here counts as hard.
        if (groundHit(groundHitDistance)) {
            isOnGround = true;
            OnGround();
            break;
        }
        // Equal pushes forwards and down, in the body's own axes, on top of gravity.
        body->AddForce(transform()->forward() * body->mass * freeFallForce);
        body->AddForce(-transform()->up() * body->mass * freeFallForce);
        break;
    case States::OpenParachute:
        FlayerEffect(false);
        if (body) body->drag = parachuteDrag;
        StartRoutine(SwitchCamera(parachuteCameraIndex, 0.f));
        currentState = States::Parachute;
        if (uiController) uiController->ChangeUI(States::Parachute);
        break;
    case States::Parachute: {
        if (!body) break;
        // The short touchdown ray is cast once the longer focus ray hit in an earlier step. A
        // landing from this state therefore has isFocusOn set, which OnGround reads as safe.
        if (isFocusOn) {
            isOnGround = groundHit(groundHitDistance);
            if (isOnGround) {
                OnGround();
                break;
            }
        }
        UseInputs(dt);
        isFocusOn = groundHit(focusHitDistance);
        // Close to the ground the downward push drops to a fifth: a verticalSpeed of 10 becomes 2,
        // which softens the landing.
        body->AddForce(-transform()->up() * body->mass * (isFocusOn ? verticalSpeed / 5.f : verticalSpeed));
        // SetTarget changes cameraFollowIndex, so once the focus anchor is taken this does not
        // restart the ramp.
        if (isFocusOn && cameraFollowIndex == parachuteCameraIndex) {
            SpeedRamp(5.f);
            SetTarget(focusCameraIndex);
        }
        // Left alone while a ramp runs, since both write moveSpeed. With a cameraMoveSpeed of 15
        // and a verticalSpeed of 10 the camera follows at 10.
        if (!isSpeedLerp && autoCam) autoCam->moveSpeed = cameraMoveSpeed - 0.5f * std::fabs(verticalSpeed);
        eng::Vec3 fwd = transform()->forward();
        // Two rays, from the feet and one metre higher, so a low ledge and a wall above it both
        // count.
        bool blocked = IsRaycastHitGround(forwardHitDistance, hitLayer, transform()->position(), fwd) ||
                       IsRaycastHitGround(forwardHitDistance, hitLayer, transform()->position() + transform()->up(), fwd);
        // Against a wall gravity takes over and the forward push stops, so the diver slides down
        // instead of pressing into it. In free glide the downward push above replaces gravity.
        body->useGravity = blocked;
        if (!blocked) body->AddForce(fwd * body->mass * horizontalValue * 5.f * horizontalSpeed);
        break;
    }
    case States::Ground: break;
    }
}

void SkyDiver::UseInputs(float dt) {
    xInput = input::Input::GetAxisRaw("Horizontal");
    yInput = input::Input::GetAxisRaw("Vertical");
    Move(xInput, yInput, dt);
}

// Smooths the stick slowly: at 0.02 s per step, full stick held from rest reaches about 0.28 after
// one second. With the stick at rest the forward value has a floor of 0.25, so the canopy keeps
// gliding; with the stick in use it may go down to 0 but not below.
void SkyDiver::Move(float x, float y, float dt) {
    float k = std::clamp(dt / 3.f, 0.f, 1.f);
    xValue += (x - xValue) * k;
    yValue += (y - yValue) * k;
    // "No input" is the raw stick at rest: the smoothed value only tends to 0.
    if (std::fabs(y) <= stickDeadZone) horizontalValue = std::max(0.25f, yValue);
    else horizontalValue = yValue > 0.f ? yValue : 0.f;
    AnimFloat("X", x);
    eng::Vec3 e = transform()->eulerAngles();
    // Pitch and roll are absolute angles that follow the stick, while yaw is added to the current
    // heading, so holding the stick sideways keeps turning. With tiltSpeed 2 and xValue 1 that is
    // roughly 20 degrees per second.
    eng::Quat want = eng::Quat::Euler(tiltAngle * yValue, e.y + 10.f * xValue, -tiltAngle * xValue);
    transform()->setRotation(eng::Quat::Slerp(transform()->rotation(), want, std::clamp(dt * tiltSpeed, 0.f, 1.f)));
    // The body gets the same rotation, so physics and transform agree.
    if (rb) rb->MoveRotation(transform()->rotation());
}

// Ends the dive, records the result for other code to read, then either hands over to the player
// or fails the level.
void SkyDiver::OnGround() {
    running_ = false;
    currentState = States::Ground;
    hasLanded = true;
    // Must be read as the focus ray left it: it is the mark of a landing under the canopy.
    landedSafely = isFocusOn;
    landingPoint = transform()->position();
    landingSpeed = lastVelocity_.Magnitude();
    if (uiController) uiController->ChangeUI(States::Ground);
    ShakeCamera();
    FlayerEffect(false);
    AnimBool("Ground", true);
    if (rb) {
        rb->useGravity = true;
        // Height stays free, so gravity can settle the diver the last bit while it cannot slide or
        // tip over.
        rb->constraints = phys::RigidbodyConstraints::FreezePositionX | phys::RigidbodyConstraints::FreezePositionZ |
                          phys::RigidbodyConstraints::FreezeRotation;
    }
    if (airplaneControls) airplaneControls->gameObject()->SetActive(false);
    if (parachuteTransform) parachuteTransform->gameObject()->SetActive(false);
    eng::Log::Infof("sky diver touched down at (%.1f, %.1f, %.1f) at %.1f m/s: %s", landingPoint.x, landingPoint.y,
                    landingPoint.z, landingSpeed, landedSafely ? "safe" : "hard");
    GameController* hub = GameController::Instance();
    IHudServices* hud = hub ? hub->Hud() : nullptr;
    if (landedSafely) {
        if (hud) {
            switchRegistered_ = true;
            hud->FadeSwitch().Add<&SkyDiver::SwitchControls>(this);
            hud->Fade(0.f);
        } else {
            // Without a HUD there is no fade to wait for.
            SwitchControls();
        }
        eng::Log::Info("landed");
    } else {
        SetTarget(focusCameraIndex);
        failReason = "a hard landing: the canopy was never opened";
        if (hud) hud->SetHudVisible(true);
        if (hub) hub->OnGameFailed();
    }
}

void SkyDiver::SwitchControls() {
    GameController* hub = GameController::Instance();
    if (switchRegistered_ && hub)
        if (IHudServices* h = hub->Hud()) h->FadeSwitch().Remove<&SkyDiver::SwitchControls>(this);
    switchRegistered_ = false;
    if (uiController) uiController->gameObject()->SetActive(false);
    // Before the map is pointed at the player, because the player registers with the hub when it
    // wakes.
    NextController(true);
    if (hub) {
        if (IHudServices* h = hub->Hud()) h->SetHudVisible(true);
        if (eng::Transform* p = hub->PlayerTransform()) Track(p);
    }
    // The diver's body and collider leave the spot where the player now stands.
    gameObject()->SetActive(false);
}

void SkyDiver::NextController(bool isActive) {
    // Shown first: the player registers itself with the hub when it wakes.
    for (auto& o : ActiveOrDeactiveObjs)
        if (o) o->SetActive(isActive);
    if (!isActive) return;
    // The player takes the landing spot and the heading alone; the diver's pitch and roll are
    // dropped so that it stands upright.
    eng::Vec3 at = transform()->position();
    float yaw = transform()->eulerAngles().y;
    for (auto& t : PostionObjects)
        if (t) t->setPosition(at);
    for (auto& t : RotationObjects)
        if (t) t->setEulerAngles({0.f, yaw, 0.f});
    if (SkyFollowCamera* cam = autoCam.get()) {
        // The whole camera rig goes when the camera has a parent, otherwise just the camera.
        eng::Transform* parent = cam->transform()->parent();
        (parent ? parent->gameObject() : cam->gameObject())->SetActive(false);
    }
}

void SkyDiver::ShakeCamera() {
    if (Anchor(shakeCameraIndex)) StartRoutine(Shake());
}

eng::Routine SkyDiver::Shake() {
    eng::Transform* t = Anchor(shakeCameraIndex);
    if (!t) co_return;
    // Offsets are taken from this position each frame, so they do not add up and wander. The
    // anchor is shaken, and a camera following it picks the movement up.
    eng::Vec3 original = t->localPosition();
    float left = shakeDuration;
    while (left > 0.f) {
        t->setLocalPosition(original + eng::Random::insideUnitSphere() * shakeAmount);
        // Unscaled: the shake also ends when a failed level has stopped the clock.
        left -= eng::Time::unscaledDeltaTime() * decreaseFactor;
        co_await eng::NextFrame{};
    }
}

// Aims at the diver for `switchTime` seconds, then opens the canopy and moves the camera to the
// new anchor. With 0 there is no wait and all of it happens in one run.
eng::Routine SkyDiver::SwitchCamera(int camIndex, float switchTime) {
    cameraFollowIndex = camIndex;
    if (autoCam) autoCam->moveSpeed = 0.f;
    isLookAt = true;
    lookAtTime_ = 0.f;
    followIndex_ = freeFallCameraIndex;
    AnimBool("Parachute", true);
    if (switchTime > 0.f) co_await eng::WaitSeconds(switchTime);
    StartRoutine(LerpParachuteScale());
    isLookAt = false;
    followIndex_ = camIndex;
    SpeedRamp(1.f);
    SetTarget(camIndex);
}

eng::Routine SkyDiver::LerpParachuteScale() {
    eng::Transform* c = parachuteTransform.get();
    if (!c) co_return;
    startScale = 0.f;
    c->gameObject()->SetActive(true);
    // Read before the scale is set to zero, as the proportions come from it.
    eng::Vec3 designed = c->localScale();
    float ex = endScale > 0.f ? endScale : designed.x;
    // Scale per unit of x: a canopy designed as (2, 1, 2) gives (1, 0.5, 1), so it grows in
    // proportion.
    eng::Vec3 ratio = ex > 0.f ? designed / ex : eng::Vec3{1, 1, 1};
    tempTime = 0.f;
    c->setLocalScale({0, 0, 0});
    while (true) {
        tempTime += eng::Time::deltaTime();
        // Full size after 0.5 s: with an end scale of 2, s is 1 at 0.25 s. The clamp makes s reach
        // the end value exactly, which ends the loop.
        float s = startScale + (ex - startScale) * std::clamp(tempTime * 2.f, 0.f, 1.f);
        c->setLocalScale(ratio * s);
        if (s >= ex) break;
        co_await eng::NextFrame{};
    }
}

}  // namespace Corventa::SkyDiver
