// The Bullet world behind the physics components: bodies, syncing, the step, contact reports.
#include "platform/physics/detail/physics_world.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

namespace phys {

using eng::Quat;
using eng::Vec3;

// ---- layer matrix ----

namespace {
uint32_t gIgnoreMask[32] = {};  // bit j of entry i: layers i and j do not collide
Vec3 gGravity{0, -9.81f, 0};
}  // namespace

bool LayersCollide(int a, int b) { return !(gIgnoreMask[a & 31] & (1u << (b & 31))); }
int CollisionMaskOf(int layer) { return int(~gIgnoreMask[layer & 31]); }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    assert(a >= 0 && a < 32 && b >= 0 && b < 32 && "layers are 0..31");
    if (ignore) {
        gIgnoreMask[a] |= 1u << b;
        gIgnoreMask[b] |= 1u << a;
    } else {
        gIgnoreMask[a] &= ~(1u << b);
        gIgnoreMask[b] &= ~(1u << a);
    }
    if (auto* s = PhysicsSystem::Current()) s->world().LayerMatrixChanged();
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    assert(a >= 0 && a < 32 && b >= 0 && b < 32 && "layers are 0..31");
    return !LayersCollide(a, b);
}
void Physics::ResetLayerCollisions() {
    std::memset(gIgnoreMask, 0, sizeof gIgnoreMask);
    if (auto* s = PhysicsSystem::Current()) s->world().LayerMatrixChanged();
}
Vec3 Physics::gravity() { return gGravity; }
void Physics::setGravity(Vec3 g) {
    gGravity = g;
    if (auto* s = PhysicsSystem::Current()) s->world().SetGravity(g);
}
void Physics::SyncTransforms() {
    if (auto* s = PhysicsSystem::Current()) s->world().SyncAll();
}
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b) return;
    if (auto* s = PhysicsSystem::Current()) s->world().IgnorePair(a, b, ignore);
}

// ---- box triangles ----

void AppendBoxTriangles(Vec3 c, Vec3 size, Quat rot, std::vector<Vec3>& verts, std::vector<int>& tris) {
    Vec3 h = size * 0.5f;
    int base = int(verts.size());
    for (int i = 0; i < 8; ++i) {
        Vec3 l{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        verts.push_back(c + rot * l);
    }
    // Quads per face by corner bits; winding fixed below by the face normal.
    static const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                    {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    static const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        int q[4] = {faces[f][0], faces[f][1], faces[f][2], faces[f][3]};
        auto local = [&](int i) { return Vec3{(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f}; };
        Vec3 n = Vec3::Cross(local(q[1]) - local(q[0]), local(q[2]) - local(q[0]));
        if (Vec3::Dot(n, normals[f]) < 0) std::swap(q[1], q[3]);
        tris.insert(tris.end(), {base + q[0], base + q[1], base + q[2], base + q[0], base + q[2], base + q[3]});
    }
}

// ---- signatures ----


void PoseSig::Take(const eng::Transform* t) {
    depth = 0;
    const eng::Transform* cur = t;
    while (cur && depth < kDepth) {
        chain[depth] = cur;
        LocalsOf(cur, v[depth]);
        ++depth;
        cur = cur->parent();
    }
    restVersions = 0;
    for (; cur; cur = cur->parent()) restVersions += cur->version() + 1;
}

bool PoseSig::Changed(const eng::Transform* t) const {
    const eng::Transform* cur = t;
    for (int i = 0; i < depth; ++i) {
        if (cur != chain[i]) return true;
        // Value by value: copying to the stack and comparing with memcmp stalls.
        const float* w = v[i];
        Vec3 p = cur->localPosition();
        Quat r = cur->localRotation();
        Vec3 s = cur->localScale();
        bool diff = (p.x != w[0]) | (p.y != w[1]) | (p.z != w[2]) | (r.x != w[3]) | (r.y != w[4]) | (r.z != w[5]) |
                    (r.w != w[6]) | (s.x != w[7]) | (s.y != w[8]) | (s.z != w[9]);
        if (diff) return true;
        cur = cur->parent();
    }
    if (depth < kDepth) return cur != nullptr;
    uint64_t rest = 0;
    for (; cur; cur = cur->parent()) rest += cur->version() + 1;
    return rest != restVersions;
}

bool ShapeSig::operator==(const ShapeSig& o) const { return std::memcmp(f, o.f, sizeof f) == 0; }

ShapeSig MakeSig(const eng::Collider* c, int kind) {
    ShapeSig s;
    s.f[0] = c->center.x; s.f[1] = c->center.y; s.f[2] = c->center.z;
    switch (kind) {
        case 0: {
            auto* b = static_cast<const BoxCollider*>(c);
            s.f[3] = b->size.x; s.f[4] = b->size.y; s.f[5] = b->size.z;
            break;
        }
        case 1: s.f[3] = static_cast<const SphereCollider*>(c)->radius; break;
        case 2: {
            auto* k = static_cast<const CapsuleCollider*>(c);
            s.f[3] = k->radius; s.f[4] = k->height; s.f[5] = float(k->direction);
            break;
        }
        case 4: {
            auto* k = static_cast<const CharacterController*>(c);
            s.f[3] = k->radius; s.f[4] = k->height;
            break;
        }
        default: break;
    }
    return s;
}


namespace {
// A collider's pose is judged by its stamp alone (versions up its parents).
void TakePose(ColliderState* cs) { cs->stamp.Take(cs->t); }
// A rigidbody's pose: versions first (cheap), then values, so that game code rewriting the
// same pose does not count as a move (it would wake a sleeping body).
void TakeBodyPose(BodyState* b) {
    b->bodyPose.Take(b->t);
    b->bodyStamp.Take(b->t);
}
bool BodyMoved(const BodyState* b) { return !b->bodyStamp.Matches(b->t) && b->bodyPose.Changed(b->t); }
// Bullet recomputes the bounds of every active object at the start of its step, so only
// sleeping and static ones need their broadphase bounds refreshed by hand.
void RefreshBounds(btCollisionWorld* w, btCollisionObject* o) {
    if (!o->isActive()) w->updateSingleAabb(o);
}
constexpr float kTreeMargin = 0.1f;  // metres of slack in the query trees' bounds
constexpr float kBroadphaseMargin = 0.15f;     // metres of slack in the broadphase leaves
constexpr float kBroadphasePrediction = 0.5f;  // leaves stretched along the motion, in half-extents
}  // namespace

void PhysicsWorld::TreeInsert(ColliderState* cs) {
    btDbvtVolume v = btDbvtVolume::FromMM(cs->aabbMin - btVector3(kTreeMargin, kTreeMargin, kTreeMargin),
                                          cs->aabbMax + btVector3(kTreeMargin, kTreeMargin, kTreeMargin));
    cs->leaf = trees_[cs->layer].insert(v, cs);
}
void PhysicsWorld::TreeRemove(ColliderState* cs) {
    if (!cs->leaf) return;
    trees_[cs->layer].remove(cs->leaf);
    cs->leaf = nullptr;
}
void PhysicsWorld::TreeUpdate(ColliderState* cs) {
    if (!cs->shape) {
        TreeRemove(cs);
        return;
    }
    if (!cs->leaf) {
        TreeInsert(cs);
        return;
    }
    btDbvtVolume v = btDbvtVolume::FromMM(cs->aabbMin, cs->aabbMax);
    trees_[cs->layer].update(cs->leaf, v, kTreeMargin);
}

bool BodyState::dynamic() const {
    return kind == Kind::Rigid && obj && !obj->isStaticOrKinematicObject();
}
bool BodyState::moving() const {
    return kind == Kind::Rigid || kind == Kind::Controller || (kind == Kind::Trigger && rb);
}

// ---- construction ----

namespace {
// Solid static bodies (the ground, buildings) pair with nearly everything that moves and
// seldom leave, so they keep no partner list; one leaving falls back to Bullet's walk over all
// pairs. Every other body (triggers too: a pooled tracer's trigger comes and goes) keeps one.
std::vector<btBroadphaseProxy*>* PartnersOf(btBroadphaseProxy* p) {
    auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
    auto* b = static_cast<BodyState*>(o->getUserPointer());
    return b && b->kind != BodyState::Kind::Static ? &b->partners : nullptr;
}
void Unlink(std::vector<btBroadphaseProxy*>* list, btBroadphaseProxy* p) {
    if (!list) return;
    for (size_t i = list->size(); i-- > 0;)  // newest first: short-lived pairs end soonest
        if ((*list)[i] == p) {
            (*list)[i] = list->back();
            list->pop_back();
            return;
        }
}
}  // namespace

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (pair && getNumOverlappingPairs() != before) {
        if (auto* la = PartnersOf(a)) la->push_back(b);
        if (auto* lb = PartnersOf(b)) lb->push_back(a);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* d) {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, d);
    if (getNumOverlappingPairs() != before) {
        Unlink(PartnersOf(a), b);
        Unlink(PartnersOf(b), a);
    }
    return info;
}

void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* p, btDispatcher* d) {
    auto* list = PartnersOf(p);
    if (!list) {
        btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(p, d);
        return;
    }
    while (!list->empty()) {
        const size_t n = list->size();
        removeOverlappingPair(p, list->back(), d);
        if (list->size() == n) list->pop_back();  // not in the cache after all: do not spin
    }
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* p, btDispatcher* d) {
    auto* list = PartnersOf(p);
    if (!list) {
        btHashedOverlappingPairCache::cleanProxyFromPairs(p, d);
        return;
    }
    for (btBroadphaseProxy* q : *list)
        if (btBroadphasePair* pair = findPair(p, q)) cleanOverlappingPair(*pair, d);
}

