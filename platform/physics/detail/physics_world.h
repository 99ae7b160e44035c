#pragma once
// Internal to platform/physics: the Bullet world behind the components. Game code never includes
// this; it uses physics.h.
#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/detail/slab.h"
#include "platform/physics/physics.h"

namespace phys {

inline btVector3 B(eng::Vec3 v) { return {v.x, v.y, v.z}; }
inline eng::Vec3 V(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion BQ(eng::Quat q) { return {q.x, q.y, q.z, q.w}; }
inline eng::Quat Q(const btQuaternion& q) {
    return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}

// Snapshot of a transform chain's local values, to see whether a rigidbody's pose really changed
// (game code rewriting the same pose must not wake a sleeping body).
struct PoseSig {
    static constexpr int kDepth = 6;
    const eng::Transform* chain[kDepth] = {};
    float v[kDepth][10] = {};
    int depth = 0;
    uint64_t restVersions = 0;  // ancestors beyond kDepth: their version sum
    bool Changed(const eng::Transform* t) const;
    void Take(const eng::Transform* t);
};

struct BodyState;

// Shape fields that force a new Bullet shape when they change.
struct ShapeSig {
    float f[7] = {};
    bool operator==(const ShapeSig& o) const;
};

struct ColliderState;

struct BodyState {
    enum class Kind : uint8_t { Static, Trigger, Rigid, Controller };
    Kind kind = Kind::Static;
    std::unique_ptr<btCollisionObject> obj;   // btRigidBody for Rigid
    std::unique_ptr<btCompoundShape> compound;
    Rigidbody* rb = nullptr;                  // Rigid: the body's rigidbody; Trigger: the owner
    eng::Transform* t = nullptr;              // whose pose the body takes
    std::vector<ColliderState*> members;      // Rigid: compound children in order
    btVector3 comOffset{0, 0, 0};             // Rigid: centre of mass in the object's frame
    int layer = 0;
    int depth = 0;                            // of `t`, for parent-first write-back
    bool inWorld = false;
    bool compoundDirty = false;
    bool syncQueued = false;  // in PhysicsWorld::dirtyRigid_
    bool written = false;     // pose written back in this step
    bool refreshProxy = false;
    bool parked = false;      // Rigid: its rigidbody is disabled; kept for the next enable
    // Rigid, dynamic, nothing solid on it and no joint (a tracer carrying only a trigger): it
    // can touch nothing, so it stays out of Bullet's world and we integrate it ourselves,
    // sparing the broadphase a proxy that moves every step. Never also inWorld.
    bool floating = false;
    // Rigid, kinematic: nothing in Bullet's world could meet it this step (see
    // PhysicsWorld::UpdateDeferral), so Bullet's copy of its pose and compound waits, asleep;
    // the query trees still follow it before every query. `bulletStale`: something was left out.
    bool deferred = false;
    // Trigger on a rigidbody that nobody could hear (neither its own objects nor anything on a
    // layer it meets listens for triggers): asleep, so Bullet's step does not re-bound it every
    // step; its pose is still written, its bounds wait until it can be heard again.
    bool deaf = false;
    // Deferred: some solid members only moved and wait for a ray that could reach them (see
    // PhysicsWorld::SyncForRay); `reach`: metres from the body's origin to the far side of
    // its farthest member when last measured (0: not measured yet).
    bool staleMembers = false;
    float reach = 0.f;
    bool bulletStale = false;
    bool dynamic() const;
    bool moving() const;
    // Last values pushed to Bullet (Rigid), to see what game code changed.
    float pushedMass = -1, pushedDrag = -1, pushedAngDrag = -1;
    bool pushedKinematic = false, pushedGravity = true;
    int pushedConstraints = -1;
    eng::Vec3 pushedVel{}, pushedAngVel{};
    PoseSig bodyPose;  // of `t` (Rigid)
    eng::PoseStamp bodyStamp;  // of `t` (Rigid), checked before the values
    std::vector<JointState*> joints;
    // Proxies this body's proxy has a pair with in Bullet's pair cache (see PairCache).
    std::vector<btBroadphaseProxy*> partners;
    size_t slot = SIZE_MAX;  // index in PhysicsWorld::bodies_
    // Rigid: the trigger colliders whose own bodies this rigidbody carries (wherever they sit
    // in the hierarchy), so disabling it need not look at every collider.
    std::vector<ColliderState*> ownedTriggers;
};

// Bullet's hashed pair cache walks every pair in the world to drop the pairs of one proxy that
// leaves; with bodies coming and going all the time (pooled tracers) that grew with the crowd.
// This one also keeps each body's partners, so a leaving proxy visits only its own pairs.
class PairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* d) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher* d) override;
    void cleanProxyFromPairs(btBroadphaseProxy* p, btDispatcher* d) override;
    // Grows the pair list and its hash tables to hold `pairs` at once (load time).
    void Reserve(int pairs, btDispatcher* d);
};

