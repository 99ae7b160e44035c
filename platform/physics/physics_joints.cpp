// Joints between rigid bodies.
#include "platform/physics/detail/world_helpers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

namespace phys {

using eng::Quat;
using eng::Vec3;
using namespace phys::detail;

// ---- joints ----

void PhysicsWorld::AddJoint(Joint* j) {
    // A joint that already has a state is at most unparked, which keeps its rest pose and spare
    // constraint. Nothing is built here: the Bullet constraint is made by BuildJoints, once the
    // bodies exist.
    if (JointState* old = j->state_) {
        if (old->parked) {
            old->parked = false;
            jointsDirty_ = true;
        }
        return;
    }
    auto js = std::make_unique<JointState>();
    js->j = j;
    j->state_ = js.get();
    TakeRestPose(js.get());
    joints_.push_back(std::move(js));
    jointsDirty_ = true;
}

// Stores this object's rotation and anchor in the space of the connected body, so that BuildJoints
// can find the rest pose again wherever both have gone since. Without rotation or scale, a
// connected body at x = 2 and an anchor at x = 5 give a rest anchor of x = 3. A joint to the world
// has no rest pose.
void PhysicsWorld::TakeRestPose(JointState* js) {
    Joint* j = js->j;
    Rigidbody* rbB = j->connectedBody.get();
    js->restWith = j->connectedBody;
    js->hasRest = rbB != nullptr;
    if (!rbB) return;
    const eng::Transform* p = rbB->transform();
    const eng::Transform* c = j->transform();
    js->restRotation = (p->rotation().Inverse() * c->rotation()).Normalized();
    js->restAnchor = p->InverseTransformPoint(c->TransformPoint(j->anchor));
}

// Takes the constraint out of the world but keeps it as the spare, whose memory MakeConstraint can
// use again. The JointState lives on and can be built anew.
void PhysicsWorld::DestroyJoint(JointState* js) {
    if (js->c) {
        world->removeConstraint(js->c.get());
        js->spare = std::move(js->c);
    }
    js->a = js->b = nullptr;
    js->built = false;
    jointsDirty_ = true;
}

// Unlike RemoveJoint, this keeps the state and its rest pose. BuildJoints passes over the joint
// until AddJoint unparks it.
void PhysicsWorld::ParkJoint(Joint* j) {
    JointState* js = j->state_;
    if (!js || js->parked) return;
    DestroyJoint(js);
    js->parked = true;
}

// The erase frees the state together with its spare constraint, so the constraint must have left
// the world and the joint must have dropped its pointer before it.
void PhysicsWorld::RemoveJoint(Joint* j) {
    JointState* js = j->state_;
    if (!js) return;
    DestroyJoint(js);
    j->state_ = nullptr;
    auto it = std::find_if(joints_.begin(), joints_.end(), [js](auto& p) { return p.get() == js; });
    if (it != joints_.end()) joints_.erase(it);
}

namespace {
// A constraint of type T: the spare one rebuilt in its own storage when it is a T, else a new one.
template <class T, class... Args>
std::unique_ptr<btTypedConstraint> MakeConstraint(std::unique_ptr<btTypedConstraint>& spare, btTypedConstraintType type,
                                                  Args&&... args) {
    // The type tag stands for the check that the old memory fits a T. The old object is destroyed
    // in place, its memory is kept, and the new one is constructed there, so rebuilding a joint of
    // the same type needs no allocation.
    if (spare && spare->getConstraintType() == type) {
        btTypedConstraint* p = spare.release();
        p->~btTypedConstraint();
        return std::unique_ptr<btTypedConstraint>(new (static_cast<void*>(p)) T(std::forward<Args>(args)...));
    }
    spare.reset();
    return std::make_unique<T>(std::forward<Args>(args)...);
}

// Builds a rotation whose columns are x, the part of y perpendicular to it, and their cross
// product. For x = (0, 0, 2) and y = (0, 1, 1) the columns are (0, 0, 1), (0, 1, 0) and (-1, 0,
// 0). A zero x falls back to the world's x axis.
btMatrix3x3 BasisFrom(Vec3 x, Vec3 y) {
    Vec3 ax = x.Normalized();
    if (ax == Vec3{}) ax = {1, 0, 0};
    Vec3 ay = Vec3::ProjectOnPlane(y, ax).Normalized();
    if (ay == Vec3{}) {
        // y was zero or parallel to x. World up takes its place unless x itself is nearly
        // vertical, where world x is used, so the projection cannot vanish again.
        ay = Vec3::ProjectOnPlane(std::fabs(ax.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, ax).Normalized();
    }
    Vec3 az = Vec3::Cross(ax, ay);
    return btMatrix3x3(ax.x, ay.x, az.x, ax.y, ay.y, az.y, ax.z, ay.z, az.z);
}
}  // namespace

// Gives each joint that is neither parked, broken nor already built its Bullet constraint. Both
// joint frames are worked out in world space and then moved into the space of their bodies.
void PhysicsWorld::BuildJoints(float dt) {
    if (!jointsDirty_ && joints_.empty()) return;
    bool allBuilt = true;
    for (auto& up : joints_) {
        JointState* js = up.get();
        if (js->parked) continue;
        Joint* j = js->j;
        // The connected body was swapped after building. The old constraint becomes the spare, and
        // the code below takes a new rest pose and builds against the new body.
        if (js->built && !(js->builtWith == j->connectedBody)) DestroyJoint(js);
        if (js->built || j->broken_) continue;
        if (!(js->restWith == j->connectedBody)) TakeRestPose(js);
        Rigidbody* ra = j->GetComponent<Rigidbody>();
        BodyState* a = ra ? ra->state_ : nullptr;
        Rigidbody* rbB = j->connectedBody.get();
        BodyState* b = rbB ? rbB->state_ : nullptr;
        // A body is not there yet, or both ends are the same one. The joint stays unbuilt and is
        // tried again on the next call.
        if (!a || (rbB && !b) || a == b) {
            allBuilt = false;
            continue;
        }
        auto* bodyA = static_cast<btRigidBody*>(a->obj.get());
        // Bullet's shared fixed body, with an identity transform, stands for the world, so the
        // connected frame is then simply in world space.
        btRigidBody& bodyB = b ? *static_cast<btRigidBody*>(b->obj.get()) : btTypedConstraint::getFixedBody();
        btTransform TA = bodyA->getWorldTransform();
        btTransform TB = b ? bodyB.getWorldTransform() : btTransform::getIdentity();
        Vec3 anchorW = j->transform()->TransformPoint(j->anchor);
        Vec3 connW = anchorW;
        const bool rest = js->hasRest && rbB;
        // A hand-set anchor is used as it is. In automatic mode the rest anchor wins when there is
        // one, so a joint built in a bent or displaced pose still pulls back to its proper place;
        // otherwise the present anchor position is taken and stored.
        if (!j->autoConfigureConnectedAnchor) connW = rbB ? rbB->transform()->TransformPoint(j->connectedAnchor) : j->connectedAnchor;
        else if (rest) connW = rbB->transform()->TransformPoint(j->connectedAnchor = js->restAnchor);
        else j->connectedAnchor = rbB ? rbB->transform()->InverseTransformPoint(anchorW) : anchorW;
        btMatrix3x3 basisW = btMatrix3x3::getIdentity();
        switch (j->kind_) {
            case Joint::Kind::Fixed: break;
            case Joint::Kind::Hinge: {
                auto* h = static_cast<HingeJoint*>(j);
                Vec3 axis = j->transform()->TransformDirection(h->axis);
                // The hinge turns about the frames' z axis.
                btMatrix3x3 m = BasisFrom(axis, Vec3::Cross(axis, Vec3{0, 1, 0}) == Vec3{} ? Vec3{1, 0, 0} : Vec3::Cross(axis, Vec3{0, 1, 0}));
                // BasisFrom put the axis in the first column. Moving the columns round to y, z, x
                // brings it to the third and keeps the basis right-handed.
                btVector3 x = m.getColumn(0), y = m.getColumn(1), z = m.getColumn(2);
                basisW = btMatrix3x3(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z());
                break;
            }
            case Joint::Kind::Character: {
                auto* cj = static_cast<CharacterJoint*>(j);
                basisW = BasisFrom(j->transform()->TransformDirection(cj->axis), j->transform()->TransformDirection(cj->swingAxis));
                break;
            }
        }
        // The connected side's frame is where this side's would be with the parts at rest.
        btMatrix3x3 basisWB = basisW;
        if (rest) {
            // The turn that would bring this object from its present rotation to its rest
            // rotation. If the connected body has not turned and this one stands 30 degrees off
            // its rest pose, the two frames differ by 30 degrees, so limits count from the rest
            // pose and not from the pose at building.
            const Quat toRest = rbB->transform()->rotation() * js->restRotation * j->transform()->rotation().Inverse();
            basisWB = btMatrix3x3(BQ(toRest.Normalized())) * basisW;
        }
        btTransform frameW(basisW, B(anchorW));
        btTransform frameWB(basisWB, B(connW));
        btTransform fa = TA.inverse() * frameW;
        btTransform fb = TB.inverse() * frameWB;
        std::unique_ptr<btTypedConstraint> c;
        switch (j->kind_) {
            case Joint::Kind::Fixed:
                c = MakeConstraint<btFixedConstraint>(js->spare, D6_SPRING_2_CONSTRAINT_TYPE, *bodyA, bodyB, fa, fb);
                break;
            case Joint::Kind::Hinge: {
                auto* h = static_cast<HingeJoint*>(j);
                c = MakeConstraint<btHingeConstraint>(js->spare, HINGE_CONSTRAINT_TYPE, *bodyA, bodyB, fa, fb);
                auto* hc = static_cast<btHingeConstraint*>(c.get());
                if (h->useLimits) hc->setLimit(h->minLimit * eng::kDeg2Rad, h->maxLimit * eng::kDeg2Rad);
                break;
            }
            case Joint::Kind::Character: {
                auto* cj = static_cast<CharacterJoint*>(j);
                // Euler limits, twist innermost: the twist range may be as wide and as lopsided as
                // a shoulder's, each swing is held on its own axis, and a limb pressed against
                // two limits at once (on the ground, under the body) rests there instead of
                // jittering as Bullet's cone-twist joint does.
                c = MakeConstraint<btGeneric6DofSpring2Constraint>(js->spare, D6_SPRING_2_CONSTRAINT_TYPE, *bodyA, bodyB, fa, fb,
                                                                   RO_YZX);
                auto* d6 = static_cast<btGeneric6DofSpring2Constraint*>(c.get());
                const float k = eng::kDeg2Rad;
                // Bullet folds limits into -180..180: a lower end beyond -180 would come back
                // above the upper one and leave the twist free.
                const float low = std::clamp(std::min(cj->lowTwistLimit, cj->highTwistLimit), -180.f, 180.f) * k;
                // Swapped limits are put in order: 30 and -20 give a range of -20 to 30.
                const float high = std::clamp(std::max(cj->lowTwistLimit, cj->highTwistLimit), -180.f, 180.f) * k;
                const float s1 = std::clamp(cj->swing1Limit, 0.f, 180.f) * k;
                // In the order YZX the z angle is the middle one, and Euler angles break down when
                // it reaches 90 degrees, so this swing stops at 89.
                const float s2 = std::clamp(cj->swing2Limit, 0.f, 89.f) * k;
                d6->setAngularLowerLimit(btVector3(low, -s1, -s2));
                d6->setAngularUpperLimit(btVector3(high, s1, s2));
                break;
            }
        }
        // Bullet compares the impulse of a step, not a force: a break force of 100 with a step of
        // 0.02 becomes 2. An infinite force keeps Bullet's default threshold.
        if (std::isfinite(j->breakForce)) c->setBreakingImpulseThreshold(std::max(0.f, j->breakForce) * dt);
        js->a = a;
        js->b = b;
        // A joined body takes part in the solver, so it cannot float.
        for (BodyState* x : {a, b})
            if (x && x->floating) {
                RemoveFromWorld(x);
                AddToWorld(x);
            }
        // Bullet's second argument disables collisions between the joined bodies, hence the
        // negation.
        world->addConstraint(c.get(), !j->enableCollision);
        js->c = std::move(c);
        js->builtWith = j->connectedBody;
        js->built = true;
        // A sleeping body would not react to the new constraint.
        bodyA->activate(true);
        if (b) bodyB.activate(true);
    }
    jointsDirty_ = !allBuilt;
}

}  // namespace phys
