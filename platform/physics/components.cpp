// The physics components' own methods, the system and type registration.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"
#include "platform/physics/detail/physics_world.h"
#include "platform/physics/register.h"

namespace eng {

using phys::PhysicsSystem;

Collider::~Collider() {
    if (state_)
        if (auto* s = PhysicsSystem::Current()) s->world().DestroyCollider(this);
}

void Collider::OnEnable() {
    if (auto* s = PhysicsSystem::Current()) s->world().AddCollider(this);
}

void Collider::OnDisable() {
    if (auto* s = PhysicsSystem::Current()) s->world().RemoveCollider(this);
}

phys::Rigidbody* Collider::attachedRigidbody() const {
    if (!state_ || !state_->body) return nullptr;
    auto* b = state_->body;
    if (b->kind == phys::BodyState::Kind::Rigid || b->kind == phys::BodyState::Kind::Trigger) return b->rb;
    return nullptr;
}

namespace {
// A deferred kinematic body's members follow it only when queried: bring this one's layer up.
void Freshen(const phys::ColliderState* cs) {
    if (cs && !cs->parked && cs->body && cs->body->deferred)
        if (auto* s = phys::PhysicsSystem::Current()) s->world().SyncMask(1 << (cs->layer & 31));
}
}  // namespace

void Collider::GetBounds(Vec3* min, Vec3* max) const {
    Freshen(state_);
    if (!state_ || state_->parked || !state_->shape) {
        Vec3 p = transform()->position();
        *min = *max = p;
        return;
    }
    *min = phys::V(state_->aabbMin);
    *max = phys::V(state_->aabbMax);
}

Vec3 Collider::ClosestPoint(Vec3 p) const {
    Freshen(state_);
    const phys::ColliderState* cs = state_;
    if (!cs || cs->parked || !cs->shape) return p;
    switch (kind_) {
        case Kind::Box: {
            Vec3 l = cs->rot.Inverse() * (p - cs->pos);
            Vec3 h = cs->halfExtents;
            Vec3 q{std::clamp(l.x, -h.x, h.x), std::clamp(l.y, -h.y, h.y), std::clamp(l.z, -h.z, h.z)};
            return cs->pos + cs->rot * q;
        }
        case Kind::Sphere: {
            Vec3 d = p - cs->pos;
            if (d.SqrMagnitude() <= cs->radius * cs->radius) return p;
            return cs->pos + d.Normalized() * cs->radius;
        }
        case Kind::Capsule:
        case Kind::Controller: {
            Vec3 ax = cs->rot * (cs->axis == 0 ? Vec3{1, 0, 0} : cs->axis == 2 ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
            Vec3 a = cs->pos - ax * cs->halfSegment, b = cs->pos + ax * cs->halfSegment;
            Vec3 ab = b - a;
            float l2 = ab.SqrMagnitude();
            Vec3 q = l2 > 1e-12f ? a + ab * std::clamp(Vec3::Dot(p - a, ab) / l2, 0.f, 1.f) : a;
            Vec3 d = p - q;
            if (d.SqrMagnitude() <= cs->radius * cs->radius) return p;
            return q + d.Normalized() * cs->radius;
        }
        case Kind::Mesh: {
            // Nearest point of the bounds: meshes are level geometry, this is only a hint.
            Vec3 mn = phys::V(cs->aabbMin), mx = phys::V(cs->aabbMax);
            return {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y), std::clamp(p.z, mn.z, mx.z)};
        }
    }
    return p;
}

}  // namespace eng