// Bullet's solver, with its work lists sized up front for a level's busiest moment (they keep
// their room between steps; only a new high grows them, in the middle of a step).
class Solver : public btSequentialImpulseConstraintSolver {
public:
    void Reserve(int bodies, int joints);
};

struct ColliderState {
    // Hot part first: what the change check before each query reads.
    eng::Collider* c = nullptr;
    const eng::Transform* t = nullptr;
    eng::PoseStamp stamp;  // of `t` at the last sync
    ShapeSig shapeSig;
    int layer = 0;
    bool trigger = false;
    btDbvtNode* leaf = nullptr;  // in PhysicsWorld::trees_[layer]
    uint32_t id = 0;        // slot in PhysicsWorld::colliders_
    uint32_t gen = 0;       // bumped when the slot is reused
    BodyState* body = nullptr;
    int childIndex = -1;    // in the body's compound, for solid members of a rigidbody
    bool skipped = false;   // a mesh on a dynamic body: no body at all
    int layerSlot = -1;     // index in its layer list
    // Disabled: out of the Bullet world, the layer lists and the query trees, but keeping its
    // shape and body so that enabling again allocates nothing.
    bool parked = false;
    // A deferred body's member whose pose moved but whose frame and tree leaf were not redone
    // (no ray could reach its body): rays skip it; every other query catches it up first.
    bool stale = false;

    uint32_t meshVersion = ~0u;
    std::unique_ptr<btCollisionShape> shape;  // world-scaled, unscaled frame
    std::unique_ptr<btTriangleIndexVertexArray> meshIface;
    std::vector<float> meshVerts;
    std::vector<int> meshTris;
    // The static/trigger/controller body from the last detach, reused by the next attach.
    std::unique_ptr<BodyState> spareBody;

    // World frame of the shape (position includes `center`), and the scaled dimensions.
    btTransform frame;
    btVector3 aabbMin, aabbMax;
    eng::Vec3 pos{};
    eng::Quat rot{};
    eng::Vec3 halfExtents{};  // box
    float radius = 0.f;       // sphere, capsule
    float halfSegment = 0.f;  // capsule: half the distance between the cap centres
    int axis = 1;             // capsule axis
};

struct JointState {
    Joint* j = nullptr;
    std::unique_ptr<btTypedConstraint> c;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    eng::Ref<Rigidbody> builtWith;
    // The rest pose the joint's frames are built from: this object's rotation and anchor in the
    // connected object's frame, taken when the joint first meets `restWith` (as authored) and
    // kept across disable and enable, so a pooled ragdoll's limits stay where they were
    // authored whatever pose its next use starts in.
    eng::Ref<Rigidbody> restWith;
    bool hasRest = false;
    eng::Quat restRotation;
    eng::Vec3 restAnchor;
    bool built = false;
    bool parked = false;  // its component is disabled; the state waits for the next enable
    // The last constraint taken out of the world, rebuilt in place next time when of the same
    // kind: a pooled ragdoll's joints come and go without the heap.
    std::unique_ptr<btTypedConstraint> spare;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();

    // Enable/disable: a disabled collider or rigidbody keeps its states and Bullet objects.
    void AddCollider(eng::Collider* c);
    void RemoveCollider(eng::Collider* c);
    void AddRigidbody(Rigidbody* rb);
    void RemoveRigidbody(Rigidbody* rb);
    // Component destruction: frees everything.
    void DestroyCollider(eng::Collider* c);
    void DestroyRigidbody(Rigidbody* rb);
    void AddJoint(Joint* j);
    void RemoveJoint(Joint* j);  // the joint goes (destroyed)
    void ParkJoint(Joint* j);    // the joint is disabled: out of the world, its state kept

