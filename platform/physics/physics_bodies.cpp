// The world's bodies: static, kinematic and dynamic bodies, compounds, attaching colliders.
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

// ---- bodies ----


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
    ++hearingVersion_;
}

void PhysicsWorld::RemoveFromWorld(BodyState* b) {
    b->floating = false;
    if (!b->inWorld) return;
    ++hearingVersion_;
    if (b->deaf) --deafTriggers_;
    b->deaf = false;  // back in the world it starts awake
    if (b->deferred) {
        b->deferred = false;  // back in the world, it starts awake and is looked at again
        b->bulletStale = true;
    }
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
    ++hearingVersion_;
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
    // Every rigid body may be queued at once (deferred ones all catching up in one step): the
    // room is taken now, not in a warm step.
    if (dirtyRigid_.capacity() < rigidOrder_.size()) dirtyRigid_.reserve(rigidOrder_.capacity());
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
        ++hearingVersion_;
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
        ++hearingVersion_;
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
    // Colliders going out with the body (their object is being deactivated) are detached by their
    // own disable next: standing them up as static bodies first only to remove them again would
    // build and free Bullet objects for every pooled soldier or ragdoll taken out of the fight.
    for (size_t i = 0, n = owned.size(); i < n; ++i)
        if (owned[i]->c->isActiveAndEnabled()) Attach(owned[i]);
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
    // Every rigid body may be queued at once (deferred ones all catching up in one step): the
    // room is taken now, not in a warm step.
    if (dirtyRigid_.capacity() < rigidOrder_.size()) dirtyRigid_.reserve(rigidOrder_.capacity());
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

}  // namespace phys
