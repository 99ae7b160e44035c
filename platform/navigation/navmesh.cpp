// Baking (Recast), the cache file, and the mesh queries (Detour).
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastAlloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/engine/fnv.h"
#include "platform/engine/json_file.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/user_dirs.h"
#include "platform/engine/world.h"
#include <DetourCommon.h>

#include "platform/navigation/detail/nav_world.h"
#include "platform/navigation/tile_check.h"
#include "platform/physics/physics.h"

namespace nav {

namespace fs = std::filesystem;

namespace {
// Counts allocations and not frees, so the difference between two readings is the number made in
// between. Relaxed order is enough because nothing else is synchronised through this total.
std::atomic<uint64_t> gLibAllocs{0};
void* CountingDt(size_t n, dtAllocHint) {
    gLibAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void* CountingRc(size_t n, rcAllocHint) {
    gLibAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void FreeIt(void* p) { std::free(p); }
}  // namespace

// Hands out the one NavWorld of the process, made on the first call. Its query, filter and scratch
// arrays are shared by the agents and the NavMesh functions, and nothing here locks them, so those
// calls must not overlap on different threads.
NavWorld& NW() {
    // The counting allocators go in before anything of ours is allocated (malloc-compatible).
    static bool hooked = [] {
        dtAllocSetCustom(CountingDt, FreeIt);
        rcAllocSetCustom(CountingRc, FreeIt);
        return true;
    }();
    (void)hooked;
    static NavWorld w;
    return w;
}

uint64_t NavMesh::LibraryAllocations() {
    // Puts the counting hooks in if nothing has touched navigation yet.
    NW();
    return gLibAllocs.load(std::memory_order_relaxed);
}

// Keeps mesh and query in step: after this call both are set or both are null, so testing one is
// enough. The version goes up even when clearing or when the query fails, which makes agents with
// the old number warp onto the new mesh before they use their corridor again.
void NavWorld::SetMesh(dtNavMesh* m) {
    // The query holds a pointer to the mesh, so it is freed first.
    if (query) dtFreeNavMeshQuery(query);
    query = nullptr;
    if (mesh) dtFreeNavMesh(mesh);
    mesh = m;
    ++version;
    if (mesh) {
        query = dtAllocNavMeshQuery();
        // 4096 is the size of the search's node pool; a search that runs out of nodes ends with a
        // partial path.
        if (dtStatusFailed(query->init(mesh, 4096))) {
            eng::Log::Error("navigation: the path query could not be set up");
            dtFreeNavMeshQuery(query);
            query = nullptr;
            dtFreeNavMesh(mesh);
            mesh = nullptr;
        }
    }
}

// Returns the address of one shared filter that the next call rewrites, so pass it straight to a
// query and do not keep it. A polygon passes when its flags share a bit with the mask. Bake gives
// polygons flag 1, so mask 1 or -1 finds them and mask 2 finds none.
const dtQueryFilter* NavWorld::Filter(int areaMask) {
    filter.setIncludeFlags((unsigned short)(areaMask & 0xffff));
    filter.setExcludeFlags(0);
    return &filter;
}

// Returns 0 when there is no query or no matching polygon in the box, and leaves *out untouched
// then.
dtPolyRef NavWorld::Nearest(Vec3 p, Vec3 ext, int areaMask, Vec3* out) {
    if (!query) return 0;
    float c[3], e[3], n[3];
    ToF(p, c);
    ToF(ext, e);
    dtPolyRef ref = 0;
    // Detour reports success with a zero ref when the box is empty, hence the second test.
    if (dtStatusFailed(query->findNearestPoly(c, e, Filter(areaMask), &ref, n)) || !ref) return 0;
    *out = FromF(n);
    return ref;
}

// How far path ends and ray starts may lie from the mesh and still snap to it, as half sizes. The
// floor is 2: a radius of 0.4 gives max(2, 1.6) = 2, a radius of 0.6 gives 2.4. The values follow
// the settings stored with the last built mesh.
Vec3 NavWorld::EndExtents() const {
    float h = std::max(2.f, settings.agentRadius * 4);
    return {h, std::max(2.f, settings.agentHeight), h};
}

// ---- geometry ----

void Geometry::AddTriangle(Vec3 a, Vec3 b, Vec3 c) {
    // Indices count vertices, not floats: with 18 floats stored, base is 6 and the new triangle is
    // 6, 7, 8. Corners are not shared between triangles.
    int base = int(vertices.size() / 3);
    for (Vec3 v : {a, b, c}) vertices.insert(vertices.end(), {v.x, v.y, v.z});
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

// Stores the box twice: as surface triangles for rasterizing, and as a solid so that Bake can fill
// its inside. `size` is the full size; Bake halves it.
void Geometry::AddBox(Vec3 center, Vec3 size, Quat rotation) {
    std::vector<Vec3> v;
    std::vector<int> t;
    phys::AppendBoxTriangles(center, size, rotation, v, t);
    int base = int(vertices.size() / 3);
    for (Vec3 p : v) vertices.insert(vertices.end(), {p.x, p.y, p.z});
    for (int i : t) triangles.push_back(base + i);
    solids.push_back({center, size, rotation});
}

// Gives 0 for a path with fewer than two corners.
float NavMeshPath::Length() const {
    float l = 0;
    for (size_t i = 1; i < corners.size(); ++i) l += Vec3::Distance(corners[i - 1], corners[i]);
    return l;
}

// Gathers box and mesh colliders in world space; other collider shapes are passed over. The result
// is empty without a world, and SceneLoaded then clears the mesh.
Geometry NavMesh::CollectSceneGeometry(int layerMask) {
    Geometry g;
    if (!eng::World::Exists()) return g;
    auto& w = eng::World::Get();
    // A collider counts as movable when it or any ancestor has an active Rigidbody. A disabled
    // body does not count, and the walk goes on to the parent.
    auto movable = [](const eng::Component* c) {
        for (eng::Transform* t = c->transform(); t; t = t->parent())
            if (auto* rb = t->gameObject()->GetComponent<phys::Rigidbody>())
                if (rb->isActiveAndEnabled()) return true;
        return false;
    };
    for (eng::Collider* c : w.FindObjectsOfType<eng::Collider>()) {
        if (!c->isActiveAndEnabled() || c->isTrigger) continue;
        // Layer 8 tests bit 256 of the mask; the & 31 keeps the shift within the int's width.
        if (!(layerMask & (1 << (c->gameObject()->layer & 31)))) continue;
        eng::Transform* t = c->transform();
        if (auto* b = dynamic_cast<phys::BoxCollider*>(c)) {
            if (movable(c)) continue;
            Vec3 s = t->lossyScale();
            // Mirrored objects have a negative scale, and a negative size would fail the half-size
            // tests in Bake.
            Vec3 size{std::fabs(b->size.x * s.x), std::fabs(b->size.y * s.y), std::fabs(b->size.z * s.z)};
            g.AddBox(t->TransformPoint(b->center), size, t->rotation());
        } else if (auto* m = dynamic_cast<phys::MeshCollider*>(c)) {
            if (movable(c)) continue;
            std::vector<Vec3> v;
            std::vector<int> tris;
            m->CollectTriangles(v, tris);
            eng::Mat4 M = t->localToWorld();
            // The mesh's own indices start at 0, so they are shifted past the vertices already
            // collected.
            int base = int(g.vertices.size() / 3);
            for (Vec3 p : v) {
                Vec3 q = M.MultiplyPoint(p);
                g.vertices.insert(g.vertices.end(), {q.x, q.y, q.z});
            }
            // A trailing remainder of one or two indices is ignored: with 7 indices the triangles
            // start at 0 and 3.
            for (size_t i = 0; i + 2 < tris.size(); i += 3) {
                // Bad triangles are dropped one by one here because Bake refuses the whole
                // geometry for a single index out of range. A negative index would also land on
                // another object's vertices once base is added.
                if (tris[i] < 0 || tris[i + 1] < 0 || tris[i + 2] < 0 || tris[i] >= int(v.size()) ||
                    tris[i + 1] >= int(v.size()) || tris[i + 2] >= int(v.size()))
                    continue;
                g.triangles.insert(g.triangles.end(), {base + tris[i], base + tris[i + 1], base + tris[i + 2]});
            }
        }
    }
    return g;
}

// ---- baking ----

namespace {

using Fnv = eng::Fnv1a;

// Part of both the key and the header. The key covers the inputs of a bake but not the baking
// code, so raise this when Bake gives other output for the same input or when the header layout
// changes.
constexpr uint32_t kCacheVersion = 1;
constexpr char kCacheMagic[8] = {'C', 'V', 'N', 'A', 'V', 'C', '1', 0};

// Written to disk as raw bytes in the machine's own byte order. The two 32-bit fields together
// fill eight bytes, so the 64-bit ones follow without padding and the header is 40 bytes long.
struct CacheHeader {
    char magic[8];
    uint32_t version;
    uint32_t reserved;
    uint64_t key;
    uint64_t dataSize;
    uint64_t checksum;
};

// Hashes what the bake depends on, bit for bit, so the same triangles in another order give
// another key. The settings are walked by reflection, so a newly described public member joins the
// key by itself.
uint64_t KeyOf(const Geometry& g, const BuildSettings& s) {
    Fnv f;
    f.Val(kCacheVersion);
    boost::mp11::mp_for_each<boost::describe::describe_members<BuildSettings, boost::describe::mod_public>>(
        [&](auto D) { f.Val(s.*D.pointer); });
    // Each count goes in before its data, so values cannot shift from one array to the next and
    // still hash alike.
    f.Val(uint64_t(g.vertices.size()));
    f.Bytes(g.vertices.data(), g.vertices.size() * sizeof(float));
    f.Val(uint64_t(g.triangles.size()));
    f.Bytes(g.triangles.data(), g.triangles.size() * sizeof(int));
    f.Val(uint64_t(g.solids.size()));
    for (const Geometry::Solid& b : g.solids) {
        f.Val(b.center.x); f.Val(b.center.y); f.Val(b.center.z);
        f.Val(b.size.x); f.Val(b.size.y); f.Val(b.size.z);
        f.Val(b.rotation.x); f.Val(b.rotation.y); f.Val(b.rotation.z); f.Val(b.rotation.w);
    }
    return f.h;
}

uint64_t Checksum(const unsigned char* d, size_t n) {
    Fnv f;
    f.Bytes(d, n);
    return f.h;
}

// Owns Recast's intermediate results for one bake.
struct RcParts {
    // Bake returns early in many places, and this destructor frees whatever had been made by then.
    // Recast's free functions accept null, so parts not reached yet do no harm.
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RcParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// Runs Recast's stages in their fixed order: triangles to height spans, filtered spans, open
// space, regions, contours, polygons, detail heights, and last one Detour tile. On success
// *outData is a dtAlloc buffer that the caller owns and passes to MeshFromData. On failure only
// `error` is filled in, and it may be null.
bool Bake(const Geometry& g, const BuildSettings& s, unsigned char** outData, int* outSize, int* polyCount,
          std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = what;
        return false;
    };
    if (g.triangles.empty()) return fail("no static geometry to bake");
    // Written as a negation so that NaN is refused too; both sizes are divisors below.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0)) return fail("cellSize and cellHeight must be above 0");
    if (s.vertsPerPoly < 3 || s.vertsPerPoly > DT_VERTS_PER_POLYGON) return fail("vertsPerPoly must be 3..6");
    int nverts = int(g.vertices.size() / 3), ntris = int(g.triangles.size() / 3);
    // Recast reads vertices by these indices without checking them.
    for (int i : g.triangles)
        if (i < 0 || i >= nverts) return fail("a triangle index is outside the vertex list");

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // World units become whole cells, rounded to the strict side: height and radius up, climb
    // down. With both cell sizes at 0.25, a height of 1.8 is 7.2 and becomes 8, a climb of 0.4 is
    // 1.6 and becomes 1, and a radius of 0.6 is 2.4 and becomes 3.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(s.edgeMaxLen / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The region settings are side lengths in cells while Recast wants areas: 8 becomes 64 cells.
    cfg.minRegionArea = int(rcSqr(s.regionMinSize));
    cfg.mergeRegionArea = int(rcSqr(s.regionMergeSize));
    cfg.maxVertsPerPoly = s.vertsPerPoly;
    // 0 switches off height sampling inside polygons. Otherwise the setting is in cells: 6 at a
    // cell size of 0.25 samples every 1.5 units.
    cfg.detailSampleDist = s.detailSampleDist < 0.9f ? 0 : s.cellSize * s.detailSampleDist;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    rcCalcBounds(g.vertices.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Multiplied as double because the int product could overflow. At a cell size of 0.25, a
    // square of 2000 units is 8000 x 8000 cells, exactly the limit, and still passes.
    if (cfg.width <= 0 || cfg.height <= 0 || double(cfg.width) * cfg.height > 64e6)
        return fail("the geometry is too large for one mesh at this cell size");

    rcContext ctx(false);
    RcParts p;
    p.solid = rcAllocHeightfield();
    if (!p.solid || !rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the heightfield");
    // Zero is RC_NULL_AREA, so triangles steeper than the slope limit stay unwalkable; the marking
    // call only sets the others.
    std::vector<unsigned char> areas(size_t(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), nverts, g.triangles.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), nverts, g.triangles.data(), areas.data(), ntris, *p.solid,
                              cfg.walkableClimb))
        return fail("rasterizing failed");
    // Fill solid boxes: an unwalkable span from bottom to top in every cell whose centre is inside
    // the box's footprint; it merges with the walkable top face rasterized above.
    for (const Geometry::Solid& b : g.solids) {
        // Rasterizing gives just the box's shell. Without the filling, a floor running through a
        // tall box would look like walkable room inside it.
        Vec3 h = b.size * 0.5f;
        Quat inv = b.rotation.Inverse();
        // The half diagonal reaches every corner whatever the rotation, so the cell range below
        // may be too wide but not too narrow. The slab test then decides cell by cell.
        float ext = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
        int x0 = std::max(0, int((b.center.x - ext - cfg.bmin[0]) / cfg.cs));
        int x1 = std::min(cfg.width - 1, int((b.center.x + ext - cfg.bmin[0]) / cfg.cs));
        int z0 = std::max(0, int((b.center.z - ext - cfg.bmin[2]) / cfg.cs));
        int z1 = std::min(cfg.height - 1, int((b.center.z + ext - cfg.bmin[2]) / cfg.cs));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                Vec3 c{cfg.bmin[0] + (x + 0.5f) * cfg.cs, b.center.y, cfg.bmin[2] + (z + 0.5f) * cfg.cs};
                // The vertical line through the cell centre, clipped by the box's slabs.
                float tmin = -INFINITY, tmax = INFINITY;
                // The line in the box's own axes. Rotation keeps lengths, so t is still a height
                // above or below the box centre in world units.
                Vec3 lo = inv * (c - b.center), ld = inv * Vec3{0, 1, 0};
                bool inside = true;
                for (int i = 0; i < 3 && inside; ++i) {
                    // The line runs along this pair of faces and never crosses them, so it is
                    // either between them or misses the box. For an upright box x and z end here,
                    // and y alone gives t from -h.y to h.y.
                    if (std::fabs(ld[i]) < 1e-6f) {
                        inside = std::fabs(lo[i]) <= h[i];
                        continue;
                    }
                    float t1 = (-h[i] - lo[i]) / ld[i], t2 = (h[i] - lo[i]) / ld[i];
                    if (t1 > t2) std::swap(t1, t2);
                    tmin = std::max(tmin, t1);
                    tmax = std::min(tmax, t2);
                    inside = tmin <= tmax;
                }
                if (!inside || !std::isfinite(tmin) || !std::isfinite(tmax)) continue;
                float y0 = c.y + tmin, y1 = c.y + tmax;
                // Heights become cell steps above the grid's floor, clamped to what a span can
                // store. With a cell height of 0.25, a box from 0 to 1 above the floor fills steps
                // 0 to 4.
                int s0 = std::clamp(int(std::floor((y0 - cfg.bmin[1]) / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT);
                int s1 = std::clamp(int(std::floor((y1 - cfg.bmin[1]) / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT);
                // Thinner than one step: there is nothing to fill, and the rasterized faces
                // already stand for the box.
                if (s1 <= s0) continue;
                // When spans merge and their tops differ by no more than walkableClimb, the higher
                // area id is kept, so the walkable top face wins over RC_NULL_AREA.
                rcAddSpan(&ctx, *p.solid, x, z, (unsigned short)s0, (unsigned short)s1, RC_NULL_AREA, cfg.walkableClimb);
            }
    }
    // The order matters: this filter can make spans walkable again, and the next two then remove
    // those at ledges or without headroom.
    if (s.filterLowHangingObstacles) rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
    if (s.filterLedgeSpans) rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
    if (s.filterWalkableLowHeightSpans) rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);
    p.chf = rcAllocCompactHeightfield();
    if (!p.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.chf))
        return fail("building the compact heightfield failed");
    // The compact form replaces the heightfield, so its memory is released before the later
    // stages. The null keeps RcParts from freeing it again.
    rcFreeHeightField(p.solid);
    p.solid = nullptr;
    // Shrinks the walkable area by the agent's radius, so that path queries can treat the agent as
    // a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.chf)) return fail("eroding the walkable area failed");
    bool ok = true;
    // Only the watershed method needs the distance field built first, and the layer method takes
    // no merge size.
    switch (s.partition) {
        case Partition::Watershed:
            ok = rcBuildDistanceField(&ctx, *p.chf) &&
                 rcBuildRegions(&ctx, *p.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case Partition::Monotone:
            ok = rcBuildRegionsMonotone(&ctx, *p.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case Partition::Layers: ok = rcBuildLayerRegions(&ctx, *p.chf, 0, cfg.minRegionArea); break;
    }
    if (!ok) return fail("building regions failed");
    p.cset = rcAllocContourSet();
    if (!p.cset || !rcBuildContours(&ctx, *p.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.cset))
        return fail("building contours failed");
    p.pmesh = rcAllocPolyMesh();
    if (!p.pmesh || !rcBuildPolyMesh(&ctx, *p.cset, cfg.maxVertsPerPoly, *p.pmesh))
        return fail("building polygons failed");
    p.dmesh = rcAllocPolyMeshDetail();
    if (!p.dmesh || !rcBuildPolyMeshDetail(&ctx, *p.pmesh, *p.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *p.dmesh))
        return fail("building the detail mesh failed");
    if (p.pmesh->npolys == 0) return fail("no walkable surface in the geometry");
    // Detour's vertex indices are 16 bits wide.
    if (p.pmesh->nverts >= 0xffff) return fail("too many vertices for one mesh tile");
    for (int i = 0; i < p.pmesh->npolys; ++i) {
        // One area ("Walkable", bit 0 of the area mask).
        p.pmesh->areas[i] = 0;
        // The bit that NavWorld::Filter tests against the area mask; with flags of 0 no query
        // would find the polygon.
        p.pmesh->flags[i] = 1;
    }
    dtNavMeshCreateParams params{};
    params.verts = p.pmesh->verts;
    params.vertCount = p.pmesh->nverts;
    params.polys = p.pmesh->polys;
    params.polyAreas = p.pmesh->areas;
    params.polyFlags = p.pmesh->flags;
    params.polyCount = p.pmesh->npolys;
    params.nvp = p.pmesh->nvp;
    params.detailMeshes = p.dmesh->meshes;
    params.detailVerts = p.dmesh->verts;
    params.detailVertsCount = p.dmesh->nverts;
    params.detailTris = p.dmesh->tris;
    params.detailTriCount = p.dmesh->ntris;
    // These three are in world units, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, p.pmesh->bmin);
    rcVcopy(params.bmax, p.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The bounding volume tree lets box searches such as NavWorld::Nearest skip most of the tile's
    // polygons.
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, outData, outSize)) return fail("creating the Detour data failed");
    *polyCount = p.pmesh->npolys;
    return true;
}

// Takes ownership of `data` (freed on failure too).
dtNavMesh* MeshFromData(unsigned char* data, int size) {
    dtNavMesh* m = dtAllocNavMesh();
    // DT_TILE_FREE_DATA makes the mesh release the buffer with dtFree when it is destroyed, so
    // `data` has to come from Detour's allocator.
    if (!m || dtStatusFailed(m->init(data, size, DT_TILE_FREE_DATA))) {
        if (m) dtFreeNavMesh(m);
        else dtFree(data);
        return nullptr;
    }
    return m;
}

int PolyCountOf(const dtNavMesh* m) {
    const dtNavMesh* cm = m;
    int n = 0;
    for (int i = 0; i < cm->getMaxTiles(); ++i) {
        const dtMeshTile* t = cm->getTile(i);
        // Unused tile slots have no header.
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

// Padded to 16 digits, so 0x1f gives 000000000000001f. The clean-up in BuildCached relies on this
// fixed length.
std::string Hex(uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", (unsigned long long)v);
    return b;
}

// Turns a scene name into a single file name part: "levels/a b" becomes "levels_a_b", so no
// separator or dot reaches the cache path. The cast is needed because isalnum is undefined for
// negative chars.
std::string SafeName(const std::string& n) {
    std::string s;
    for (char c : n) s += (std::isalnum((unsigned char)c) || c == '_' || c == '-') ? c : '_';
    return s.empty() ? "scene" : s;
}

// The cache file's bytes -> a mesh, or null with `why`.
dtNavMesh* MeshFromCacheBytes(const unsigned char* bytes, size_t size, uint64_t key, std::string* why) {
    // The tests run from cheap to costly, and each relies on the ones before it: the sizes must
    // hold before the checksum reads the tile, and the structure is checked before Detour gets it.
    CacheHeader h{};
    if (size < sizeof h) {
        *why = "shorter than its header";
        return nullptr;
    }
    // Copied out because the bytes need not be aligned for the 64-bit fields.
    std::memcpy(&h, bytes, sizeof h);
    if (std::memcmp(h.magic, kCacheMagic, sizeof kCacheMagic) != 0) {
        *why = "not a navigation cache (bad magic)";
        return nullptr;
    }
    if (h.version != kCacheVersion) {
        *why = "written by another version";
        return nullptr;
    }
    if (h.key != key) {
        *why = "made from other geometry or settings";
        return nullptr;
    }
    // Bounding dataSize first keeps the sum from wrapping. With the 40-byte header, a tile of 1000
    // bytes must come in a file of exactly 1040.
    if (h.dataSize == 0 || h.dataSize > (1ull << 31) || sizeof h + h.dataSize != size) {
        *why = "truncated or padded (size does not match its header)";
        return nullptr;
    }
    const unsigned char* tile = bytes + sizeof h;
    if (Checksum(tile, size_t(h.dataSize)) != h.checksum) {
        *why = "corrupt (checksum mismatch)";
        return nullptr;
    }
    std::string bad;
    if (!CheckTileData(tile, size_t(h.dataSize), bad)) {
        *why = "malformed (" + bad + ")";
        return nullptr;
    }
    // The mesh frees its tile with dtFree and writes links into it, so it needs a buffer of its
    // own and not the caller's bytes.
    auto* data = static_cast<unsigned char*>(dtAlloc(int(h.dataSize), DT_ALLOC_PERM));
    if (!data) {
        *why = "too large to load";
        return nullptr;
    }
    std::memcpy(data, tile, size_t(h.dataSize));
    dtNavMesh* m = MeshFromData(data, int(h.dataSize));
    if (!m) *why = "rejected by Detour";
    return m;
}

// Reads and checks a cache file. Returns the mesh, or null with `why` set ("" when there is no
// file). Only a regular file is read (a FIFO in its place would block the start), and its tile
// is checked in full before Detour sees it: the checksum only says the file is as written, not
// that it was written by us.
dtNavMesh* ReadCache(const std::string& path, uint64_t key, std::string* why) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // the read. BuildCached takes an empty `why` as a plain miss, without a warning or
    // cacheRejected.
    if (!fs::exists(fs::symlink_status(path, ec))) {
        *why = "";
        return nullptr;
    }
    std::string bytes;
    if (!eng::ReadRegularFile(path, eng::file_limits::kBinaryBytes, bytes, *why)) return nullptr;
    return MeshFromCacheBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key, why);
}

bool WriteCache(const std::string& path, uint64_t key, const unsigned char* data, int size) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Written beside the target and renamed at the end, so an interrupted write leaves no
    // half-finished file under the real name. The inner block closes the stream before the rename.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        CacheHeader h{};
        std::memcpy(h.magic, kCacheMagic, sizeof kCacheMagic);
        h.version = kCacheVersion;
        h.key = key;
        h.dataSize = uint64_t(size);
        h.checksum = Checksum(data, size_t(size));
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(data), size);
        // A failed write sticks in the stream's state, so this one test covers both writes and the
        // flush.
        if (!out.flush()) return false;
    }
    fs::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

std::string NavMesh::CacheDir() { return eng::UserDirs::Path(eng::UserDir::Cache, "navcache"); }

// Bakes without the cache. If baking or loading fails, the mesh in use stays as it was and
// `report` is not written.
bool NavMesh::Build(const Geometry& g, const BuildSettings& s, std::string* error, BakeReport* report) {
    auto t0 = std::chrono::steady_clock::now();
    unsigned char* data = nullptr;
    int size = 0, polys = 0;
    std::string err;
    if (!Bake(g, s, &data, &size, &polys, &err)) {
        if (error) *error = err;
        return false;
    }
    dtNavMesh* m = MeshFromData(data, size);
    if (!m) {
        if (error) *error = "Detour refused the baked data";
        return false;
    }
    NavWorld& w = NW();
    w.SetMesh(m);
    w.settings = s;
    w.report = BakeReport{};
    w.report.polygons = polys;
    w.report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (report) *report = w.report;
    // SetMesh drops the mesh when its query cannot be set up, so success is read back from it.
    return w.mesh != nullptr;
}

// Loads the mesh if a file for this exact geometry and these settings exists, else bakes and
// stores it. The key is in the file name, so changed input looks for a different file. As in
// Build, a failed bake leaves the current mesh in place.
bool NavMesh::BuildCached(const Geometry& g, const BuildSettings& s, const std::string& cacheName, BakeReport* report) {
    auto t0 = std::chrono::steady_clock::now();
    NavWorld& w = NW();
    uint64_t key = KeyOf(g, s);
    std::string name = SafeName(cacheName);
    std::string path = CacheDir() + "/" + name + "-" + Hex(key) + ".nav";
    BakeReport rep;
    rep.cacheFile = path;
    std::string why;
    if (dtNavMesh* m = ReadCache(path, key, &why)) {
        w.SetMesh(m);
        w.settings = s;
        rep.fromCache = true;
        rep.polygons = PolyCountOf(m);
        rep.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        w.report = rep;
        if (report) *report = rep;
        return w.mesh != nullptr;
    }
    if (!why.empty()) {
        eng::Log::Warningf("navigation cache %s is %s; rebuilding it", path.c_str(), why.c_str());
        rep.cacheRejected = true;
    }
    unsigned char* data = nullptr;
    int size = 0, polys = 0;
    std::string err;
    if (!Bake(g, s, &data, &size, &polys, &err)) {
        eng::Log::Errorf("navigation mesh for %s not built: %s", cacheName.c_str(), err.c_str());
        // The report still tells the cache path and whether a file was rejected, though nothing
        // was built.
        if (report) *report = rep;
        return false;
    }
    // Write before Detour takes the buffer.
    if (!WriteCache(path, key, data, size))
        eng::Log::Warningf("navigation cache %s could not be written", path.c_str());
    // A failed cache write costs only a new bake next time, so the mesh is used all the same. From
    // here the buffer is Detour's, which writes its links into it.
    dtNavMesh* m = MeshFromData(data, size);
    if (!m) {
        eng::Log::Errorf("navigation mesh for %s refused by Detour", cacheName.c_str());
        return false;
    }
    w.SetMesh(m);
    w.settings = s;
    rep.polygons = polys;
    // Older caches of this scene are stale now.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(CacheDir(), ec)) {
        std::string fn = e.path().filename().string();
        // 21 is the dash, 16 hex digits and ".nav". For "arena" a stale file has 26 characters;
        // one of "arena-east" also starts with "arena-" but has 31 and is kept.
        if (fn.rfind(name + "-", 0) == 0 && e.path() != fs::path(path) && fn.size() == name.size() + 21) fs::remove(e.path(), ec);
    }
    rep.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    w.report = rep;
    if (report) *report = rep;
    return w.mesh != nullptr;
}

const BakeReport& NavMesh::lastBake() { return NW().report; }
const BuildSettings& NavMesh::settings() { return NW().settings; }
const NavMesh::Stats& NavMesh::stats() { return NW().stats; }
bool NavMesh::IsAvailable() { return NW().query != nullptr; }
// Also raises the version, while the settings and report of the last bake stay readable.
void NavMesh::Clear() { NW().SetMesh(nullptr); }

// ---- queries ----

bool NavMesh::SamplePosition(Vec3 p, NavMeshHit* hit, float maxDistance, int areaMask) {
    NavWorld& w = NW();
    ++w.stats.samples;
    NavMeshHit h;
    // One NaN or infinite coordinate makes the sum non-finite, so a single test covers the three.
    // The comparison also refuses a NaN distance.
    if (w.query && maxDistance >= 0 && std::isfinite(p.x + p.y + p.z)) {
        float e = std::min(maxDistance, 1e4f);
        Vec3 n;
        if (dtPolyRef ref = w.Nearest(p, {e, e, e}, areaMask, &n)) {
            float d = Vec3::Distance(p, n);
            // The search box reaches further at its corners than maxDistance: with 1, a point off
            // by 0.9 on two axes is in the box but about 1.27 away, and is refused.
            if (d <= maxDistance) {
                unsigned char area = 0;
                w.mesh->getPolyArea(ref, &area);
                h = {n, {0, 1, 0}, d, 1 << area, true};
            }
        }
    }
    if (hit) *hit = h;
    return h.hit;
}

// Finds the corridor of polygons first, then pulls a string through it to get the corners. Both
// steps use NavWorld's scratch arrays, so their contents last only until the next search. On false
// the path has no corners.
bool NavMesh::CalculatePath(Vec3 source, Vec3 target, int areaMask, NavMeshPath* path) {
    NavWorld& w = NW();
    ++w.stats.paths;
    path->ClearCorners();
    if (!w.query) return false;
    Vec3 sp, ep;
    Vec3 ext = w.EndExtents();
    dtPolyRef sref = w.Nearest(source, ext, areaMask, &sp);
    dtPolyRef eref = w.Nearest(target, ext, areaMask, &ep);
    if (!sref || !eref) return false;
    float s[3], e[3];
    ToF(sp, s);
    ToF(ep, e);
    int npolys = 0;
    dtStatus st = w.query->findPath(sref, eref, s, e, w.Filter(areaMask), w.polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    // Detour still succeeds when the target cannot be reached and returns the way to the closest
    // polygon it found.
    bool partial = w.polys[npolys - 1] != eref || dtStatusDetail(st, DT_PARTIAL_RESULT);
    if (partial) {
        float c[3];
        // The target lies outside the last polygon then, so the path ends at the nearest point on
        // that polygon.
        if (dtStatusSucceed(w.query->closestPointOnPoly(w.polys[npolys - 1], e, c, nullptr))) dtVcopy(e, c);
    }
    int n = 0;
    // The corners include the start and the end; option 0 adds none where the string merely
    // crosses a polygon edge.
    w.query->findStraightPath(s, e, w.polys, npolys, w.straight, w.straightFlags, w.straightRefs, &n, kMaxPathPolys, 0);
    for (int i = 0; i < n; ++i) path->corners.push_back(FromF(w.straight + 3 * i));
    if (path->corners.empty()) return false;
    path->status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

// Walks along the mesh surface and returns true when an edge blocks the way. False also comes back
// without a mesh or a start polygon, with a default hit, so it does not by itself mean that the
// target was reached.
bool NavMesh::Raycast(Vec3 source, Vec3 target, NavMeshHit* hit, int areaMask) {
    NavWorld& w = NW();
    ++w.stats.raycasts;
    NavMeshHit h;
    if (!w.query) {
        if (hit) *hit = h;
        return false;
    }
    Vec3 sp;
    dtPolyRef sref = w.Nearest(source, w.EndExtents(), areaMask, &sp);
    if (!sref) {
        if (hit) *hit = h;
        return false;
    }
    float s[3], e[3], n[3] = {0, 0, 0};
    ToF(sp, s);
    ToF(target, e);
    float t = 0;
    int np = 0;
    w.query->raycast(sref, s, e, w.Filter(areaMask), &t, n, w.polys, &np, kMaxPathPolys);
    // Detour sets t to a huge value when the ray reaches the target, else to the fraction covered:
    // from x = 0 to x = 10 with t = 0.4 the end is x = 4.
    bool blocked = t < 1.f;
    Vec3 end = blocked ? sp + (target - sp) * t : target;
    if (np > 0) {
        float hgt = end.y;
        // The ray ignores height, so the end takes that of the last polygon crossed; if that
        // fails, the height on the straight line stays. Passing &end.x relies on Vec3 holding x, y
        // and z in a row.
        if (dtStatusSucceed(w.query->getPolyHeight(w.polys[np - 1], &end.x, &hgt))) end.y = hgt;
    }
    h.position = end;
    h.normal = FromF(n);
    // Measured from the snapped start, not from `source`.
    h.distance = Vec3::Distance(sp, end);
    h.hit = blocked;
    h.mask = 1;
    if (hit) *hit = h;
    return blocked;
}

}  // namespace nav
