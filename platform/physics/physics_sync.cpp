// Syncing transforms into the world, rigid body pushes, and writing poses back.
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

// ---- syncing ----

bool PhysicsWorld::UpdateSlow(ColliderState* cs, bool force) {
    // Compares a collider with what was last synced and carries only the differences into its
    // Bullet side. Returns false if nothing had changed. Rigid bodies are just queued here, so one
    // with many changed members is synced once by FlushDirty.
    eng::Collider* c = cs->c;
    eng::Transform* t = c->transform();
    using K = eng::Collider::Kind;
    bool poseCh = force || !cs->stamp.Matches(t);
    bool shapeCh = !SigMatches(c, int(c->kind_), cs->shapeSig);
    // Layers index the bits of a 32-bit mask, so the number is kept within 0 to 31.
    int layer = c->gameObject()->layer & 31;
    bool trig = c->kind_ != K::Controller && c->isTrigger;
    bool meshCh = c->kind_ == K::Mesh && static_cast<MeshCollider*>(c)->meshVersion() != cs->meshVersion;
    if (!poseCh && !shapeCh && layer == cs->layer && trig == cs->trigger && !meshCh) return false;
    ++stats.bodiesSynced;
    if (poseCh) TakePose(cs);
    if (shapeCh) cs->shapeSig = MakeSig(c, int(c->kind_));
    // The move between layer lists is put off until FlushDirty, because the callers are walking
    // those lists. A rigid body takes its layer from its own object in SyncRigid, so only other
    // bodies are changed here.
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
    // Recomputes the dimensions along with the frame, so a change of scale shows up as a change of
    // size as well as a change to the collider's own fields.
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
        // The flag keeps a body from being put on the list twice.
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
        // The bounds before the move are needed as well: bodies that rested against the old place
        // must wake, or they would hang there asleep after their support has gone.
        btVector3 oldMin, oldMax;
        b->obj->getCollisionShape()->getAabb(b->obj->getWorldTransform(), oldMin, oldMax);
        b->obj->setWorldTransform(cs->frame);
        if (b->inWorld && !b->deaf) {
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

// Brings a rigid body's compound and Bullet pose into line with the transforms. A deferred body
// updates only its members' frames for queries and marks its Bullet side as stale; a changed
// compound is rebuilt; otherwise only the children that shifted are touched.
void PhysicsWorld::SyncRigid(BodyState* b) {
    b->syncQueued = false;
    auto* body = static_cast<btRigidBody*>(b->obj.get());
    if (b->deferred && !b->compoundDirty) {
        // Only the query side: Bullet's copy waits (UpdateDeferral catches it up).
        for (ColliderState* m : b->members)
            if (!m->stamp.Matches(m->t)) {
                TakePose(m);
                ComputeFrame(m);
            }
        b->bulletStale = true;
        return;
    }
    // Catching up after a deferral: Bullet takes a kinematic body's velocity from its last
    // pose, which is stale by then; the jump is no motion.
    const bool catchUp = b->bulletStale;
    b->bulletStale = false;
    // Must be read before TakeBodyPose, which records the present pose as the synced one.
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
        if (catchUp && body->isKinematicObject()) body->setInterpolationWorldTransform(body->getWorldTransform());
        return;
    }
    // Bullet puts a body's origin at its centre of mass, so child positions are taken relative to
    // the object and then reduced by the centre's offset. A member at x = 1 with a centre at x =
    // 0.25 becomes a child at x = 0.75.
    btTransform objFrame(BQ(b->t->rotation()), B(b->t->position()));
    btTransform inv = objFrame.inverse();
    bool childCh = false;
    for (ColliderState* m : b->members) {
        btTransform rel = inv * m->frame;
        rel.setOrigin(rel.getOrigin() - b->comOffset);
        const btTransform& cur = b->compound->getChildTransform(m->childIndex);
        // Differences at the level of rounding are ignored. The rotation test compares a squared
        // length, so 1e-12 means a difference of about 1e-6.
        if (!(rel.getOrigin() - cur.getOrigin()).fuzzyZero() || (rel.getRotation() - cur.getRotation()).length2() > 1e-12f) {
            // The last argument puts off the compound's bounds, which are recomputed once after
            // the loop instead of once per child.
            b->compound->updateChildTransform(m->childIndex, rel, false);
            childCh = true;
        }
    }
    if (childCh) b->compound->recalculateLocalAabb();
    if (moved) {
        TakeBodyPose(b);
        btTransform tr = objFrame * btTransform(btQuaternion::getIdentity(), b->comOffset);
        body->setWorldTransform(tr);
        // A moved dynamic body is a teleport: the interpolation pose jumps too, and the body
        // wakes. A kinematic one keeps its previous interpolation pose, from which Bullet derives
        // its velocity.
        if (!body->isKinematicObject()) {
            body->setInterpolationWorldTransform(tr);
            body->setCenterOfMassTransform(tr);
            body->activate(true);
        }
    }
    if ((moved || childCh) && b->inWorld) RefreshBounds(world.get(), body);
    if (catchUp && body->isKinematicObject()) body->setInterpolationWorldTransform(body->getWorldTransform());
}

// Finds kinematic bodies that can meet nothing of interest in Bullet and puts their Bullet side to
// sleep, so their animated parts need not be pushed each step. The test works by layer: one
// dynamic body on a layer this body collides with is enough to keep it active.
void PhysicsWorld::UpdateDeferral() {
    UpdateDeafTriggers();
    auto candidate = [](const BodyState* b) {
        // Deferring is open only to a body whose Bullet side is settled: already pushed as
        // kinematic, without joints, and with no compound rebuild or layer change waiting.
        return b->inWorld && b->rb->isKinematic && b->pushedKinematic && b->joints.empty() && !b->compoundDirty &&
               (b->rb->gameObject()->layer & 31) == b->layer;
    };
    // No kinematic body at all (a level of dynamic bodies or none): nothing to look at.
    bool any = false;
    for (const BodyState* b : rigidOrder_)
        if (b->deferred || b->bulletStale || candidate(b)) {
            any = true;
            break;
        }
    deferredBodies_ = 0;
    if (!any) return;
    // Layers holding what a kinematic body could meet in Bullet.
    uint32_t dynamicLayers = 0, triggerLayers = 0, heardTriggerLayers = 0;
    for (const std::unique_ptr<BodyState>& up : bodies_) {
        const BodyState* b = up.get();
        if (!b->inWorld) continue;
        const uint32_t bit = 1u << (b->layer & 31);
        if (b->kind == BodyState::Kind::Trigger) {
            triggerLayers |= bit;
            // The bit is tested first, so Heard stops being asked for a layer once one of its
            // triggers is known to be heard.
            if (!(heardTriggerLayers & bit) && Heard(b)) heardTriggerLayers |= bit;
        } else if (b->dynamic()) {
            dynamicLayers |= bit;
        }
    }
    for (BodyState* b : rigidOrder_) {
        bool defer = false;
        if (candidate(b)) {
            const uint32_t meets = uint32_t(CollisionMaskOf(b->layer));
            // If the body meets layers 3 and 5 and a dynamic body lives on 5, it is not deferred.
            // Triggers nobody hears matter only if this body hears them itself.
            defer = !(meets & (dynamicLayers | heardTriggerLayers)) && !((meets & triggerLayers) && Heard(b));
        }
        if (defer != b->deferred) {
            b->deferred = defer;
            // Asleep, Bullet's step leaves its bounds alone; awake again, it moves with its pose.
            if (defer) b->obj->forceActivationState(ISLAND_SLEEPING);
            else {
                if (b->obj->isStaticOrKinematicObject()) b->obj->forceActivationState(DISABLE_DEACTIVATION);
                b->bulletStale = true;
            }
        }
        if (defer) ++deferredBodies_;
        else if (b->bulletStale && b->inWorld && !b->syncQueued) {
            // A body that is no longer deferred is queued at once, so that the FlushDirty of the
            // same SyncAll brings its old Bullet pose up to date.
            b->syncQueued = true;
            dirtyRigid_.push_back(b);
        }
    }
    stats.bodiesDeferred += deferredBodies_;
}

// Puts a rigidbody's trigger to sleep when neither it nor anything on the layers it meets hears
// trigger events. UpdateSlow then no longer refreshes its bounds.
void PhysicsWorld::UpdateDeafTriggers() {
    stats.triggersDeaf += uint64_t(deafTriggers_);
    // The answer can change only with the set of listeners, so the walk over all bodies is skipped
    // while both counters stand still.
    if (deafCheckedVersion_ == hearingVersion_ && deafCheckedEpoch_ == eng::GameObject::triggerHearingEpoch()) return;
    deafCheckedVersion_ = hearingVersion_;
    deafCheckedEpoch_ = eng::GameObject::triggerHearingEpoch();
    // Layers of everything in the world that hears triggers.
    uint32_t hearing = 0;
    bool anyMovingTrigger = false;
    for (const std::unique_ptr<BodyState>& up : bodies_) {
        const BodyState* b = up.get();
        if (!b->inWorld) continue;
        if (b->kind == BodyState::Kind::Trigger && b->rb) anyMovingTrigger = true;
        if (Heard(b)) hearing |= 1u << (b->layer & 31);
    }
    if (!anyMovingTrigger) return;
    for (const std::unique_ptr<BodyState>& up : bodies_) {
        BodyState* b = up.get();
        if (!b->inWorld || b->kind != BodyState::Kind::Trigger || !b->rb) continue;
        // Judged by layer, so a single listener anywhere on a layer this trigger meets keeps it
        // awake.
        const bool deaf = !Heard(b) && !(uint32_t(CollisionMaskOf(b->layer)) & hearing);
        if (deaf == b->deaf) continue;
        b->deaf = deaf;
        deafTriggers_ += deaf ? 1 : -1;
        if (deaf) {
            b->obj->forceActivationState(ISLAND_SLEEPING);
        } else {
            b->obj->forceActivationState(DISABLE_DEACTIVATION);
        }
    }
}

// Finishes what the collider walks put off. Layer moves come first, then the queued rigid bodies.
void PhysicsWorld::FlushDirty() {
    for (ColliderState* cs : layerMoves_) {
        // Since it was queued, the collider may have been parked, or its component may have gone
        // or been given another state. Such an entry is skipped.
        if (!cs->c || cs->c->state_ != cs || cs->parked) continue;
        LayerListMove(cs, cs->c->gameObject()->layer);
        // A body made again in the same sync (its shape changed too) took the old layer.
        BodyState* b = cs->body;
        if (b && b->kind != BodyState::Kind::Rigid && b->layer != cs->layer) {
            b->layer = cs->layer;
            QueueRefresh(b);
        }
    }
    layerMoves_.clear();
    // Walks by index, so entries added during the loop would still be handled.
    for (size_t i = 0; i < dirtyRigid_.size(); ++i) SyncRigid(dirtyRigid_[i]);
    dirtyRigid_.clear();
}

// Brings the colliders on the masked layers up to date before a query. Lazy mode, used for rays,
// may leave members of deferred bodies stale; SyncForRay then deals with those close to the ray.
void PhysicsWorld::SyncMask(int mask, bool lazy) {
    uint32_t m = uint32_t(mask) & layerUsed_;
    const uint64_t epoch = eng::Transform::poseEpoch(), frame = eng::Time::frameCount();
    while (m) {
        // Takes the lowest set bit and clears it, so a mask of binary 1010 visits layer 1 and then
        // layer 3.
        int l = __builtin_ctz(m);
        m &= m - 1;
        const uint32_t bit = 1u << l;
        // Nothing moved since this layer was last looked at in this frame: the many queries of
        // a frame (every soldier's line of sight) do not each walk every collider again. A
        // query that is not a ray still walks a layer a ray left stale members on.
        if (layerSynced_[l].epoch == epoch && layerSynced_[l].frame == frame && (lazy || !(layersWithStale_ & bit)))
            continue;
        layerSynced_[l] = {epoch, frame};
        auto& list = layers_[l];
        bool leftStale = false;
        // Layer and trigger changes wait for the step; poses and shapes count at once.
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            ColliderState* cs = list[i];
            if (Unchanged(cs, false)) continue;
            // A figure on animated bones that nothing in Bullet meets: its parts are brought
            // current only for a ray that passes near it.
            BodyState* b = cs->body;
            if (lazy && b && b->deferred && OnlyPoseChanged(cs)) {
                cs->stale = true;
                b->staleMembers = true;
                leftStale = true;
                continue;
            }
            UpdateSlow(cs, false);
        }
        // The bit says that a lazy walk left members behind on this layer. A full walk clears it,
        // since it skips nothing.
        if (leftStale) layersWithStale_ |= bit;
        else layersWithStale_ &= ~bit;
    }
    if (!layerMoves_.empty() || !dirtyRigid_.empty()) FlushDirty();
}