namespace phys {

// ---- mesh collider ----

void MeshCollider::SetMesh(std::vector<Vec3> verts, std::vector<int> tris) {
    vertices = std::move(verts);
    triangles = std::move(tris);
    MarkMeshChanged();
}

void MeshCollider::AddBox(Vec3 c, Vec3 size, Quat rotation) {
    boxes.push_back({c, size, rotation});
    MarkMeshChanged();
}

void MeshCollider::CollectTriangles(std::vector<Vec3>& verts, std::vector<int>& tris) const {
    int base = int(verts.size());
    verts.insert(verts.end(), vertices.begin(), vertices.end());
    for (int i : triangles) tris.push_back(base + i);
    for (const MeshBox& b : boxes) AppendBoxTriangles(b.center, b.size, b.rotation, verts, tris);
}

// ---- rigidbody ----

namespace {
PhysicsWorld* W() {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s ? &s->world() : nullptr;
}
}  // namespace

Rigidbody::~Rigidbody() {
    if (state_ || parked_)
        if (auto* w = W()) w->DestroyRigidbody(this);
}
void Rigidbody::OnEnable() {
    if (auto* w = W()) w->AddRigidbody(this);
}
void Rigidbody::OnDisable() {
    if (auto* w = W()) w->RemoveRigidbody(this);
}

void Rigidbody::setFreezeRotation(bool f) {
    int c = int(constraints);
    constraints = RigidbodyConstraints(f ? (c | 112) : (c & ~112));
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (!std::isfinite(force.x + force.y + force.z)) {
        eng::Log::Warningf("AddForce with a non-finite force on %s ignored", transform()->Path().c_str());
        return;
    }
    float m = std::max(mass, 1e-6f);
    switch (mode) {
        case ForceMode::Force: pendingForce_ += force; break;
        case ForceMode::Acceleration: pendingForce_ += force * m; break;
        case ForceMode::Impulse:
            if (!isKinematic) velocity += force / m;
            break;
        case ForceMode::VelocityChange:
            if (!isKinematic) velocity += force;
            break;
    }
}

void Rigidbody::AddRelativeForce(Vec3 force, ForceMode mode) { AddForce(transform()->rotation() * force, mode); }

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (!std::isfinite(torque.x + torque.y + torque.z)) return;
    switch (mode) {
        case ForceMode::Force: pendingTorque_ += torque; break;
        case ForceMode::Acceleration: pendingAngAccel_ += torque; break;
        case ForceMode::Impulse:
        case ForceMode::VelocityChange:
            if (auto* w = W()) w->ApplyTorqueImpulse(this, torque, mode == ForceMode::VelocityChange);
            else if (mode == ForceMode::VelocityChange) angularVelocity += torque;
            break;
    }
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
    if (!std::isfinite(force.x + force.y + force.z)) return;
    Vec3 com = worldCenterOfMass();
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: {
            Vec3 f = mode == ForceMode::Acceleration ? force * std::max(mass, 1e-6f) : force;
            pendingForce_ += f;
            pendingTorque_ += Vec3::Cross(position - com, f);
            break;
        }
        case ForceMode::Impulse:
        case ForceMode::VelocityChange:
            if (isKinematic) break;
            if (auto* w = W()) w->ApplyImpulseAt(this, force, position, mode == ForceMode::VelocityChange);
            else velocity += mode == ForceMode::Impulse ? force / std::max(mass, 1e-6f) : force;
            break;
    }
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
    Vec3 com = worldCenterOfMass();
    Vec3 center = position - Vec3{0, upwardsModifier, 0};
    Vec3 d = com - center;
    float dist = d.Magnitude();
    if (radius > 0 && dist > radius) return;
    float falloff = radius > 0 ? 1.f - dist / radius : 1.f;
    Vec3 dir = dist > 1e-5f ? d / dist : Vec3{0, 1, 0};
    AddForceAtPosition(dir * (force * falloff), com, mode);
}

void Rigidbody::MovePosition(Vec3 p) {
    hasMoveTarget_ = true;
    movePosition_ = p;
}
void Rigidbody::MoveRotation(Quat q) {
    hasMoveRotation_ = true;
    moveRotation_ = q.Normalized();
}
Vec3 Rigidbody::position() const { return transform()->position(); }
Quat Rigidbody::rotation() const { return transform()->rotation(); }
Vec3 Rigidbody::worldCenterOfMass() const {
    if (state_) return transform()->position() + transform()->rotation() * V(state_->comOffset);
    return transform()->position();
}
bool Rigidbody::IsSleeping() const {
    auto* w = W();
    return w && w->IsSleeping(this);
}
void Rigidbody::Sleep() {
    if (auto* w = W()) w->SetSleeping(this, true);
}
void Rigidbody::WakeUp() {
    if (auto* w = W()) w->SetSleeping(this, false);
}

