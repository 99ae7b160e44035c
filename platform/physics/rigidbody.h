#pragma once
// Rigid bodies and joints.
//
// A Rigidbody moves its object and the solid colliders on it and on its children (see
// collider.h). Dynamic bodies are simulated in the physics step and write their pose back to the
// Transform after each step; kinematic bodies follow their Transform (or MovePosition) and push
// dynamic ones. Units: metres, kilograms, seconds; angular velocity in radians per second.
//
// Fields are read before every step, so game code sets them directly:
//   rb->isKinematic = true;  rb->velocity = {0, 5, 0};  rb->useGravity = false;
// `velocity` and `angularVelocity` are written back after every step.
#include <cmath>
#include <cstdint>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace phys {

using eng::Quat;
using eng::Vec3;

class PhysicsWorld;
struct BodyState;
struct JointState;

enum class ForceMode {
    Force,          // newtons, spread over the next step
    Acceleration,   // m/s^2, over the next step, ignores mass
    Impulse,        // newton-seconds, at once
    VelocityChange  // m/s, at once, ignores mass
};
BOOST_DESCRIBE_ENUM(ForceMode, Force, Acceleration, Impulse, VelocityChange)

// Freeze flags; position axes are world axes, rotation axes too.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126
};
BOOST_DESCRIBE_ENUM(RigidbodyConstraints, None, FreezePositionX, FreezePositionY, FreezePositionZ,
                    FreezeRotationX, FreezeRotationY, FreezeRotationZ, FreezePosition,
                    FreezeRotation, FreezeAll)
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int(a) | int(b));
}
constexpr bool operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return (int(a) & int(b)) != 0;
}

class Rigidbody : public eng::Component {
public:
    ~Rigidbody() override;

    float mass = 1.f;           // kg, > 0
    float drag = 0.f;           // linear damping per second (0 = none)
    float angularDrag = 0.05f;  // angular damping per second
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    Vec3 velocity{};         // m/s, world space
    Vec3 angularVelocity{};  // rad/s, world space
    float maxAngularVelocity = 7.f;

    // Unity-style helpers over `constraints`.
    bool freezeRotation() const { return (int(constraints) & 112) == 112; }
    void setFreezeRotation(bool f);

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);  // local axes
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
    // Pushes away from `position` with `force` falling off linearly to 0 at `radius`;
    // `upwardsModifier` lowers the apparent centre (metres) to throw things up.
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);
    // Kinematic bodies: move there during the next step (pushing dynamic bodies on the way).
    // Dynamic bodies: teleport at the next step.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);
    // Pose of the body (the object's pose as of the last step or move).
    Vec3 position() const;
    Quat rotation() const;
    // World centre of mass.
    Vec3 worldCenterOfMass() const;
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Rigidbody, (),
                         (mass, drag, angularDrag, useGravity, isKinematic, constraints, velocity,
                          angularVelocity, maxAngularVelocity),
                         (), ())

private:
    friend class PhysicsWorld;
    BodyState* state_ = nullptr;  // owned by the physics world while enabled
    BodyState* parked_ = nullptr;  // owned by the physics world while disabled, reused on enable
    // Accumulated until the next step, world space: forces (Acceleration already times mass),
    // torques, angular accelerations and angular impulses given before the body existed.
    Vec3 pendingForce_{}, pendingTorque_{};
    Vec3 pendingAngAccel_{}, pendingAngImpulse_{};
    // Off-centre impulses before the body exists are applied at the next step.
    struct PendingImpulse { Vec3 impulse, position; };
    PendingImpulse pendingImpulses_[8];
    int pendingImpulseCount_ = 0;
    bool hasMoveTarget_ = false, hasMoveRotation_ = false;
    Vec3 movePosition_{};
    Quat moveRotation_{};
};

// A link between this object's Rigidbody and `connectedBody` (or the world when empty).
// Needs a Rigidbody on the same object. Anchors are in the local space of each body's object.
// Built at the next step after both bodies exist; rebuilt when `connectedBody` changes.
// Limits are measured from the rest pose: the two objects' relative pose when the joint first
// meets its connected body (as authored, for a prefab). A disabled and re-enabled joint keeps
// that rest pose whatever pose the parts are in by then (a pooled ragdoll's next death); a new
// `connectedBody` takes the rest pose anew from the parts as they are.
class Joint : public eng::Component {
public:
    ~Joint() override;
    eng::Ref<Rigidbody> connectedBody;
    Vec3 anchor{};                          // local to this object
    bool autoConfigureConnectedAnchor = true;  // connectedAnchor = where `anchor` is at build time
    Vec3 connectedAnchor{};                 // local to the connected object
    float breakForce = INFINITY;            // newtons; the joint breaks (is destroyed) above it
    bool enableCollision = false;           // let the two bodies collide

    bool broken() const { return broken_; }

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Joint, (),
                         (connectedBody, anchor, autoConfigureConnectedAnchor, connectedAnchor,
                          breakForce, enableCollision),
                         (), ())

protected:
    enum class Kind : uint8_t { Fixed, Hinge, Character };
    explicit Joint(Kind k) : kind_(k) {}
    friend class PhysicsWorld;
    Kind kind_;
    bool broken_ = false;
    JointState* state_ = nullptr;
};

class FixedJoint : public Joint {
public:
    FixedJoint() : Joint(Kind::Fixed) {}
    BOOST_DESCRIBE_CLASS(FixedJoint, (Joint), (), (), ())
};

// Turns about `axis` (local to this object), optionally limited (degrees).
class HingeJoint : public Joint {
public:
    HingeJoint() : Joint(Kind::Hinge) {}
    Vec3 axis{1, 0, 0};
    bool useLimits = false;
    float minLimit = -90.f, maxLimit = 90.f;
    BOOST_DESCRIBE_CLASS(HingeJoint, (Joint), (axis, useLimits, minLimit, maxLimit), (), ())
};

// A ball joint for ragdoll limbs, limited in degrees from the rest pose: this object may turn
// against the connected one from lowTwistLimit to highTwistLimit about `axis` (right-handed,
// -180..180), by up to swing1Limit either way about `swingAxis` (0..180) and by up to
// swing2Limit either way about the axis across both (0..89).
class CharacterJoint : public Joint {
public:
    CharacterJoint() : Joint(Kind::Character) {}
    Vec3 axis{1, 0, 0};       // twist axis, local to this object
    Vec3 swingAxis{0, 1, 0};  // local
    float lowTwistLimit = -20.f, highTwistLimit = 70.f;
    float swing1Limit = 40.f, swing2Limit = 40.f;
    BOOST_DESCRIBE_CLASS(CharacterJoint, (Joint),
                         (axis, swingAxis, lowTwistLimit, highTwistLimit, swing1Limit, swing2Limit),
                         (), ())
};

}  // namespace phys