// After the lazy sync, updates the stale members of only those bodies that the ray may touch. The
// direction must have unit length, because the dot product below is used as a distance.
void PhysicsWorld::SyncForRay(int mask, Vec3 o, Vec3 d, float maxDist) {
    SyncMask(mask, true);
    if (!(layersWithStale_ & uint32_t(mask))) return;
    for (BodyState* b : rigidOrder_) {
        if (!b->staleMembers) continue;
        const Vec3 origin = b->t->position();
        // A reach of 0 means the body was never measured, so it cannot be ruled out and is
        // updated.
        if (b->reach > 0) {
            // Generous: a pose may stretch beyond the last measure.
            const float r = b->reach * 1.5f + 0.5f;
            // The point of the ray nearest to the body's origin, kept within its length. For a ray
            // from 0 along x with length 10 and a body at (12, 3, 0), that is x = 10, with a
            // squared distance of 13. A reach of 2 gives r = 3.5 and 12.25, so the body is
            // skipped.
            const float along = std::clamp(Vec3::Dot(origin - o, d), 0.f, maxDist);
            if ((o + d * along - origin).SqrMagnitude() > r * r) continue;
        }
        // Measured again over all members, stale or not: the farthest centre of a member's bounds
        // plus half their diagonal, which encloses every member.
        float reach = 0;
        for (ColliderState* m : b->members) {
            if (m->stale) {
                TakePose(m);
                ComputeFrame(m);
            }
            const btVector3 centre = (m->aabbMin + m->aabbMax) * 0.5f;
            const float half = (m->aabbMax - m->aabbMin).length() * 0.5f;
            reach = std::max(reach, (V(centre) - origin).Magnitude() + half);
        }
        b->reach = reach;
        // The layer bits stay set, since other bodies on these layers may have been skipped and
        // remain stale.
        b->staleMembers = false;
    }
}

