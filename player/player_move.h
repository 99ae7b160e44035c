#pragma once
// A keyboard character mover for scene helpers: walks a character controller with the named
// axes, runs while the run key is held, jumps along a fall-off curve, and sticks to slopes.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

namespace phys { class CharacterController; }

// Upward speed over time in the air: linear between keys (time seconds, value).
struct JumpCurve {
    std::vector<eng::Vec2> keys{{0.f, 1.f}, {0.5f, 0.f}};
    float Evaluate(float t) const;
    BOOST_DESCRIBE_CLASS(JumpCurve, (), (keys), (), ())
};

class PlayerMove : public eng::Component {
public:
    std::string horizontalInputName = "Horizontal";
    std::string verticalInputName = "Vertical";
    float walkSpeed = 4.f, runSpeed = 8.f, runBuildUpSpeed = 4.f;
    std::string runKey = "Left Shift", jumpKey = "Space";
    float movementSpeed = 0.f;
    float slopeForce = 5.f, slopeForceRayLength = 1.5f;
    eng::Ref<phys::CharacterController> charController;
    JumpCurve jumpFallOff;
    float jumpMultiplier = 10.f;
    bool isJumping = false;

    void Awake() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(PlayerMove, (eng::Component),
                         (horizontalInputName, verticalInputName, walkSpeed, runSpeed, runBuildUpSpeed, runKey,
                          jumpKey, movementSpeed, slopeForce, slopeForceRayLength, jumpFallOff, jumpMultiplier,
                          isJumping),
                         (), ())

private:
    bool OnSlope() const;
    eng::Routine JumpEvent();
};

// Spins a display model about its own vertical axis.
class GunRotationcontroller : public eng::Component {
public:
    float speed = 60.f;  // degrees per second
    void Update() override;
    BOOST_DESCRIBE_CLASS(GunRotationcontroller, (eng::Component), (speed), (), ())
};

// Registers the hub's character model and head when the model starts (the model is the
// character package's; the hub is the game's).
class PlayerCharacterLink : public eng::Component {
public:
    void Start() override;
    BOOST_DESCRIBE_CLASS(PlayerCharacterLink, (eng::Component), (), (), ())
};