    void Step(float dt);
    // See Physics::ReserveSimulation.
    void Reserve(int bodies, int joints);
    void SyncAll();
    // Before a query. With `lazy` (rays), members of deferred bodies that only moved are left
    // stale for SyncForRay; without, everything on the masked layers is current.
    void SyncMask(int mask, bool lazy = false);
    // Before a ray from `o` along `d` (unit) for `maxDist` metres: SyncMask, lazily, then the
    // stale members of every body the ray could reach brought current (their reach measured
    // again). Stale members left are out of the ray's reach; the ray skips them.
    void SyncForRay(int mask, eng::Vec3 o, eng::Vec3 d, float maxDist);
    // Cheap check that the collider's pose and shape fields did not change since its last sync;
    // `full` also looks at the layer, the trigger flag and meshes (the step's sync does).
    static bool Unchanged(const ColliderState* cs, bool full);
    static bool OnlyPoseChanged(const ColliderState* cs);
    void SceneUnloading() { unloading_ = true; }
    void SceneLoaded() { unloading_ = false; }
    void LayerMatrixChanged() { matrixDirty_ = true; }

    // Queries (world space, direction unit length).
    bool Raycast(eng::Vec3 o, eng::Vec3 d, float maxDist, int mask, bool triggers, RaycastHit* hit);
    int RaycastAll(eng::Vec3 o, eng::Vec3 d, float maxDist, int mask, bool triggers,
                   std::vector<RaycastHit>& out);
    bool SphereCast(eng::Vec3 o, float r, eng::Vec3 d, float maxDist, int mask, bool triggers,
                    RaycastHit* hit);
    int OverlapSphere(eng::Vec3 c, float r, int mask, bool triggers,
                      std::vector<eng::Collider*>* out);

    // Character controller support.
    eng::Vec3 ControllerMove(CharacterController* cc, eng::Vec3 delta, CollisionFlags* flags);

    // Rigidbody support.
    void ApplyImpulseAt(Rigidbody* rb, eng::Vec3 impulse, eng::Vec3 pos, bool velocityChange);
    void ApplyTorqueImpulse(Rigidbody* rb, eng::Vec3 torque, bool velocityChange);
    BodyState* BodyOf(const Rigidbody* rb) const;
    void SetSleeping(Rigidbody* rb, bool sleep);
    bool IsSleeping(const Rigidbody* rb) const;
    void IgnorePair(eng::Collider* a, eng::Collider* b, bool ignore);
    bool PairIgnored(const ColliderState* a, const ColliderState* b) const;
    void SetGravity(eng::Vec3 g);

    PhysicsSystem::Stats stats;

