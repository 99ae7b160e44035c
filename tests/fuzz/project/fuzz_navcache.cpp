// Navigation cache tiles: whatever passes the tile check is handed to Detour and queried, as the
// game would after loading a cache; the sanitizers catch any read the check let through.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <cstring>

#include "platform/navigation/tile_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    if (!nav::CheckTileData(data, size, why)) return 0;
    // Detour writes into the tile while linking it, and the fuzzer's input must stay unchanged, so
    // it gets a copy. It comes from dtAlloc because DT_TILE_FREE_DATA hands it to the mesh, which
    // releases it with Detour's own allocator.
    auto* copy = static_cast<unsigned char*>(dtAlloc(int(size), DT_ALLOC_PERM));
    std::memcpy(copy, data, size);
    dtNavMesh* mesh = dtAllocNavMesh();
    if (dtStatusFailed(mesh->init(copy, int(size), DT_TILE_FREE_DATA))) {
        dtFreeNavMesh(mesh);
        return 0;
    }
    dtNavMeshQuery* q = dtAllocNavMeshQuery();
    if (dtStatusSucceed(q->init(mesh, 256))) {
        dtQueryFilter filter;
        // The public getTile is the const overload, so the call goes through a const pointer. A
        // mesh made from one tile keeps it at index 0.
        const dtNavMesh* cm = mesh;
        const dtMeshHeader* h = cm->getTile(0)->header;
        // The search extents are half sizes, so a box around one corner spans the whole tile; the
        // extra 2 gives a flat tile some height.
        float mid[3], ext[3] = {h->bmax[0] - h->bmin[0], h->bmax[1] - h->bmin[1] + 2, h->bmax[2] - h->bmin[2]};
        for (int i = 0; i < 3; ++i) mid[i] = (h->bmin[i] + h->bmax[i]) * 0.5f;
        dtPolyRef start = 0, end = 0;
        float ps[3], pe[3];
        q->findNearestPoly(h->bmin, ext, &filter, &start, ps);
        q->findNearestPoly(h->bmax, ext, &filter, &end, pe);
        // A reference of 0 means that no polygon was found.
        if (start && end) {
            dtPolyRef path[64];
            int n = 0;
            q->findPath(start, end, ps, pe, &filter, path, &n, 64);
            float straight[64 * 3];
            int sn = 0;
            if (n > 0) q->findStraightPath(ps, pe, path, n, straight, nullptr, nullptr, &sn, 64);
            float hit = 0, normal[3];
            dtPolyRef hitPath[32];
            int hn = 0;
            q->raycast(start, ps, mid, &filter, &hit, normal, hitPath, &hn, 32);
            float h2 = 0;
            q->getPolyHeight(start, ps, &h2);
        }
    }
    // The query points into the mesh, so it is freed first.
    dtFreeNavMeshQuery(q);
    dtFreeNavMesh(mesh);
    return 0;
}
