#pragma once
// The physics world as game code sees it: queries, the layer collision matrix, contact records.
// Everything else is in collider.h, rigidbody.h, character_controller.h and ragdoll.h; this
// header includes them all.
//
// Queries see the world as the last step left it plus every object moved since: poses of the
// colliders on the mask's layers are re-read before a query whenever any transform moved since
// the last query of the frame, and shape fields (size, radius, center) by the first query of each
// frame, by any query after something moved, or at once after Physics::SyncTransforms(). The
// re-read costs in proportion to the colliders on those layers. A query starting inside a collider does not hit that
// collider (so a ray from an enemy's eye ignores the enemy's own capsule). Layer masks have one
// bit per layer (bit n = layer n). Triggers are hit or not according to the query's
// QueryTriggerInteraction; UseGlobal follows Physics::queriesHitTriggers (default true).
// Query results hold Refs, so a stored hit reads empty once its collider is destroyed.
// Queries do not allocate once their output vectors have grown to size.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/ragdoll.h"
#include "platform/physics/rigidbody.h"

namespace phys {

struct ContactPoint {
    Vec3 point{};
    Vec3 normal{};  // pointing from the other collider towards this object
    float separation = 0.f;
};

}  // namespace phys

namespace eng {

// What OnCollisionEnter receives: the other side of a new solid contact.
struct Collision {
    Ref<Collider> collider;             // the other collider
    Ref<phys::Rigidbody> rigidbody;     // its attached rigidbody (empty when static)
    Vec3 relativeVelocity{};            // other minus this at the first contact, m/s
    Vec3 impulse{};                     // total impulse of the step's contacts, N*s
    static constexpr int kMaxContacts = 4;
    phys::ContactPoint contacts[kMaxContacts];
    int contactCount = 0;

    GameObject* gameObject() const;  // the other collider's object
    Transform* transform() const;    // the other rigidbody's transform, else the collider's
    const phys::ContactPoint& GetContact(int i) const { return contacts[i]; }
};

}  // namespace eng

namespace phys {

using eng::Collision;

struct Ray {
    Vec3 origin{};
    Vec3 direction{0, 0, 1};  // unit length
    Ray() = default;
    Ray(Vec3 o, Vec3 d) : origin(o), direction(d.Normalized()) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
    Vec3 point{};
    Vec3 normal{};         // surface normal at the hit, world space, unit length
    float distance = 0.f;  // from the query's origin along its direction, metres
    eng::Ref<Collider> collider;
    int triangleIndex = -1;  // mesh colliders only

    Rigidbody* rigidbody() const;
    // The attached rigidbody's transform when there is one, else the collider's.
    eng::Transform* transform() const;
    eng::GameObject* gameObject() const;  // the collider's object
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };
BOOST_DESCRIBE_ENUM(QueryTriggerInteraction, UseGlobal, Ignore, Collide)

struct Physics {
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
    static constexpr int kAllLayers = ~0;
    static constexpr float kInfinity = INFINITY;
    using QTI = QueryTriggerInteraction;

    // Closest hit along the ray within maxDistance; `hit` may be null.
    static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit = nullptr,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QTI triggers = QTI::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit* hit = nullptr, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers, QTI triggers = QTI::UseGlobal);
    static bool Linecast(Vec3 start, Vec3 end, RaycastHit* hit = nullptr,
                         int layerMask = kDefaultRaycastLayers, QTI triggers = QTI::UseGlobal);
    // Every collider along the ray, nearest first; `out` is cleared first. Returns the count.
    static int RaycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& out,
                          float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                          QTI triggers = QTI::UseGlobal);
    // A sphere of `radius` swept from `origin`; the hit point is on the struck surface and
    // `distance` is how far the sphere's centre travelled. Colliders the sphere overlaps at the
    // start are not hit.
    static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit = nullptr,
                           float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                           QTI triggers = QTI::UseGlobal);
    // Colliders touching or inside the sphere, in no particular order; `out` is cleared first.
    static int OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                             int layerMask = kAllLayers, QTI triggers = QTI::UseGlobal);
    static std::vector<Collider*> OverlapSphere(Vec3 center, float radius,
                                                int layerMask = kAllLayers,
                                                QTI triggers = QTI::UseGlobal);
    static bool CheckSphere(Vec3 center, float radius, int layerMask = kDefaultRaycastLayers,
                            QTI triggers = QTI::UseGlobal);

    // Layer collision matrix (symmetric; everything collides by default). Ignored pairs neither
    // push each other nor report contacts; current contacts between them end at the next step.
    // Queries are unaffected (they use masks). Kept for the whole process, like a project setting.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    static void ResetLayerCollisions();  // everything collides again (tests)

    // Two colliders that never touch each other (until called again with false).
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);

    static Vec3 gravity();  // m/s^2, default (0, -9.81, 0)
    static void setGravity(Vec3 g);
    // Velocity iterations of the constraint solver per step, for every body and joint (1..64,
    // default 6). More holds long joint chains and tall stacks stiffer; each costs about a tenth
    // of the solver's time in a fight with ragdolls down.
    static int defaultSolverIterations();
    static void setDefaultSolverIterations(int iterations);
    static inline bool queriesHitTriggers = true;

    // Re-reads every pose and shape now (queries and steps do this themselves).
    static void SyncTransforms();

    // Room for a level's busiest moment, taken while it loads so the fight takes nothing from
    // the heap: the solver's work lists for `bodies` simulated bodies (and what touches them)
    // and `joints` joints at once, and spare blocks of every small size Bullet asks for.
    // Never shrinks; calling it again with smaller counts does nothing.
    static void ReserveSimulation(int bodies, int joints);
    // Heap allocations Bullet made since the first PhysicsSystem (benchmarks). Blocks Bullet frees
    // are kept by size and handed out again, and those reuses do not count.
    static uint64_t LibraryAllocations();

private:
    static void ReserveLibraryBlocks();
};

// The engine system that owns the physics world. The app adds one at start-up:
//   world.AddSystem(std::make_unique<phys::PhysicsSystem>());
// Without it, colliders do nothing and queries hit nothing.
class PhysicsSystem : public eng::System {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    const char* Name() const override { return "physics"; }
    void PhysicsStep(float dt) override;
    void SceneUnloading() override;
    void SceneLoaded(const std::string& scene, const nlohmann::json& settings) override;
    static PhysicsSystem* Current();
    PhysicsWorld& world() { return *world_; }

    // Work counters since start (benchmarks and tests).
    struct Stats {
        uint64_t steps = 0, queries = 0;
        uint64_t bodiesSynced = 0;  // colliders re-read because something about them changed
        uint64_t bodiesDeferred = 0;  // kinematic bodies, summed over steps, Bullet was spared
        uint64_t triggersDeaf = 0;    // triggers on rigidbodies nobody could hear, summed over steps
    };
    const Stats& stats() const;

private:
    PhysicsWorld* world_;
};

}  // namespace phys
