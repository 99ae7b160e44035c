// Ray casts, sphere casts and overlaps. Bullet's broadphase finds the candidates; boxes, spheres
// and capsules are tested exactly here (cheaper than Bullet's general convex cast), meshes and
// sweeps go through Bullet.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/physics/detail/physics_world.h"

namespace phys {

using eng::Quat;
using eng::Vec3;

namespace {

// Every cast clamps its range to this. Mesh rays and sphere sweeps build an end point as o + d *
// maxDist, and an infinite range times a zero direction component would give NaN.
constexpr float kFarRay = 1e5f;  // "infinite" rays stop here

inline float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Projects p onto the line ab and clamps the parameter to the ends. With a = (0,0,0), b = (0,2,0),
// p = (1,3,0) the parameter is 6 / 4 = 1.5, clamped to 1, so the result is b.
Vec3 ClosestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float l2 = ab.SqrMagnitude();
    // A segment of no length, such as a capsule with a zero halfSegment, would divide by zero
    // below.
    if (l2 < 1e-12f) return a;
    return a + ab * Clamp01(Vec3::Dot(p - a, ab) / l2);
}

// Unit axis of a capsule in world space. 0 is X, 2 is Z and any other value falls back to Y.
Vec3 AxisOf(const ColliderState* cs) {
    Vec3 ax = cs->axis == 0 ? Vec3{1, 0, 0} : cs->axis == 2 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    return cs->rot * ax;
}

// Ray against a box in its frame. Origin inside: no hit.
bool RayBox(const ColliderState* cs, Vec3 o, Vec3 d, float maxDist, float* tOut, Vec3* nOut) {
    // In the box's own frame the test is against an axis-aligned box. A rotation keeps lengths, so
    // the t found there is also the world distance.
    Quat inv = cs->rot.Inverse();
    const Vec3 lo = inv * (o - cs->pos), ld = inv * d;
    const Vec3 h = cs->halfExtents;
    const float od[3] = {lo.x, lo.y, lo.z};
    const float id[3] = {detail::InverseAxis(ld.x), detail::InverseAxis(ld.y), detail::InverseAxis(ld.z)};
    const float bl[3] = {-h.x, -h.y, -h.z}, bh[3] = {h.x, h.y, h.z};
    // t0 starts at -INFINITY so that an entry behind the origin stays negative and can be told
    // apart below. AabbEntry starts at 0 instead, because there an origin inside must count.
    float t0 = -INFINITY, t1 = INFINITY, sign = 0;
    int axis = -1;
    if (!detail::SlabWalk(od, id, bl, bh, t0, t1, &axis, &sign)) return false;
    // A negative entry means the ray starts inside the box or has it behind. From the centre of a
    // box with half extent 1, going along +x, the entry is at -1 and is rejected. If axis is still
    // -1 there is no entry face to take a normal from.
    if (axis < 0 || t0 < 0 || t0 > maxDist) return false;
    Vec3 n{};
    n[axis] = sign;
    *tOut = t0;
    *nOut = cs->rot * n;
    return true;
}

// Solves t*t + 2*b*t + cc = 0 for the nearer root, which is right only for a unit d. With c at 0,
// r = 1, o = (-3,0,0) and d = (1,0,0): cc = 8, b = -3, disc = 1, t = 2. A tangent ray (disc = 0)
// counts as a hit.
bool RaySphere(Vec3 c, float r, Vec3 o, Vec3 d, float maxDist, float* tOut) {
    Vec3 oc = o - c;
    float cc = Vec3::Dot(oc, oc) - r * r;
    if (cc < 0) return false;  // inside
    float b = Vec3::Dot(oc, d);
    if (b > 0) return false;   // pointing away
    float disc = b * b - cc;
    if (disc < 0) return false;
    float t = -b - std::sqrt(disc);
    if (t < 0 || t > maxDist) return false;
    *tOut = t;
    return true;
}

// Tries the cylinder side first and the end spheres only if the side gives nothing. That order is
// enough: the capsule lies within its infinite cylinder, so an entry into the cylinder between the
// two ends is the first contact. d must be unit length.
bool RayCapsule(Vec3 pa, Vec3 pb, float r, Vec3 o, Vec3 d, float maxDist, float* tOut, Vec3* nOut) {
    if ((o - ClosestOnSegment(o, pa, pb)).SqrMagnitude() < r * r) return false;  // inside
    Vec3 ba = pb - pa, oa = o - pa;
    float baba = Vec3::Dot(ba, ba), bard = Vec3::Dot(ba, d), baoa = Vec3::Dot(ba, oa);
    float rdoa = Vec3::Dot(d, oa), oaoa = Vec3::Dot(oa, oa);
    float best = INFINITY;
    // For a unit d this is baba times the squared sine of the angle between ray and axis. It nears
    // zero when they are parallel, where dividing by it would blow up, so the end spheres decide
    // alone. The limit scales with baba, so it does not depend on capsule length.
    float a = baba - bard * bard;
    if (baba > 1e-12f && a > 1e-9f * baba) {
        float b = baba * rdoa - baoa * bard;
        float c = baba * oaoa - baoa * baoa - r * r * baba;
        float h = b * b - a * c;
        if (h >= 0) {
            float t = (-b - std::sqrt(h)) / a;
            // Position along the axis scaled by baba: 0 at pa, baba at pb. For pa = (0,-1,0), pb =
            // (0,1,0), r = 0.5, o = (-3,0,0), d = (1,0,0): a = 4, b = -12, c = 35, h = 4, so t =
            // 2.5 and y = 2, inside 0..4. Outside that range the hit is on the cylinder's
            // extension, not on the capsule.
            float y = baoa + t * bard;
            if (y > 0 && y < baba && t >= 0) best = t;
        }
    }
    if (!std::isfinite(best)) {
        float t;
        if (RaySphere(pa, r, o, d, maxDist, &t)) best = std::min(best, t);
        if (RaySphere(pb, r, o, d, maxDist, &t)) best = std::min(best, t);
    }
    if (!std::isfinite(best) || best > maxDist) return false;
    // The direction from the nearest axis point to the hit is the normal for both side and caps,
    // so neither branch has to compute its own.
    Vec3 p = o + d * best;
    *tOut = best;
    *nOut = (p - ClosestOnSegment(p, pa, pb)).Normalized();
    return true;
}

// Keeps the nearest front-face hit of a mesh ray. Triangles facing away from the ray are filtered
// out by the flag.
struct MeshRayCb : btTriangleRaycastCallback {
    MeshRayCb(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, kF_FilterBackfaces) {}
    bool found = false;
    btVector3 normal;
    int tri = -1;
    // Bullet stores the returned value as the new m_hitFraction, so a nearer hit shortens the ray
    // for the triangles that follow, and returning the old value leaves it as it was.
    btScalar reportHit(const btVector3& n, btScalar fraction, int, int triangleIndex) override {
        if (fraction < m_hitFraction) {
            found = true;
            normal = n;
            tri = triangleIndex;
            return fraction;
        }
        return m_hitFraction;
    }
};

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
Vec3 ClosestOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    Vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = Vec3::Dot(ab, ap), d2 = Vec3::Dot(ac, ap);
    // Corner regions are settled before edges, and edges before the face. Each later step relies
    // on the earlier ones having returned.
    if (d1 <= 0 && d2 <= 0) return a;
    Vec3 bp = p - b;
    float d3 = Vec3::Dot(ab, bp), d4 = Vec3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // vc, vb and va are unscaled barycentric weights; one at or below zero puts p beyond the
    // opposite edge. With a = (0,0,0), b = (2,0,0), c = (0,2,0), p = (1,-1,0): d1 = 2, d3 = -2, vc
    // = -8, so the answer lies on ab at 2 / 4, which is (1,0,0).
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    Vec3 cp = p - c;
    float d5 = Vec3::Dot(ab, cp), d6 = Vec3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Here p projects inside the triangle, and dividing by the sum turns the weights into
    // fractions that add up to 1.
    float den = 1.f / (va + vb + vc);
    return a + ab * (vb * den) + ac * (vc * den);
}