bool PhysicsWorld::FilterCallback::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* a = static_cast<BodyState*>(o0->getUserPointer());
    auto* b = static_cast<BodyState*>(o1->getUserPointer());
    if (!a || !b) return false;
    return w->BodiesNeedPair(a, b);
}

PhysicsWorld::PhysicsWorld() {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    {
        // Fatter leaves: a walking, animated body leaves its leaf (and costs a tree walk for new
        // pairs) every few steps instead of every step; the price is a few more near-miss pairs.
        gDbvtMargin = kBroadphaseMargin;
        pairCache = std::make_unique<PairCache>();
        auto bp = std::make_unique<btDbvtBroadphase>(pairCache.get());
        bp->setVelocityPrediction(kBroadphasePrediction);
        broadphase = std::move(bp);
    }
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(B(gGravity));
    // Static and moved-by-transform objects get their bounds from us, not from every step.
    world->setForceUpdateAllAabbs(false);
    filter_.w = this;
    world->getPairCache()->setOverlapFilterCallback(&filter_);
    colliders_.emplace_back();  // id 0 is never used
    // Contact bookkeeping sized for a busy level up front, so a crowd's first big brawl does
    // not grow these in the middle of a step.
    pairs_.reserve(1024);
    scratchPairs_.reserve(1024);
    touching_.reserve(1024);
    touchInfo_.reserve(1024);
    pending_.reserve(256);
    exitScratch_.reserve(256);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& js : joints_)
        if (js) {
            if (js->c) world->removeConstraint(js->c.get());
            js->j->state_ = nullptr;
        }
    joints_.clear();
    for (auto& b : bodies_) {
        if (b->inWorld) RemoveFromWorld(b.get());
        if (b->kind == BodyState::Kind::Rigid && b->rb) {
            b->rb->state_ = nullptr;
            b->rb->parked_ = nullptr;
        }
    }
    for (auto& cs : colliders_)
        if (cs) cs->c->state_ = nullptr;
    bodies_.clear();
    colliders_.clear();
    world.reset();
}

void PhysicsWorld::SetGravity(Vec3 g) {
    world->setGravity(B(g));
    for (BodyState* b : rigidOrder_) {
        auto* body = static_cast<btRigidBody*>(b->obj.get());
        if (!(body->getFlags() & BT_DISABLE_WORLD_GRAVITY)) body->setGravity(B(g));
        body->activate();
    }
}

// ---- collider states ----

namespace {
// Bumped whenever a state starts or stops being live, so queued events and pairs that name an
// older life of a slot are dropped.
uint32_t gGenCounter = 1;
}  // namespace

ColliderState* PhysicsWorld::NewState(eng::Collider* c) {
    uint32_t id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = uint32_t(colliders_.size());
        colliders_.emplace_back();
    }
    auto cs = std::make_unique<ColliderState>();
    cs->c = c;
    cs->id = id;
    cs->gen = gGenCounter++;
    ColliderState* raw = cs.get();
    colliders_[id] = std::move(cs);
    return raw;
}

void PhysicsWorld::FreeState(ColliderState* cs) {
    TreeRemove(cs);
    LayerListRemove(cs);
    uint32_t id = cs->id;
    colliders_[id].reset();
    freeIds_.push_back(id);
}

void PhysicsWorld::LayerListRemove(ColliderState* cs) {
    if (cs->layerSlot < 0) return;
    auto& list = layers_[cs->layer];
    ColliderState* last = list.back();
    list[size_t(cs->layerSlot)] = last;
    last->layerSlot = cs->layerSlot;
    list.pop_back();
    if (list.empty()) layerUsed_ &= ~(1u << cs->layer);
    cs->layerSlot = -1;
}

void PhysicsWorld::LayerListMove(ColliderState* cs, int newLayer) {
    bool inTree = cs->leaf != nullptr;
    TreeRemove(cs);
    LayerListRemove(cs);
    cs->layer = newLayer & 31;
    cs->layerSlot = int(layers_[cs->layer].size());
    layers_[cs->layer].push_back(cs);
    layerUsed_ |= 1u << cs->layer;
    layerSynced_[cs->layer] = {};
    if (inTree) TreeInsert(cs);
}

void PhysicsWorld::AddCollider(eng::Collider* c) {
    if (ColliderState* old = c->state_) {
        if (old->parked) UnparkCollider(old);
        return;
    }
    ColliderState* cs = NewState(c);
    c->state_ = cs;
    cs->t = c->transform();
    cs->layer = 0;
    cs->layerSlot = -1;
    LayerListMove(cs, c->gameObject()->layer);
    cs->trigger = c->kind_ != eng::Collider::Kind::Controller && c->isTrigger;
    cs->shapeSig = MakeSig(c, int(c->kind_));
    TakePose(cs);
    ComputeFrame(cs);
    RebuildShape(cs);
    TreeUpdate(cs);
    Attach(cs);
}

void PhysicsWorld::UnparkCollider(ColliderState* cs) {
    eng::Collider* c = cs->c;
    cs->parked = false;
    cs->gen = gGenCounter++;
    cs->t = c->transform();
    LayerListMove(cs, c->gameObject()->layer);
    cs->trigger = c->kind_ != eng::Collider::Kind::Controller && c->isTrigger;
    cs->shapeSig = MakeSig(c, int(c->kind_));
    Vec3 oldHalf = cs->halfExtents;
    float oldR = cs->radius, oldSeg = cs->halfSegment;
    int oldAxis = cs->axis;
    TakePose(cs);
    ComputeFrame(cs);
    bool meshCh = c->kind_ == eng::Collider::Kind::Mesh && static_cast<MeshCollider*>(c)->meshVersion() != cs->meshVersion;
    if (!cs->shape || meshCh || oldHalf != cs->halfExtents || oldR != cs->radius || oldSeg != cs->halfSegment ||
        oldAxis != cs->axis)
        RebuildShape(cs);
    else
        TreeUpdate(cs);
    Attach(cs);
}

void PhysicsWorld::RemoveCollider(eng::Collider* c) {
    ColliderState* cs = c->state_;
    if (!cs || cs->parked) return;
    ExitPairsOf(cs);
    if (c->state_ != cs || cs->parked) return;  // an exit callback destroyed or disabled it
    Detach(cs);
    TreeRemove(cs);
    LayerListRemove(cs);
    cs->parked = true;
    cs->gen = gGenCounter++;
}

void PhysicsWorld::DestroyCollider(eng::Collider* c) {
    ColliderState* cs = c->state_;
    if (!cs) return;
    if (!cs->parked) {
        ExitPairsOf(cs);
        if (c->state_ != cs) return;
        Detach(cs);
    }
    c->state_ = nullptr;
    FreeState(cs);
}

Rigidbody* PhysicsWorld::FindAttachRb(eng::Collider* c) const {
    for (eng::Transform* t = c->transform(); t; t = t->parent())
        for (auto& comp : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->state_) return rb;
    return nullptr;
}

void PhysicsWorld::ComputeFrame(ColliderState* cs) {
    eng::Collider* c = cs->c;
    eng::Transform* t = c->transform();
    using K = eng::Collider::Kind;
    Vec3 s;
    t->WorldPose(c->kind_ == K::Mesh ? Vec3{} : c->center, &cs->pos, &cs->rot, &s);
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    if (c->kind_ == K::Controller) cs->rot = Quat{};
    switch (c->kind_) {
        case K::Box: {
            Vec3 sz = static_cast<BoxCollider*>(c)->size;
            cs->halfExtents = {std::fabs(sz.x) * s.x * 0.5f, std::fabs(sz.y) * s.y * 0.5f, std::fabs(sz.z) * s.z * 0.5f};
            break;
        }
        case K::Sphere:
            cs->radius = std::fabs(static_cast<SphereCollider*>(c)->radius) * std::max({s.x, s.y, s.z});
            break;
        case K::Capsule: {
            auto* k = static_cast<CapsuleCollider*>(c);
            int ax = std::clamp(k->direction, 0, 2);
            float other = ax == 0 ? std::max(s.y, s.z) : ax == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            cs->axis = ax;
            cs->radius = std::fabs(k->radius) * other;
            cs->halfSegment = std::max(0.f, std::fabs(k->height) * s[ax] * 0.5f - cs->radius);
            break;
        }
        case K::Controller: {
            auto* k = static_cast<CharacterController*>(c);
            cs->axis = 1;
            cs->radius = std::fabs(k->radius) * std::max(s.x, s.z);
            cs->halfSegment = std::max(0.f, std::fabs(k->height) * s.y * 0.5f - cs->radius);
            break;
        }
        case K::Mesh:
            cs->halfExtents = s;  // the scale the vertices were baked with
            break;
    }
    cs->frame.setOrigin(B(cs->pos));
    cs->frame.setRotation(BQ(cs->rot));
    if (cs->shape) {
        cs->shape->getAabb(cs->frame, cs->aabbMin, cs->aabbMax);
        if (cs->leaf) TreeUpdate(cs);
    }
}

