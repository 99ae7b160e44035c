// Navigation agents: corridor following (Detour's path corridor), braking, separation.
#include <algorithm>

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

Vec3 SnapExtents(const NavMeshAgent* a) {
    float h = std::max(a->radius * 2.f, 0.5f);
    return {h, std::max(a->height, 1.f), h};
}

// Corners from the agent along its corridor, and the distance along them.
void RefreshCorners(AgentState* st, int areaMask) {
    // Standing agents (most soldiers while they aim and fire) keep their corners.
    if (!st->cornersStale) return;
    st->cornersStale = false;
    NavWorld& w = NW();
    st->ncorners = 0;
    st->remaining = 0;
    if (!st->hasPath || !w.query) return;
    st->ncorners = st->corridor.findCorners(st->corners, st->cornerFlags, st->cornerRefs, kMaxCorners, w.query,
                                            w.Filter(areaMask));
    Vec3 p = st->pos;
    float d = 0;
    for (int i = 0; i < st->ncorners; ++i) {
        Vec3 c = FromF(st->corners + 3 * i);
        d += Vec3::Distance(p, c);
        p = c;
    }
    if (st->ncorners == 0 || !(st->cornerFlags[st->ncorners - 1] & DT_STRAIGHTPATH_END)) d += Vec3::Distance(p, st->dest);
    st->remaining = d;
}

void BuildGrid(NavWorld& w) {
    uint64_t frame = eng::Time::frameCount();
    if (w.gridFrame == frame) return;
    w.gridFrame = frame;
    size_t n = w.agents.size();
    w.gridPos.resize(n);
    w.gridRadius.resize(n);
    w.gridAgent.resize(n);
    constexpr size_t kBuckets = 1024;
    if (w.gridHead.size() != kBuckets) w.gridHead.assign(kBuckets, -1);
    else std::fill(w.gridHead.begin(), w.gridHead.end(), -1);
    float maxR = 0.25f;
    for (AgentState* st : w.agents) maxR = std::max(maxR, st->a->radius);
    w.gridCell = maxR * 2.f;
    for (size_t i = 0; i < n; ++i) {
        AgentState* st = w.agents[i];
        w.gridPos[i] = st->pos;
        w.gridRadius[i] = st->a->radius;
        w.gridAgent[i] = st;
        st->gridNext = -1;
        if (!st->onMesh || !st->a->avoidance) continue;
        int cx = int(std::floor(st->pos.x / w.gridCell)), cz = int(std::floor(st->pos.z / w.gridCell));
        size_t b = (uint32_t(cx) * 73856093u ^ uint32_t(cz) * 19349663u) & (kBuckets - 1);
        st->gridNext = w.gridHead[b];
        w.gridHead[b] = int(i);
    }
}

// Push-apart displacement from overlapping neighbours (half the overlap, the other half is theirs).
Vec3 Separation(NavWorld& w, const AgentState* self) {
    Vec3 push{};
    if (w.gridHead.empty()) return push;
    float r = self->a->radius;
    int cx = int(std::floor(self->pos.x / w.gridCell)), cz = int(std::floor(self->pos.z / w.gridCell));
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            size_t b = (uint32_t(cx + dx) * 73856093u ^ uint32_t(cz + dz) * 19349663u) & (w.gridHead.size() - 1);
            for (int i = w.gridHead[b]; i >= 0; i = w.gridAgent[size_t(i)]->gridNext) {
                const AgentState* o = w.gridAgent[size_t(i)];
                if (o == self) continue;
                Vec3 d = self->pos - w.gridPos[size_t(i)];
                d.y = 0;
                float minD = r + w.gridRadius[size_t(i)];
                float dist2 = d.SqrMagnitude();
                if (dist2 >= minD * minD) continue;
                if (std::fabs(self->pos.y - w.gridPos[size_t(i)].y) > self->a->height) continue;
                float dist = std::sqrt(dist2);
                Vec3 dir = dist > 1e-4f ? d / dist : Vec3{self < o ? 1.f : -1.f, 0, 0};
                push += dir * ((minD - dist) * 0.5f);
            }
        }
    return push;
}

}  // namespace

NavMeshAgent::~NavMeshAgent() {
    if (state_) OnDisable();
}

