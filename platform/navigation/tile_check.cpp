/*
 * Decides whether a block of bytes can be used as a Detour navigation mesh tile. The work narrows
 * step by step: the header's numbers are bounded first, the section sizes derived from them must
 * then add up to the block's exact size, and only after that are pointers into the sections formed
 * and their contents checked. Later steps index with values that earlier steps have bounded, so
 * the order matters. The first failed check ends the run with a reason.
 */
#include "platform/navigation/tile_check.h"

#include <DetourNavMesh.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace nav {

namespace {
// Rounds up to a multiple of four, the padding Detour puts between tile sections: 5 becomes 8,
// while 8 stays 8.
constexpr uint64_t Align4(uint64_t x) { return (x + 3) & ~uint64_t(3); }
constexpr int kMaxCount = 1 << 22;  // far above any tile this game bakes

// Finite and small enough that Detour's squared distances stay finite: a NaN or infinite
// distance never compares less, and Detour then reads through the null "closest edge".
constexpr float kMaxCoordinate = 1e6f;
bool Finite(const float* v, uint64_t n) {
    // The comparison is negated so that NaN fails too; a plain "greater than" test would let it
    // through.
    for (uint64_t i = 0; i < n; ++i)
        if (!(std::fabs(v[i]) <= kMaxCoordinate)) return false;
    return true;
}
}  // namespace