void PhysicsWorld::RebuildShape(ColliderState* cs) {
    using K = eng::Collider::Kind;
    eng::Collider* c = cs->c;
    std::unique_ptr<btCollisionShape> shape;
    switch (c->kind_) {
        case K::Box: {
            Vec3 h = cs->halfExtents;
            float m = std::max(1e-4f, std::min({h.x, h.y, h.z}));
            auto box = std::make_unique<btBoxShape>(B({std::max(h.x, 1e-4f), std::max(h.y, 1e-4f), std::max(h.z, 1e-4f)}));
            box->setMargin(std::min(0.04f, m * 0.5f));
            shape = std::move(box);
            break;
        }
        case K::Sphere: shape = std::make_unique<btSphereShape>(std::max(cs->radius, 1e-4f)); break;
        case K::Capsule:
        case K::Controller: {
            float r = std::max(cs->radius, 1e-4f), h = 2.f * cs->halfSegment;
            if (cs->axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, h);
            else if (cs->axis == 2) shape = std::make_unique<btCapsuleShapeZ>(r, h);
            else shape = std::make_unique<btCapsuleShape>(r, h);
            break;
        }
        case K::Mesh: {
            auto* mc = static_cast<MeshCollider*>(c);
            cs->meshVersion = mc->meshVersion();
            std::vector<Vec3> verts;
            std::vector<int> tris;
            mc->CollectTriangles(verts, tris);
            cs->meshVerts.clear();
            cs->meshTris.clear();
            bool bad = false;
            for (int i : tris) bad |= i < 0 || i >= int(verts.size());
            if (bad) {
                eng::Log::Errorf("mesh collider on %s has triangle indices outside its %zu vertices; ignored",
                                 c->transform()->Path().c_str(), verts.size());
                tris.clear();
            }
            size_t ntri = tris.size() / 3;
            if (ntri == 0) break;
            Vec3 s = cs->halfExtents;
            for (Vec3 v : verts) cs->meshVerts.insert(cs->meshVerts.end(), {v.x * s.x, v.y * s.y, v.z * s.z});
            cs->meshTris.assign(tris.begin(), tris.begin() + long(ntri * 3));
            // The shape keeps pointers into these vectors; they stay put until the next rebuild.
            auto iface = std::make_unique<btTriangleIndexVertexArray>(int(ntri), cs->meshTris.data(), int(3 * sizeof(int)),
                                                                      int(verts.size()), cs->meshVerts.data(),
                                                                      int(3 * sizeof(float)));
            auto mesh = std::make_unique<btBvhTriangleMeshShape>(iface.get(), true);
            cs->meshIface = std::move(iface);
            shape = std::move(mesh);
            break;
        }
    }
    if (shape) shape->setUserPointer(cs);
    cs->shape = std::move(shape);
    if (cs->shape) cs->shape->getAabb(cs->frame, cs->aabbMin, cs->aabbMax);
    TreeUpdate(cs);
}

// ---- bodies ----

namespace {
int DepthOf(const eng::Transform* t) {
    int d = 0;
    for (; t->parent(); t = t->parent()) ++d;
    return d;
}
}  // namespace

bool PhysicsWorld::MayFloat(const BodyState* b) const {
    if (b->kind != BodyState::Kind::Rigid || !b->members.empty() || b->obj->isStaticOrKinematicObject()) return false;
    for (const auto& js : joints_)
        if (js && (js->a == b || js->b == b)) return false;
    return true;
}

void PhysicsWorld::AddToWorld(BodyState* b) {
    if (b->inWorld || b->floating) return;
    if (MayFloat(b)) {
        auto* body = static_cast<btRigidBody*>(b->obj.get());
        // What adding to the world would do: the world's gravity unless switched off.
        if (!(body->getFlags() & BT_DISABLE_WORLD_GRAVITY)) body->setGravity(world->getGravity());
        body->activate(true);
        b->floating = true;
        return;
    }
    if (bodiesInWorld_ >= kMaxBodies - 2) {
        eng::Log::Errorf("physics: more than %d bodies; %s is left out of the simulation", kMaxBodies - 2,
                         b->t->Path().c_str());
        return;
    }
    ++bodiesInWorld_;
    using K = BodyState::Kind;
    if (b->kind == K::Rigid) {
        auto* body = static_cast<btRigidBody*>(b->obj.get());
        world->addRigidBody(body, 1, -1);
        if (body->isKinematicObject()) body->setActivationState(DISABLE_DEACTIVATION);
        else body->activate(true);
    } else {
        world->addCollisionObject(b->obj.get(), 1, -1);
        if (b->moving()) b->obj->setActivationState(DISABLE_DEACTIVATION);
        else b->obj->setActivationState(ISLAND_SLEEPING);
    }
    b->inWorld = true;
}

void PhysicsWorld::RemoveFromWorld(BodyState* b) {
    b->floating = false;
    if (!b->inWorld) return;
    if (b->kind == BodyState::Kind::Rigid) world->removeRigidBody(static_cast<btRigidBody*>(b->obj.get()));
    else world->removeCollisionObject(b->obj.get());
    b->inWorld = false;
    --bodiesInWorld_;
}

