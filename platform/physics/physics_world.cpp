// The Bullet world behind the physics components: the layer matrix, shape signatures, the
// world's construction, collider states and the step. Bodies, syncing, joints and contacts
// have their own files.
#include "platform/physics/detail/physics_world.h"
#include "platform/physics/detail/world_helpers.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

namespace phys {

using eng::Quat;
using eng::Vec3;
using namespace phys::detail;

// ---- layer matrix ----

namespace {
// IgnoreLayerCollision writes both rows of a pair, so the matrix stays symmetric and one row
// serves as a whole layer's mask. A zero bit means collide, so at the start no layer pair is
// ignored.
uint32_t gIgnoreMask[32] = {};  // bit j of entry i: layers i and j do not collide
Vec3 gGravity{0, -9.81f, 0};
int gSolverIterations = 6;
}  // namespace

// Both indices wrap to 0..31, so a stray layer 33 reads as layer 1 instead of running off the
// table.
bool LayersCollide(int a, int b) { return !(gIgnoreMask[a & 31] & (1u << (b & 31))); }
// The inverted row has a set bit for each layer that does collide. A layer that ignores just layer
// 5 gets 0xFFFFFFDF.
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
    // The matrix is file-level state that can be set with no system running; a live world has to
    // be told, since it may hold pairs decided under the old matrix.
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
    // Kept even when no system exists, because the PhysicsWorld constructor reads it for its
    // starting gravity.
    gGravity = g;
    if (auto* s = PhysicsSystem::Current()) s->world().SetGravity(g);
}
int Physics::defaultSolverIterations() { return gSolverIterations; }
void Physics::setDefaultSolverIterations(int iterations) {
    assert(iterations >= 1 && iterations <= 64 && "solver iterations are 1..64");
    // No world is notified: Step copies the value into the solver settings each time, so a change
    // takes effect at the next step. The clamp covers builds without asserts, where 0 becomes 1
    // and 100 becomes 64.
    gSolverIterations = std::clamp(iterations, 1, 64);
}
void Physics::SyncTransforms() {
    if (auto* s = PhysicsSystem::Current()) s->world().SyncAll();
}
void Physics::ReserveSimulation(int bodies, int joints) {
    if (auto* s = PhysicsSystem::Current()) s->world().Reserve(bodies, joints);
    ReserveLibraryBlocks();
}
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b) return;
    if (auto* s = PhysicsSystem::Current()) s->world().IgnorePair(a, b, ignore);
}

// ---- box triangles ----

