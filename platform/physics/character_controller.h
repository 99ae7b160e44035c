#pragma once
// A capsule moved by game code with collide-and-slide (the player, the keyboard mover).
//
// Move(delta) sweeps the capsule through solid colliders of layers its own layer collides with
// (see Physics::IgnoreLayerCollision), sliding along walls, walking up slopes up to `slopeLimit`
// degrees and steps up to `stepOffset` metres, and moves the object's Transform. Triggers are not
// obstacles; the controller is a moving body for contact reports, so triggers it touches get
// OnTriggerEnter/Exit at the next physics step (with the controller as `other`), and so does the
// controller's object. The controller does not push rigidbodies; dynamic bodies bump into it as
// into a kinematic body. No gravity of its own: callers add it to `delta` (or use SimpleMove).
#include <cstdint>

#include <boost/describe.hpp>

#include "platform/physics/collider.h"

namespace phys {

enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(uint8_t(a) | uint8_t(b));
}
// `if (cc->collisionFlags() & CollisionFlags::Above)`
constexpr bool operator&(CollisionFlags a, CollisionFlags b) { return (uint8_t(a) & uint8_t(b)) != 0; }

class CharacterController : public eng::Collider {
public:
    CharacterController() : Collider(Kind::Controller) {}

    // Capsule around `center` (object space, inherited field), upright in world space.
    float radius = 0.5f;
    float height = 2.f;          // end to end
    float slopeLimit = 45.f;     // degrees; steeper surfaces are walls
    float stepOffset = 0.3f;     // metres climbed without a slope
    float skinWidth = 0.08f;     // gap kept to surfaces
    float minMoveDistance = 0.001f;  // shorter moves are ignored

    // Moves by `delta` (world metres) and returns what was touched on the way.
    CollisionFlags Move(Vec3 delta);
    // Moves at `speed` (m/s, horizontal part used) for this frame with gravity; true if grounded.
    bool SimpleMove(Vec3 speed);

    bool isGrounded() const { return grounded_; }
    CollisionFlags collisionFlags() const { return flags_; }
    // Actual displacement of the last Move divided by the frame time (m/s).
    Vec3 velocity() const { return velocity_; }

    BOOST_DESCRIBE_CLASS(CharacterController, (eng::Collider),
                         (radius, height, slopeLimit, stepOffset, skinWidth, minMoveDistance),
                         (), ())

private:
    friend class PhysicsWorld;
    bool grounded_ = false;
    CollisionFlags flags_ = CollisionFlags::None;
    Vec3 velocity_{};
    float fallSpeed_ = 0.f;  // SimpleMove's accumulated gravity
};

}  // namespace phys