BodyState* PhysicsWorld::NewSingleBody(ColliderState* cs, BodyState::Kind kind, Rigidbody* owner) {
    std::unique_ptr<BodyState> up;
    if (cs->spareBody) {
        // Reuse the last body and its collision object (pooled objects toggle all the time).
        up = std::move(cs->spareBody);
        auto obj = std::move(up->obj);
        auto members = std::move(up->members);
        auto partners = std::move(up->partners);  // empty (out of the world), kept for its room
        members.clear();
        *up = BodyState{};
        up->obj = std::move(obj);
        up->members = std::move(members);
        up->partners = std::move(partners);
        up->obj->forceActivationState(ACTIVE_TAG);
        up->obj->setInterpolationWorldTransform(cs->frame);
    } else {
        up = std::make_unique<BodyState>();
        up->obj = std::make_unique<btCollisionObject>();
    }
    BodyState* b = up.get();
    b->kind = kind;
    b->rb = owner;
    b->t = cs->c->transform();
    b->members.push_back(cs);
    b->layer = cs->layer;
    b->depth = DepthOf(b->t);
    b->obj->setCollisionShape(cs->shape.get());
    b->obj->setWorldTransform(cs->frame);
    b->obj->setUserPointer(b);
    int flags = 0;
    using K = BodyState::Kind;
    if (kind == K::Static) flags = btCollisionObject::CF_STATIC_OBJECT;
    else if (kind == K::Trigger)
        flags = btCollisionObject::CF_NO_CONTACT_RESPONSE |
                (owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
    else flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    b->obj->setCollisionFlags(flags);
    if (b->partners.capacity() == 0) b->partners.reserve(8);  // made with the body, not at its first pair
    if (kind == K::Trigger && owner)
        if (BodyState* ob = owner->state_ ? owner->state_ : owner->parked_) ob->ownedTriggers.push_back(cs);
    b->slot = bodies_.size();
    bodies_.push_back(std::move(up));
    AddToWorld(b);
    cs->body = b;
    cs->childIndex = -1;
    return b;
}

BodyState* PhysicsWorld::NewRigidBody(Rigidbody* rb) {
    auto up = std::make_unique<BodyState>();
    BodyState* b = up.get();
    b->kind = BodyState::Kind::Rigid;
    b->rb = rb;
    b->t = rb->transform();
    b->layer = rb->gameObject()->layer;
    b->depth = DepthOf(b->t);
    b->compound = std::make_unique<btCompoundShape>(false);
    btRigidBody::btRigidBodyConstructionInfo ci(0.f, nullptr, b->compound.get());
    auto body = std::make_unique<btRigidBody>(ci);
    body->setUserPointer(b);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    btTransform tr(BQ(b->t->rotation()), B(b->t->position()));
    body->setWorldTransform(tr);
    body->setInterpolationWorldTransform(tr);
    b->obj = std::move(body);
    TakeBodyPose(b);
    b->pushedKinematic = true;
    b->pushedMass = 0;
    b->partners.reserve(8);
    b->slot = bodies_.size();
    bodies_.push_back(std::move(up));
    rigidOrder_.push_back(b);
    rigidOrderDirty_ = true;
    return b;
}

void PhysicsWorld::WakeAround(const btVector3& mn, const btVector3& mx) {
    const btVector3 pad(0.05f, 0.05f, 0.05f);
    for (BodyState* r : rigidOrder_) {
        btCollisionObject* o = r->obj.get();
        if (!r->inWorld || o->isActive() || o->isStaticOrKinematicObject()) continue;
        btVector3 a, b;
        o->getCollisionShape()->getAabb(o->getWorldTransform(), a, b);
        if (TestAabbAgainstAabb2(a - pad, b + pad, mn, mx)) o->activate(true);
    }
}

void PhysicsWorld::DestroyBody(BodyState* b) { UnlinkBody(b); }

std::unique_ptr<BodyState> PhysicsWorld::UnlinkBody(BodyState* b) {
    // A removed support lets sleeping bodies fall; a trigger supports nothing.
    if (b->kind != BodyState::Kind::Rigid && b->kind != BodyState::Kind::Trigger && b->inWorld && !b->members.empty() &&
        b->members[0]->shape) {
        btVector3 mn, mx;
        b->obj->getCollisionShape()->getAabb(b->obj->getWorldTransform(), mn, mx);
        WakeAround(mn, mx);
    }
    for (auto& js : joints_)
        if (js && (js->a == b || js->b == b)) DestroyJoint(js.get());
    RemoveFromWorld(b);
    if (b->kind == BodyState::Kind::Rigid) {
        auto it = std::find(rigidOrder_.begin(), rigidOrder_.end(), b);
        if (it != rigidOrder_.end()) rigidOrder_.erase(it);
    }
    auto dit = std::find(dirtyRigid_.begin(), dirtyRigid_.end(), b);
    if (dit != dirtyRigid_.end()) dirtyRigid_.erase(dit);
    b->syncQueued = false;
    if (b->kind == BodyState::Kind::Trigger && b->rb && !b->members.empty())
        if (BodyState* ob = b->rb->state_ ? b->rb->state_ : b->rb->parked_) {
            auto& list = ob->ownedTriggers;
            auto t = std::find(list.begin(), list.end(), b->members[0]);
            if (t != list.end()) {
                *t = list.back();
                list.pop_back();
            }
        }
    for (ColliderState* m : b->members) m->body = nullptr;
    // The body may be freed by the caller: it must not wait in the refresh queue.
    refreshQueue_.erase(std::remove(refreshQueue_.begin(), refreshQueue_.end(), b), refreshQueue_.end());
    b->refreshProxy = false;
    std::unique_ptr<BodyState> up;
    if (b->slot < bodies_.size() && bodies_[b->slot].get() == b) {
        const size_t i = b->slot;
        std::swap(bodies_[i], bodies_.back());
        bodies_[i]->slot = i;
        up = std::move(bodies_.back());
        bodies_.pop_back();
        b->slot = SIZE_MAX;
    }
    return up;
}

void PhysicsWorld::RebuildCompound(BodyState* b) {
    b->compoundDirty = false;
    auto* body = static_cast<btRigidBody*>(b->obj.get());
    bool was = b->inWorld;
    RemoveFromWorld(b);
    btTransform objFrame(BQ(b->t->rotation()), B(b->t->position()));
    btTransform inv = objFrame.inverse();
    // Centre of mass: volume-weighted centre of the solid shapes.
    btVector3 com(0, 0, 0);
    float wsum = 0;
    for (ColliderState* m : b->members) {
        btVector3 mn, mx;
        m->shape->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 e = mx - mn;
        float w = std::max(1e-6f, float(e.x() * e.y() * e.z()));
        com += (inv * m->frame).getOrigin() * w;
        wsum += w;
    }
    if (wsum > 0) com /= wsum;
    b->comOffset = com;
    // A child tree pays off only for many children; keeping it costs a tree update per moved child.
    constexpr size_t kTreeChildren = 8;
    auto compound = std::make_unique<btCompoundShape>(b->members.size() > kTreeChildren, int(b->members.size()));
    for (size_t i = 0; i < b->members.size(); ++i) {
        ColliderState* m = b->members[i];
        btTransform rel = inv * m->frame;
        rel.setOrigin(rel.getOrigin() - com);
        compound->addChildShape(rel, m->shape.get());
        m->childIndex = int(i);
    }
    body->setCollisionShape(compound.get());
    b->compound = std::move(compound);
    if (!body->isStaticOrKinematicObject()) {
        btVector3 inertia(0, 0, 0);
        float mass = std::max(b->rb->mass, 1e-6f);
        if (!b->members.empty()) b->compound->calculateLocalInertia(mass, inertia);
        if (inertia.length2() < 1e-12f) inertia.setValue(mass * 0.1f, mass * 0.1f, mass * 0.1f);
        body->setMassProps(mass, inertia);
        body->updateInertiaTensor();
    }
    btTransform tr = objFrame * btTransform(btQuaternion::getIdentity(), com);
    body->setWorldTransform(tr);
    body->setInterpolationWorldTransform(tr);
    body->setCenterOfMassTransform(tr);
    (void)was;
    AddToWorld(b);
}

void PhysicsWorld::Attach(ColliderState* cs) {
    cs->skipped = false;
    if (!cs->shape) return;  // an empty mesh: nothing to collide with
    using K = eng::Collider::Kind;
    eng::Collider* c = cs->c;
    if (c->kind_ == K::Controller) {
        NewSingleBody(cs, BodyState::Kind::Controller, nullptr);
        return;
    }
    Rigidbody* rb = FindAttachRb(c);
    if (rb && !cs->trigger) {
        if (c->kind_ == K::Mesh && !rb->isKinematic) {
            eng::Log::Warningf("mesh collider on %s belongs to a dynamic rigidbody; it is ignored",
                               c->transform()->Path().c_str());
            cs->skipped = true;
            return;
        }
        BodyState* b = rb->state_;
        b->members.push_back(cs);
        cs->body = b;
        RebuildCompound(b);
        return;
    }
    NewSingleBody(cs, cs->trigger ? BodyState::Kind::Trigger : BodyState::Kind::Static, rb);
}

void PhysicsWorld::Detach(ColliderState* cs) {
    BodyState* b = cs->body;
    cs->skipped = false;
    if (!b) return;
    if (b->kind == BodyState::Kind::Rigid) {
        auto it = std::find(b->members.begin(), b->members.end(), cs);
        if (it != b->members.end()) b->members.erase(it);
        cs->body = nullptr;
        cs->childIndex = -1;
        RebuildCompound(b);
    } else {
        cs->spareBody = UnlinkBody(b);
    }
}

void PhysicsWorld::AddRigidbody(Rigidbody* rb) {
    if (rb->state_) return;
    BodyState* b;
    if (rb->parked_) {
        b = rb->parked_;
        rb->parked_ = nullptr;
        ResetParkedRigid(b);
    } else {
        b = NewRigidBody(rb);
    }
    rb->state_ = b;
    AddToWorld(b);
    // Take over the colliders below that now belong to this body.
    std::vector<ColliderState*>& below = ownedScratch_;
    CollidersBelow(rb->transform(), below);
    for (ColliderState* cs : below) {
        if (cs->c->kind_ == eng::Collider::Kind::Controller) continue;
        if (FindAttachRb(cs->c) == rb) Reattach(cs);
    }
    below.clear();
    PushRigid(b, eng::Time::fixedDeltaTime());
}

void PhysicsWorld::RemoveRigidbody(Rigidbody* rb) {
    BodyState* b = rb->state_;
    if (!b) return;
    std::vector<ColliderState*>& owned = ownedScratch_;
    owned.assign(b->members.begin(), b->members.end());
    // Every trigger it carries, not just the subtree: one reparented away still names this owner.
    for (ColliderState* cs : b->ownedTriggers)
        if (cs->body && cs->body->kind == BodyState::Kind::Trigger && cs->body->rb == rb) owned.push_back(cs);
    b->ownedTriggers.clear();
    b->members.clear();
    for (ColliderState* cs : owned)
        if (cs->body && cs->body != b) cs->spareBody = UnlinkBody(cs->body);
    for (ColliderState* cs : owned) {
        cs->body = nullptr;
        cs->childIndex = -1;
    }
    // Keep the body (in bodies_, out of the world) for the next enable.
    for (auto& js : joints_)
        if (js && (js->a == b || js->b == b)) DestroyJoint(js.get());
    RemoveFromWorld(b);
    auto it = std::find(rigidOrder_.begin(), rigidOrder_.end(), b);
    if (it != rigidOrder_.end()) rigidOrder_.erase(it);
    auto dit = std::find(dirtyRigid_.begin(), dirtyRigid_.end(), b);
    if (dit != dirtyRigid_.end()) dirtyRigid_.erase(dit);
    b->syncQueued = false;
    // The member shapes may be freed while parked: the compound must not point at them.
    for (int i = b->compound->getNumChildShapes() - 1; i >= 0; --i) b->compound->removeChildShapeByIndex(i);
    b->parked = true;
    rb->state_ = nullptr;
    rb->parked_ = b;
    for (size_t i = 0, n = owned.size(); i < n; ++i) Attach(owned[i]);
    owned.clear();
}

void PhysicsWorld::CollidersBelow(eng::Transform* root, std::vector<ColliderState*>& out) {
    // Walks the subtree instead of every collider: pooled bodies enable and disable often.
    std::vector<eng::Transform*>& stack = walkScratch_;
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        eng::Transform* t = stack.back();
        stack.pop_back();
        for (auto& comp : t->gameObject()->components())
            if (auto* c = dynamic_cast<eng::Collider*>(comp.get()))
                if (c->state_ && !c->state_->parked) out.push_back(c->state_);
        for (eng::Transform* ch : t->children()) stack.push_back(ch);
    }
    // Same order as a walk over all colliders by id (compound child order follows it).
    std::sort(out.begin(), out.end(), [](const ColliderState* a, const ColliderState* b) { return a->id < b->id; });
}

void PhysicsWorld::ResetParkedRigid(BodyState* b) {
    Rigidbody* rb = b->rb;
    auto* body = static_cast<btRigidBody*>(b->obj.get());
    b->parked = false;
    b->t = rb->transform();
    b->layer = rb->gameObject()->layer;
    b->depth = DepthOf(b->t);
    b->members.clear();
    b->joints.clear();
    b->comOffset = btVector3(0, 0, 0);
    b->compoundDirty = b->syncQueued = b->written = b->refreshProxy = false;
    b->compound->recalculateLocalAabb();
    btTransform tr(BQ(b->t->rotation()), B(b->t->position()));
    body->setWorldTransform(tr);
    body->setInterpolationWorldTransform(tr);
    body->setCenterOfMassTransform(tr);
    const btVector3 zero(0, 0, 0);
    body->setLinearVelocity(zero);
    body->setAngularVelocity(zero);
    body->setInterpolationLinearVelocity(zero);
    body->setInterpolationAngularVelocity(zero);
    body->clearForces();
    body->forceActivationState(ACTIVE_TAG);
    body->setDeactivationTime(0);
    TakeBodyPose(b);
    // Bullet's velocities were cleared: push the fields' values again.
    b->pushedVel = b->pushedAngVel = Vec3{1e30f, 0, 0};
    rigidOrder_.push_back(b);
    rigidOrderDirty_ = true;
}

void PhysicsWorld::DestroyRigidbody(Rigidbody* rb) {
    RemoveRigidbody(rb);
    if (BodyState* b = rb->parked_) {
        rb->parked_ = nullptr;
        DestroyBody(b);
    }
}

