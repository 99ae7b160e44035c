#pragma once
// The player's body during the sky dive: rides the plane, jumps (once, only from the plane),
// falls, opens the canopy, is steered with the "Horizontal" and "Vertical" virtual axes under it,
// and lands. A canopy landing hands over to the on-foot player behind a fade; touching the
// ground in free fall fails the level. It directs the follow camera along six anchors.
//
// Every force and the steering run in the physics step (FixedUpdate), so the fall and the glide
// do not depend on the frame rate; the camera moves per frame. Units: metres, seconds, kg.
//
// Faults guarded against: a diver with no rigid body fails the level with a message instead of
// riding the plane to nowhere; below `floorHeight` or after `diveTimeLimit` seconds in the air the
// dive fails (a diver off the terrain would fall forever); "no input" is judged on the raw axis;
// fewer than six anchors: the camera stays put (logged once); the hand-over shows the on-foot
// objects first, then places and tracks the player, and hides the diver.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"
#include "platform/engine/world.h"

namespace phys { class Rigidbody; }
namespace anim { class Animator; }

namespace Corventa::SkyDiver {

class AirplaneController;
class SkyDiverUI;
class SkyFollowCamera;

enum class DiverState : int32_t { Idle = 0, Jump = 1, FreeFall = 2, OpenParachute = 3, Parachute = 4, Ground = 5, Stop = 6 };
BOOST_DESCRIBE_ENUM(DiverState, Idle, Jump, FreeFall, OpenParachute, Parachute, Ground, Stop)

class SkyDiver : public eng::Component {
public:
    using States = DiverState;
    static inline eng::Ref<SkyDiver> _instance;
    static SkyDiver* Instance() { return eng::FindInstance(_instance); }

    static constexpr int startCameraIndex = 0, heliCameraIndex = 1, shakeCameraIndex = 2,
                         freeFallCameraIndex = 3, parachuteCameraIndex = 4, focusCameraIndex = 5;
    static constexpr int kAnchorCount = 6;

    eng::Ref<anim::Animator> anim;
    eng::Ref<phys::Rigidbody> rb;
    eng::Ref<SkyFollowCamera> autoCam;
    eng::Ref<AirplaneController> airplaneControls;
    States currentState = States::Idle;
    float jumpForce = 8.f;
    float horizontalSpeed = 8.f;
    float verticalSpeed = 1.4f;  // descent force under the canopy (the HUD slider)
    float freeFallForce = 15.f;
    float xInput = 0.f, yInput = 0.f;
    float verticalSpeedMin = 0.f, verticalSpeedMax = 6.f;
    float tiltAngle = 10.f, tiltSpeed = 1.3f;
    float focusHitDistance = 8.f, groundHitDistance = 0.2f, forwardHitDistance = 1.f;
    float cameraMoveSpeed = 15.f, cameraTurnSpeed = 30.f;
    eng::Ref<eng::GameObject> flayerEffect;
    std::vector<eng::Ref<eng::Transform>> cameraFollowTransform;
    float horizontalValue = 0.f;
    bool isFocusOn = false;
    int32_t cameraFollowIndex = 0;
    bool isSpeedLerp = false;
    float xValue = 0.f, yValue = 0.f;
    eng::Ref<eng::Transform> parachuteTransform;
    float startScale = 0.f, endScale = 1.f, tempTime = 0.f;
    float shakeAmount = 0.1f, shakeDuration = 2.f, decreaseFactor = 1.f;
    int32_t hitLayer = 1;
    bool isOnGround = false;
    bool isLookAt = false;
    std::vector<eng::Ref<eng::GameObject>> ActiveOrDeactiveObjs;
    std::vector<eng::Ref<eng::Transform>> PostionObjects;
    std::vector<eng::Ref<eng::Transform>> RotationObjects;
    eng::Ref<SkyDiverUI> uiController;
    // Take the hub's on-foot player (FPSMAIN) into the three lists above.
    bool includeHubPlayer = true;
    // Drag of the body (game-style, per second) in free fall and under the canopy.
    float freeFallDrag = 0.6f, parachuteDrag = 3.f;
    float floorHeight = -20.f;     // world height below which the dive fails
    float diveTimeLimit = 240.f;   // seconds from the jump to a touchdown at the latest
    float stickDeadZone = 0.05f;   // raw axis values within count as no input

    // The landing as it happened (for the report): where, how fast, and whether under the canopy.
    bool hasLanded = false, landedSafely = false;
    eng::Vec3 landingPoint{};
    float landingSpeed = 0.f;
    std::string failReason;  // why the dive failed, "" when it did not

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;

    void StartController();
    void JumpButton();
    void ParachuteButton();
    void ChangeCamerPosition(eng::Transform* point);
    void SetTarget(int index);
    void SwitchControls();
    void NextController(bool isActive);
    void ShakeCamera();
    void FlayerEffect(bool isEffect);
    void Move(float x, float y, float dt);
    void UseInputs(float dt);
    bool IsRaycastHitGround(float hitDistance, int layerMask, eng::Vec3 start, eng::Vec3 direction);
    void OnGround();
    // One controller step of the physics step `dt` (FixedUpdate runs it while the controller runs).
    void Step(float dt);

    bool OnPlane() const { return currentState == States::Idle || currentState == States::Stop; }
    bool inAir() const {
        return currentState == States::Jump || currentState == States::FreeFall ||
               currentState == States::OpenParachute || currentState == States::Parachute;
    }
    bool controllerRunning() const { return running_; }
    // The plane reached its target with the diver still aboard.
    void PlaneLeftWithDiver();
    float diveTime() const { return diveTime_; }
    bool anchorsUsable() const { return anchorsOk_; }

    BOOST_DESCRIBE_CLASS(SkyDiver, (eng::Component),
                         (anim, rb, autoCam, airplaneControls, currentState, jumpForce, horizontalSpeed, verticalSpeed,
                          freeFallForce, verticalSpeedMin, verticalSpeedMax, tiltAngle, tiltSpeed, focusHitDistance,
                          groundHitDistance, forwardHitDistance, cameraMoveSpeed, cameraTurnSpeed, flayerEffect,
                          cameraFollowTransform, isFocusOn, parachuteTransform, endScale, shakeAmount, shakeDuration,
                          decreaseFactor, hitLayer, ActiveOrDeactiveObjs, PostionObjects, RotationObjects,
                          uiController, includeHubPlayer, freeFallDrag, parachuteDrag, floorHeight, diveTimeLimit,
                          stickDeadZone, hasLanded, landedSafely, xInput, yInput, xValue, yValue, StartController, JumpButton, ParachuteButton),
                         (), ())

private:
    eng::Transform* Anchor(int index) const;
    void SpeedRamp(float factor);
    void Fail(const std::string& why);
    void AnimBool(const char* name, bool v);
    void AnimFloat(const char* name, float v);
    eng::Routine SwitchCamera(int camIndex, float switchTime);
    eng::Routine LerpParachuteScale();
    eng::Routine Shake();
    bool running_ = false;
    bool anchorsOk_ = true;
    bool switchRegistered_ = false;
    float ramp_ = 0.f, rampFactor_ = 0.f;
    float lookAtTime_ = 0.f;
    int followIndex_ = 0;
    float diveTime_ = 0.f;
    eng::Vec3 lastVelocity_{};
};

}  // namespace Corventa::SkyDiver