    // Bullet parts.
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    // Bullet's dynamic-tree broadphase: adding, removing and moving a body cost a tree walk, not
    // a sweep through every body on an axis, so crowds and pooled bullets stay cheap. Its node
    // churn is served by the recycling allocator. Queries use trees_ instead.
    static constexpr int kMaxBodies = 16384;
    std::unique_ptr<PairCache> pairCache;  // before the broadphase: it outlives it
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<Solver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    // Pairs the layer matrix, the ignore list or the bodies' kinds rule out never reach Bullet's
    // narrow phase; nor do trigger pairs whose report nobody on either side would hear (a
    // soldier's capsule on the ground, among the boxes).
    bool BodiesNeedPair(const BodyState* a, const BodyState* b) const;
    // Whether a trigger report about the body would reach a component that hears it.
    static bool Heard(const BodyState* b);

private:
    ColliderState* NewState(eng::Collider* c);
    void FreeState(ColliderState* cs);
    void Attach(ColliderState* cs);
    void Detach(ColliderState* cs);
    void Reattach(ColliderState* cs) { Detach(cs); Attach(cs); }
    Rigidbody* FindAttachRb(eng::Collider* c) const;
    BodyState* NewSingleBody(ColliderState* cs, BodyState::Kind kind, Rigidbody* owner);
    BodyState* NewRigidBody(Rigidbody* rb);
    void DestroyBody(BodyState* b);
    // Takes the body out of the world and the body lists; the caller owns it.
    std::unique_ptr<BodyState> UnlinkBody(BodyState* b);
    void LayerListRemove(ColliderState* cs);
    void UnparkCollider(ColliderState* cs);
    void ResetParkedRigid(BodyState* b);
    // Live colliders on `root`'s object and below, by id.
    void CollidersBelow(eng::Transform* root, std::vector<ColliderState*>& out);
    void AddToWorld(BodyState* b);
    bool MayFloat(const BodyState* b) const;
    void StepFloating(float dt);
    void RemoveFromWorld(BodyState* b);
    void RebuildCompound(BodyState* b);
    void PlaceBody(BodyState* b);  // world transform from `t` (+ COM), AABB
    // Re-reads a collider; true when something changed. `full`: see Unchanged.
    bool UpdateCollider(ColliderState* cs, bool force, bool full = true) {
        if (!force && Unchanged(cs, full)) return false;
        return UpdateSlow(cs, force);
    }
    bool UpdateSlow(ColliderState* cs, bool force);
    void RebuildShape(ColliderState* cs);
    void ComputeFrame(ColliderState* cs);
    void LayerListMove(ColliderState* cs, int newLayer);
    void SyncRigid(BodyState* b);
    // Marks the kinematic bodies Bullet need not hear about this step: their layers meet no
    // dynamic body and no trigger that is heard (nor, when they hear, any trigger), and they have
    // no joint. Those coming back get their Bullet copy caught up in this sync.
    void UpdateDeferral();
    void UpdateDeafTriggers();
    // Wakes sleeping dynamic bodies whose bounds touch the box (support moved or removed).
    void WakeAround(const btVector3& mn, const btVector3& mx);
    void FlushDirty();
    void PushRigid(BodyState* b, float dt);
    void WriteBack();
    void BuildJoints(float dt);
    void TakeRestPose(JointState* js);
    void DestroyJoint(JointState* js);
    void Contacts();
    void DeliverPending();
    void ExitPairsOf(ColliderState* cs);
    void Deliver(int kind, ColliderState* self, ColliderState* other, const eng::Collision* col);
    void DeliverTo(eng::GameObject* go, int kind, eng::Collider* other, const eng::Collision* col);

    // Colliders on `mask`'s layers whose bounds (grown by `ext`) the segment o + d * [0, limit]
    // meets; f(ColliderState*, float& limit) may shorten `limit` (closest-hit queries).
    template <class F> void VisitLayers(int mask, eng::Vec3 o, eng::Vec3 d, float limit, eng::Vec3 ext, F&& f);
    template <class F> void VisitBox(int mask, const btVector3& mn, const btVector3& mx, F&& f);
    bool ColliderPasses(const ColliderState* cs, int mask, bool triggers) const;
    bool RayCollider(const ColliderState* cs, eng::Vec3 o, eng::Vec3 d, float maxDist,
                     RaycastHit* hit) const;
    bool SphereOverlapsCollider(const ColliderState* cs, eng::Vec3 c, float r) const;
    bool SweepCollider(const ColliderState* cs, const btConvexShape* shape, const btTransform& from,
                       const btTransform& to, float* fraction, btVector3* normal,
                       btVector3* point) const;

    // Controller helpers.
    bool ControllerSweep(ColliderState* self, const btConvexShape* shape, btVector3 from,
                         btVector3 delta, float* dist, btVector3* normal, btVector3* point);
    void ControllerRecover(ColliderState* self, btVector3& pos);

    std::vector<std::unique_ptr<ColliderState>> colliders_;  // by id; null = free slot
    std::vector<uint32_t> freeIds_;
    std::vector<ColliderState*> layers_[32];
    // Query trees: one per layer, a leaf per collider with a shape (bounds grown by a margin, so
    // small moves do not touch the tree).
    btDbvt trees_[32];
    std::vector<const btDbvtNode*> stack_;
    void TreeInsert(ColliderState* cs);
    void TreeRemove(ColliderState* cs);
    void TreeUpdate(ColliderState* cs);
    uint32_t layerUsed_ = 0;  // bit per non-empty layer list
    // When SyncMask last re-read each layer: Transform::poseEpoch() and the frame.
    struct LayerSynced {
        uint64_t epoch = ~0ull, frame = ~0ull;
    };
    LayerSynced layerSynced_[32];
    uint32_t layersWithStale_ = 0;  // bit per layer holding stale members
    std::vector<std::unique_ptr<BodyState>> bodies_;
    std::vector<BodyState*> rigidOrder_;  // Rigid bodies, parents first
    bool rigidOrderDirty_ = false;
    std::vector<std::unique_ptr<JointState>> joints_;
    bool jointsDirty_ = false;