BodyState* PhysicsWorld::BodyOf(const Rigidbody* rb) const { return rb->state_; }

// ---- syncing ----

bool PhysicsWorld::UpdateSlow(ColliderState* cs, bool force) {
    eng::Collider* c = cs->c;
    eng::Transform* t = c->transform();
    using K = eng::Collider::Kind;
    bool poseCh = force || !cs->stamp.Matches(t);
    bool shapeCh = !SigMatches(c, int(c->kind_), cs->shapeSig);
    int layer = c->gameObject()->layer & 31;
    bool trig = c->kind_ != K::Controller && c->isTrigger;
    bool meshCh = c->kind_ == K::Mesh && static_cast<MeshCollider*>(c)->meshVersion() != cs->meshVersion;
    if (!poseCh && !shapeCh && layer == cs->layer && trig == cs->trigger && !meshCh) return false;
    ++stats.bodiesSynced;
    if (poseCh) TakePose(cs);
    if (shapeCh) cs->shapeSig = MakeSig(c, int(c->kind_));
    if (layer != cs->layer) {
        layerMoves_.push_back(cs);
        if (cs->body && cs->body->kind != BodyState::Kind::Rigid) {
            cs->body->layer = layer;
            QueueRefresh(cs->body);
        }
    }
    // Dimensions before and after, to see whether the Bullet shape must be rebuilt.
    Vec3 oldHalf = cs->halfExtents;
    float oldR = cs->radius, oldSeg = cs->halfSegment;
    int oldAxis = cs->axis;
    ComputeFrame(cs);
    bool dimsCh = meshCh || oldHalf != cs->halfExtents || oldR != cs->radius || oldSeg != cs->halfSegment ||
                  oldAxis != cs->axis || !cs->shape;
    if (trig != cs->trigger || dimsCh) {
        cs->trigger = trig;
        if (dimsCh) {
            // The old shape may be referenced by a body or compound: detach first.
            Detach(cs);
            RebuildShape(cs);
            Attach(cs);
        } else {
            Reattach(cs);
        }
        ComputeFrame(cs);
        if (cs->body && cs->body->kind == BodyState::Kind::Rigid && !cs->body->syncQueued) {
            cs->body->syncQueued = true;
            dirtyRigid_.push_back(cs->body);
        }
        return true;
    }
    BodyState* b = cs->body;
    if (!b) return true;
    if (b->kind == BodyState::Kind::Rigid) {
        if (!b->syncQueued) {
            b->syncQueued = true;
            dirtyRigid_.push_back(b);
        }
    } else {
        btVector3 oldMin, oldMax;
        b->obj->getCollisionShape()->getAabb(b->obj->getWorldTransform(), oldMin, oldMax);
        b->obj->setWorldTransform(cs->frame);
        if (b->inWorld) {
            RefreshBounds(world.get(), b->obj.get());
            // A trigger on a rigidbody never deactivates, so Bullet pairs it with sleeping
            // bodies anyway, and it pushes nothing: no need to wake them.
            if (!rigidOrder_.empty() && !(b->kind == BodyState::Kind::Trigger && b->rb)) {
                WakeAround(oldMin, oldMax);
                WakeAround(cs->aabbMin, cs->aabbMax);
            }
        }
    }
    return true;
}

void PhysicsWorld::SyncRigid(BodyState* b) {
    b->syncQueued = false;
    auto* body = static_cast<btRigidBody*>(b->obj.get());
    bool moved = BodyMoved(b);
    int layer = b->rb->gameObject()->layer & 31;
    if (layer != b->layer) {
        b->layer = layer;
        QueueRefresh(b);
    }
    for (ColliderState* m : b->members)
        if (!m->stamp.Matches(m->t)) {
            TakePose(m);
            ComputeFrame(m);
        }
    if (b->compoundDirty) {
        RebuildCompound(b);
        TakeBodyPose(b);
        return;
    }
    btTransform objFrame(BQ(b->t->rotation()), B(b->t->position()));
    btTransform inv = objFrame.inverse();
    bool childCh = false;
    for (ColliderState* m : b->members) {
        btTransform rel = inv * m->frame;
        rel.setOrigin(rel.getOrigin() - b->comOffset);
        const btTransform& cur = b->compound->getChildTransform(m->childIndex);
        if (!(rel.getOrigin() - cur.getOrigin()).fuzzyZero() || (rel.getRotation() - cur.getRotation()).length2() > 1e-12f) {
            b->compound->updateChildTransform(m->childIndex, rel, false);
            childCh = true;
        }
    }
    if (childCh) b->compound->recalculateLocalAabb();
    if (moved) {
        TakeBodyPose(b);
        btTransform tr = objFrame * btTransform(btQuaternion::getIdentity(), b->comOffset);
        body->setWorldTransform(tr);
        if (!body->isKinematicObject()) {
            body->setInterpolationWorldTransform(tr);
            body->setCenterOfMassTransform(tr);
            body->activate(true);
        }
    }
    if ((moved || childCh) && b->inWorld) RefreshBounds(world.get(), body);
}

void PhysicsWorld::FlushDirty() {
    for (ColliderState* cs : layerMoves_)
        if (cs->c && cs->c->state_ == cs && !cs->parked) LayerListMove(cs, cs->c->gameObject()->layer);
    layerMoves_.clear();
    for (size_t i = 0; i < dirtyRigid_.size(); ++i) SyncRigid(dirtyRigid_[i]);
    dirtyRigid_.clear();
}

void PhysicsWorld::SyncMask(int mask) {
    uint32_t m = uint32_t(mask) & layerUsed_;
    const uint64_t epoch = eng::Transform::poseEpoch(), frame = eng::Time::frameCount();
    while (m) {
        int l = __builtin_ctz(m);
        m &= m - 1;
        // Nothing moved since this layer was last looked at in this frame: the many queries of
        // a frame (every soldier's line of sight) do not each walk every collider again.
        if (layerSynced_[l].epoch == epoch && layerSynced_[l].frame == frame) continue;
        layerSynced_[l] = {epoch, frame};
        auto& list = layers_[l];
        // Layer and trigger changes wait for the step; poses and shapes count at once.
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            ColliderState* cs = list[i];
            if (!Unchanged(cs, false)) UpdateSlow(cs, false);
        }
    }
    if (!layerMoves_.empty() || !dirtyRigid_.empty()) FlushDirty();
}

void PhysicsWorld::SyncAll() {
    if (matrixDirty_) {
        matrixDirty_ = false;
        for (auto& b : bodies_)
            if (b->inWorld) world->refreshBroadphaseProxy(b->obj.get());
    }
    // The layer lists hold exactly the live, unparked colliders (pooled copies on the shelf
    // are not visited).
    for (uint32_t m = layerUsed_; m; m &= m - 1) {
        auto& list = layers_[__builtin_ctz(m)];
        for (size_t i = 0, n = list.size(); i < n; ++i) UpdateCollider(list[i], false);
    }
    for (BodyState* b : rigidOrder_)
        if (!b->syncQueued && BodyMoved(b)) {
            b->syncQueued = true;
            dirtyRigid_.push_back(b);
        }
    FlushDirty();
    // Bodies whose layer or ignore list changed (bodies that left the world meanwhile have
    // their flag cleared and are skipped).
    for (size_t i = 0; i < refreshQueue_.size(); ++i) {
        BodyState* b = refreshQueue_[i];
        if (!b->refreshProxy) continue;
        b->refreshProxy = false;
        if (b->inWorld) world->refreshBroadphaseProxy(b->obj.get());
    }
    refreshQueue_.clear();
}

// ---- rigid body pushes and write-back ----

namespace {
// Game-style drag (v /= 1 + drag * dt per step) as Bullet's damping (v *= (1 - d)^dt).
float DampingFor(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    float perStep = 1.f / (1.f + drag * dt);
    return std::clamp(1.f - std::pow(perStep, 1.f / dt), 0.f, 1.f);
}
btVector3 LinearFactor(int cons) { return btVector3((cons & 2) ? 0 : 1, (cons & 4) ? 0 : 1, (cons & 8) ? 0 : 1); }
btVector3 AngularFactor(int cons) { return btVector3((cons & 16) ? 0 : 1, (cons & 32) ? 0 : 1, (cons & 64) ? 0 : 1); }
}  // namespace

