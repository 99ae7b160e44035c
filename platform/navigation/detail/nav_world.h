#pragma once
// Internal to platform/navigation: the loaded Detour mesh, the shared query and agent bookkeeping.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cstdint>
#include <vector>

#include "platform/engine/object.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/navmesh_agent.h"

namespace nav {

constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 8;

// An agent's state but its path corridor: put back to these defaults at every enable.
struct AgentRun {
    NavMeshAgent* a = nullptr;
    bool onMesh = false;
    bool hasPath = false;
    bool warnedOff = false;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    Vec3 pos{};          // on the mesh
    Vec3 vel{};    // actual motion over the last step (what velocity() reports)
    Vec3 steer{};  // the motion steering asked for: vel without the separation push
    Vec3 desired{};
    Vec3 dest{};
    Vec3 lastWritten{};  // object position we last set, to notice outside moves
    uint32_t meshVersion = 0;
    float remaining = 0;
    float corners[kMaxCorners * 3] = {};
    unsigned char cornerFlags[kMaxCorners] = {};
    dtPolyRef cornerRefs[kMaxCorners] = {};
    int ncorners = 0;
    bool cornersStale = true;  // the corridor changed: the corners must be found again
    // Where the corners were found: they stay good while the agent walks along them inside the
    // same first polygon (see CornersStillGood).
    Vec3 cornersFrom{};
    dtPolyRef cornersPoly = 0;
    float cornersTail = 0;  // from corner 0 along the others (and on to dest when cut short)
    // The polygon the agent last stood on, and its height when it is flat (see FlatPolygon).
    dtPolyRef heightRef = 0;
    bool heightFlat = false;
    float heightY = 0;

    // Transform writes: the object as we last left it. While `stamp` matches, its position is
    // exactly lastWritten and (when facingSettled) its rotation is the one we turned it to,
    // facing `facing`.
    Vec3 lastTarget{};        // world position last handed to the transform
    eng::PoseStamp stamp;     // the object's chain at our last write (or check) of it
    Vec3 facing{};
    bool facingSettled = false;  // the turn reached `facing` (it was not cut by angularSpeed)
};

// The corridor's path buffer is made once per agent and kept while it is disabled, so a pooled
// soldier's agent comes and goes without the heap.
struct AgentState : AgentRun {
    dtPathCorridor corridor;
};

// One avoiding agent in the separation grid (a copy, so the neighbour scan stays in one array).
struct GridEntry {
    Vec3 pos;
    float radius;
    int cx, cz;  // the cell (buckets are shared by cells that hash alike)
    int next;    // next entry in the same bucket, -1 at the end
    const AgentState* st;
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
    std::vector<GridEntry> grid;
    float gridCell = 2.f;
    float gridInvCell = 0.5f;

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