    struct Pair {
        uint64_t key;  // lower id << 32 | higher id
        uint32_t genA, genB;
        bool trigger;
        bool delivered;
    };
    std::vector<Pair> pairs_;       // sorted by key
    std::vector<uint64_t> touching_;  // scratch
    struct TouchInfo {
        uint64_t key;
        const btPersistentManifold* m;
        bool swapped;  // manifold body0 is the higher id
    };
    std::vector<TouchInfo> touchInfo_;
    struct Pending {
        int kind;  // 0 trigger enter, 1 trigger exit, 2 collision enter
        uint32_t a, b, genA, genB;
        eng::Collision colA, colB;
    };
    std::vector<Pending> pending_;
    std::vector<Pair> scratchPairs_;
    std::vector<std::pair<uint64_t, uint64_t>> ignoredPairs_;  // collider instance ids, low first
    std::vector<BodyState*> dirtyRigid_;
    std::vector<BodyState*> refreshQueue_;  // bodies with refreshProxy set
    void QueueRefresh(BodyState* b) {
        ++hearingVersion_;
        if (!b->refreshProxy) refreshQueue_.push_back(b);
        b->refreshProxy = true;
    }
    int bodiesInWorld_ = 0;
    // Bumped whenever who could hear a trigger may have changed (bodies in or out of the
    // world, layers, compound members); with the objects' hearing epoch it keys the deaf
    // trigger check, so a step without such changes skips it.
    uint64_t hearingVersion_ = 0;
    uint64_t deafCheckedVersion_ = ~0ull, deafCheckedEpoch_ = ~0ull;
    int deafTriggers_ = 0;  // in the world now
    int deferredBodies_ = 0;  // deferred in this step's UpdateDeferral
    bool unloading_ = false;
    bool matrixDirty_ = false;
    uint64_t hearingEpoch_ = 0;  // eng::GameObject::triggerHearingEpoch() at the last filter pass
    bool delivering_ = false;
    std::vector<ColliderState*> layerMoves_;
    std::vector<ColliderState*> ownedScratch_;  // Add/RemoveRigidbody
    std::vector<eng::Transform*> walkScratch_;  // CollidersBelow
    std::vector<Pair> exitScratch_;  // ExitPairsOf, used as a stack (callbacks may nest)
    std::vector<eng::Collider*> scratchColliders_;

    struct FilterCallback : btOverlapFilterCallback {
        PhysicsWorld* w;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } filter_;
};

inline void LocalsOf(const eng::Transform* t, float* out) {
    eng::Vec3 p = t->localPosition();
    eng::Quat r = t->localRotation();
    eng::Vec3 s = t->localScale();
    out[0] = p.x; out[1] = p.y; out[2] = p.z;
    out[3] = r.x; out[4] = r.y; out[5] = r.z; out[6] = r.w;
    out[7] = s.x; out[8] = s.y; out[9] = s.z;
}

ShapeSig MakeSig(const eng::Collider* c, int kind);
// Field by field (building a ShapeSig to compare stalls on store forwarding).
inline bool SigMatches(const eng::Collider* c, int kind, const ShapeSig& s) {
    if (c->center.x != s.f[0] || c->center.y != s.f[1] || c->center.z != s.f[2]) return false;
    switch (kind) {
        case 0: {
            auto* b = static_cast<const BoxCollider*>(c);
            return b->size.x == s.f[3] && b->size.y == s.f[4] && b->size.z == s.f[5];
        }
        case 1: return static_cast<const SphereCollider*>(c)->radius == s.f[3];
        case 2: {
            auto* k = static_cast<const CapsuleCollider*>(c);
            return k->radius == s.f[3] && k->height == s.f[4] && float(k->direction) == s.f[5];
        }
        case 4: {
            auto* k = static_cast<const CharacterController*>(c);
            return k->radius == s.f[3] && k->height == s.f[4];
        }
        default: return true;
    }
}