void PhysicsWorld::PushRigid(BodyState* b, float dt) {
    Rigidbody* rb = b->rb;
    auto* body = static_cast<btRigidBody*>(b->obj.get());
    float mass = std::max(rb->mass, 1e-6f);
    bool kin = rb->isKinematic;
    if (kin != b->pushedKinematic || (!kin && mass != b->pushedMass)) {
        RemoveFromWorld(b);
        int fl = body->getCollisionFlags();
        if (kin) {
            body->setCollisionFlags(fl | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setMassProps(0, btVector3(0, 0, 0));
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        } else {
            body->setCollisionFlags(fl & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            btVector3 inertia(0, 0, 0);
            if (!b->members.empty()) b->compound->calculateLocalInertia(mass, inertia);
            if (inertia.length2() < 1e-12f) inertia.setValue(mass * 0.1f, mass * 0.1f, mass * 0.1f);
            body->setMassProps(mass, inertia);
            body->updateInertiaTensor();
            body->forceActivationState(ACTIVE_TAG);
            b->pushedVel = Vec3{1e30f, 0, 0};  // push the field's velocity below
            b->pushedAngVel = Vec3{1e30f, 0, 0};
        }
        b->pushedKinematic = kin;
        b->pushedMass = kin ? 0 : mass;
        b->pushedGravity = !rb->useGravity;  // re-push gravity after re-adding
        AddToWorld(b);
        b->refreshProxy = false;  // re-adding filtered the pairs again
        // A mesh collider cannot stay on a body that turned dynamic.
        if (!kin)
            for (ColliderState* m : std::vector<ColliderState*>(b->members))
                if (m->c->kind_ == eng::Collider::Kind::Mesh) Reattach(m);
    }
    if (rb->useGravity != b->pushedGravity) {
        b->pushedGravity = rb->useGravity;
        if (rb->useGravity) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(B(gGravity));
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        body->activate();
    }
    if (rb->drag != b->pushedDrag || rb->angularDrag != b->pushedAngDrag) {
        b->pushedDrag = rb->drag;
        b->pushedAngDrag = rb->angularDrag;
        body->setDamping(DampingFor(rb->drag, dt), DampingFor(rb->angularDrag, dt));
    }
    int cons = int(rb->constraints);
    if (cons != b->pushedConstraints) {
        b->pushedConstraints = cons;
        body->setLinearFactor(LinearFactor(cons));
        body->setAngularFactor(AngularFactor(cons));
        // Bullet's factors only scale forces; frozen axes also lose their velocity.
        rb->velocity = V(B(rb->velocity) * LinearFactor(cons));
        rb->angularVelocity = V(B(rb->angularVelocity) * AngularFactor(cons));
    }
    if (kin) {
        if (rb->hasMoveTarget_ || rb->hasMoveRotation_) {
            btTransform objFrame(BQ(rb->hasMoveRotation_ ? rb->moveRotation_ : b->t->rotation()),
                                 B(rb->hasMoveTarget_ ? rb->movePosition_ : b->t->position()));
            body->setWorldTransform(objFrame * btTransform(btQuaternion::getIdentity(), b->comOffset));
            if (b->inWorld) world->updateSingleAabb(body);
        }
        rb->pendingForce_ = rb->pendingTorque_ = rb->pendingAngAccel_ = rb->pendingAngImpulse_ = Vec3{};
        rb->pendingImpulseCount_ = 0;
        return;
    }
    if (rb->hasMoveTarget_ || rb->hasMoveRotation_) {
        Vec3 p = rb->hasMoveTarget_ ? rb->movePosition_ : b->t->position();
        Quat q = rb->hasMoveRotation_ ? rb->moveRotation_ : b->t->rotation();
        rb->hasMoveTarget_ = rb->hasMoveRotation_ = false;
        b->t->SetPositionAndRotation(p, q);
        TakeBodyPose(b);
        btTransform tr = btTransform(BQ(q), B(p)) * btTransform(btQuaternion::getIdentity(), b->comOffset);
        body->setCenterOfMassTransform(tr);
        body->setInterpolationWorldTransform(tr);
        for (ColliderState* m : b->members) {
            TakePose(m);
            ComputeFrame(m);
        }
        if (b->inWorld) world->updateSingleAabb(body);
        body->activate(true);
    }
    bool wake = false;
    rb->velocity = V(B(rb->velocity) * LinearFactor(cons));
    rb->angularVelocity = V(B(rb->angularVelocity) * AngularFactor(cons));
    if (std::memcmp(&rb->velocity, &b->pushedVel, sizeof(Vec3)) != 0) {
        body->setLinearVelocity(B(rb->velocity));
        b->pushedVel = rb->velocity;
        wake = true;
    }
    if (std::memcmp(&rb->angularVelocity, &b->pushedAngVel, sizeof(Vec3)) != 0) {
        body->setAngularVelocity(B(rb->angularVelocity));
        b->pushedAngVel = rb->angularVelocity;
        wake = true;
    }
    if (rb->pendingForce_ != Vec3{}) {
        body->applyCentralForce(B(rb->pendingForce_));
        wake = true;
    }
    Vec3 torque = rb->pendingTorque_;
    if (rb->pendingAngAccel_ != Vec3{}) {
        btMatrix3x3 invI = body->getInvInertiaTensorWorld();
        if (invI.determinant() != 0) torque += V(invI.inverse() * B(rb->pendingAngAccel_));
    }
    if (torque != Vec3{}) {
        body->applyTorque(B(torque));
        wake = true;
    }
    if (rb->pendingAngImpulse_ != Vec3{}) {
        body->applyTorqueImpulse(B(rb->pendingAngImpulse_));
        wake = true;
    }
    for (int i = 0; i < rb->pendingImpulseCount_; ++i) {
        auto& pi = rb->pendingImpulses_[i];
        body->applyImpulse(B(pi.impulse), B(pi.position) - body->getCenterOfMassPosition());
        wake = true;
    }
    rb->pendingForce_ = rb->pendingTorque_ = rb->pendingAngAccel_ = rb->pendingAngImpulse_ = Vec3{};
    rb->pendingImpulseCount_ = 0;
    if (wake) body->activate(true);
}

void PhysicsWorld::ApplyImpulseAt(Rigidbody* rb, Vec3 impulse, Vec3 pos, bool velocityChange) {
    BodyState* b = rb->state_;
    if (!b || !b->dynamic()) {
        if (rb->pendingImpulseCount_ < 8)
            rb->pendingImpulses_[rb->pendingImpulseCount_++] = {velocityChange ? impulse * rb->mass : impulse, pos};
        return;
    }
    auto* body = static_cast<btRigidBody*>(b->obj.get());
    // Fields first, so an earlier field write is not lost.
    body->setLinearVelocity(B(rb->velocity));
    body->setAngularVelocity(B(rb->angularVelocity));
    btVector3 imp = B(velocityChange ? impulse * rb->mass : impulse);
    int cons = int(rb->constraints);
    btVector3 rel = B(pos) - body->getCenterOfMassPosition();
    body->setLinearVelocity(body->getLinearVelocity() + imp * body->getInvMass() * LinearFactor(cons));
    body->setAngularVelocity(body->getAngularVelocity() + (body->getInvInertiaTensorWorld() * rel.cross(imp)) * AngularFactor(cons));
    body->activate(true);
    rb->velocity = b->pushedVel = V(body->getLinearVelocity());
    rb->angularVelocity = b->pushedAngVel = V(body->getAngularVelocity());
}

void PhysicsWorld::ApplyTorqueImpulse(Rigidbody* rb, Vec3 torque, bool velocityChange) {
    BodyState* b = rb->state_;
    if (!b || !b->dynamic()) {
        if (!velocityChange) rb->pendingAngImpulse_ += torque;
        return;
    }
    auto* body = static_cast<btRigidBody*>(b->obj.get());
    btVector3 f = AngularFactor(int(rb->constraints));
    body->setAngularVelocity(B(rb->angularVelocity) * f);
    if (velocityChange) body->setAngularVelocity(body->getAngularVelocity() + B(torque) * f);
    else body->setAngularVelocity(body->getAngularVelocity() + (body->getInvInertiaTensorWorld() * B(torque)) * f);
    body->activate(true);
    rb->angularVelocity = b->pushedAngVel = V(body->getAngularVelocity());
}

void PhysicsWorld::SetSleeping(Rigidbody* rb, bool sleep) {
    BodyState* b = rb->state_;
    if (!b || !b->dynamic()) return;
    if (sleep) {
        b->obj->setActivationState(ISLAND_SLEEPING);
        static_cast<btRigidBody*>(b->obj.get())->setLinearVelocity(btVector3(0, 0, 0));
        static_cast<btRigidBody*>(b->obj.get())->setAngularVelocity(btVector3(0, 0, 0));
        rb->velocity = b->pushedVel = Vec3{};
        rb->angularVelocity = b->pushedAngVel = Vec3{};
    } else {
        b->obj->activate(true);
    }
}

bool PhysicsWorld::IsSleeping(const Rigidbody* rb) const {
    BodyState* b = rb->state_;
    return b && b->dynamic() && !b->obj->isActive();
}

void PhysicsWorld::WriteBack() {
    if (rigidOrderDirty_) {
        for (BodyState* b : rigidOrder_) b->depth = DepthOf(b->t);
        // Insertion sort: stable like stable_sort but without its temporary buffer (this runs in
        // the physics step whenever a pooled body comes back), and the list is nearly in order.
        for (size_t i = 1; i < rigidOrder_.size(); ++i) {
            BodyState* x = rigidOrder_[i];
            size_t j = i;
            for (; j > 0 && rigidOrder_[j - 1]->depth > x->depth; --j) rigidOrder_[j] = rigidOrder_[j - 1];
            rigidOrder_[j] = x;
        }
        rigidOrderDirty_ = false;
    }
    for (BodyState* b : rigidOrder_) {
        b->written = false;
        if (!b->inWorld && !b->floating) continue;
        Rigidbody* rb = b->rb;
        auto* body = static_cast<btRigidBody*>(b->obj.get());
        if (body->isKinematicObject()) {
            if (rb->hasMoveTarget_ || rb->hasMoveRotation_) {
                btTransform tr = body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -b->comOffset);
                b->t->SetPositionAndRotation(V(tr.getOrigin()), Q(tr.getRotation()));
                rb->hasMoveTarget_ = rb->hasMoveRotation_ = false;
                b->written = true;
            }
            rb->velocity = b->pushedVel = V(body->getLinearVelocity());
            rb->angularVelocity = b->pushedAngVel = V(body->getAngularVelocity());
            continue;
        }
        if (!body->isActive()) continue;
        btVector3 w = body->getAngularVelocity();
        float maxW = std::max(0.f, rb->maxAngularVelocity);
        if (w.length() > maxW) {
            w *= maxW / w.length();
            body->setAngularVelocity(w);
        }
        btTransform tr = body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -b->comOffset);
        b->t->SetPositionAndRotation(V(tr.getOrigin()), Q(tr.getRotation()).Normalized());
        rb->velocity = b->pushedVel = V(body->getLinearVelocity());
        rb->angularVelocity = b->pushedAngVel = V(w);
        b->written = true;
    }
    // Our own writes are not moves by game code: take the new poses as the synced state.
    for (BodyState* b : rigidOrder_) {
        if (!b->written) continue;
        TakeBodyPose(b);
        for (ColliderState* m : b->members) {
            TakePose(m);
            ComputeFrame(m);
        }
    }
}

