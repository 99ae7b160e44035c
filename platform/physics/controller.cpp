// Character controller: collide-and-slide with a capsule swept through the solid colliders.
#include <algorithm>

#include "platform/engine/time.h"
#include "platform/physics/detail/physics_world.h"

namespace phys {

using eng::Vec3;

namespace {
// Lengths below this count as no movement, which also guards the divisions by length in
// ControllerSweep and the slide loop.
constexpr float kTiny = 1e-6f;
}

// Finds the first solid the shape meets on its way along delta. On a miss it returns false and
// leaves the outputs untouched. On a hit dist is in world units along delta, and a degenerate
// normal is replaced by straight up.
bool PhysicsWorld::ControllerSweep(ColliderState* self, const btConvexShape* shape, btVector3 from, btVector3 delta,
                                   float* dist, btVector3* normal, btVector3* point) {
    float len = float(delta.length());
    if (len < kTiny) return false;
    Vec3 d = V(delta) / len;
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    // Half-size of the shape about its origin. VisitLayers grows the tree bounds by it, so testing
    // the centre's segment covers the whole swept shape.
    Vec3 ext = V(mx).x > -V(mn).x ? V(mx) : -V(mn);
    btTransform tf(btQuaternion::getIdentity(), from);
    btTransform tt(btQuaternion::getIdentity(), from + delta);
    int selfLayer = self->layer;
    float bestFrac = 1.f;
    bool found = false;
    btVector3 bestN(0, 1, 0), bestP(0, 0, 0);
    VisitLayers(CollisionMaskOf(selfLayer), V(from), d, len, ext, [&](ColliderState* cs, float& limit) {
        if (cs == self || cs->trigger || !cs->shape || !cs->body) return;
        if (!ignoredPairs_.empty() && PairIgnored(self, cs)) return;
        float f;
        btVector3 n, p;
        if (!SweepCollider(cs, shape, tf, tt, &f, &n, &p)) return;
        if (f < bestFrac) {
            bestFrac = f;
            bestN = n;
            bestP = p;
            found = true;
            // Shortens the walk itself: VisitLayers then skips nodes beyond the closest hit so
            // far. With len 2 and f 0.25, only bounds within 0.5 are still visited.
            limit = f * len;
        }
    });
    if (!found) return false;
    *dist = bestFrac * len;
    *normal = bestN.length2() > 1e-12f ? bestN.normalized() : btVector3(0, 1, 0);
    if (point) *point = bestP;
    return true;
}

// Pushes the (unskinned) capsule out of whatever it ended up inside.
void PhysicsWorld::ControllerRecover(ColliderState* self, btVector3& pos) {
    if (!self->body) return;
    btCollisionObject* obj = self->body->obj.get();
    struct Cb : btCollisionWorld::ContactResultCallback {
        PhysicsWorld* w;
        ColliderState* self;
        btCollisionObject* selfObj;
        btVector3 push{0, 0, 0};
        float deepest = 0;
        // Accepts every pair here, because the layer and trigger checks need the collider that was
        // hit, which is known only in addSingleResult.
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            float d = float(cp.getDistance());
            // Distance is negative when overlapping; touching or barely sunk contacts are ignored,
            // so resting on the floor causes no push.
            if (d >= -1e-4f) return 0;
            bool selfIs0 = w0->getCollisionObject() == selfObj;
            const btCollisionObject* other = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
            auto* ob = static_cast<BodyState*>(other->getUserPointer());
            if (!ob) return 0;
            int idx = selfIs0 ? index1 : index0;
            ColliderState* cs = nullptr;
            if (ob->kind == BodyState::Kind::Rigid) {
                // For a rigidbody the contact's child index picks the member, as members follow
                // the order of the compound's children. An unusable index is accepted only when
                // there is a single member to choose.
                if (idx >= 0 && size_t(idx) < ob->members.size()) cs = ob->members[size_t(idx)];
                else if (ob->members.size() == 1) cs = ob->members[0];
            } else if (!ob->members.empty()) {
                cs = ob->members[0];
            }
            if (!cs || cs == self || cs->trigger || !LayersCollide(self->layer, cs->layer)) return 0;
            // Normal on B points towards A.
            btVector3 n = selfIs0 ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            if (-d > deepest) {
                deepest = -d;
                push = n * -d;
            }
            return 0;
        }
    };
    for (int iter = 0; iter < 4; ++iter) {
        obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        btVector3 mn, mx;
        self->shape->getAabb(obj->getWorldTransform(), mn, mx);
        // A fresh callback each round, so depths measured at the previous position do not carry
        // over.
        Cb cb;
        cb.w = this;
        cb.self = self;
        cb.selfObj = obj;
        static thread_local std::vector<BodyState*> near;
        near.clear();
        // Bodies are gathered first and without duplicates, since several colliders can share one
        // body. VisitBox walks with the shared stack_, so this callback must not start another
        // tree visit.
        VisitBox(CollisionMaskOf(self->layer), mn, mx, [&](ColliderState* cs) {
            BodyState* b = cs->body;
            if (!b || b == self->body || cs->trigger) return;
            if (std::find(near.begin(), near.end(), b) == near.end()) near.push_back(b);
        });
        for (BodyState* b : near) {
            if (!b->inWorld) continue;
            world->contactPairTest(obj, b->obj.get(), cb);
        }
        if (cb.deepest <= 1e-4f) break;
        // Goes slightly past the measured depth, so rounding does not leave the same contact
        // overlapping.
        pos += cb.push * 1.001f;
    }
}