inline bool PhysicsWorld::Unchanged(const ColliderState* cs, bool full) {
    const eng::Collider* c = cs->c;
    if (!cs->stamp.Matches(cs->t)) return false;
    if (!SigMatches(c, int(c->kind_), cs->shapeSig)) return false;
    if (c->kind_ == eng::Collider::Kind::Mesh && static_cast<const MeshCollider*>(c)->meshVersion() != cs->meshVersion)
        return false;
    if (!full) return true;
    if (c->gameObject()->layer != cs->layer) return false;
    return c->isTrigger == cs->trigger || c->kind_ == eng::Collider::Kind::Controller;
}

// Everything but the pose as at the last sync (layer, trigger flag, shape fields, mesh).
inline bool PhysicsWorld::OnlyPoseChanged(const ColliderState* cs) {
    const eng::Collider* c = cs->c;
    if (!SigMatches(c, int(c->kind_), cs->shapeSig)) return false;
    if (c->kind_ == eng::Collider::Kind::Mesh && static_cast<const MeshCollider*>(c)->meshVersion() != cs->meshVersion)
        return false;
    if (c->gameObject()->layer != cs->layer) return false;
    return c->isTrigger == cs->trigger || c->kind_ == eng::Collider::Kind::Controller;
}

template <class F>
void PhysicsWorld::VisitLayers(int mask, eng::Vec3 o, eng::Vec3 d, float limit, eng::Vec3 ext, F&& f) {
    const float od[3] = {o.x, o.y, o.z};
    float inv[3];
    for (int i = 0; i < 3; ++i) inv[i] = detail::InverseAxis(d[i]);
    uint32_t m = uint32_t(mask) & layerUsed_;
    while (m) {
        int l = __builtin_ctz(m);
        m &= m - 1;
        const btDbvtNode* root = trees_[l].m_root;
        if (!root) continue;
        stack_.clear();
        stack_.push_back(root);
        while (!stack_.empty()) {
            const btDbvtNode* n = stack_.back();
            stack_.pop_back();
            // The segment against the node's bounds grown by ext.
            const btVector3& mn = n->volume.Mins();
            const btVector3& mx = n->volume.Maxs();
            const float lo[3] = {float(mn[0]) - ext[0], float(mn[1]) - ext[1], float(mn[2]) - ext[2]};
            const float hi[3] = {float(mx[0]) + ext[0], float(mx[1]) + ext[1], float(mx[2]) + ext[2]};
            float t0 = 0, t1 = limit;
            if (!detail::SlabWalk(od, inv, lo, hi, t0, t1)) continue;
            if (n->isleaf()) {
                f(static_cast<ColliderState*>(n->data), limit);
            } else {
                stack_.push_back(n->childs[0]);
                stack_.push_back(n->childs[1]);
            }
        }
    }
}

template <class F>
void PhysicsWorld::VisitBox(int mask, const btVector3& mn, const btVector3& mx, F&& f) {
    uint32_t m = uint32_t(mask) & layerUsed_;
    while (m) {
        int l = __builtin_ctz(m);
        m &= m - 1;
        const btDbvtNode* root = trees_[l].m_root;
        if (!root) continue;
        stack_.clear();
        stack_.push_back(root);
        while (!stack_.empty()) {
            const btDbvtNode* n = stack_.back();
            stack_.pop_back();
            const btVector3& a = n->volume.Mins();
            const btVector3& b = n->volume.Maxs();
            if (a.x() > mx.x() || b.x() < mn.x() || a.y() > mx.y() || b.y() < mn.y() || a.z() > mx.z() || b.z() < mn.z())
                continue;
            if (n->isleaf()) {
                f(static_cast<ColliderState*>(n->data));
            } else {
                stack_.push_back(n->childs[0]);
                stack_.push_back(n->childs[1]);
            }
        }
    }
}

// Layer matrix, process-wide (a project setting).
bool LayersCollide(int a, int b);
int CollisionMaskOf(int layer);



}  // namespace phys