// Sphere against mesh triangles. The centre c must be given in the mesh's local frame, and r2 is
// the squared radius.
struct MeshSphereCb : btTriangleCallback {
    Vec3 c;
    float r2;
    bool found = false;
    void processTriangle(btVector3* t, int, int) override {
        // The callback returns nothing and so cannot end Bullet's walk. After the first hit the
        // remaining triangles are just skipped.
        if (found) return;
        Vec3 q = ClosestOnTriangle(c, V(t[0]), V(t[1]), V(t[2]));
        if ((q - c).SqrMagnitude() <= r2) found = true;
    }
};

// Slab entry distance of the ray into an AABB (0 when the origin is inside), or INFINITY.
inline float AabbEntry(const btVector3& mn, const btVector3& mx, Vec3 o, Vec3 d) {
    const float od[3] = {o.x, o.y, o.z};
    const float id[3] = {detail::InverseAxis(d.x), detail::InverseAxis(d.y), detail::InverseAxis(d.z)};
    const float lo[3] = {float(mn[0]), float(mn[1]), float(mn[2])}, hi[3] = {float(mx[0]), float(mx[1]), float(mx[2])};
    float t0 = 0, t1 = INFINITY;
    return detail::SlabWalk(od, id, lo, hi, t0, t1) ? t0 : INFINITY;
}

}  // namespace