void AppendBoxTriangles(Vec3 c, Vec3 size, Quat rot, std::vector<Vec3>& verts, std::vector<int>& tris) {
    Vec3 h = size * 0.5f;
    // Indices are offset by the vertices already present, so several boxes can share one mesh: a
    // second box appended after the first uses vertices 8 to 15.
    int base = int(verts.size());
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the corner number pick the sign of x, y and z, so corner 5 (binary
        // 101) lies at +x, -y, +z.
        Vec3 l{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        verts.push_back(c + rot * l);
    }
    // Quads per face by corner bits; winding fixed below by the face normal.
    static const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                    {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    static const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        int q[4] = {faces[f][0], faces[f][1], faces[f][2], faces[f][3]};
        // The winding is measured on a cube of plus and minus ones, not on the real corners, so a
        // box with a zero extent still gets a definite normal to test.
        auto local = [&](int i) { return Vec3{(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f}; };
        Vec3 n = Vec3::Cross(local(q[1]) - local(q[0]), local(q[2]) - local(q[0]));
        // Swapping the second and fourth corners reverses the direction round the quad but keeps
        // its first corner and its diagonal, so the two triangles below still cover the face.
        if (Vec3::Dot(n, normals[f]) < 0) std::swap(q[1], q[3]);
        tris.insert(tris.end(), {base + q[0], base + q[1], base + q[2], base + q[0], base + q[2], base + q[3]});
    }
}

// ---- signatures ----


void PoseSig::Take(const eng::Transform* t) {
    // The nearest kDepth transforms are recorded exactly, by pointer and local values; ancestors
    // beyond that are folded into one sum of versions, which bounds the size of the signature.
    depth = 0;
    const eng::Transform* cur = t;
    while (cur && depth < kDepth) {
        chain[depth] = cur;
        LocalsOf(cur, v[depth]);
        ++depth;
        cur = cur->parent();
    }
    restVersions = 0;
    // The +1 makes an ancestor with version 0 count too, so gaining or losing one above the
    // recorded part still changes the sum.
    for (; cur; cur = cur->parent()) restVersions += cur->version() + 1;
}

bool PoseSig::Changed(const eng::Transform* t) const {
    const eng::Transform* cur = t;
    for (int i = 0; i < depth; ++i) {
        // A reparented transform shows up as a different pointer. A chain that has become shorter
        // gives null here, which also differs because the recorded entries are non-null.
        if (cur != chain[i]) return true;
        // Value by value: copying to the stack and comparing with memcmp stalls.
        const float* w = v[i];
        Vec3 p = cur->localPosition();
        Quat r = cur->localRotation();
        Vec3 s = cur->localScale();
        // The ten tests are joined with a bitwise or, so there is one branch per transform instead
        // of ten. The order, position, rotation, then scale, has to match what LocalsOf writes. A
        // NaN compares unequal and so reads as changed.
        bool diff = (p.x != w[0]) | (p.y != w[1]) | (p.z != w[2]) | (r.x != w[3]) | (r.y != w[4]) | (r.z != w[5]) |
                    (r.w != w[6]) | (s.x != w[7]) | (s.y != w[8]) | (s.z != w[9]);
        if (diff) return true;
        cur = cur->parent();
    }
    // A depth below kDepth means Take reached the root, so any transform left over here is a new
    // parent placed above the old root.
    if (depth < kDepth) return cur != nullptr;
    uint64_t rest = 0;
    for (; cur; cur = cur->parent()) rest += cur->version() + 1;
    return rest != restVersions;
}

// This compares bits, not values: 0 and -0 count as different, while a NaN with the same bits
// equals itself and does not look like a change each time.
bool ShapeSig::operator==(const ShapeSig& o) const { return std::memcmp(f, o.f, sizeof f) == 0; }

// The kind has to be the numeric value of the collider's own kind_, since it decides the cast. A
// mesh has no case and contributes just its center; changes to its triangles are tracked through
// meshVersion.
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



void PhysicsWorld::TreeInsert(ColliderState* cs) {
    // The bounds are widened by kTreeMargin so that small movements stay inside the leaf and
    // TreeUpdate can leave the tree alone.
    btDbvtVolume v = btDbvtVolume::FromMM(cs->aabbMin - btVector3(kTreeMargin, kTreeMargin, kTreeMargin),
                                          cs->aabbMax + btVector3(kTreeMargin, kTreeMargin, kTreeMargin));
    cs->leaf = trees_[cs->layer].insert(v, cs);
}
void PhysicsWorld::TreeRemove(ColliderState* cs) {
    if (!cs->leaf) return;
    // The tree is found through cs->layer, so a collider has to leave its tree before its layer
    // changes; LayerListMove keeps that order.
    trees_[cs->layer].remove(cs->leaf);
    cs->leaf = nullptr;
}
void PhysicsWorld::TreeUpdate(ColliderState* cs) {
    // A collider without a shape, such as a mesh with no triangles, has no bounds and must not
    // stay in the tree.
    if (!cs->shape) {
        TreeRemove(cs);
        return;
    }
    if (!cs->leaf) {
        TreeInsert(cs);
        return;
    }
    // The tight bounds go in here: Bullet's update does nothing while they fit inside the stored
    // leaf, and adds the margin itself when it has to move the leaf.
    btDbvtVolume v = btDbvtVolume::FromMM(cs->aabbMin, cs->aabbMax);
    trees_[cs->layer].update(cs->leaf, v, kTreeMargin);
}

bool BodyState::dynamic() const {
    return kind == Kind::Rigid && obj && !obj->isStaticOrKinematicObject();
}
// Unlike dynamic(), this counts kinematic bodies too, as well as controllers and triggers that
// belong to a Rigidbody.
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
    // Null means that no list is kept, either for a static body or for an object without a
    // BodyState; callers then take Bullet's own path.
    return b && b->kind != BodyState::Kind::Static ? &b->partners : nullptr;
}
void Unlink(std::vector<btBroadphaseProxy*>* list, btBroadphaseProxy* p) {
    if (!list) return;
    for (size_t i = list->size(); i-- > 0;)  // newest first: short-lived pairs end soonest
        if ((*list)[i] == p) {
            (*list)[i] = list->back();
            // The last entry has filled the hole, so removal does not shift the list, but its
            // order is not preserved. At most one entry goes, and a missing proxy changes nothing.
            list->pop_back();
            return;
        }
}
}  // namespace

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    // Bullet returns the existing pair when asked to add one twice, so the count is what tells a
    // new pair from a found one. Without this check the partner lists would collect duplicates.
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (pair && getNumOverlappingPairs() != before) {
        if (auto* la = PartnersOf(a)) la->push_back(b);
        if (auto* lb = PartnersOf(b)) lb->push_back(a);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* d) {
    // The returned pointer can be null for a pair that did exist, so the count again decides
    // whether the partner lists need changing.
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
    // Each removal goes through the override above, which also unlinks the partner from this very
    // list, so the loop takes from the back until nothing is left. The cost follows this proxy's
    // own pairs, not the whole cache.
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
    // Cleaning drops a pair's collision algorithm but leaves the pair in the cache, so the list
    // does not change while it is walked.
    for (btBroadphaseProxy* q : *list)
        if (btBroadphasePair* pair = findPair(p, q)) cleanOverlappingPair(*pair, d);
}

