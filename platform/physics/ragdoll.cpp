// Ragdoll helpers: building limb bodies from named transforms, pose copies and pushes.
#include "platform/physics/ragdoll.h"

#include <limits>
#include <map>

#include "platform/engine/log.h"
#include "platform/physics/physics.h"

namespace phys {

using eng::Transform;

// Places the root in world space, then walks the target's children and copies local position and
// rotation from their namesakes. Scale is left alone, and a null on either side does nothing.
void RagdollBuilder::CopyPose(const Transform* source, Transform* target) {
    if (!source || !target) return;
    target->SetPositionAndRotation(source->position(), source->rotation());
    // Children by name, recursively, in local space.
    struct Rec {
        static void Go(const Transform* s, Transform* t) {
            for (Transform* tc : t->children()) {
                const Transform* sc = nullptr;
                // The first source child with the name wins, so target siblings sharing a name get
                // the same pose.
                for (Transform* c : s->children())
                    if (c->gameObject()->name == tc->gameObject()->name) { sc = c; break; }
                // A target child without a namesake keeps its pose, and its whole subtree is
                // skipped, even if deeper names would match.
                if (!sc) continue;
                tc->setLocalPosition(sc->localPosition());
                tc->setLocalRotation(sc->localRotation());
                Go(sc, tc);
            }
        }
    };
    Rec::Go(source, target);
}

// Gathers bodies from the hierarchy only if the list is still empty, so a list filled earlier is
// kept.
void Ragdoll::Awake() {
    if (bodies.empty())
        for (Rigidbody* rb : gameObject()->GetComponentsInChildren<Rigidbody>(true)) bodies.push_back(rb);
}

// Takes over a pose at rest: old velocities are cleared so the limbs do not carry on their former
// motion. The sync comes once, after the whole pose is written.
void Ragdoll::CopyPose(const Transform* source) {
    RagdollBuilder::CopyPose(source, transform());
    for (auto& r : bodies)
        if (Rigidbody* rb = r.get()) {
            rb->velocity = {};
            rb->angularVelocity = {};
        }
    Physics::SyncTransforms();
}

void Ragdoll::SetKinematic(bool k) {
    for (auto& r : bodies)
        if (Rigidbody* rb = r.get()) rb->isKinematic = k;
}

// Compares squared distances to centres of mass, not to surfaces, so 4 beats 9 without a square
// root. The earlier body wins a tie. Returns null if the list holds no live body.
Rigidbody* Ragdoll::NearestBody(Vec3 point) const {
    Rigidbody* best = nullptr;
    float bd = std::numeric_limits<float>::infinity();
    for (auto& r : bodies)
        if (Rigidbody* rb = r.get()) {
            float d = (rb->worldCenterOfMass() - point).SqrMagnitude();
            if (d < bd) { bd = d; best = rb; }
        }
    return best;
}

// With allLimbs each body gets the full impulse, not a share, so ten limbs take ten times the
// total. Otherwise only the nearest body is pushed.
void Ragdoll::Push(Vec3 impulse, Vec3 point, bool allLimbs) {
    if (allLimbs) {
        for (auto& r : bodies)
            if (Rigidbody* rb = r.get()) rb->AddForceAtPosition(impulse, point, ForceMode::Impulse);
        return;
    }
    if (Rigidbody* rb = NearestBody(point)) rb->AddForceAtPosition(impulse, point, ForceMode::Impulse);
}

void Ragdoll::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
    for (auto& r : bodies)
        if (Rigidbody* rb = r.get()) rb->AddExplosionForce(force, position, radius, upwardsModifier, mode);
}

// Works in two passes, bodies first and joints second, so a limb may be listed before its parent.
// root must not be null.
Ragdoll* RagdollBuilder::Build(eng::GameObject* root, const std::vector<LimbSpec>& limbs) {
    std::map<std::string, Rigidbody*> byPath;
    std::vector<eng::Ref<Rigidbody>> order;
    for (const LimbSpec& s : limbs) {
        // An empty path means the root object itself.
        Transform* t = s.path.empty() ? root->transform() : root->transform()->Find(s.path);
        if (!t) {
            eng::Log::Warningf("ragdoll %s: no limb \"%s\"", root->name.c_str(), s.path.c_str());
            continue;
        }
        eng::GameObject* go = t->gameObject();
        switch (s.shape) {
            case LimbShape::Capsule: {
                auto* c = go->AddComponent<CapsuleCollider>();
                c->center = s.center;
                c->radius = s.radius;
                // A capsule cannot be shorter than its two round ends: size.y = 0.1 with radius
                // 0.2 gives a height of 0.4. The other size components are not used for this
                // shape.
                c->height = std::max(s.size.y, 2 * s.radius);
                c->direction = 1;
                break;
            }
            case LimbShape::Box: {
                auto* c = go->AddComponent<BoxCollider>();
                c->center = s.center;
                c->size = s.size;
                break;
            }
            case LimbShape::Sphere: {
                auto* c = go->AddComponent<SphereCollider>();
                c->center = s.center;
                c->radius = s.radius;
                break;
            }
        }
        Rigidbody* rb = go->GetComponent<Rigidbody>();
        // A body already on the object is reused and only its mass is changed.
        if (!rb) rb = go->AddComponent<Rigidbody>();
        rb->mass = s.mass;
        // Parents are looked up by this same string, so a spec must spell its parent exactly as
        // that limb's path.
        byPath[s.path] = rb;
        order.push_back(rb);
    }
    for (const LimbSpec& s : limbs) {
        auto it = byPath.find(s.path);
        // Limbs not found were reported in the first pass. An empty parent means no joint, so a
        // body on the root itself cannot be named as a parent.
        if (it == byPath.end() || s.parent.empty()) continue;
        auto pit = byPath.find(s.parent);
        if (pit == byPath.end()) {
            eng::Log::Warningf("ragdoll %s: limb \"%s\" names a missing parent \"%s\"", root->name.c_str(), s.path.c_str(),
                               s.parent.c_str());
            // The limb keeps its collider and body but gets no joint here.
            continue;
        }
        // The joint sits on the child and points to the parent, with twist about X and swing about
        // Y.
        auto* j = it->second->gameObject()->AddComponent<CharacterJoint>();
        j->connectedBody = pit->second;
        j->axis = {1, 0, 0};
        j->swingAxis = {0, 1, 0};
        j->lowTwistLimit = s.lowTwist;
        j->highTwistLimit = s.highTwist;
        j->swing1Limit = s.swing1;
        j->swing2Limit = s.swing2;
    }
    Ragdoll* rd = root->GetComponent<Ragdoll>();
    if (!rd) rd = root->AddComponent<Ragdoll>();
    // Replaces whatever the component held, leaving just the limbs built here, in the order of the
    // specs.
    rd->bodies = order;
    return rd;
}

}  // namespace phys