// Brings the whole world up to date with the transforms. Changed filters are applied first, then
// deferral is decided, colliders and bodies are compared, the queued work is flushed, and last the
// pairs of changed bodies are filtered again.
void PhysicsWorld::SyncAll() {
    if (matrixDirty_) {
        matrixDirty_ = false;
        // This pass refreshes all bodies in the world, triggers included, so the hearing change is
        // covered as well.
        hearingEpoch_ = eng::GameObject::triggerHearingEpoch();
        for (auto& b : bodies_)
            if (b->inWorld) world->refreshBroadphaseProxy(b->obj.get());
    } else if (hearingEpoch_ != eng::GameObject::triggerHearingEpoch()) {
        // Somebody started hearing triggers: the trigger pairs left out are looked at again.
        hearingEpoch_ = eng::GameObject::triggerHearingEpoch();
        for (auto& b : bodies_)
            if (b->inWorld && b->kind == BodyState::Kind::Trigger) world->refreshBroadphaseProxy(b->obj.get());
    }
    // Runs before the walks because they read the deferred flags and the count set here.
    UpdateDeferral();
    // The layer lists hold exactly the live, unparked colliders (pooled copies on the shelf
    // are not visited). A deferred body's solid members that only moved wait for a query on
    // their layer (SyncMask) or for the body's catch-up.
    for (uint32_t m = layerUsed_; m; m &= m - 1) {
        auto& list = layers_[__builtin_ctz(m)];
        const size_t n = list.size();
        // With nothing deferred, the test per collider is saved.
        if (deferredBodies_ == 0) {
            for (size_t i = 0; i < n; ++i) UpdateCollider(list[i], false);
            continue;
        }
        for (size_t i = 0; i < n; ++i) {
            ColliderState* cs = list[i];
            if (cs->body && cs->body->deferred && OnlyPoseChanged(cs)) {
                // The members are not updated now. The mark makes UpdateDeferral queue a catch-up
                // once the body is no longer deferred.
                if (!cs->stamp.Matches(cs->t)) cs->body->bulletStale = true;
                continue;
            }
            UpdateCollider(cs, false);
        }
    }
    // A body can move without a change in its colliders, for instance when it has none, so the
    // bodies are compared too.
    for (BodyState* b : rigidOrder_) {
        if (b->deferred) {
            if (!b->bodyStamp.Matches(b->t)) b->bulletStale = true;
            continue;
        }
        if (!b->syncQueued && BodyMoved(b)) {
            b->syncQueued = true;
            dirtyRigid_.push_back(b);
        }
    }
    // Must come before the queue below: syncing changes the layers that the pair filter reads and
    // may add further bodies to that queue.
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
    // With a drag of 2 and a step of 0.02, the step factor is 1 / 1.04 = 0.9615. Raised to the
    // power of 50 it is about 0.141, so the damping is about 0.859, and Bullet's (1 - 0.859)^0.02
    // gives 0.9615 again.
    if (drag <= 0 || dt <= 0) return 0;
    float perStep = 1.f / (1.f + drag * dt);
    return std::clamp(1.f - std::pow(perStep, 1.f / dt), 0.f, 1.f);
}
// A set bit freezes an axis: 2, 4 and 8 stand for x, y and z. A value of 10 gives (0, 1, 0), which
// leaves only y free.
btVector3 LinearFactor(int cons) { return btVector3((cons & 2) ? 0 : 1, (cons & 4) ? 0 : 1, (cons & 8) ? 0 : 1); }
// The same for rotation with bits 16, 32 and 64: a value of 80 leaves only turning about y.
btVector3 AngularFactor(int cons) { return btVector3((cons & 16) ? 0 : 1, (cons & 32) ? 0 : 1, (cons & 64) ? 0 : 1); }
}  // namespace