void PairCache::Reserve(int pairs, btDispatcher* d) {
    if (getOverlappingPairArray().capacity() >= pairs) return;
    // Bullet grows the tables only as pairs arrive, so stand-in pairs are added and taken out
    // again. Their ids are far above any real proxy's, and they bypass the partner lists and
    // the layer filter (they belong to no body).
    struct Everything : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return true; }
    } everything;
    btOverlapFilterCallback* filter = getOverlapFilterCallback();
    setOverlapFilterCallback(&everything);
    // This is at least 1, because the capacity, and so the number of pairs held, is below the
    // target. With 100 pairs held and 400 wanted, 300 are added.
    const int n = pairs - getNumOverlappingPairs();
    // One proxy acts as the hub and is paired with each of the n others, hence n + 1.
    std::vector<btBroadphaseProxy> standIns(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) standIns[size_t(i)].m_uniqueId = (1 << 30) + i;
    for (int i = 1; i <= n; ++i) btHashedOverlappingPairCache::addOverlappingPair(&standIns[0], &standIns[size_t(i)]);
    // Taking them out in reverse removes the last entry each time, so real pairs are not moved
    // about in the array.
    for (int i = n; i >= 1; --i) btHashedOverlappingPairCache::removeOverlappingPair(&standIns[0], &standIns[size_t(i)], d);
    // The temporary filter lives on this stack frame, so the real one has to be back before
    // returning.
    setOverlapFilterCallback(filter);
}

void PhysicsWorld::Reserve(int bodies, int joints) {
    solver->Reserve(bodies, joints);
    // A body among others pairs with the ground, its neighbours and its own joined limbs.
    pairCache->Reserve(4 * std::max(bodies, 0), dispatcher.get());
}

bool PhysicsWorld::FilterCallback::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* a = static_cast<BodyState*>(o0->getUserPointer());
    auto* b = static_cast<BodyState*>(o1->getUserPointer());
    // An object that carries no BodyState gets no pairs.
    if (!a || !b) return false;
    return w->BodiesNeedPair(a, b);
}

void Solver::Reserve(int bodies, int joints) {
    bodies = std::max(bodies, 0);
    joints = std::max(joints, 0);
    // A joint gives at most twelve rows (a limited six-axis joint may hold both ends of an axis
    // at once); a resting body about four contact points, each with its friction row.
    const int rows = 12 * joints, contacts = 4 * bodies;
    // The extra entry is for the fixed body that Bullet's solver adds to stand in for static
    // objects.
    if (m_tmpSolverBodyPool.capacity() < bodies + 1) m_tmpSolverBodyPool.reserve(bodies + 1);
    if (m_tmpSolverNonContactConstraintPool.capacity() < rows) m_tmpSolverNonContactConstraintPool.reserve(rows);
    if (m_orderNonContactConstraintPool.capacity() < rows) m_orderNonContactConstraintPool.reserve(rows);
    if (m_tmpConstraintSizesPool.capacity() < joints) m_tmpConstraintSizesPool.reserve(joints);
    if (m_tmpSolverContactConstraintPool.capacity() < contacts) m_tmpSolverContactConstraintPool.reserve(contacts);
    if (m_orderTmpConstraintPool.capacity() < contacts) m_orderTmpConstraintPool.reserve(contacts);
    if (m_tmpSolverContactFrictionConstraintPool.capacity() < contacts)
        m_tmpSolverContactFrictionConstraintPool.reserve(contacts);
    if (m_orderFrictionConstraintPool.capacity() < contacts) m_orderFrictionConstraintPool.reserve(contacts);
}

