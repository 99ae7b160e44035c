#pragma once
// Internal to platform/physics: small pose and bounds helpers the world's source files share.
#include "platform/physics/detail/physics_world.h"

namespace phys::detail {

// A collider's pose is judged by its stamp alone (versions up its parents).
inline void TakePose(ColliderState* cs) { cs->stamp.Take(cs->t); }
// A rigidbody's pose: versions first (cheap), then values, so that game code rewriting the
// same pose does not count as a move (it would wake a sleeping body).
inline void TakeBodyPose(BodyState* b) {
    b->bodyPose.Take(b->t);
    b->bodyStamp.Take(b->t);
}
inline bool BodyMoved(const BodyState* b) { return !b->bodyStamp.Matches(b->t) && b->bodyPose.Changed(b->t); }
// Bullet recomputes the bounds of every active object at the start of its step, so only
// sleeping and static ones need their broadphase bounds refreshed by hand.
inline void RefreshBounds(btCollisionWorld* w, btCollisionObject* o) {
    if (!o->isActive()) w->updateSingleAabb(o);
}
inline constexpr float kTreeMargin = 0.25f;           // metres of slack in the query trees' bounds
inline constexpr float kBroadphaseMargin = 0.15f;     // metres of slack in the broadphase leaves
inline constexpr float kBroadphasePrediction = 0.5f;  // leaves stretched along the motion, in half-extents
// Parents above a transform.
inline int DepthOf(const eng::Transform* t) {
    int d = 0;
    for (; t->parent(); t = t->parent()) ++d;
    return d;
}

}  // namespace phys::detail