// Carries the fields of a rigidbody into Bullet ahead of a step. Each value is compared with the
// one last pushed, so only what game code changed is sent. WriteBack updates the pushed velocities
// along with the fields, which keeps its results from looking like new input.
void PhysicsWorld::PushRigid(BodyState* b, float dt) {
    Rigidbody* rb = b->rb;
    auto* body = static_cast<btRigidBody*>(b->obj.get());
    // Bullet treats a mass of 0 as a body that cannot be moved, so a dynamic body keeps a tiny
    // one.
    float mass = std::max(rb->mass, 1e-6f);
    bool kin = rb->isKinematic;
    // The mass of a kinematic body is ignored, so its change alone does not cause the body to be
    // taken out and added again.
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
            // Without members, or with a vanishing shape, the inertia would be zero, which Bullet
            // takes as no rotation at all. A tenth of the mass per axis lets the body turn.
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
            body->setGravity(B(Physics::gravity()));
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        body->activate();
    }
    if (rb->drag != b->pushedDrag || rb->angularDrag != b->pushedAngDrag) {
        b->pushedDrag = rb->drag;
        b->pushedAngDrag = rb->angularDrag;
        // The damping is worked out for this step length and is pushed again only when a drag
        // value changes.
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
        // The target goes only to Bullet, which derives the velocity from the way between the last
        // pose and this one. The flags stay set, because WriteBack needs them to move the
        // transform after the step.
        if (rb->hasMoveTarget_ || rb->hasMoveRotation_) {
            btTransform objFrame(BQ(rb->hasMoveRotation_ ? rb->moveRotation_ : b->t->rotation()),
                                 B(rb->hasMoveTarget_ ? rb->movePosition_ : b->t->position()));
            body->setWorldTransform(objFrame * btTransform(btQuaternion::getIdentity(), b->comOffset));
            if (b->inWorld) world->updateSingleAabb(body);
        }
        // Forces on a kinematic body are dropped, so they do not pile up and strike when it turns
        // dynamic.
        rb->pendingForce_ = rb->pendingTorque_ = rb->pendingAngAccel_ = rb->pendingAngImpulse_ = Vec3{};
        rb->pendingImpulseCount_ = 0;
        return;
    }
    // For a dynamic body a move is a teleport. The transform is set at once and recorded as
    // synced, so it is not taken for a second move by game code, and the flags are cleared here,
    // not in WriteBack.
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
    // A comparison of the raw bytes: an unchanged velocity is not sent and does not wake the body,
    // so a body at rest can stay asleep.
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
        // An angular acceleration becomes a torque through the world inertia, found by inverting
        // Bullet's inverse tensor. With a determinant of 0 there is no such inverse, and the
        // acceleration is left out.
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
        // Queued impulses hold world positions, while Bullet wants the lever arm from the centre
        // of mass.
        body->applyImpulse(B(pi.impulse), B(pi.position) - body->getCenterOfMassPosition());
        wake = true;
    }
    rb->pendingForce_ = rb->pendingTorque_ = rb->pendingAngAccel_ = rb->pendingAngImpulse_ = Vec3{};
    rb->pendingImpulseCount_ = 0;
    if (wake) body->activate(true);
}