// Reads the tile without changing it. `why` is written only on failure, so its old content
// survives a successful check.
bool CheckTileData(const unsigned char* data, size_t size, std::string& why) {
    auto fail = [&](const char* w) {
        why = w;
        return false;
    };
    if (!data || size < sizeof(dtMeshHeader)) return fail("tile shorter than its header");
    // The buffer is Detour's own allocation (aligned); copies keep the checks free of aliasing.
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC) return fail("tile magic is wrong");
    if (h.version != DT_NAVMESH_VERSION) return fail("tile version is wrong");
    const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                          h.detailTriCount, h.bvNodeCount, h.offMeshConCount, h.offMeshBase};
    // Bounding the counts here also keeps the int sum of offMeshBase and offMeshConCount below,
    // and the 64-bit section sizes, from overflowing.
    for (int c : counts)
        if (c < 0 || c > kMaxCount) return fail("a tile count is negative or too large");
    if (h.polyCount == 0 || h.vertCount < 3) return fail("tile has no polygons");
    if (h.offMeshConCount > 0 && h.offMeshBase + h.offMeshConCount != h.polyCount)
        return fail("off-mesh connections do not end the polygon list");
    // The first call reads walkableHeight and the two floats declared after it in dtMeshHeader as
    // one array.
    if (!Finite(&h.walkableHeight, 3) || !Finite(h.bmin, 3) || !Finite(h.bmax, 3) || !std::isfinite(h.bvQuantFactor) ||
        h.bvQuantFactor > kMaxCoordinate)
        return fail("tile header holds a number that is not finite");
    // A flat tile may have equal lower and upper heights (y), but it needs real extent in x and z.
    if (!(h.bmax[0] > h.bmin[0]) || !(h.bmax[1] >= h.bmin[1]) || !(h.bmax[2] > h.bmin[2]))
        return fail("tile bounds are empty");
    if (h.bvNodeCount > 0 && !(h.bvQuantFactor > 0)) return fail("tile bounding-volume scale is not positive");

    const uint64_t headerSize = Align4(sizeof(dtMeshHeader));
    const uint64_t vertsSize = Align4(sizeof(float) * 3 * uint64_t(h.vertCount));
    const uint64_t polysSize = Align4(sizeof(dtPoly) * uint64_t(h.polyCount));
    const uint64_t linksSize = Align4(sizeof(dtLink) * uint64_t(h.maxLinkCount));
    const uint64_t detailMeshesSize = Align4(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount));
    const uint64_t detailVertsSize = Align4(sizeof(float) * 3 * uint64_t(h.detailVertCount));
    const uint64_t detailTrisSize = Align4(4 * uint64_t(h.detailTriCount));
    const uint64_t bvSize = Align4(sizeof(dtBVNode) * uint64_t(h.bvNodeCount));
    const uint64_t offSize = Align4(sizeof(dtOffMeshConnection) * uint64_t(h.offMeshConCount));
    const uint64_t need = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize +
                          detailTrisSize + bvSize + offSize;
    // Equality, not just "large enough": with the counts bounded, it places every section below
    // inside the buffer.
    if (need != size) return fail("tile counts do not match its size");

    const unsigned char* p = data + headerSize;
    const auto* verts = reinterpret_cast<const float*>(p);
    p += vertsSize;
    const auto* polys = reinterpret_cast<const dtPoly*>(p);
    // The link section is stepped over unread, because Detour rebuilds its free list when the tile
    // is added.
    p += polysSize + linksSize;
    const auto* dmeshes = reinterpret_cast<const dtPolyDetail*>(p);
    p += detailMeshesSize;
    const auto* dverts = reinterpret_cast<const float*>(p);
    p += detailVertsSize;
    const unsigned char* dtris = p;
    p += detailTrisSize;
    const auto* bv = reinterpret_cast<const dtBVNode*>(p);
    p += bvSize;
    const auto* cons = reinterpret_cast<const dtOffMeshConnection*>(p);

    if (!Finite(verts, 3 * uint64_t(h.vertCount)) || !Finite(dverts, 3 * uint64_t(h.detailVertCount)))
        return fail("tile vertex is not finite");
    // Index of the first off-mesh polygon. With 10 polygons and 2 connections, offMeshBase must be
    // 8, so 0 to 7 are ground polygons and 8 and 9 are connections.
    const int ground = h.offMeshConCount > 0 ? h.offMeshBase : h.polyCount;
    if (h.detailMeshCount < ground) return fail("tile has fewer detail meshes than polygons");
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& poly = polys[i];
        const bool off = i >= ground;
        if (off != (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION)) return fail("tile polygon has the wrong type");
        if (off ? poly.vertCount != 2 : (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON))
            return fail("tile polygon has a bad vertex count");
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount) return fail("tile polygon names a vertex that is not there");
            // Zero means no neighbour, and other values without the DT_EXT_LINK flag are the
            // polygon index plus one. With 10 polygons, 10 names the last one and 11 is refused.
            unsigned short n = poly.neis[j];
            if ((n & DT_EXT_LINK) == 0 && n != 0 && n - 1 >= h.polyCount)
                return fail("tile polygon names a neighbour that is not there");
        }
        // Off-mesh connections have no detail mesh, so dmeshes must not be indexed for them.
        if (off) continue;
        const dtPolyDetail& d = dmeshes[i];
        // The sums are widened to 64 bits so that a huge base cannot wrap round and appear to fit.
        if (uint64_t(d.vertBase) + d.vertCount > uint64_t(h.detailVertCount) ||
            uint64_t(d.triBase) + d.triCount > uint64_t(h.detailTriCount))
            return fail("tile detail mesh lies outside its lists");
        // Detour's closest-point query assumes every polygon has a triangle with an outer edge.
        if (d.triCount == 0) return fail("tile polygon has no detail triangles");
        bool boundary = false;
        for (int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = dtris + 4 * (uint64_t(d.triBase) + uint64_t(t));
            // Detail indices count the polygon's own vertices first, then its extra detail
            // vertices: with 4 and 2 of them, 0 to 5 are valid.
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= poly.vertCount + d.vertCount) return fail("tile detail triangle names a vertex that is not there");
            boundary = boundary || (tri[3] & 0x15) != 0;  // DT_DETAIL_EDGE_BOUNDARY on any of its edges
        }
        if (!boundary) return fail("tile polygon has no outer detail edge");
    }
    // Neighbours must agree: A's edge to B is B's edge to A, over the same two vertices. Detour's
    // raycast walks these links with no step limit, so a one-sided link can loop it forever.
    for (int a = 0; a < ground; ++a) {
        const dtPoly& pa = polys[a];
        for (int j = 0; j < pa.vertCount; ++j) {
            unsigned short n = pa.neis[j];
            if (n == 0 || (n & DT_EXT_LINK)) continue;
            const int b = n - 1;
            if (b >= ground) return fail("tile polygon is linked to an off-mesh connection");
            const dtPoly& pb = polys[b];
            // The modulo closes the last edge back to vertex 0. Both polygons wind the same way,
            // so the neighbour must list the shared edge reversed, from a1 to a0.
            const unsigned short a0 = pa.verts[j], a1 = pa.verts[(j + 1) % pa.vertCount];
            bool back = false;
            for (int k = 0; k < pb.vertCount && !back; ++k)
                back = pb.neis[k] == a + 1 && pb.verts[k] == a1 && pb.verts[(k + 1) % pb.vertCount] == a0;
            if (!back) return fail("tile polygons disagree about a shared edge");
        }
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const dtBVNode& n = bv[i];
        // A non-negative value is a leaf's polygon index; a negative one is how far to skip when
        // the box is missed. In a tree of 7 nodes, node 4 may hold -3, which lands exactly on the
        // end, but not -4. Widening before negating keeps the smallest int from overflowing.
        if (n.i >= 0) {
            if (n.i >= h.polyCount) return fail("tile bounding volume names a polygon that is not there");
        } else if (int64_t(-int64_t(n.i)) > int64_t(h.bvNodeCount - i)) {
            return fail("tile bounding volume jumps past its end");
        }
    }
    for (int i = 0; i < h.offMeshConCount; ++i) {
        const dtOffMeshConnection& c = cons[i];
        // Connections and their polygons run in the same order, so connection i must name polygon
        // offMeshBase + i.
        if (c.poly != h.offMeshBase + i) return fail("tile off-mesh connection names the wrong polygon");
        // The six floats are the connection's two end points.
        if (!Finite(c.pos, 6) || !Finite(&c.rad, 1)) return fail("tile off-mesh connection is not finite");
    }
    return true;
}

}  // namespace nav