// ---- joints ----

Joint::~Joint() {
    if (state_)
        if (auto* w = W()) w->RemoveJoint(this);
}
void Joint::OnEnable() {
    if (!GetComponent<Rigidbody>())
        eng::Log::Warningf("joint on %s has no Rigidbody on its object; it does nothing", transform()->Path().c_str());
    if (auto* w = W()) w->AddJoint(this);
}
void Joint::OnDisable() {
    if (auto* w = W()) w->ParkJoint(this);
}

// ---- the system ----

namespace {
PhysicsSystem* gCurrent = nullptr;
std::atomic<uint64_t> gBulletAllocs{0};

// Bullet allocates and frees small blocks all the time while bodies meet and part (pair
// caches, compound child algorithms, tree nodes), so its blocks are recycled by size class
// instead of going back to malloc: once a level has reached its busiest moment, physics takes
// nothing more from the heap. Each block carries a header with a tag and its class; blocks
// without the tag (from before the hook, or too big for a class) go straight to free().
constexpr int kRecycleClasses = 10;  // 32 bytes .. 16 KiB; bigger blocks (growing arrays) go back to malloc
constexpr uint64_t kRecycleTag = 0xC0B7A11C5EED0000ull;
struct alignas(16) BlockHeader {
    uint64_t tag;  // kRecycleTag | class
    uint64_t pad;
};
struct FreeBlock { FreeBlock* next; };
struct Recycler {
    std::mutex m;
    FreeBlock* lists[kRecycleClasses] = {};
};
Recycler& TheRecycler() {
    static Recycler* r = new Recycler;  // never destroyed: Bullet may free during exit
    return *r;
}
int RecycleClass(size_t n) {
    size_t c = 32;
    for (int i = 0; i < kRecycleClasses; ++i, c <<= 1)
        if (n <= c) return i;
    return -1;
}
// Small blocks come in slabs of up to 64 (about 8 KiB), so the odd body settling into the
// broadphase's fixed tree after a level's warm-up finds a spare instead of reaching the heap.
// Puts the slab's blocks on the class's free list, all but the first when `takeOne` (returned).
void* NewSlab(int c, bool takeOne) {
    const size_t stride = sizeof(BlockHeader) + (size_t(32) << c);
    const size_t count = std::clamp<size_t>(8192 / stride, 1, 64);
    auto* slab = static_cast<char*>(std::malloc(stride * count));
    if (!slab) return nullptr;
    for (size_t i = 0; i < count; ++i) reinterpret_cast<BlockHeader*>(slab + i * stride)->tag = kRecycleTag | uint64_t(c);
    {
        Recycler& r = TheRecycler();
        std::lock_guard<std::mutex> lock(r.m);
        for (size_t i = count; i-- > (takeOne ? 1 : 0);) {
            auto* f = reinterpret_cast<FreeBlock*>(reinterpret_cast<BlockHeader*>(slab + i * stride) + 1);
            f->next = r.lists[c];
            r.lists[c] = f;
        }
    }
    return takeOne ? reinterpret_cast<BlockHeader*>(slab) + 1 : nullptr;
}
void* CountingAlloc(size_t n) {
    int c = RecycleClass(n);
    if (c >= 0) {
        Recycler& r = TheRecycler();
        std::lock_guard<std::mutex> lock(r.m);
        if (FreeBlock* f = r.lists[c]) {
            r.lists[c] = f->next;
            return f;
        }
    }
    gBulletAllocs.fetch_add(1, std::memory_order_relaxed);
    if (c < 0) {
        auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + n));
        if (!h) return nullptr;
        h->tag = kRecycleTag | 0xFFFF;
        return h + 1;
    }
    return NewSlab(c, true);
}
void CountingFree(void* p) {
    if (!p) return;
    auto* h = static_cast<BlockHeader*>(p) - 1;
    if ((h->tag & ~0xFFFFull) != kRecycleTag) {
        std::free(p);  // a plain malloc block from before the hook
        return;
    }
    uint64_t c = h->tag & 0xFFFF;
    if (c >= uint64_t(kRecycleClasses)) {
        std::free(h);
        return;
    }
    Recycler& r = TheRecycler();
    std::lock_guard<std::mutex> lock(r.m);
    auto* f = static_cast<FreeBlock*>(p);
    f->next = r.lists[c];
    r.lists[c] = f;
}
// Installed before the first world is made.
bool InstallCounter() {
    btAlignedAllocSetCustom(CountingAlloc, CountingFree);
    return true;
}
}  // namespace