// Changes a dynamic body's velocity at once, so the caller can read the result from the fields.
// Without one, the impulse waits for PushRigid; at most 8 are kept and further ones are dropped. A
// velocity change is turned into an impulse by multiplying with the mass.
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
    // The lever arm: an impulse through the centre of mass gives no spin, and one beside it turns
    // the body by the inverse inertia times the cross product.
    btVector3 rel = B(pos) - body->getCenterOfMassPosition();
    body->setLinearVelocity(body->getLinearVelocity() + imp * body->getInvMass() * LinearFactor(cons));
    body->setAngularVelocity(body->getAngularVelocity() + (body->getInvInertiaTensorWorld() * rel.cross(imp)) * AngularFactor(cons));
    body->activate(true);
    // Field and pushed copy are set together, or PushRigid would take the result for a new write
    // by game code.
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
    // The field is sent first, as game code may have written it since the last push, with its
    // frozen axes removed.
    body->setAngularVelocity(B(rb->angularVelocity) * f);
    if (velocityChange) body->setAngularVelocity(body->getAngularVelocity() + B(torque) * f);
    else body->setAngularVelocity(body->getAngularVelocity() + (body->getInvInertiaTensorWorld() * B(torque)) * f);
    body->activate(true);
    rb->angularVelocity = b->pushedAngVel = V(body->getAngularVelocity());
}