// ---- joints ----

void PhysicsWorld::AddJoint(Joint* j) {
    if (j->state_) return;
    auto js = std::make_unique<JointState>();
    js->j = j;
    j->state_ = js.get();
    joints_.push_back(std::move(js));
    jointsDirty_ = true;
}

void PhysicsWorld::DestroyJoint(JointState* js) {
    if (js->c) {
        world->removeConstraint(js->c.get());
        js->c.reset();
    }
    js->a = js->b = nullptr;
    js->built = false;
    jointsDirty_ = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
    JointState* js = j->state_;
    if (!js) return;
    DestroyJoint(js);
    j->state_ = nullptr;
    auto it = std::find_if(joints_.begin(), joints_.end(), [js](auto& p) { return p.get() == js; });
    if (it != joints_.end()) joints_.erase(it);
}

namespace {
btMatrix3x3 BasisFrom(Vec3 x, Vec3 y) {
    Vec3 ax = x.Normalized();
    if (ax == Vec3{}) ax = {1, 0, 0};
    Vec3 ay = Vec3::ProjectOnPlane(y, ax).Normalized();
    if (ay == Vec3{}) {
        ay = Vec3::ProjectOnPlane(std::fabs(ax.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, ax).Normalized();
    }
    Vec3 az = Vec3::Cross(ax, ay);
    return btMatrix3x3(ax.x, ay.x, az.x, ax.y, ay.y, az.y, ax.z, ay.z, az.z);
}
}  // namespace

void PhysicsWorld::BuildJoints(float dt) {
    if (!jointsDirty_ && joints_.empty()) return;
    bool allBuilt = true;
    for (auto& up : joints_) {
        JointState* js = up.get();
        Joint* j = js->j;
        if (js->built && !(js->builtWith == j->connectedBody)) DestroyJoint(js);
        if (js->built || j->broken_) continue;
        Rigidbody* ra = j->GetComponent<Rigidbody>();
        BodyState* a = ra ? ra->state_ : nullptr;
        Rigidbody* rbB = j->connectedBody.get();
        BodyState* b = rbB ? rbB->state_ : nullptr;
        if (!a || (rbB && !b) || a == b) {
            allBuilt = false;
            continue;
        }
        auto* bodyA = static_cast<btRigidBody*>(a->obj.get());
        btRigidBody& bodyB = b ? *static_cast<btRigidBody*>(b->obj.get()) : btTypedConstraint::getFixedBody();
        btTransform TA = bodyA->getWorldTransform();
        btTransform TB = b ? bodyB.getWorldTransform() : btTransform::getIdentity();
        Vec3 anchorW = j->transform()->TransformPoint(j->anchor);
        Vec3 connW = anchorW;
        if (!j->autoConfigureConnectedAnchor) connW = rbB ? rbB->transform()->TransformPoint(j->connectedAnchor) : j->connectedAnchor;
        else j->connectedAnchor = rbB ? rbB->transform()->InverseTransformPoint(anchorW) : anchorW;
        btMatrix3x3 basisW = btMatrix3x3::getIdentity();
        float twistMid = 0, twistSpan = 0;
        switch (j->kind_) {
            case Joint::Kind::Fixed: break;
            case Joint::Kind::Hinge: {
                auto* h = static_cast<HingeJoint*>(j);
                Vec3 axis = j->transform()->TransformDirection(h->axis);
                // The hinge turns about the frames' z axis.
                btMatrix3x3 m = BasisFrom(axis, Vec3::Cross(axis, Vec3{0, 1, 0}) == Vec3{} ? Vec3{1, 0, 0} : Vec3::Cross(axis, Vec3{0, 1, 0}));
                btVector3 x = m.getColumn(0), y = m.getColumn(1), z = m.getColumn(2);
                basisW = btMatrix3x3(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z());
                break;
            }
            case Joint::Kind::Character: {
                auto* cj = static_cast<CharacterJoint*>(j);
                basisW = BasisFrom(j->transform()->TransformDirection(cj->axis), j->transform()->TransformDirection(cj->swingAxis));
                twistMid = (cj->lowTwistLimit + cj->highTwistLimit) * 0.5f;
                twistSpan = std::fabs(cj->highTwistLimit - cj->lowTwistLimit) * 0.5f;
                break;
            }
        }
        btTransform frameW(basisW, B(anchorW));
        btTransform frameWB(basisW, B(connW));
        btTransform fa = TA.inverse() * frameW;
        btTransform fb = TB.inverse() * frameWB;
        std::unique_ptr<btTypedConstraint> c;
        switch (j->kind_) {
            case Joint::Kind::Fixed: c = std::make_unique<btFixedConstraint>(*bodyA, bodyB, fa, fb); break;
            case Joint::Kind::Hinge: {
                auto* h = static_cast<HingeJoint*>(j);
                auto hc = std::make_unique<btHingeConstraint>(*bodyA, bodyB, fa, fb);
                if (h->useLimits) hc->setLimit(h->minLimit * eng::kDeg2Rad, h->maxLimit * eng::kDeg2Rad);
                c = std::move(hc);
                break;
            }
            case Joint::Kind::Character: {
                auto* cj = static_cast<CharacterJoint*>(j);
                // Bullet's twist range is symmetric: centre the frame in the authored range.
                btTransform mid(btQuaternion(btVector3(1, 0, 0), twistMid * eng::kDeg2Rad));
                auto ct = std::make_unique<btConeTwistConstraint>(*bodyA, bodyB, fa * mid, fb);
                ct->setLimit(std::max(0.01f, cj->swing1Limit) * eng::kDeg2Rad, std::max(0.01f, cj->swing2Limit) * eng::kDeg2Rad,
                             std::max(0.01f, twistSpan) * eng::kDeg2Rad);
                c = std::move(ct);
                break;
            }
        }
        if (std::isfinite(j->breakForce)) c->setBreakingImpulseThreshold(std::max(0.f, j->breakForce) * dt);
        js->a = a;
        js->b = b;
        // A joined body takes part in the solver, so it cannot float.
        for (BodyState* x : {a, b})
            if (x && x->floating) {
                RemoveFromWorld(x);
                AddToWorld(x);
            }
        world->addConstraint(c.get(), !j->enableCollision);
        js->c = std::move(c);
        js->builtWith = j->connectedBody;
        js->built = true;
        bodyA->activate(true);
        if (b) bodyB.activate(true);
    }
    jointsDirty_ = !allBuilt;
}

// ---- the step ----

void PhysicsWorld::Step(float dt) {
    ++stats.steps;
    SyncAll();
    for (BodyState* b : rigidOrder_) PushRigid(b, dt);
    BuildJoints(dt);
    world->stepSimulation(dt, 0, dt);
    StepFloating(dt);
    WriteBack();
    for (auto& up : joints_) {
        JointState* js = up.get();
        if (js->c && !js->c->isEnabled()) {
            eng::Log::Infof("joint broke: %s", js->j->transform()->Path().c_str());
            js->j->broken_ = true;
            DestroyJoint(js);
            eng::Destroy(js->j);
        }
    }
    Contacts();
    DeliverPending();
}

// ---- contacts ----

namespace {
inline uint64_t KeyOf(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}
ColliderState* MemberOf(const BodyState* b, int index) {
    if (b->members.empty()) return nullptr;
    if (b->kind != BodyState::Kind::Rigid) return b->members[0];
    if (index < 0) return b->members.size() == 1 ? b->members[0] : nullptr;
    return size_t(index) < b->members.size() ? b->members[size_t(index)] : nullptr;
}
constexpr float kStayDistance = 0.02f;  // a touching pair stays touching up to this gap
}  // namespace

void PhysicsWorld::StepFloating(float dt) {
    // Bullet's own integration for a free body, in the order its world step applies it.
    for (BodyState* b : rigidOrder_) {
        if (!b->floating) continue;
        auto* body = static_cast<btRigidBody*>(b->obj.get());
        if (!body->isActive()) continue;
        body->applyDamping(dt);
        body->applyGravity();
        body->integrateVelocities(dt);
        body->setLinearVelocity(body->getLinearVelocity() * body->getLinearFactor());
        body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
        btTransform next;
        body->predictIntegratedTransform(dt, next);
        body->proceedToTransform(next);
        body->clearForces();
    }
}

bool PhysicsWorld::BodiesNeedPair(const BodyState* a, const BodyState* b) const {
    if (a == b) return false;
    if (!a->moving() && !b->moving()) return false;
    // A rigidbody with only trigger colliders has an empty compound: it touches nothing itself
    // (its triggers are bodies of their own).
    if ((a->kind == BodyState::Kind::Rigid && a->members.empty()) ||
        (b->kind == BodyState::Kind::Rigid && b->members.empty()))
        return false;
    if (a->rb && a->rb == b->rb) return false;
    if (!LayersCollide(a->layer, b->layer)) return false;
    if (!ignoredPairs_.empty())
        for (ColliderState* ma : a->members)
            for (ColliderState* mb : b->members)
                if (PairIgnored(ma, mb)) return false;
    if (a->kind == BodyState::Kind::Trigger || b->kind == BodyState::Kind::Trigger) return true;
    return a->dynamic() || b->dynamic();
}

void PhysicsWorld::IgnorePair(eng::Collider* a, eng::Collider* b, bool ignore) {
    uint64_t ia = a->instanceId(), ib = b->instanceId();
    auto key = ia < ib ? std::make_pair(ia, ib) : std::make_pair(ib, ia);
    auto it = std::find(ignoredPairs_.begin(), ignoredPairs_.end(), key);
    if (ignore && it == ignoredPairs_.end()) ignoredPairs_.push_back(key);
    if (!ignore && it != ignoredPairs_.end()) ignoredPairs_.erase(it);
    for (eng::Collider* c : {a, b})
        if (c->state_ && c->state_->body) QueueRefresh(c->state_->body);
}

bool PhysicsWorld::PairIgnored(const ColliderState* a, const ColliderState* b) const {
    uint64_t ia = a->c->instanceId(), ib = b->c->instanceId();
    auto key = ia < ib ? std::make_pair(ia, ib) : std::make_pair(ib, ia);
    return std::find(ignoredPairs_.begin(), ignoredPairs_.end(), key) != ignoredPairs_.end();
}

void PhysicsWorld::Contacts() {
    touchInfo_.clear();
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        auto* ba = static_cast<BodyState*>(m->getBody0()->getUserPointer());
        auto* bb = static_cast<BodyState*>(m->getBody1()->getUserPointer());
        if (!ba || !bb) continue;
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            ColliderState* ca = MemberOf(ba, p.m_index0);
            ColliderState* cb = MemberOf(bb, p.m_index1);
            if (!ca || !cb || ca == cb) continue;
            uint64_t key = KeyOf(ca->id, cb->id);
            float d = p.getDistance();
            if (d >= kStayDistance) continue;
            if (d >= 0) {
                // Near but not touching: only keeps a pair that already touched.
                auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, [](const Pair& q, uint64_t k) { return q.key < k; });
                if (it == pairs_.end() || it->key != key) continue;
            }
            touchInfo_.push_back({key, m, ca->id > cb->id});
        }
    }
    std::sort(touchInfo_.begin(), touchInfo_.end(), [](const TouchInfo& a, const TouchInfo& b) { return a.key < b.key; });
    // Merge with the pairs of the last step.
    scratchPairs_.clear();
    size_t i = 0, k = 0;
    while (i < pairs_.size() || k < touchInfo_.size()) {
        uint64_t kp = i < pairs_.size() ? pairs_[i].key : ~0ull;
        uint64_t kt = k < touchInfo_.size() ? touchInfo_[k].key : ~0ull;
        if (kp == kt) {
            scratchPairs_.push_back(pairs_[i]);
            ++i;
            while (k < touchInfo_.size() && touchInfo_[k].key == kt) ++k;
        } else if (kp < kt) {
            const Pair& p = pairs_[i];
            if (p.delivered && p.trigger) {
                Pending e{};
                e.kind = 1;
                e.a = uint32_t(p.key >> 32);
                e.b = uint32_t(p.key);
                e.genA = p.genA;
                e.genB = p.genB;
                pending_.push_back(e);
            }
            ++i;
        } else {
            const TouchInfo& ti = touchInfo_[k];
            uint32_t ida = uint32_t(kt >> 32), idb = uint32_t(kt);
            ColliderState* ca = colliders_[ida].get();
            ColliderState* cb = colliders_[idb].get();
            Pair p{kt, ca->gen, cb->gen, ca->trigger || cb->trigger, false};
            scratchPairs_.push_back(p);
            Pending e{};
            e.kind = p.trigger ? 0 : 2;
            e.a = ida;
            e.b = idb;
            e.genA = ca->gen;
            e.genB = cb->gen;
            if (!p.trigger) {
                // Contact records for both sides, from this pair's first manifold.
                const btPersistentManifold* m = ti.m;
                bool aIsBody0 = !ti.swapped;
                auto* body0 = btRigidBody::upcast(m->getBody0());
                auto* body1 = btRigidBody::upcast(m->getBody1());
                btVector3 v0 = body0 ? body0->getLinearVelocity() : btVector3(0, 0, 0);
                btVector3 v1 = body1 ? body1->getLinearVelocity() : btVector3(0, 0, 0);
                btVector3 imp(0, 0, 0);
                int cnt = 0;
                for (int q = 0; q < m->getNumContacts(); ++q) {
                    const btManifoldPoint& pt = m->getContactPoint(q);
                    imp += pt.m_normalWorldOnB * pt.getAppliedImpulse();
                    if (cnt < eng::Collision::kMaxContacts) {
                        // Normal on body1 points towards body0.
                        Vec3 nB = V(pt.m_normalWorldOnB);
                        ContactPoint c0{V(pt.getPositionWorldOnB()), nB, pt.getDistance()};
                        ContactPoint c1{V(pt.getPositionWorldOnB()), -nB, pt.getDistance()};
                        (aIsBody0 ? e.colA : e.colB).contacts[cnt] = c0;
                        (aIsBody0 ? e.colB : e.colA).contacts[cnt] = c1;
                        ++cnt;
                    }
                }
                e.colA.contactCount = e.colB.contactCount = cnt;
                Vec3 va = V(aIsBody0 ? v0 : v1), vb = V(aIsBody0 ? v1 : v0);
                e.colA.relativeVelocity = vb - va;
                e.colB.relativeVelocity = va - vb;
                e.colA.impulse = V(imp);
                e.colB.impulse = -V(imp);
                e.colA.collider = cb->c;
                e.colA.rigidbody = cb->c->attachedRigidbody();
                e.colB.collider = ca->c;
                e.colB.rigidbody = ca->c->attachedRigidbody();
            }
            pending_.push_back(e);
            while (k < touchInfo_.size() && touchInfo_[k].key == kt) ++k;
        }
    }
    pairs_.swap(scratchPairs_);
}