// Syncs the colliders, tries the move with a step, repeats it without one if the landing is
// refused, then resolves overlaps. Returns the displacement really made, which can differ from
// delta.
Vec3 PhysicsWorld::ControllerMove(CharacterController* cc, Vec3 delta, CollisionFlags* flagsOut) {
    ColliderState* self = cc->state_;
    eng::Transform* t = cc->transform();
    CollisionFlags flags = CollisionFlags::None;
    if (self && self->parked) self = nullptr;  // disabled: no collision
    if (!self) {
        t->setPosition(t->position() + delta);
        *flagsOut = flags;
        return delta;
    }
    SyncMask(CollisionMaskOf(cc->gameObject()->layer));
    // The controller's own layer need not be in the mask just synced, so its shape, layer and
    // position are re-read separately before use.
    UpdateCollider(self, false);
    FlushDirty();
    if (!self->shape) {
        t->setPosition(t->position() + delta);
        *flagsOut = flags;
        return delta;
    }
    float skin = std::max(1e-3f, cc->skinWidth);
    // Sweeping a capsule wider by skin stops the real one short of surfaces. Bullet's capsule
    // height excludes the caps, hence twice halfSegment.
    btCapsuleShape sweepShape(self->radius + skin, 2.f * self->halfSegment);
    // This is the capsule's centre, including the collider's center offset, so the result goes
    // back to the transform as a difference, not as a position.
    const Vec3 start = self->pos;
    // Smallest upward normal component that counts as walkable: a limit of 45 degrees gives about
    // 0.707.
    const float cosLimit = std::cos(std::clamp(cc->slopeLimit, 0.f, 90.f) * eng::kDeg2Rad);
    const float vert = delta.y;
    const Vec3 hor{delta.x, 0, delta.z};

    Vec3 lastPoint{};
    // A hit also overwrites lastPoint, so the checks that read it must come before the next sweep.
    auto sweep = [&](Vec3 from, Vec3 d, float* dist, Vec3* n) {
        btVector3 bn, bp;
        if (!ControllerSweep(self, &sweepShape, B(from), B(d), dist, &bn, &bp)) return false;
        *n = V(bn);
        lastPoint = V(bp);
        return true;
    };
    // Whether a slanted contact is the edge of something walkable: feel straight down just
    // past it, along the move.
    const int solidMask = CollisionMaskOf(self->layer);
    auto walkableBeyond = [&](Vec3 p) {
        Vec3 dir = hor.Normalized();
        RaycastHit h;
        Vec3 o = p + dir * 0.02f + Vec3{0, 0.1f, 0};
        if (!Raycast(o, {0, -1, 0}, 0.2f, solidMask, false, &h)) return false;
        return h.normal.y >= cosLimit;
    };

    // One complete attempt: up, sideways, down. It resets all its outputs and starts from start,
    // so it can be run again.
    auto run = [&](bool allowStep, Vec3& pos, CollisionFlags& fl, bool& steepLanding) {
        fl = CollisionFlags::None;
        steepLanding = false;
        pos = start;
        // Stepping needs ground under the previous move and some horizontal travel; otherwise the
        // up phase only covers the requested rise.
        float stepUp = allowStep && cc->grounded_ && hor.SqrMagnitude() > kTiny * kTiny ? std::max(0.f, cc->stepOffset) : 0.f;
        // Up: the requested rise plus the step height.
        float up = std::max(vert, 0.f) + stepUp;
        float stepDone = 0;
        if (up > kTiny) {
            float dist;
            Vec3 n;
            float moved = up;
            if (sweep(pos, Vec3{0, up, 0}, &dist, &n)) {
                moved = dist;
                // Hitting a ceiling during the step lift alone is not reported, as the caller did
                // not ask to rise.
                if (vert > 0) fl = fl | CollisionFlags::Above;
            }
            pos.y += moved;
            // Only the height really gained is undone later: with no requested rise, a 0.3 step
            // under a ceiling 0.1 away lifts and lowers by 0.1.
            stepDone = std::min(stepUp, moved);
        }
        // Sideways, sliding along what is hit.
        Vec3 rem = hor;
        // Each pass spends the distance to a hit and redirects the rest; whatever is left after
        // four passes is dropped.
        for (int iter = 0; iter < 4; ++iter) {
            float len = rem.Magnitude();
            if (len < kTiny) break;
            float dist;
            Vec3 n;
            if (!sweep(pos, rem, &dist, &n)) {
                pos += rem;
                break;
            }
            Vec3 dir = rem / len;
            pos += dir * dist;
            Vec3 left = dir * (len - dist);
            if (n.y < -0.7f) fl = fl | CollisionFlags::Above;
            bool slope = n.y >= cosLimit;
            if (slope && n.y < 0.999f) {
                // A slanted contact is a slope only if the face under it slants the same way;
                // the rounded bottom meeting an edge is a wall (steps are taken by stepping up).
                RaycastHit h;
                Vec3 o = lastPoint + dir * 0.02f + Vec3{0, 0.1f, 0};
                // A box edge may give normal (-0.6, 0.8, 0) while its top is (0, 1, 0): the dot
                // product is 0.8, so it is treated as a wall.
                slope = Raycast(o, {0, -1, 0}, 0.25f, solidMask, false, &h) && Vec3::Dot(h.normal, n) > 0.98f;
            }
            if (slope) {
                // Removing the part along the normal can lift the move: (1, 0, 0) against (-0.6,
                // 0.8, 0) becomes (0.64, 0.48, 0).
                left = left - n * Vec3::Dot(left, n);  // walkable: follow the slope
            } else {
                fl = fl | CollisionFlags::Sides;
                Vec3 nh = Vec3{n.x, 0, n.z}.Normalized();
                // A vertical normal gives no horizontal direction to slide along, so the sideways
                // move ends here.
                if (nh == Vec3{}) break;
                left = left - nh * Vec3::Dot(left, nh);
                left.y = 0;  // walls never lift
            }
            rem = left;
        }
        // Down: undo the step, apply the fall, and feel for ground a little further.
        float down = stepDone + std::max(-vert, 0.f);
        // No probe while rising, so a jump is not reported as grounded by the floor it has just
        // left.
        float probe = vert <= 0 ? skin : 0.f;
        if (down + probe > kTiny) {
            float dist;
            Vec3 n;
            if (sweep(pos, Vec3{0, -(down + probe), 0}, &dist, &n)) {
                // The probe only detects ground and never pulls the capsule down: with down 0 and
                // ground 0.01 away, pos stays put but Below is set.
                pos.y -= std::min(down, dist);
                if (n.y > 1e-3f) fl = fl | CollisionFlags::Below;
                if (stepDone > 0) {
                    // A step is taken only onto walkable ground no higher than stepOffset.
                    float feet = start.y - self->halfSegment - self->radius;
                    if (lastPoint.y > feet + cc->stepOffset + 0.01f) steepLanding = true;
                    // The rounded bottom on a stair edge gives a slanted normal even when the
                    // tread is flat, so the face just beyond decides.
                    if (n.y < cosLimit && !walkableBeyond(lastPoint)) steepLanding = true;
                }
            } else {
                pos.y -= down;
            }
        }
    };

    Vec3 pos;
    bool steep = false;
    run(true, pos, flags, steep);
    // Stepping onto a surface too steep to stand on does not count: move again without it.
    if (steep) run(false, pos, flags, steep);
    btVector3 bp = B(pos);
    ControllerRecover(self, bp);
    pos = V(bp);
    Vec3 moved = pos - start;
    t->setPosition(t->position() + moved);
    UpdateCollider(self, true);
    FlushDirty();
    *flagsOut = flags;
    return moved;
}