// Run this before the exact tests, which dereference shape (meshes) and body (sweeps) without
// checking. The mask holds one bit per layer, so layer 3 needs bit value 8.
bool PhysicsWorld::ColliderPasses(const ColliderState* cs, int mask, bool triggers) const {
    if (!(mask & (1 << cs->layer))) return false;
    if (cs->trigger && !triggers) return false;
    return cs->shape != nullptr && cs->body != nullptr;
}

// Exact ray test for one collider, chosen by its kind. d must be unit length for distance to be in
// world units. On a miss it returns before hit is written.
bool PhysicsWorld::RayCollider(const ColliderState* cs, Vec3 o, Vec3 d, float maxDist, RaycastHit* hit) const {
    float t = 0;
    Vec3 n{};
    using K = eng::Collider::Kind;
    switch (cs->c->kind_) {
        case K::Box:
            if (!RayBox(cs, o, d, maxDist, &t, &n)) return false;
            break;
        case K::Sphere:
            if (!RaySphere(cs->pos, cs->radius, o, d, maxDist, &t)) return false;
            n = (o + d * t - cs->pos).Normalized();
            break;
        case K::Capsule:
        case K::Controller: {
            // Half the axis segment as a vector. The round ends reach a further radius beyond pos
            // - ax and pos + ax.
            Vec3 ax = AxisOf(cs) * cs->halfSegment;
            if (!RayCapsule(cs->pos - ax, cs->pos + ax, cs->radius, o, d, maxDist, &t, &n)) return false;
            break;
        }
        case K::Mesh: {
            auto* mesh = static_cast<btBvhTriangleMeshShape*>(cs->shape.get());
            Quat inv = cs->rot.Inverse();
            Vec3 lo = inv * (o - cs->pos), ld = inv * d;
            // The segment covers exactly maxDist, so the hit fraction scales straight back to a
            // distance: 0.25 of a range of 20 is 5.
            btVector3 from = B(lo), to = B(lo + ld * maxDist);
            MeshRayCb cb(from, to);
            mesh->performRaycast(&cb, from, to);
            if (!cb.found) return false;
            t = float(cb.m_hitFraction) * maxDist;
            n = (cs->rot * V(cb.normal)).Normalized();
            hit->triangleIndex = cb.tri;
            break;
        }
    }
    hit->distance = t;
    hit->point = o + d * t;
    hit->normal = n;
    hit->collider = cs->c;
    // Callers reuse one RaycastHit across colliders, so an index left by an earlier mesh has to be
    // cleared.
    if (cs->c->kind_ != K::Mesh) hit->triangleIndex = -1;
    return true;
}

