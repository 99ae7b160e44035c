// Contacts and trigger overlaps: pairs, ignored pairs, and the events they deliver.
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

// ---- contacts ----

namespace {
// The smaller id goes into the high half, so the order of the arguments does not matter: KeyOf(7,
// 3) and KeyOf(3, 7) both give (3 << 32) | 7. Code that splits a key relies on this: side a is the
// collider with the smaller id.
inline uint64_t KeyOf(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}
// Turns the child index of a Bullet contact point into a collider. Bodies that are not rigid stand
// for their first member, whatever the index. For a compound, a negative index names no child and
// is accepted only if there is a single member. The members must stand in the order of the
// compound's children. Null tells Contacts to skip the point.
ColliderState* MemberOf(const BodyState* b, int index) {
    if (b->members.empty()) return nullptr;
    if (b->kind != BodyState::Kind::Rigid) return b->members[0];
    if (index < 0) return b->members.size() == 1 ? b->members[0] : nullptr;
    return size_t(index) < b->members.size() ? b->members[size_t(index)] : nullptr;
}
constexpr float kStayDistance = 0.02f;  // a touching pair stays touching up to this gap
}  // namespace

// Moves the bodies marked as floating one step by hand. Sleeping bodies are left where they are.
// WriteBack reads floating bodies back even though they are not in the world.
void PhysicsWorld::StepFloating(float dt) {
    // Bullet's own integration for a free body, in the order its world step applies it.
    for (BodyState* b : rigidOrder_) {
        if (!b->floating) continue;
        auto* body = static_cast<btRigidBody*>(b->obj.get());
        if (!body->isActive()) continue;
        body->applyDamping(dt);
        body->applyGravity();
        body->integrateVelocities(dt);
        // A frozen axis has factor 0. Clearing its velocity before the pose is predicted keeps
        // speed already held on that axis from moving the body.
        body->setLinearVelocity(body->getLinearVelocity() * body->getLinearFactor());
        body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
        btTransform next;
        body->predictIntegratedTransform(dt, next);
        body->proceedToTransform(next);
        // Forces add up in the body, so gravity applied above would count again in the next step
        // if it were not cleared here.
        body->clearForces();
    }
}

// Decides whether Bullet should track two bodies as a pair, with the cheap tests first. Its answer
// depends on layers, ignored pairs and who hears triggers, so a change to one of these needs the
// broadphase proxies refreshed, which SyncAll does.
bool PhysicsWorld::BodiesNeedPair(const BodyState* a, const BodyState* b) const {
    if (a == b) return false;
    if (!a->moving() && !b->moving()) return false;
    // A rigidbody with only trigger colliders has an empty compound: it touches nothing itself
    // (its triggers are bodies of their own).
    if ((a->kind == BodyState::Kind::Rigid && a->members.empty()) ||
        (b->kind == BodyState::Kind::Rigid && b->members.empty()))
        return false;
    // The compound of a rigidbody and its trigger bodies share the same rb and must not report
    // each other.
    if (a->rb && a->rb == b->rb) return false;
    if (!LayersCollide(a->layer, b->layer)) return false;
    if (!ignoredPairs_.empty())
        for (ColliderState* ma : a->members)
            for (ColliderState* mb : b->members)
                if (PairIgnored(ma, mb)) return false;
    if (a->kind == BodyState::Kind::Trigger || b->kind == BodyState::Kind::Trigger) return Heard(a) || Heard(b);
    return a->dynamic() || b->dynamic();
}

bool PhysicsWorld::Heard(const BodyState* b) {
    // Trigger reports go to each collider's object and its rigidbody's object.
    if (b->rb && b->rb->gameObject()->hearsTriggers()) return true;
    for (const ColliderState* m : b->members)
        if (m->c->gameObject()->hearsTriggers()) return true;
    return false;
}

// Pairs are kept by instance id, sorted within the pair, so either argument order finds the entry
// and colliders without a state can be listed too. A repeated ignore adds no second entry, hence
// one call with ignore false lifts it. The refresh makes Bullet filter pairs it already holds
// again.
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