void Physics::ReserveLibraryBlocks() {
    // Spares in every class up to 1 KiB for the arrays and algorithms of pairs that meet for
    // the first time at the busiest moment: most of all the smallest (a pair's manifold list),
    // a slab's worth of the larger ones; about 220 KiB in all.
    for (int c = 0; c < kRecycleClasses && (size_t(32) << c) <= 1024; ++c) {
        const size_t want = c == 0 ? 1024 : c < 3 ? 256 : 64;
        for (;;) {
            size_t spare = 0;
            {
                Recycler& r = TheRecycler();
                std::lock_guard<std::mutex> lock(r.m);
                for (FreeBlock* f = r.lists[c]; f && spare < want; f = f->next) ++spare;
            }
            if (spare >= want) break;
            gBulletAllocs.fetch_add(1, std::memory_order_relaxed);
            NewSlab(c, false);
        }
    }
}

uint64_t Physics::LibraryAllocations() { return gBulletAllocs.load(std::memory_order_relaxed); }

PhysicsSystem::PhysicsSystem() {
    static bool counting = InstallCounter();
    (void)counting;
    world_ = new PhysicsWorld();
    assert(!gCurrent && "one PhysicsSystem at a time");
    gCurrent = this;
    // Objects made before the system (a test, a late start-up) join now.
    if (eng::World::Exists()) {
        auto& w = eng::World::Get();
        for (Rigidbody* rb : w.FindObjectsOfType<Rigidbody>())
            if (rb->isActiveAndEnabled()) world_->AddRigidbody(rb);
        for (eng::Collider* c : w.FindObjectsOfType<eng::Collider>())
            if (c->isActiveAndEnabled()) world_->AddCollider(c);
        for (Joint* j : w.FindObjectsOfType<Joint>())
            if (j->isActiveAndEnabled()) world_->AddJoint(j);
    }
}

PhysicsSystem::~PhysicsSystem() {
    delete world_;
    if (gCurrent == this) gCurrent = nullptr;
}

PhysicsSystem* PhysicsSystem::Current() { return gCurrent; }
void PhysicsSystem::PhysicsStep(float dt) { world_->Step(dt); }
void PhysicsSystem::SceneUnloading() { world_->SceneUnloading(); }
void PhysicsSystem::SceneLoaded(const std::string&, const nlohmann::json&) { world_->SceneLoaded(); }
const PhysicsSystem::Stats& PhysicsSystem::stats() const { return world_->stats; }

// ---- registration ----

void RegisterPhysicsTypes() {
    using eng::Registry;
    if (Registry::Find("BoxCollider")) return;
    Registry::RegisterComponent<BoxCollider>("BoxCollider");
    Registry::RegisterComponent<SphereCollider>("SphereCollider");
    Registry::RegisterComponent<CapsuleCollider>("CapsuleCollider");
    Registry::RegisterComponent<MeshCollider>("MeshCollider");
    Registry::RegisterComponent<CharacterController>("CharacterController");
    Registry::RegisterComponent<Rigidbody>("Rigidbody");
    Registry::RegisterComponent<FixedJoint>("FixedJoint");
    Registry::RegisterComponent<HingeJoint>("HingeJoint");
    Registry::RegisterComponent<CharacterJoint>("CharacterJoint");
    Registry::RegisterComponent<Ragdoll>("Ragdoll");
}

}  // namespace phys
