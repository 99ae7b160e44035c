#pragma once
// Internal to platform/navigation: the loaded Detour mesh, the shared query and agent bookkeeping.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cstdint>
#include <vector>

#include "platform/navigation/navmesh.h"
#include "platform/navigation/navmesh_agent.h"

namespace nav {

constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 8;

struct AgentState {
    NavMeshAgent* a = nullptr;
    dtPathCorridor corridor;
    bool onMesh = false;
    bool hasPath = false;
    bool warnedOff = false;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    Vec3 pos{};          // on the mesh
    Vec3 vel{};
    Vec3 desired{};
    Vec3 dest{};
    Vec3 lastWritten{};  // object position we last set, to notice outside moves
    uint32_t meshVersion = 0;
    float remaining = 0;
    float corners[kMaxCorners * 3] = {};
    unsigned char cornerFlags[kMaxCorners] = {};
    dtPolyRef cornerRefs[kMaxCorners] = {};
    int ncorners = 0;
    bool cornersStale = true;  // the corridor or position changed since the corners were found
    int gridNext = -1;
};

struct NavWorld {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    BuildSettings settings;
    BakeReport report;
    NavMesh::Stats stats;
    uint32_t version = 1;  // bumped whenever the mesh changes
    dtPolyRef polys[kMaxPathPolys];
    float straight[kMaxPathPolys * 3];
    unsigned char straightFlags[kMaxPathPolys];
    dtPolyRef straightRefs[kMaxPathPolys];

    std::vector<AgentState*> agents;
    // Separation grid, rebuilt once per frame.
    uint64_t gridFrame = ~0ull;
    std::vector<int> gridHead;
    std::vector<Vec3> gridPos;
    std::vector<float> gridRadius;
    std::vector<AgentState*> gridAgent;
    float gridCell = 2.f;

    void SetMesh(dtNavMesh* m);  // takes ownership; null clears
    const dtQueryFilter* Filter(int areaMask);
    // Nearest polygon within the box of half size `ext` around p.
    dtPolyRef Nearest(Vec3 p, Vec3 ext, int areaMask, Vec3* out);
    Vec3 EndExtents() const;
};

NavWorld& NW();

inline void ToF(Vec3 v, float* f) { f[0] = v.x; f[1] = v.y; f[2] = v.z; }
inline Vec3 FromF(const float* f) { return {f[0], f[1], f[2]}; }

}  // namespace nav