// Collects the touching collider pairs from Bullet's manifolds, sorts them by key and merges them
// with the sorted pairs of the last step. New pairs queue an enter event and vanished ones may
// queue an exit. No callback runs here; DeliverPending makes the calls.
void PhysicsWorld::Contacts() {
    touchInfo_.clear();
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        // Bullet keeps a manifold while the bounds overlap, even when nothing touches, so an empty
        // one is no contact.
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
            // Negative means penetration. With the limit of 0.02, a gap of 0.01 keeps a known pair
            // but starts none, while -0.001 starts one. This stops a pair resting at the edge from
            // entering and leaving on alternate steps.
            float d = p.getDistance();
            if (d >= kStayDistance) continue;
            if (d >= 0) {
                // Near but not touching: only keeps a pair that already touched.
                auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, [](const Pair& q, uint64_t k) { return q.key < k; });
                if (it == pairs_.end() || it->key != key) continue;
            }
            // One entry per contact point, so a key may repeat; the merge skips the repeats. The
            // flag records that body0 holds the larger id and is therefore side b of the key.
            touchInfo_.push_back({key, m, ca->id > cb->id});
        }
    }
    std::sort(touchInfo_.begin(), touchInfo_.end(), [](const TouchInfo& a, const TouchInfo& b) { return a.key < b.key; });
    // Merge with the pairs of the last step.
    scratchPairs_.clear();
    // Worked example: old keys 10, 20 and touches 20, 20, 30. Key 10 is dropped, perhaps with an
    // exit, 20 is carried over and both its touches are consumed, and 30 enters.
    size_t i = 0, k = 0;
    while (i < pairs_.size() || k < touchInfo_.size()) {
        // An exhausted list yields the largest value, so the other list drains first. A real key
        // cannot equal it, because both ids would have to be the same.
        uint64_t kp = i < pairs_.size() ? pairs_[i].key : ~0ull;
        uint64_t kt = k < touchInfo_.size() ? touchInfo_[k].key : ~0ull;
        if (kp == kt) {
            scratchPairs_.push_back(pairs_[i]);
            ++i;
            while (k < touchInfo_.size() && touchInfo_[k].key == kt) ++k;
        } else if (kp < kt) {
            const Pair& p = pairs_[i];
            // Only a trigger pair whose enter event was delivered owes an exit. Solid contacts end
            // silently.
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
            // Carries the generations of both colliders, so a later reuse of an id is noticed. It
            // starts undelivered; DeliverPending sets the flag.
            Pair p{kt, ca->gen, cb->gen, ca->trigger || cb->trigger, false};
            scratchPairs_.push_back(p);
            Pending e{};
            // Event kinds are 0 for trigger enter, 1 for trigger exit and 2 for collision enter;
            // DeliverTo branches on them.
            e.kind = p.trigger ? 0 : 2;
            e.a = ida;
            e.b = idb;
            e.genA = ca->gen;
            e.genB = cb->gen;
            if (!p.trigger) {
                // Contact records for both sides, from this pair's first manifold.
                const btPersistentManifold* m = ti.m;
                bool aIsBody0 = !ti.swapped;
                // The upcast gives null for an object that is not a rigid body, which then counts
                // as standing still.
                auto* body0 = btRigidBody::upcast(m->getBody0());
                auto* body1 = btRigidBody::upcast(m->getBody1());
                btVector3 v0 = body0 ? body0->getLinearVelocity() : btVector3(0, 0, 0);
                btVector3 v1 = body1 ? body1->getLinearVelocity() : btVector3(0, 0, 0);
                btVector3 imp(0, 0, 0);
                int cnt = 0;
                for (int q = 0; q < m->getNumContacts(); ++q) {
                    const btManifoldPoint& pt = m->getContactPoint(q);
                    // The sum runs over all points of the manifold, even those beyond the limit of
                    // copied contacts.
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
                // Each side sees the other's velocity minus its own. If a moves at (1, 0, 0) and b
                // rests, a is told (-1, 0, 0) and b (1, 0, 0).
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
    // The merge appended in ascending key order, so the list stays sorted for the binary searches.
    pairs_.swap(scratchPairs_);
}

// Components are tested one at a time, so one disabled by an earlier callback is already skipped.
// The collision record is read only for kind 2, which is why exits can pass null.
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

// Sends the event to the collider's own object and then to its rigidbody's object, once only if
// they are the same.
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
        // A copy, because a callback that queues more events could move the list's storage.
        Pending e = pending_[i];
        ColliderState* a = e.a < colliders_.size() ? colliders_[e.a].get() : nullptr;
        ColliderState* b = e.b < colliders_.size() ? colliders_[e.b].get() : nullptr;
        if (!a || !b || a->gen != e.genA || b->gen != e.genB) continue;
        // An earlier callback may have disabled a collider, and ExitPairsOf then removed the pair,
        // so an enter event must still find it. Exits skip this test, as Contacts has already
        // dropped their pair. The flag is set before the callbacks: a collider disabled inside its
        // own enter callback still gets its exit.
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

// Drops all pairs of a collider, then delivers the trigger exits they owe. The pairs leave the
// list before any callback runs, so a nested call cannot report them twice. While unloading, the
// pairs go without events.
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
        // Copied, since a nested call may grow the stack and move its storage. That call cuts the
        // stack back to its own base, which leaves the entries of this one intact.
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