// Works on dynamic bodies only. The velocities are cleared in Bullet, in the fields and in the
// pushed copies alike; a difference would make PushRigid wake the body again.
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

// Copies the results of a step from Bullet to the transforms and fields. It works in two passes:
// poses are written first, and only when all of them stand are they recorded as synced, because
// writing a parent also moves the transforms below it.
void PhysicsWorld::WriteBack() {
    if (rigidOrderDirty_) {
        // Parents must be written before their children; a parent written later would drag an
        // already placed child along.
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
        // A kinematic body follows its transform, so its pose is written only if a move target was
        // set. Its velocities are still copied for game code to read.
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
        // A sleeping body has not moved, so its transform is left alone and the second pass skips
        // it.
        if (!body->isActive()) continue;
        btVector3 w = body->getAngularVelocity();
        // With a limit of 7 and a spin of 14, the vector is halved. A limit of 0 stops the spin
        // without dividing by zero, since the length is then greater than 0.
        float maxW = std::max(0.f, rb->maxAngularVelocity);
        if (w.length() > maxW) {
            w *= maxW / w.length();
            body->setAngularVelocity(w);
        }
        // Goes back from the centre of mass to the object's origin, the reverse of the offset
        // added in PushRigid and SyncRigid.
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

}  // namespace phys
