// Navigation agents: corridor following (Detour's path corridor), braking, separation.
#include <algorithm>
#include <cstring>

#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include <DetourCommon.h>

#include "platform/navigation/detail/nav_world.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/register.h"

namespace nav {

namespace {

constexpr float kHeightUp = 0.f;

// Bitwise the same point (Vec3's == allows a small epsilon).
bool Same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

Vec3 SnapExtents(const NavMeshAgent* a) {
    float h = std::max(a->radius * 2.f, 0.5f);
    return {h, std::max(a->height, 1.f), h};
}

// Corner caching. Walking straight at corner 0 leaves the corners as they are (every point on
// the pulled string has the same string ahead), so findStraightPath only runs again when that no
// longer holds: another first polygon, a sideways push off the line, close to corner 0 (where the
// next corner takes over), or a long way since the last search.
constexpr float kCornerNear = 1.f;      // m (2D) to corner 0: search every step from here on
constexpr float kCornerSideways = 0.1f; // m off the line from where the corners were found
constexpr float kCornerDrift = 2.f;     // m walked since the corners were found
// Turning follows the motion to within this (sine of about 0.1 degree).
constexpr float kFacingSlack = 0.00175f;

// Corners from the agent along its corridor, and the distance along them.
void FindCorners(AgentState* st, int areaMask) {
    st->cornersStale = false;
    NavWorld& w = NW();
    st->ncorners = 0;
    st->remaining = 0;
    st->cornersTail = 0;
    if (!st->hasPath || !w.query) return;
    st->ncorners = st->corridor.findCorners(st->corners, st->cornerFlags, st->cornerRefs, kMaxCorners, w.query,
                                            w.Filter(areaMask));
    st->cornersFrom = st->pos;
    st->cornersPoly = st->corridor.getFirstPoly();
    float tail = 0;
    for (int i = 1; i < st->ncorners; ++i) tail += Vec3::Distance(FromF(st->corners + 3 * (i - 1)), FromF(st->corners + 3 * i));
    if (st->ncorners > 0 && !(st->cornerFlags[st->ncorners - 1] & DT_STRAIGHTPATH_END))
        tail += Vec3::Distance(FromF(st->corners + 3 * (st->ncorners - 1)), st->dest);
    st->cornersTail = tail;
    st->remaining = st->ncorners > 0 ? Vec3::Distance(st->pos, FromF(st->corners)) + tail : Vec3::Distance(st->pos, st->dest);
}

// Standing agents (most soldiers while they aim and fire) keep their corners.
void RefreshCorners(AgentState* st, int areaMask) {
    if (st->cornersStale) FindCorners(st, areaMask);
}

// Whether the corners found at cornersFrom still hold at the agent's position after a step.
bool CornersStillGood(const AgentState* st) {
    if (st->ncorners == 0 || st->corridor.getFirstPoly() != st->cornersPoly) return false;
    const float* c = st->corners;
    float cx = c[0] - st->pos.x, cz = c[2] - st->pos.z;
    bool lastCorner = st->ncorners == 1 && (st->cornerFlags[0] & DT_STRAIGHTPATH_END);
    // Nothing takes over from the end, and arriving there is told by the distance alone.
    if (!lastCorner && cx * cx + cz * cz < kCornerNear * kCornerNear) return false;
    float mx = st->pos.x - st->cornersFrom.x, mz = st->pos.z - st->cornersFrom.z;
    if (mx * mx + mz * mz > kCornerDrift * kCornerDrift) return false;
    float lx = c[0] - st->cornersFrom.x, lz = c[2] - st->cornersFrom.z;
    float l2 = lx * lx + lz * lz;
    float side = mx * lz - mz * lx;  // |side| / |l| is the distance off the line
    return l2 > 1e-6f ? side * side <= kCornerSideways * kCornerSideways * l2 : mx * mx + mz * mz <= kCornerSideways * kCornerSideways;
}

// After the agent moved: the corners again if they may have changed, else only the distance.
void UpdateCornersAfterMove(AgentState* st, int areaMask) {
    if (st->cornersStale || !CornersStillGood(st)) {
        FindCorners(st, areaMask);
        return;
    }
    st->remaining = Vec3::Distance(st->pos, FromF(st->corners)) + st->cornersTail;
}

// Writes the object's world position. `known`: the stamp matched this frame, so nothing in the
// chain changed since it was taken.
void WritePosition(eng::Transform* t, AgentState* st, Vec3 p, bool known) {
    t->setPosition(p);
    // Moving leaves the rotation as it was, so facingSettled carries over only when it held.
    if (!known) st->facingSettled = false;
    st->lastTarget = p;
    st->lastWritten = t->position();
    st->stamp.Take(t);
}

// Whether every vertex of the polygon and of its detail mesh stands at one height (bit for bit),
// and that height: the surface height anywhere on such a polygon, since interpolating equal
// heights gives them back exactly.
bool FlatPolygon(const dtMeshTile* tile, const dtPoly* poly, float* y) {
    if (!tile->detailMeshes || poly->vertCount == 0) return false;
    const float h = tile->verts[poly->verts[0] * 3 + 1];
    auto same = [h](float v) { return std::memcmp(&v, &h, sizeof v) == 0; };
    for (int i = 1; i < poly->vertCount; ++i)
        if (!same(tile->verts[poly->verts[i] * 3 + 1])) return false;
    const dtPolyDetail& pd = tile->detailMeshes[poly - tile->polys];
    for (unsigned k = 0; k < pd.vertCount; ++k)
        if (!same(tile->detailVerts[(pd.vertBase + k) * 3 + 1])) return false;
    *y = h;
    return true;
}

// A step that ends inside the corridor's first polygon: Detour's surface move would come back
// with the target itself and leave the corridor's polygons as they are, so only the height is
// asked for. False (nothing changed) when the step leaves the polygon: the full move then.
bool MoveInsideFirstPoly(AgentState* st, const float* np, const NavWorld& w) {
    const dtPolyRef ref = st->corridor.getFirstPoly();
    if (!ref || !w.mesh || !dtVisfinite(np)) return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(w.mesh->getTileAndPolyByRef(ref, &tile, &poly)) || poly->getType() != DT_POLYTYPE_GROUND)
        return false;
    float verts[DT_VERTS_PER_POLYGON * 3];
    const int nv = poly->vertCount;
    for (int i = 0; i < nv; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    if (!dtPointInPolygon(np, verts, nv)) return false;
    // The corridor keeps its position in an array of its own; the move writes it in place.
    float* pos = const_cast<float*>(st->corridor.getPos());
    if (st->heightRef != ref) {
        st->heightRef = ref;
        st->heightFlat = FlatPolygon(tile, poly, &st->heightY);
    }
    float h = pos[1];
    if (st->heightFlat) h = st->heightY;
    else w.query->getPolyHeight(ref, np, &h);
    pos[0] = np[0];
    pos[1] = h;
    pos[2] = np[2];
    return true;
}

constexpr size_t kGridBuckets = 2048;

size_t Bucket(int cx, int cz) { return (uint32_t(cx) * 73856093u ^ uint32_t(cz) * 19349663u) & (kGridBuckets - 1); }

void BuildGrid(NavWorld& w) {
    uint64_t frame = eng::Time::frameCount();
    if (w.gridFrame == frame) return;
    w.gridFrame = frame;
    if (w.gridHead.size() != kGridBuckets) w.gridHead.assign(kGridBuckets, -1);
    else std::fill(w.gridHead.begin(), w.gridHead.end(), -1);
    w.grid.clear();
    if (w.grid.capacity() < w.agents.size()) w.grid.reserve(w.agents.size() * 2);  // only when agents are added
    // The cell is the widest agent's diameter, so every overlap is within the 3 x 3 cells around.
    float maxR = 0.25f;
    for (const AgentState* st : w.agents) {
        float r = st->a->radius;
        maxR = std::max(maxR, r);
        if (st->onMesh && st->a->avoidance) w.grid.push_back({st->pos, r, 0, 0, -1, st});
    }
    w.gridCell = maxR * 2.f;
    w.gridInvCell = 1.f / w.gridCell;
    for (size_t i = 0; i < w.grid.size(); ++i) {
        GridEntry& e = w.grid[i];
        e.cx = int(std::floor(e.pos.x * w.gridInvCell));
        e.cz = int(std::floor(e.pos.z * w.gridInvCell));
        size_t b = Bucket(e.cx, e.cz);
        e.next = w.gridHead[b];
        w.gridHead[b] = int(i);
    }
}

// Push-apart displacement from overlapping neighbours (half the overlap, the other half is theirs).
Vec3 Separation(NavWorld& w, const AgentState* self) {
    Vec3 push{};
    if (w.gridHead.empty() || w.grid.empty()) return push;
    float r = self->a->radius, h = self->a->height;
    const Vec3 me = self->pos;
    const GridEntry* grid = w.grid.data();
    int cx = int(std::floor(me.x * w.gridInvCell)), cz = int(std::floor(me.z * w.gridInvCell));
    for (int z = cz - 1; z <= cz + 1; ++z)
        for (int x = cx - 1; x <= cx + 1; ++x)
            for (int i = w.gridHead[Bucket(x, z)]; i >= 0; i = grid[i].next) {
                const GridEntry& o = grid[i];
                // Other cells of the same bucket are visited as themselves (or are too far).
                if (o.cx != x || o.cz != z) continue;
                float ddx = me.x - o.pos.x, ddz = me.z - o.pos.z;
                float minD = r + o.radius;
                float dist2 = ddx * ddx + ddz * ddz;
                if (dist2 >= minD * minD || o.st == self) continue;
                if (std::fabs(me.y - o.pos.y) > h) continue;
                float dist = std::sqrt(dist2);
                Vec3 dir = dist > 1e-4f ? Vec3{ddx / dist, 0, ddz / dist} : Vec3{self < o.st ? 1.f : -1.f, 0, 0};
                push += dir * ((minD - dist) * 0.5f);
            }
    return push;
}

}  // namespace

NavMeshAgent::~NavMeshAgent() {
    if (state_) OnDisable();
    delete spare_;
}

void NavMeshAgent::OnEnable() {
    if (state_) return;
    if (spare_) {
        state_ = spare_;
        spare_ = nullptr;
        static_cast<AgentRun&>(*state_) = AgentRun{};
    } else {
        state_ = new AgentState();
        state_->corridor.init(kMaxPathPolys);
    }
    state_->a = this;
    NW().agents.push_back(state_);
    Warp(transform()->position() - Vec3{0, baseOffset, 0});
}

void NavMeshAgent::OnDisable() {
    if (!state_) return;
    auto& v = NW().agents;
    auto it = std::find(v.begin(), v.end(), state_);
    if (it != v.end()) {
        *it = v.back();
        v.pop_back();
    }
    NW().gridFrame = ~0ull;  // the grid holds this agent
    spare_ = state_;
    state_ = nullptr;
}

bool NavMeshAgent::Warp(Vec3 position) {
    AgentState* st = state_;
    if (!st) return false;
    NavWorld& w = NW();
    st->meshVersion = w.version;
    st->heightRef = 0;
    st->hasPath = false;
    st->cornersStale = true;
    st->status = NavMeshPathStatus::PathInvalid;
    st->vel = st->steer = st->desired = Vec3{};
    st->ncorners = 0;
    st->remaining = 0;
    Vec3 p;
    dtPolyRef ref = w.Nearest(position, SnapExtents(this), areaMask, &p);
    if (!ref) {
        st->onMesh = false;
        if (!st->warnedOff && w.query) {
            eng::Log::Warningf("agent %s is not close enough to the navigation mesh", transform()->Path().c_str());
            st->warnedOff = true;
        }
        return false;
    }
    float f[3];
    ToF(p, f);
    st->corridor.reset(ref, f);
    st->cornersStale = true;
    st->pos = p;
    st->dest = p;
    st->onMesh = true;
    if (updatePosition) WritePosition(transform(), st, p + Vec3{0, baseOffset, 0}, false);
    return true;
}

bool NavMeshAgent::SetDestination(Vec3 target) {
    AgentState* st = state_;
    NavWorld& w = NW();
    if (!st || !w.query) return false;
    if (st->meshVersion != w.version && !Warp(transform()->position() - Vec3{0, baseOffset, 0})) return false;
    if (!st->onMesh) {
        if (!st->warnedOff) {
            eng::Log::Warningf("SetDestination on %s: the agent is not on the navigation mesh", transform()->Path().c_str());
            st->warnedOff = true;
        }
        return false;
    }
    ++w.stats.paths;
    Vec3 ep;
    dtPolyRef eref = w.Nearest(target, w.EndExtents(), areaMask, &ep);
    if (!eref) {
        ResetPath();
        st->status = NavMeshPathStatus::PathInvalid;
        return false;
    }
    float s[3], e[3];
    ToF(st->pos, s);
    ToF(ep, e);
    int n = 0;
    dtStatus stt = w.query->findPath(st->corridor.getFirstPoly(), eref, s, e, w.Filter(areaMask), w.polys, &n, kMaxPathPolys);
    if (dtStatusFailed(stt) || n == 0) {
        ResetPath();
        st->status = NavMeshPathStatus::PathInvalid;
        return false;
    }
    bool partial = w.polys[n - 1] != eref || dtStatusDetail(stt, DT_PARTIAL_RESULT);
    if (partial) {
        float c[3];
        if (dtStatusSucceed(w.query->closestPointOnPoly(w.polys[n - 1], e, c, nullptr))) dtVcopy(e, c);
    }
    st->corridor.setCorridor(e, w.polys, n);
    st->cornersStale = true;
    st->dest = FromF(e);
    st->hasPath = true;
    st->status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    RefreshCorners(st, areaMask);
    return true;
}

Vec3 NavMeshAgent::destination() const {
    if (!state_) return transform()->position();
    return state_->hasPath ? state_->dest : state_->pos;
}

void NavMeshAgent::ResetPath() {
    AgentState* st = state_;
    if (!st) return;
    st->hasPath = false;
    st->cornersStale = true;
    st->ncorners = 0;
    st->remaining = 0;
    st->dest = st->pos;
    float f[3];
    ToF(st->pos, f);
    if (st->onMesh) st->corridor.reset(st->corridor.getFirstPoly(), f);
    st->cornersStale = true;
}

bool NavMeshAgent::CalculatePath(Vec3 target, NavMeshPath* path) const {
    Vec3 from = state_ && state_->onMesh ? state_->pos : transform()->position();
    return NavMesh::CalculatePath(from, target, areaMask, path);
}

bool NavMeshAgent::isOnNavMesh() const { return state_ && state_->onMesh && state_->meshVersion == NW().version && NW().query; }
bool NavMeshAgent::hasPath() const { return state_ && state_->hasPath; }
NavMeshPathStatus NavMeshAgent::pathStatus() const { return state_ ? state_->status : NavMeshPathStatus::PathInvalid; }
float NavMeshAgent::remainingDistance() const { return state_ && state_->hasPath ? state_->remaining : 0.f; }
Vec3 NavMeshAgent::desiredVelocity() const { return state_ ? state_->desired : Vec3{}; }
Vec3 NavMeshAgent::velocity() const { return state_ ? state_->vel : Vec3{}; }
void NavMeshAgent::setVelocity(Vec3 v) {
    if (state_) state_->vel = state_->steer = v;
}
Vec3 NavMeshAgent::nextPosition() const { return state_ ? state_->pos : transform()->position(); }
Vec3 NavMeshAgent::steeringTarget() const {
    if (!state_ || state_->ncorners == 0) return nextPosition();
    return FromF(state_->corners);
}
void NavMeshAgent::GetPathCorners(std::vector<Vec3>& out) const {
    out.clear();
    if (!state_ || !state_->hasPath) return;
    out.push_back(state_->pos);
    for (int i = 0; i < state_->ncorners; ++i) out.push_back(FromF(state_->corners + 3 * i));
}

void NavMeshAgent::Update() {
    AgentState* st = state_;
    NavWorld& w = NW();
    if (!st || !w.query) return;
    eng::Transform* t = transform();
    if (st->meshVersion != w.version && !Warp(t->position() - Vec3{0, baseOffset, 0})) return;
    // Moved from outside (teleport, parenting): continue from there. `poseKnown`: the object is
    // exactly as we left it, so an unchanged position needs no write.
    bool poseKnown = false;
    if (updatePosition && st->onMesh) {
        poseKnown = st->stamp.Matches(t);
        if (!poseKnown) {
            // Something in the chain changed (often only a turn): anything but the position is unknown.
            st->facingSettled = false;
            Vec3 now = t->position();
            if ((now - st->lastWritten).SqrMagnitude() > 1e-8f) {
                bool had = st->hasPath;
                Vec3 dest = st->dest;
                if (Warp(now - Vec3{0, baseOffset, 0}) && had) SetDestination(dest);
                poseKnown = st->stamp.Matches(t);
            } else if (Same(now, st->lastWritten)) {
                st->stamp.Take(t);
                poseKnown = true;
            }
        }
    }
    if (!st->onMesh) return;
    float dt = eng::Time::deltaTime();
    if (dt <= 0) return;
    if (avoidance) BuildGrid(w);

    RefreshCorners(st, areaMask);
    Vec3 desired{};
    bool arrived = !st->hasPath || st->remaining <= stoppingDistance + 1e-4f;
    bool lastLeg = st->hasPath && st->ncorners > 0 && (st->cornerFlags[st->ncorners - 1] & DT_STRAIGHTPATH_END);
    if (st->hasPath && !isStopped && !arrived && st->ncorners > 0) {
        Vec3 dir{st->corners[0] - st->pos.x, 0, st->corners[2] - st->pos.z};
        float len = dir.Magnitude();
        if (len > 1e-5f) {
            float sp = std::max(0.f, speed);
            if (autoBraking && lastLeg && acceleration > 0)
                sp = std::min(sp, std::sqrt(2.f * acceleration * std::max(0.f, st->remaining - stoppingDistance)));
            desired = dir / len * sp;
        }
    }
    st->desired = desired;
    // From the steering's own velocity: were the separation push in it, crowded agents would
    // build on each push and be flung far above their speed.
    Vec3 dv = desired - st->steer;
    dv.y = 0;
    float maxDv = std::max(0.f, acceleration) * dt;
    float dvLen2 = dv.SqrMagnitude();
    if (dvLen2 > maxDv * maxDv) dv = dv * (maxDv / std::sqrt(dvLen2));
    Vec3 vel = st->steer + dv;
    vel.y = 0;
    Vec3 step = vel * dt;
    // Do not overshoot the end of the path.
    if (lastLeg) {
        float toStop = st->remaining - stoppingDistance;
        if (toStop <= 0) step = Vec3{};
        else if (st->ncorners == 1) {
            float stepLen = step.Magnitude();
            if (stepLen > toStop) step = step * (toStop / stepLen);
        }
    }
    Vec3 push{};
    if (avoidance) {
        push = Separation(w, st);
        float maxPush = std::max(speed, 1.f) * dt;
        float push2 = push.SqrMagnitude();
        if (push2 > maxPush * maxPush) push = push * (maxPush / std::sqrt(push2));
        step += push;
    }
    Vec3 old = st->pos;
    bool moved = false;
    if (step.SqrMagnitude() > 1e-12f) {
        float np[3];
        ToF(st->pos + step, np);
        if (!MoveInsideFirstPoly(st, np, w)) st->corridor.movePosition(np, w.query, w.Filter(areaMask));
        st->pos = FromF(st->corridor.getPos());
        moved = true;
    }
    st->vel = (st->pos - old) / dt;
    st->vel.y = 0;
    if (st->vel.SqrMagnitude() < 1e-10f && arrived) st->vel = Vec3{};
    st->steer = st->vel - push / dt;
    st->steer.y = 0;
    if (st->vel == Vec3{}) st->steer = Vec3{};
    if (st->hasPath && (moved || st->cornersStale)) UpdateCornersAfterMove(st, areaMask);
    else if (moved) st->cornersStale = true;
    if (updateRotation) {
        Vec3 f{st->vel.x, 0, st->vel.z};
        if (f.SqrMagnitude() > 0.01f) {
            Vec3 fn = f.Normalized();
            // Already facing (within kFacingSlack) the way it walks, and nobody turned it since.
            bool facing = poseKnown && st->facingSettled && fn.x * st->facing.x + fn.z * st->facing.z > 0 &&
                          std::fabs(fn.x * st->facing.z - fn.z * st->facing.x) < kFacingSlack;
            if (!facing) {
                eng::Quat target = eng::Quat::LookRotation(fn);
                eng::Quat q = eng::Quat::RotateTowards(t->rotation(), target, angularSpeed * dt);
                t->setRotation(q);
                st->facing = fn;
                st->facingSettled = std::fabs(eng::Quat::Dot(q, target)) > 1.f - 1e-6f;
                // Turning in place leaves the position (and the parents) as they were.
                if (poseKnown) st->stamp.Take(t);
            }
        }
    }
    if (updatePosition) {
        Vec3 p = st->pos + Vec3{0, baseOffset + kHeightUp, 0};
        if (!poseKnown || !Same(p, st->lastTarget)) WritePosition(t, st, p, poseKnown);
    }
}

// ---- system and registration ----

void NavigationSystem::SceneLoaded(const std::string& scene, const nlohmann::json& settings) {
    if (!settings.is_object() || !settings.contains("navigation")) {
        NavMesh::Clear();
        return;
    }
    BuildSettings s;
    eng::LoadContext ctx;
    ctx.file = "scenes/" + scene + ".json";
    ctx.objectPath = "settings";
    ctx.field = "navigation";
    try {
        eng::FromJson(settings["navigation"], s, ctx);
    } catch (const std::exception& e) {
        eng::Log::Errorf("%s; baking with the default navigation settings", e.what());
        s = BuildSettings{};
    }
    Geometry g = NavMesh::CollectSceneGeometry(s.layerMask);
    if (g.empty()) {
        eng::Log::Warningf("scene %s has navigation settings but no static geometry to bake", scene.c_str());
        NavMesh::Clear();
        return;
    }
    BakeReport r;
    if (!NavMesh::BuildCached(g, s, scene, &r)) {
        NavMesh::Clear();
        return;
    }
    eng::Log::Infof("navigation mesh for %s: %d polygons, %s in %.3f s", scene.c_str(), r.polygons,
                    r.fromCache ? "loaded" : "baked", r.seconds);
}

void NavigationSystem::SceneUnloading() { NavMesh::Clear(); }

void RegisterNavigationTypes() {
    if (eng::Registry::Find("NavMeshAgent")) return;
    eng::Registry::RegisterComponent<NavMeshAgent>("NavMeshAgent");
}

}  // namespace nav
