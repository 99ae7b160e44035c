#pragma once
// The navigation mesh of the loaded scene (Recast/Detour) and its queries.
//
// Baking: when a scene loads and its file has "settings": {"navigation": {...}} (fields of
// BuildSettings; unknown fields are refused with an error naming the scene), the mesh is baked from
// the scene's static geometry: enabled, solid BoxColliders and MeshColliders without a rigidbody
// on layers in `layerMask`. The result is cached in <cache folder>/navcache/<scene>-<hash>.nav, keyed
// by a hash of the triangles and the settings, so the next load of unchanged geometry only reads
// the file. A cache file that is truncated, has the wrong magic or version, a different key or a
// bad checksum is logged, rebuilt and rewritten; it is never trusted. Scenes without navigation
// settings have no mesh (queries fail, agents stay off the mesh).
//
// Area masks: one area (0, "Walkable"), bit 0; kAllAreas accepts everything.
// Units: metres. Queries are synchronous and do not allocate once `NavMeshPath::corners` has room.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/math.h"

namespace nav {

using eng::Quat;
using eng::Vec3;

constexpr int kAllAreas = -1;

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };
BOOST_DESCRIBE_ENUM(NavMeshPathStatus, PathComplete, PathPartial, PathInvalid)

enum class Partition { Watershed, Monotone, Layers };
BOOST_DESCRIBE_ENUM(Partition, Watershed, Monotone, Layers)

struct NavMeshHit {
    Vec3 position{};  // the point found on the mesh
    Vec3 normal{};    // NavMesh::Raycast: the wall's normal; SamplePosition: up
    float distance = INFINITY;
    int mask = 0;     // area mask of the polygon
    bool hit = false;
};

// A computed path: the corners from start to end (both included) and how far it got.
class NavMeshPath {
public:
    std::vector<Vec3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    void ClearCorners() { corners.clear(); status = NavMeshPathStatus::PathInvalid; }
    float Length() const;
};

// Bake settings (the Recast parameters in world units unless said otherwise).
struct BuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.f;   // degrees
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float regionMinSize = 8.f;    // cells (side of a square region)
    float regionMergeSize = 20.f; // cells
    float edgeMaxLen = 12.f;
    float edgeMaxError = 1.3f;
    int vertsPerPoly = 6;         // 3..6
    float detailSampleDist = 6.f;      // in cells
    float detailSampleMaxError = 1.f;  // in cell heights
    Partition partition = Partition::Watershed;
    bool filterLowHangingObstacles = true;
    bool filterLedgeSpans = true;
    bool filterWalkableLowHeightSpans = true;
    int layerMask = -1;           // collider layers baked from the scene
};
BOOST_DESCRIBE_STRUCT(BuildSettings, (),
                          (agentRadius, agentHeight, agentMaxClimb, agentMaxSlope, cellSize,
                           cellHeight, regionMinSize, regionMergeSize, edgeMaxLen, edgeMaxError,
                           vertsPerPoly, detailSampleDist, detailSampleMaxError, partition,
                           filterLowHangingObstacles, filterLedgeSpans,
                           filterWalkableLowHeightSpans, layerMask))

// World-space triangles to bake, and boxes baked as solid (their inside is never walkable, however
// large they are; a closed triangle mesh only has its surface).
struct Geometry {
    struct Solid {
        Vec3 center, size;
        Quat rotation;
    };
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int> triangles;   // three vertex indices per triangle
    std::vector<Solid> solids;
    void AddTriangle(Vec3 a, Vec3 b, Vec3 c);
    // An oriented box (full edge lengths): its 12 triangles and a solid.
    void AddBox(Vec3 center, Vec3 size, Quat rotation = {});
    bool empty() const { return triangles.empty(); }
};

// What the last bake did (tests, logs).
struct BakeReport {
    bool fromCache = false;
    bool cacheRejected = false;  // a cache file existed but was broken or stale
    std::string cacheFile;
    int polygons = 0;
    double seconds = 0;  // wall time of the bake or load
};

class NavMesh {
public:
    // Nearest point on the mesh within `maxDistance` of `sourcePosition` (a sphere).
    static bool SamplePosition(Vec3 sourcePosition, NavMeshHit* hit, float maxDistance,
                               int areaMask = kAllAreas);
    // Path between the mesh points nearest to `source` and `target`. Returns false (status
    // PathInvalid, no corners) when either end is off the mesh; PathPartial ends at the reachable
    // point nearest to the target.
    static bool CalculatePath(Vec3 source, Vec3 target, int areaMask, NavMeshPath* path);
    // Walks the mesh surface from `source` towards `target`; true (with the wall) when blocked.
    static bool Raycast(Vec3 source, Vec3 target, NavMeshHit* hit, int areaMask = kAllAreas);
    // Whether a mesh is loaded.
    static bool IsAvailable();

    // Bakes `geometry` now and makes it the current mesh (no cache). False with `error` set on
    // failure (the previous mesh is kept).
    static bool Build(const Geometry& geometry, const BuildSettings& settings,
                      std::string* error = nullptr, BakeReport* report = nullptr);
    // As Build, through the cache file named `<cacheName>-<hash>.nav` in the navcache folder.
    static bool BuildCached(const Geometry& geometry, const BuildSettings& settings,
                            const std::string& cacheName, BakeReport* report = nullptr);
    // The scene's static geometry as the scene bake collects it.
    static Geometry CollectSceneGeometry(int layerMask = -1);
    // The cache folder: eng::UserDirs::Path(eng::UserDir::Cache, "navcache") (user_dirs.h).
    static std::string CacheDir();
    static const BakeReport& lastBake();
    static const BuildSettings& settings();  // of the current mesh
    // Drops the mesh (agents go off the mesh).
    static void Clear();

    // Work counters since start (benchmarks).
    struct Stats {
        uint64_t paths = 0, samples = 0, raycasts = 0;
    };
    static const Stats& stats();
    // Allocations Detour and Recast made since the first navigation call (benchmarks).
    static uint64_t LibraryAllocations();
};

}  // namespace nav