// Nearest hit along a unit d. hit may be null when only the yes or no matters, and it is left
// untouched on a miss.
bool PhysicsWorld::Raycast(Vec3 o, Vec3 d, float maxDist, int mask, bool triggers, RaycastHit* hit) {
    ++stats.queries;
    maxDist = std::min(maxDist, kFarRay);
    SyncForRay(mask, o, d, maxDist);
    float best = maxDist;
    const ColliderState* bestCs = nullptr;
    RaycastHit tmp, bestHit;
    VisitLayers(mask, o, d, maxDist, Vec3{}, [&](ColliderState* cs, float& limit) {
        if (cs->stale || !ColliderPasses(cs, mask, triggers)) return;
        // Cheap rejection: a collider whose bounds are entered beyond the best hit so far cannot
        // beat it.
        if (AabbEntry(cs->aabbMin, cs->aabbMax, o, d) > best) return;
        // The best distance becomes the range for the next test. After a hit at 8, the next
        // collider is tested only up to 8; if it hits at 5, bounds entered at 6 are then skipped.
        // On a tie the collider visited later wins.
        if (RayCollider(cs, o, d, best, &tmp) && tmp.distance <= best) {
            best = tmp.distance;
            bestHit = tmp;
            bestCs = cs;
            limit = best;
        }
    });
    if (!bestCs) return false;
    if (hit) *hit = bestHit;
    return true;
}

// Collects at most one hit per collider. Unlike Raycast the range never shrinks, since farther
// hits are wanted too.
int PhysicsWorld::RaycastAll(Vec3 o, Vec3 d, float maxDist, int mask, bool triggers, std::vector<RaycastHit>& out) {
    ++stats.queries;
    out.clear();
    maxDist = std::min(maxDist, kFarRay);
    SyncForRay(mask, o, d, maxDist);
    RaycastHit tmp;
    VisitLayers(mask, o, d, maxDist, Vec3{}, [&](ColliderState* cs, float&) {
        if (cs->stale || !ColliderPasses(cs, mask, triggers)) return;
        if (AabbEntry(cs->aabbMin, cs->aabbMax, o, d) > maxDist) return;
        if (RayCollider(cs, o, d, maxDist, &tmp)) out.push_back(tmp);
    });
    // Nearest first. std::sort is not stable, so hits at equal distance come in no fixed order.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return int(out.size());
}

// Tests whether a world-space sphere touches one collider; exact contact counts as overlap in each
// case.
bool PhysicsWorld::SphereOverlapsCollider(const ColliderState* cs, Vec3 c, float r) const {
    using K = eng::Collider::Kind;
    switch (cs->c->kind_) {
        case K::Box: {
            Vec3 l = cs->rot.Inverse() * (c - cs->pos);
            Vec3 h = cs->halfExtents;
            // Clamping the local centre gives the nearest point of the box, or the centre itself
            // when it is inside (distance 0). With h = (1,1,1) and l = (3,0,0), q is (1,0,0) and
            // the squared distance 4, so r = 2 just touches.
            Vec3 q{std::clamp(l.x, -h.x, h.x), std::clamp(l.y, -h.y, h.y), std::clamp(l.z, -h.z, h.z)};
            return (l - q).SqrMagnitude() <= r * r;
        }
        case K::Sphere: {
            float rr = r + cs->radius;
            return (c - cs->pos).SqrMagnitude() <= rr * rr;
        }
        case K::Capsule:
        case K::Controller: {
            Vec3 ax = AxisOf(cs) * cs->halfSegment;
            float rr = r + cs->radius;
            return (c - ClosestOnSegment(c, cs->pos - ax, cs->pos + ax)).SqrMagnitude() <= rr * rr;
        }
        // Only the triangles are tested, so a sphere wholly inside a closed mesh, touching no
        // face, does not overlap it.
        case K::Mesh: {
            auto* mesh = static_cast<btBvhTriangleMeshShape*>(cs->shape.get());
            Vec3 l = cs->rot.Inverse() * (c - cs->pos);
            MeshSphereCb cb;
            cb.c = l;
            cb.r2 = r * r;
            mesh->processAllTriangles(&cb, B(l - Vec3{r, r, r}), B(l + Vec3{r, r, r}));
            return cb.found;
        }
    }
    return false;
}