PhysicsWorld::PhysicsWorld() {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    // The parts are built in order of dependence: the dispatcher needs the config, the broadphase
    // needs the pair cache, and the world needs them all. Bullet keeps raw pointers, so ownership
    // stays with these members.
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
    solver = std::make_unique<Solver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(B(gGravity));
    // Static and moved-by-transform objects get their bounds from us, not from every step.
    world->setForceUpdateAllAabbs(false);
    // The filter calls back into this world, so its pointer is set before Bullet can use it.
    filter_.w = this;
    world->getPairCache()->setOverlapFilterCallback(&filter_);
    // A query's tree walk holds about one node per level of the tree: room for deep trees
    // (parts that catch up in bursts leave them less balanced) up front, not in a warm frame.
    stack_.reserve(256);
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
    // Constraints refer to bodies, so joints leave the world first. The components may outlive
    // this world, so their state pointers are cleared here and in the loops below.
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
    // The world goes explicitly at this point, while the solver, broadphase and dispatcher it
    // points to still exist.
    world.reset();
}

void PhysicsWorld::SetGravity(Vec3 g) {
    world->setGravity(B(g));
    // Bullet's own setGravity skips sleeping bodies, so each rigid body is visited here. One
    // flagged to ignore world gravity keeps its own value, and all are woken because a sleeping
    // body would otherwise not react.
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
    // Slots are reused, so an id alone does not identify a collider over time; the id together
    // with gen does.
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
    // The states are held by unique_ptr, so this address stays valid when colliders_ grows.
    ColliderState* raw = cs.get();
    colliders_[id] = std::move(cs);
    return raw;
}

void PhysicsWorld::FreeState(ColliderState* cs) {
    TreeRemove(cs);
    LayerListRemove(cs);
    // The id is copied out first because the reset below destroys cs. The tree and the layer list
    // are left before that, as both need cs->layer.
    uint32_t id = cs->id;
    colliders_[id].reset();
    freeIds_.push_back(id);
}

void PhysicsWorld::LayerListRemove(ColliderState* cs) {
    if (cs->layerSlot < 0) return;
    auto& list = layers_[cs->layer];
    ColliderState* last = list.back();
    // The last entry takes the freed slot: removing A from A, B, C leaves C, B. If cs is itself
    // the last, this writes it over itself, which is why its slot is set to -1 only at the end.
    list[size_t(cs->layerSlot)] = last;
    last->layerSlot = cs->layerSlot;
    list.pop_back();
    if (list.empty()) layerUsed_ &= ~(1u << cs->layer);
    cs->layerSlot = -1;
}

void PhysicsWorld::LayerListMove(ColliderState* cs, int newLayer) {
    // Remembered because TreeRemove clears the leaf. A collider that was not in a tree, such as a
    // new or parked one, is left for TreeUpdate to insert.
    bool inTree = cs->leaf != nullptr;
    TreeRemove(cs);
    LayerListRemove(cs);
    cs->layer = newLayer & 31;
    cs->layerSlot = int(layers_[cs->layer].size());
    layers_[cs->layer].push_back(cs);
    layerUsed_ |= 1u << cs->layer;
    // The layer has gained a member since this entry was written, so the entry is reset.
    layerSynced_[cs->layer] = {};
    if (inTree) TreeInsert(cs);
}