void NavMeshAgent::OnEnable() {
    if (state_) return;
    state_ = new AgentState();
    state_->a = this;
    state_->corridor.init(kMaxPathPolys);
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
    delete state_;
    state_ = nullptr;
}

bool NavMeshAgent::Warp(Vec3 position) {
    AgentState* st = state_;
    if (!st) return false;
    NavWorld& w = NW();
    st->meshVersion = w.version;
    st->hasPath = false;
    st->cornersStale = true;
    st->status = NavMeshPathStatus::PathInvalid;
    st->vel = st->desired = Vec3{};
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
    if (updatePosition) {
        transform()->setPosition(p + Vec3{0, baseOffset, 0});
        st->lastWritten = transform()->position();
    }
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
    if (state_) state_->vel = v;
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
    if (st->meshVersion != w.version && !Warp(transform()->position() - Vec3{0, baseOffset, 0})) return;
    // Moved from outside (teleport, parenting): continue from there.
    if (updatePosition && st->onMesh && (transform()->position() - st->lastWritten).SqrMagnitude() > 1e-8f) {
        bool had = st->hasPath;
        Vec3 dest = st->dest;
        if (Warp(transform()->position() - Vec3{0, baseOffset, 0}) && had) SetDestination(dest);
    }
    if (!st->onMesh) return;
    float dt = eng::Time::deltaTime();
    if (dt <= 0) return;
    if (avoidance) BuildGrid(w);

    RefreshCorners(st, areaMask);
    Vec3 desired{};
    bool arrived = !st->hasPath || st->remaining <= stoppingDistance + 1e-4f;
    if (st->hasPath && !isStopped && !arrived && st->ncorners > 0) {
        Vec3 target = FromF(st->corners);
        Vec3 dir{target.x - st->pos.x, 0, target.z - st->pos.z};
        float len = dir.Magnitude();
        if (len > 1e-5f) {
            float sp = std::max(0.f, speed);
            bool lastLeg = st->cornerFlags[st->ncorners - 1] & DT_STRAIGHTPATH_END;
            if (autoBraking && lastLeg && acceleration > 0)
                sp = std::min(sp, std::sqrt(2.f * acceleration * std::max(0.f, st->remaining - stoppingDistance)));
            desired = dir / len * sp;
        }
    }
    st->desired = desired;
    Vec3 dv = desired - st->vel;
    dv.y = 0;
    float maxDv = std::max(0.f, acceleration) * dt;
    if (dv.Magnitude() > maxDv) dv = dv.Normalized() * maxDv;
    Vec3 vel = st->vel + dv;
    vel.y = 0;
    Vec3 step = vel * dt;
    // Do not overshoot the end of the path.
    if (st->hasPath && st->ncorners > 0 && (st->cornerFlags[st->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        float toStop = st->remaining - stoppingDistance;
        float stepLen = step.Magnitude();
        if (toStop <= 0) step = Vec3{};
        else if (stepLen > toStop && st->ncorners == 1) step = step * (toStop / stepLen);
    }
    if (avoidance) {
        Vec3 push = Separation(w, st);
        float maxPush = std::max(speed, 1.f) * dt;
        if (push.Magnitude() > maxPush) push = push.Normalized() * maxPush;
        step += push;
    }
    Vec3 old = st->pos;
    if (step.SqrMagnitude() > 1e-12f) {
        float np[3];
        ToF(st->pos + step, np);
        st->corridor.movePosition(np, w.query, w.Filter(areaMask));
        st->pos = FromF(st->corridor.getPos());
        st->cornersStale = true;
    }
    st->vel = (st->pos - old) / dt;
    st->vel.y = 0;
    if (st->vel.SqrMagnitude() < 1e-10f && arrived) st->vel = Vec3{};
    if (st->hasPath) RefreshCorners(st, areaMask);
    if (updateRotation) {
        Vec3 f{st->vel.x, 0, st->vel.z};
        if (f.SqrMagnitude() > 0.01f) {
            eng::Quat target = eng::Quat::LookRotation(f.Normalized());
            transform()->setRotation(eng::Quat::RotateTowards(transform()->rotation(), target, angularSpeed * dt));
        }
    }
    if (updatePosition) {
        transform()->setPosition(st->pos + Vec3{0, baseOffset + kHeightUp, 0});
        st->lastWritten = transform()->position();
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