// With out set, appends each overlapping collider and returns how many; it does not clear the
// list. With out null it stops testing at the first overlap, so the result is 0 or 1.
int PhysicsWorld::OverlapSphere(Vec3 c, float r, int mask, bool triggers, std::vector<eng::Collider*>* out) {
    ++stats.queries;
    SyncMask(mask);
    int count = 0;
    btVector3 mn = B(c - Vec3{r, r, r}), mx = B(c + Vec3{r, r, r});
    bool done = false;
    VisitBox(mask, mn, mx, [&](ColliderState* cs) {
        if (done || !ColliderPasses(cs, mask, triggers)) return;
        if (mn.x() > cs->aabbMax.x() || mx.x() < cs->aabbMin.x() || mn.y() > cs->aabbMax.y() ||
            mx.y() < cs->aabbMin.y() || mn.z() > cs->aabbMax.z() || mx.z() < cs->aabbMin.z())
            return;
        if (!SphereOverlapsCollider(cs, c, r)) return;
        ++count;
        if (out) out->push_back(cs->c);
        else done = true;  // CheckSphere: one is enough
    });
    return count;
}

// Sweeps a convex shape against this one collider, passing its own shape and frame rather than
// letting Bullet use the body's. The outputs are written only on a hit.
bool PhysicsWorld::SweepCollider(const ColliderState* cs, const btConvexShape* shape, const btTransform& from,
                                 const btTransform& to, float* fraction, btVector3* normal, btVector3* point) const {
    btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
    cb.m_closestHitFraction = 1.f;
    btCollisionWorld::objectQuerySingle(shape, from, to, cs->body->obj.get(), cs->shape.get(), cs->frame, cb, 0.f);
    if (!cb.hasHit()) return false;
    *fraction = float(cb.m_closestHitFraction);
    *normal = cb.m_hitNormalWorld;
    *point = cb.m_hitPointWorld;
    return true;
}

// Nearest hit of a moving sphere. Hits are compared as fractions of maxDist, with 1 as the end of
// the path.
bool PhysicsWorld::SphereCast(Vec3 o, float r, Vec3 d, float maxDist, int mask, bool triggers, RaycastHit* hit) {
    ++stats.queries;
    SyncMask(mask);
    maxDist = std::min(maxDist, kFarRay);
    // Without a radius the sweep is just a ray, so the exact ray tests take over.
    if (r <= 0) return Raycast(o, d, maxDist, mask, triggers, hit);
    btSphereShape sphere(r);
    btTransform from(btQuaternion::getIdentity(), B(o));
    btTransform to(btQuaternion::getIdentity(), B(o + d * maxDist));
    float bestFrac = 1.f;
    bool found = false;
    RaycastHit best;
    VisitLayers(mask, o, d, maxDist, Vec3{r, r, r}, [&](ColliderState* cs, float& limit) {
        if (!ColliderPasses(cs, mask, triggers)) return;
        // Matches the primitive ray tests, which also ignore a shape they start inside.
        if (SphereOverlapsCollider(cs, o, r)) return;  // overlapping at the start
        float f;
        btVector3 n, p;
        if (!SweepCollider(cs, &sphere, from, to, &f, &n, &p) || f > bestFrac) return;
        bestFrac = f;
        found = true;
        // How far the sphere's centre travels before contact, not the distance to the contact
        // point: f = 0.3 over a range of 10 gives 3.
        best.distance = f * maxDist;
        best.normal = V(n).Normalized();
        best.point = V(p);
        best.collider = cs->c;
        best.triangleIndex = -1;
        limit = best.distance;
    });
    if (!found) return false;
    if (hit) *hit = best;
    return true;
}

// ---- the static API ----