CollisionFlags CharacterController::Move(Vec3 delta) {
    // The negated comparison also rejects NaN, and the isfinite test catches infinities. A
    // rejected move clears the velocity but leaves flags_ and grounded_ from the last accepted
    // one.
    if (!(delta.SqrMagnitude() >= minMoveDistance * minMoveDistance) || !std::isfinite(delta.x + delta.y + delta.z)) {
        velocity_ = Vec3{};
        return CollisionFlags::None;
    }
    PhysicsSystem* sys = PhysicsSystem::Current();
    Vec3 moved;
    if (!sys || !isActiveAndEnabled()) {
        transform()->setPosition(transform()->position() + delta);
        moved = delta;
        flags_ = CollisionFlags::None;
    } else {
        moved = sys->world().ControllerMove(this, delta, &flags_);
    }
    grounded_ = flags_ & CollisionFlags::Below;
    float dt = eng::Time::deltaTime();
    velocity_ = dt > 0 ? moved / dt : Vec3{};
    return flags_;
}

bool CharacterController::SimpleMove(Vec3 speed) {
    float dt = eng::Time::deltaTime();
    if (grounded_) fallSpeed_ = 0;
    fallSpeed_ += Physics::gravity().y * dt;
    Move(Vec3{speed.x * dt, fallSpeed_ * dt, speed.z * dt});
    return grounded_;
}

}  // namespace phys
