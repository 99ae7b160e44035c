#pragma once
// Ragdolls: one rigid body per limb, joined by CharacterJoints.
//
// A ragdoll is an object tree whose limb objects carry a Rigidbody, a collider and (except the
// root limb) a CharacterJoint to their parent limb. It can be authored in a prefab with those
// components, or built in code from named child transforms with RagdollBuilder::Build. The
// Ragdoll component on the tree's root lists the limbs and gives the pose copy and the pushes a
// dying enemy needs.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/physics/rigidbody.h"

namespace phys {

enum class LimbShape { Capsule, Box, Sphere };
BOOST_DESCRIBE_ENUM(LimbShape, Capsule, Box, Sphere)

// One limb: the transform at `path` (relative to the ragdoll root, e.g. "Hips/Spine") gets the
// body. `parent` names another limb's path ("" for the root limb, which gets no joint).
struct LimbSpec {
    std::string path;
    std::string parent;
    LimbShape shape = LimbShape::Capsule;
    Vec3 center{};          // local to the limb transform
    Vec3 size{0.2f, 0.4f, 0.2f};  // box: edges; capsule: x = diameter, y = height (along local y)
    float radius = 0.1f;    // sphere and capsule radius (capsule uses it over size.x)
    float mass = 5.f;       // kg
    float lowTwist = -20.f, highTwist = 20.f, swing1 = 30.f, swing2 = 30.f;  // degrees
};
BOOST_DESCRIBE_STRUCT(LimbSpec, (),
                      (path, parent, shape, center, size, radius, mass, lowTwist, highTwist,
                       swing1, swing2))

class Ragdoll : public eng::Component {
public:
    // The limbs' bodies, root limb first. Filled by Build, or at Awake from the Rigidbodies in
    // the tree when empty.
    std::vector<eng::Ref<Rigidbody>> bodies;

    // Sets this ragdoll's root pose to `source`'s and then, child by child, the local pose of each
    // transform to that of `source`'s child of the same name (recursively). Velocities are zeroed.
    void CopyPose(const eng::Transform* source);
    // All limbs kinematic (following their transforms) or simulated.
    void SetKinematic(bool kinematic);
    // Impulse on the limb nearest to `point` (world), or on every limb when `allLimbs`.
    void Push(Vec3 impulse, Vec3 point, bool allLimbs = false);
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Impulse);
    Rigidbody* NearestBody(Vec3 point) const;

    void Awake() override;

    BOOST_DESCRIBE_CLASS(Ragdoll, (), (bodies), (), ())
};

struct RagdollBuilder {
    // Adds the bodies, colliders and joints to the transforms under `root` named by `limbs`, and
    // a Ragdoll on `root`. Limbs whose path is missing are skipped with a warning. Returns the
    // Ragdoll component (never null).
    static Ragdoll* Build(eng::GameObject* root, const std::vector<LimbSpec>& limbs);
    // The same pose copy as Ragdoll::CopyPose, for any two trees.
    static void CopyPose(const eng::Transform* source, eng::Transform* target);
};

}  // namespace phys
