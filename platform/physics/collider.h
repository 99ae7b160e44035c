#pragma once
// Collision shapes on scene objects.
//
// A collider takes its world pose from its object's Transform (plus `center`, in the object's
// local space, scaled by the object's lossy scale). The physics world re-reads poses and shape
// fields before each simulation step and before each query, so fields may be changed at any time
// (a crouch halving a capsule's height, a moved box). Changes of the object's layer or of
// `isTrigger` take effect at the next step (or Physics::SyncTransforms()). Units: metres.
//
// Attachment: a collider belongs to the nearest enabled Rigidbody on its own object or an
// ancestor (its "attached rigidbody"), else it is static. Solid colliders of one rigidbody move
// with it as one body; trigger colliders never push anything.
//
// Contact callbacks (OnTriggerEnter/Exit, OnCollisionEnter) are per collider pair and go to every
// active and enabled component of the collider's own object and, when the collider is attached to
// a rigidbody on another (ancestor) object, of that object too. A pair is only reported when at
// least one side moves: a Rigidbody (dynamic or kinematic) or a CharacterController; static
// colliders touching static triggers report nothing. Enter and exit come after the physics step
// that saw the change, exactly once per pair; a pair also exits at once when either collider is
// disabled, deactivated or destroyed (the still-enabled components of both sides hear it), and at
// the next step when the layer matrix stops it. A scene unload ends pairs silently.
//
// Layer: the object's GameObject::layer (0..31), read at each sync.
#include <cstdint>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace phys {
class Rigidbody;
class PhysicsWorld;
struct ColliderState;
}  // namespace phys

namespace eng {

// Base of every shape. Not added to objects by itself.
class Collider : public Component {
public:
    ~Collider() override;

    // Triggers report enter/exit and never push or stop anything.
    bool isTrigger = false;
    // Shape centre in the object's local space (metres, before the object's scale).
    Vec3 center{};

    // The rigidbody this collider moves with (nullptr when static). Resolved at enable time and
    // when rigidbodies above it are enabled or disabled.
    phys::Rigidbody* attachedRigidbody() const;
    // Nearest point of the shape to `p` (world space); `p` itself when inside.
    Vec3 ClosestPoint(Vec3 p) const;
    // World-space axis-aligned bounds as of the last sync (min, max).
    void GetBounds(Vec3* min, Vec3* max) const;

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Collider, (), (isTrigger, center), (), ())

protected:
    enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh, Controller };
    explicit Collider(Kind k) : kind_(k) {}
    friend class phys::PhysicsWorld;
    Kind kind_;
    // Owned by the physics world from the first enable to destruction (kept, parked, while
    // disabled so that pooled objects toggle cheaply).
    phys::ColliderState* state_ = nullptr;
};

}  // namespace eng

namespace phys {

using eng::Collider;
using eng::Quat;
using eng::Vec3;

class BoxCollider : public eng::Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vec3 size{1, 1, 1};  // full edge lengths, metres, in the object's local space
    BOOST_DESCRIBE_CLASS(BoxCollider, (eng::Collider), (size), (), ())
};

class SphereCollider : public eng::Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    float radius = 0.5f;  // metres, scaled by the largest axis of the object's scale
    BOOST_DESCRIBE_CLASS(SphereCollider, (eng::Collider), (radius), (), ())
};

class CapsuleCollider : public eng::Collider {
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    float radius = 0.5f;
    float height = 2.f;  // end to end, including both caps; never less than 2 * radius
    int direction = 1;   // axis in local space: 0 = x, 1 = y, 2 = z
    BOOST_DESCRIBE_CLASS(CapsuleCollider, (eng::Collider), (radius, height, direction), (), ())
};

// Appends the 12 triangles of an oriented box (full edge lengths), wound so that
// (b - a) x (c - a) points out of the box (the mesh colliders' and the navigation bake's front).
void AppendBoxTriangles(Vec3 center, Vec3 size, Quat rotation, std::vector<Vec3>& verts,
                        std::vector<int>& tris);

// One box of a mesh collider authored as a list of boxes (local space of the object).
struct MeshBox {
    Vec3 center{};
    Vec3 size{1, 1, 1};
    eng::Quat rotation{};
};
BOOST_DESCRIBE_STRUCT(MeshBox, (), (center, size, rotation))

// A static triangle mesh (level geometry). On a dynamic rigidbody it is ignored with a warning;
// on a kinematic one it moves with the body. Triangles are indices into `vertices`, three per
// triangle, in the object's local space. `boxes` add their 12 triangles each. Changing the mesh
// after enabling needs MarkMeshChanged().
class MeshCollider : public eng::Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    std::vector<MeshBox> boxes;

    void SetMesh(std::vector<Vec3> verts, std::vector<int> tris);
    void AddBox(Vec3 center, Vec3 size, eng::Quat rotation = {});
    void MarkMeshChanged() { ++meshVersion_; }
    // Triangles in local space including the boxes (appends to the outputs).
    void CollectTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const;
    uint32_t meshVersion() const { return meshVersion_; }

    BOOST_DESCRIBE_CLASS(MeshCollider, (eng::Collider), (vertices, triangles, boxes), (), ())

private:
    uint32_t meshVersion_ = 0;
};

}  // namespace phys