void PhysicsWorld::AddCollider(eng::Collider* c) {
    // Adding twice is harmless: a parked state is revived and a live one is left as it is.
    if (ColliderState* old = c->state_) {
        if (old->parked) UnparkCollider(old);
        return;
    }
    ColliderState* cs = NewState(c);
    c->state_ = cs;
    cs->t = c->transform();
    cs->layer = 0;
    // Marks the collider as being in no layer list, so the removal inside LayerListMove does
    // nothing on this first call.
    cs->layerSlot = -1;
    LayerListMove(cs, c->gameObject()->layer);
    cs->trigger = c->kind_ != eng::Collider::Kind::Controller && c->isTrigger;
    cs->shapeSig = MakeSig(c, int(c->kind_));
    TakePose(cs);
    // The frame comes before the shape, because RebuildShape takes its sizes and bounds from the
    // values computed here.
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
    // ComputeFrame overwrites these sizes, so the old ones are saved to tell whether the parked
    // shape still fits.
    Vec3 oldHalf = cs->halfExtents;
    float oldR = cs->radius, oldSeg = cs->halfSegment;
    int oldAxis = cs->axis;
    TakePose(cs);
    ComputeFrame(cs);
    bool meshCh = c->kind_ == eng::Collider::Kind::Mesh && static_cast<MeshCollider*>(c)->meshVersion() != cs->meshVersion;
    // A shape that still fits is kept, which saves a mesh from building its tree again. For a
    // mesh, halfExtents holds the baked scale, so a rescaled mesh is rebuilt as well.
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
    // Disabling parks the state instead of freeing it, so the shape is there when the collider
    // returns. Exits are sent first, while the collider is still attached.
    ExitPairsOf(cs);
    // The pointer test has to come first: if the state was freed, cs may not be read.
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
    // A parked collider has already sent its exits and been detached by RemoveCollider.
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
    cs->stale = false;
    eng::Collider* c = cs->c;
    eng::Transform* t = c->transform();
    using K = eng::Collider::Kind;
    Vec3 s;
    t->WorldPose(c->kind_ == K::Mesh ? Vec3{} : c->center, &cs->pos, &cs->rot, &s);
    // Mirrored scales are made positive, so sizes never come out negative.
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    // A controller stays upright however its transform is turned.
    if (c->kind_ == K::Controller) cs->rot = Quat{};
    switch (c->kind_) {
        case K::Box: {
            Vec3 sz = static_cast<BoxCollider*>(c)->size;
            cs->halfExtents = {std::fabs(sz.x) * s.x * 0.5f, std::fabs(sz.y) * s.y * 0.5f, std::fabs(sz.z) * s.z * 0.5f};
            break;
        }
        case K::Sphere:
            // A sphere cannot be stretched, so the largest axis wins: radius 0.5 under scale (1,
            // 2, 3) gives 1.5.
            cs->radius = std::fabs(static_cast<SphereCollider*>(c)->radius) * std::max({s.x, s.y, s.z});
            break;
        case K::Capsule: {
            auto* k = static_cast<CapsuleCollider*>(c);
            int ax = std::clamp(k->direction, 0, 2);
            float other = ax == 0 ? std::max(s.y, s.z) : ax == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            cs->axis = ax;
            cs->radius = std::fabs(k->radius) * other;
            // The height includes both caps. Height 2 with radius 0.5 leaves a half segment of
            // 0.5; height 0.8 would give -0.1, which becomes 0, and the capsule turns into a
            // sphere.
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
    // Just the bounds are refreshed here. The shape keeps its old size, so a caller that sees the
    // sizes change has to call RebuildShape.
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
            // The margin is kept to half the thinnest half extent, so a plate with a half extent
            // of 0.01 gets 0.005 rather than 0.04.
            box->setMargin(std::min(0.04f, m * 0.5f));
            shape = std::move(box);
            break;
        }
        case K::Sphere: shape = std::make_unique<btSphereShape>(std::max(cs->radius, 1e-4f)); break;
        case K::Capsule:
        case K::Controller: {
            // Bullet measures a capsule's height between the cap centres, so the caps are not
            // included here.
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
            // One index out of range rejects the whole mesh, because Bullet reads vertices by
            // index without checking.
            for (int i : tris) bad |= i < 0 || i >= int(verts.size());
            if (bad) {
                eng::Log::Errorf("mesh collider on %s has triangle indices outside its %zu vertices; ignored",
                                 c->transform()->Path().c_str(), verts.size());
                tris.clear();
            }
            // Leftover indices that do not form a triangle are dropped: 7 indices give 2 triangles
            // and use 6.
            size_t ntri = tris.size() / 3;
            // The shape stays null, so the TreeUpdate at the end takes this collider out of its
            // tree.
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
    // This leads from a Bullet shape back to the collider state that owns it.
    if (shape) shape->setUserPointer(cs);
    cs->shape = std::move(shape);
    if (cs->shape) cs->shape->getAabb(cs->frame, cs->aabbMin, cs->aabbMax);
    TreeUpdate(cs);
}

// ---- the step ----

void PhysicsWorld::Step(float dt) {
    ++stats.steps;
    // Transform changes made since the last step go in first, so bodies and joints are prepared
    // from current poses.
    SyncAll();
    for (BodyState* b : rigidOrder_) PushRigid(b, dt);
    BuildJoints(dt);
    world->getSolverInfo().m_numIterations = gSolverIterations;
    // With zero substeps Bullet advances by exactly dt in one go, with no leftover time carried
    // over and no interpolation. A dt of practically zero simulates nothing.
    world->stepSimulation(dt, 0, dt);
    StepFloating(dt);
    WriteBack();
    for (auto& up : joints_) {
        JointState* js = up.get();
        // Bullet disables a constraint once its impulse passes the breaking threshold, and this is
        // where that is noticed. The flag is set before the joint's state is taken down.
        if (js->c && !js->c->isEnabled()) {
            eng::Log::Infof("joint broke: %s", js->j->transform()->Path().c_str());
            js->j->broken_ = true;
            DestroyJoint(js);
            eng::Destroy(js->j);
        }
    }
    // Contacts and queued events come last, after the new poses are written back and broken joints
    // are dealt with.
    Contacts();
    DeliverPending();
}

}  // namespace phys