namespace {
// An explicit choice by the caller wins; the global switch is read only for UseGlobal.
inline bool HitTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}
// Null while no physics system is current. The static queries then report no hit or an empty
// result.
PhysicsWorld* W() {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s ? &s->world() : nullptr;
}
// Returns true for an unusable direction, otherwise normalises d in place, as the world's queries
// need. The negated comparison also catches NaN, which would slip through m <= 1e-8f.
bool BadDirection(Vec3& d) {
    float m = d.Magnitude();
    if (!(m > 1e-8f) || !std::isfinite(m)) return true;
    d = d / m;
    return false;
}
}  // namespace

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, int layerMask, QTI q) {
    PhysicsWorld* w = W();
    // Written as a negation so that NaN is refused along with negative ranges. Zero and infinity
    // pass, and infinity is clamped further down.
    if (!w || BadDirection(direction) || !(maxDistance >= 0)) return false;
    return w->Raycast(origin, direction, maxDistance, layerMask, HitTriggers(q), hit);
}
bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask, QTI q) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}
// The distance between the points becomes the range, so nothing past end is reported: (0,0,0) to
// (0,0,4) casts along (0,0,1) for 4. Points that coincide give no hit.
bool Physics::Linecast(Vec3 start, Vec3 end, RaycastHit* hit, int layerMask, QTI q) {
    Vec3 d = end - start;
    float len = d.Magnitude();
    if (len < 1e-8f) return false;
    return Raycast(start, d / len, hit, len, layerMask, q);
}
int Physics::RaycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& out, float maxDistance, int layerMask,
                        QTI q) {
    // Cleared before the early returns, so a refused query does not leave old results behind.
    out.clear();
    PhysicsWorld* w = W();
    if (!w || BadDirection(direction) || !(maxDistance >= 0)) return 0;
    return w->RaycastAll(origin, direction, maxDistance, layerMask, HitTriggers(q), out);
}
bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit, float maxDistance, int layerMask,
                         QTI q) {
    PhysicsWorld* w = W();
    if (!w || BadDirection(direction) || !(maxDistance >= 0)) return false;
    return w->SphereCast(origin, radius, direction, maxDistance, layerMask, HitTriggers(q), hit);
}
int Physics::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out, int layerMask, QTI q) {
    out.clear();
    PhysicsWorld* w = W();
    if (!w || !(radius >= 0)) return 0;
    return w->OverlapSphere(center, radius, layerMask, HitTriggers(q), &out);
}
std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, int layerMask, QTI q) {
    std::vector<Collider*> out;
    OverlapSphere(center, radius, out, layerMask, q);
    return out;
}
// The null list is what selects the early stop in the world's OverlapSphere.
bool Physics::CheckSphere(Vec3 center, float radius, int layerMask, QTI q) {
    PhysicsWorld* w = W();
    if (!w || !(radius >= 0)) return false;
    return w->OverlapSphere(center, radius, layerMask, HitTriggers(q), nullptr) > 0;
}

// ---- hits and collisions ----

Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.get();
    return c ? c->attachedRigidbody() : nullptr;
}
// Prefers the attached body's transform to the collider's own, while gameObject() stays with the
// collider. For a collider on a child of the body the two can therefore name different objects.
eng::Transform* RaycastHit::transform() const {
    Collider* c = collider.get();
    if (!c) return nullptr;
    if (Rigidbody* rb = c->attachedRigidbody()) return rb->transform();
    return c->transform();
}
eng::GameObject* RaycastHit::gameObject() const {
    Collider* c = collider.get();
    return c ? c->gameObject() : nullptr;
}

}  // namespace phys

namespace eng {
GameObject* Collision::gameObject() const {
    Collider* c = collider.get();
    return c ? c->gameObject() : nullptr;
}
// The body comes first here too, with the collider as the fallback, and null if both are gone.
Transform* Collision::transform() const {
    if (phys::Rigidbody* rb = rigidbody.get()) return rb->transform();
    Collider* c = collider.get();
    return c ? c->transform() : nullptr;
}
}  // namespace eng