void PhysicsWorld::DeliverTo(eng::GameObject* go, int kind, eng::Collider* other, const eng::Collision* col) {
    if (!go || go->isDestroying()) return;
    // By index: a callback may add components to this object.
    for (size_t i = 1; i < go->components().size(); ++i) {
        eng::Component* c = go->components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (kind == 0) c->OnTriggerEnter(other);
        else if (kind == 1) c->OnTriggerExit(other);
        else c->OnCollisionEnter(*col);
    }
}

void PhysicsWorld::Deliver(int kind, ColliderState* self, ColliderState* other, const eng::Collision* col) {
    eng::Collider* me = self->c;
    eng::Collider* oc = other->c;
    eng::GameObject* own = me->gameObject();
    eng::GameObject* bodyObj = nullptr;
    if (Rigidbody* rb = me->attachedRigidbody()) bodyObj = rb->gameObject();
    DeliverTo(own, kind, oc, col);
    if (bodyObj && bodyObj != own) DeliverTo(bodyObj, kind, oc, col);
}

void PhysicsWorld::DeliverPending() {
    if (pending_.empty()) return;
    delivering_ = true;
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending e = pending_[i];
        ColliderState* a = e.a < colliders_.size() ? colliders_[e.a].get() : nullptr;
        ColliderState* b = e.b < colliders_.size() ? colliders_[e.b].get() : nullptr;
        if (!a || !b || a->gen != e.genA || b->gen != e.genB) continue;
        if (e.kind != 1) {
            uint64_t key = KeyOf(e.a, e.b);
            auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, [](const Pair& q, uint64_t k) { return q.key < k; });
            if (it == pairs_.end() || it->key != key || it->delivered) continue;
            it->delivered = true;
        }
        uint64_t ga = a->gen, gb = b->gen;
        Deliver(e.kind, a, b, &e.colA);
        // The first side's callbacks may have removed the second collider.
        ColliderState* b2 = e.b < colliders_.size() ? colliders_[e.b].get() : nullptr;
        ColliderState* a2 = e.a < colliders_.size() ? colliders_[e.a].get() : nullptr;
        if (b2 && a2 && b2->gen == gb && a2->gen == ga) Deliver(e.kind, b2, a2, &e.colB);
    }
    pending_.clear();
    delivering_ = false;
}

void PhysicsWorld::ExitPairsOf(ColliderState* cs) {
    // exitScratch_ is a stack: the callbacks below may disable more colliders.
    const size_t base = exitScratch_.size();
    for (size_t i = 0; i < pairs_.size();) {
        uint32_t ida = uint32_t(pairs_[i].key >> 32), idb = uint32_t(pairs_[i].key);
        if (ida == cs->id || idb == cs->id) {
            if (pairs_[i].delivered && pairs_[i].trigger) exitScratch_.push_back(pairs_[i]);
            pairs_.erase(pairs_.begin() + long(i));
        } else {
            ++i;
        }
    }
    const size_t end = exitScratch_.size();
    if (unloading_) {
        exitScratch_.resize(base);
        return;
    }
    for (size_t k = base; k < end; ++k) {
        const Pair p = exitScratch_[k];
        uint32_t ida = uint32_t(p.key >> 32), idb = uint32_t(p.key);
        ColliderState* a = colliders_[ida].get();
        ColliderState* b = colliders_[idb].get();
        if (!a || !b || a->gen != p.genA || b->gen != p.genB) continue;
        ColliderState* other = a == cs ? b : a;
        // The leaving side first (only its still-enabled components hear it), then the other.
        Deliver(1, cs, other, nullptr);
        ColliderState* o2 = colliders_[other->id].get();
        if (o2 == other && other->gen == (a == cs ? p.genB : p.genA) && cs->c->state_ == cs) Deliver(1, other, cs, nullptr);
    }
    exitScratch_.resize(base);
}

}  // namespace phys
