// Navigation caches crafted to pass the checksum but lie about their tile: every one must be
// refused before Detour reads it, re-baked, and the mesh must answer queries afterwards.
#include <gtest/gtest.h>
#include <DetourNavMesh.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/register.h"
#include "platform/physics/register.h"

namespace fs = std::filesystem;
using namespace nav;

namespace {

// The cache file: a 40-byte header (magic, version, reserved, key, data size, checksum), then
// the Detour tile.
constexpr size_t kHeader = 40, kChecksumAt = 32;

// XORs in each byte, then multiplies, wrapping at 64 bits. It must give the sum the cache reader
// expects, or a crafted file would be turned away for its checksum and its lie would never be
// tested.
uint64_t Fnv(const unsigned char* d, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= d[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// In cells, the agent is 2 wide in radius (0.4 / 0.2), 18 high (1.8 / 0.1) and climbs 4 (0.4 /
// 0.1). Every bake here uses these values, so the results can be compared byte for byte.
BuildSettings Small() {
    BuildSettings s;
    s.agentRadius = 0.4f;
    s.agentHeight = 1.8f;
    s.agentMaxClimb = 0.4f;
    s.cellSize = 0.2f;
    s.cellHeight = 0.1f;
    return s;
}
// Read as centre and size, the floor spans -15 to 15 with its top at y = 0, and the box stands on
// it from y = 0 to 3. Both ends of the path queried later lie on open floor.
Geometry Level() {
    Geometry g;
    g.AddBox({0, -0.5f, 0}, {30, 1, 30});
    g.AddBox({5, 1.5f, 0}, {4, 3, 4});
    return g;
}

// The pointers lead into the caller's string and own nothing. They hold only while that string
// lives and is not resized.
struct Tile {
    dtMeshHeader* h;
    unsigned char* base;
    dtPoly* polys;
    dtPolyDetail* detail;
    dtBVNode* bv;
};

// Finds each section by adding up the sizes of those before it, in Detour's tile order: header,
// vertices, polygons, links, detail meshes, detail vertices, detail triangles, bounding-volume
// nodes. It believes the counts in the header, so call it before a count is changed.
Tile View(std::string& file) {
    auto* base = reinterpret_cast<unsigned char*>(file.data()) + kHeader;
    auto* h = reinterpret_cast<dtMeshHeader*>(base);
    // Rounds up to a multiple of 4, as Detour pads its sections: 13 becomes 16 and 12 stays 12.
    auto a4 = [](size_t x) { return (x + 3) & ~size_t(3); };
    // A vertex is three floats, 12 bytes.
    size_t at = a4(sizeof(dtMeshHeader)) + a4(12 * size_t(h->vertCount));
    auto* polys = reinterpret_cast<dtPoly*>(base + at);
    at += a4(sizeof(dtPoly) * size_t(h->polyCount)) + a4(sizeof(dtLink) * size_t(h->maxLinkCount));
    auto* detail = reinterpret_cast<dtPolyDetail*>(base + at);
    at += a4(sizeof(dtPolyDetail) * size_t(h->detailMeshCount)) + a4(12 * size_t(h->detailVertCount)) +
          a4(4 * size_t(h->detailTriCount));
    auto* bv = reinterpret_cast<dtBVNode*>(base + at);
    return {h, base, polys, detail, bv};
}

TEST(NavCacheCrafted, TilesThatLieAreRefusedBeforeDetourAndRebaked) {
    eng::Time::Reset();
    phys::RegisterPhysicsTypes();
    RegisterNavigationTypes();
    fs::path dir = fs::temp_directory_path() / ("corventa_navcraft_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    eng::StoredSettings::SetDataDir(dir.string());
    eng::Log::SetCapture(true);

    BakeReport r;
    ASSERT_TRUE(NavMesh::BuildCached(Level(), Small(), "Craft", &r));
    const std::string good = Read(r.cacheFile);
    ASSERT_GT(good.size(), kHeader + sizeof(dtMeshHeader));
    {
        // The crafts write to the first polygon and to the nodes, so the tile must really have
        // some before they run.
        std::string copy = good;
        Tile t = View(copy);
        ASSERT_GT(t.h->polyCount, 1);
        ASSERT_GT(t.h->bvNodeCount, 0);
    }

    struct Craft {
        const char* name;
        std::function<void(Tile&)> apply;
    };
    const Craft crafts[] = {
        {"poly count past the buffer", [](Tile& t) { t.h->polyCount += 1000; }},
        {"negative vertex count", [](Tile& t) { t.h->vertCount = -5; }},
        {"huge link count", [](Tile& t) { t.h->maxLinkCount = 0x7fffffff; }},
        {"polygon vertex index past the list", [](Tile& t) { t.polys[0].verts[1] = 0xfffe; }},
        {"polygon with 9 vertices", [](Tile& t) { t.polys[0].vertCount = 9; }},
        {"neighbour past the list", [](Tile& t) { t.polys[0].neis[0] = 0x7fff; }},
        {"detail triangles past the list", [](Tile& t) { t.detail[0].triBase = 0xfffffff0u; }},
        {"detail vertices past the list", [](Tile& t) { t.detail[0].vertBase = 0x7ffffff0u; }},
        {"bounding-volume leaf past the polygons", [](Tile& t) {
             // A node with i at or above 0 is a leaf holding a polygon index; a negative i is a
             // jump over a subtree. The first leaf found gets 1048576, far past this small level's
             // polygons.
             for (int i = 0; i < t.h->bvNodeCount; ++i)
                 if (t.bv[i].i >= 0) { t.bv[i].i = 1 << 20; break; }
         }},
        {"bounding-volume jump past the end", [](Tile& t) { t.bv[0].i = -(1 << 28); }},
        {"bounds that are not numbers", [](Tile& t) { t.h->bmin[0] = std::numeric_limits<float>::quiet_NaN(); }},
        {"off-mesh base past the polygons", [](Tile& t) { t.h->offMeshConCount = 1; t.h->offMeshBase = 1 << 20; }},
        {"wrong tile version", [](Tile& t) { t.h->version = 99; }},
    };
    for (const Craft& c : crafts) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        Tile t = View(bytes);
        c.apply(t);
        // Summed after the change and over the tile alone, without the header. With the old sum
        // the file would fail on its checksum instead of on the lie being tested.
        uint64_t sum = Fnv(t.base, bytes.size() - kHeader);
        std::memcpy(bytes.data() + kChecksumAt, &sum, sizeof sum);
        {
            // The inner block closes the stream, so the whole file is on disk before the next
            // build opens it.
            std::ofstream f(r.cacheFile, std::ios::binary | std::ios::trunc);
            f << bytes;
        }
        eng::Log::ClearCaptured();
        BakeReport again;
        ASSERT_TRUE(NavMesh::BuildCached(Level(), Small(), "Craft", &again));
        EXPECT_FALSE(again.fromCache);
        // Tells a cache that was found and refused from one that was simply missing, which would
        // also give fromCache false.
        EXPECT_TRUE(again.cacheRejected);
        EXPECT_TRUE(eng::Log::Seen("malformed") || eng::Log::Seen("rejected by Detour"));
        NavMeshPath path;
        EXPECT_TRUE(NavMesh::CalculatePath({-10, 0, -10}, {10, 0, 10}, kAllAreas, &path));
        // Also requires the bake to be repeatable: the same level and settings must give the same
        // bytes.
        EXPECT_EQ(Read(r.cacheFile), good) << "the re-bake rewrote the cache";
    }
    // A FIFO in place of the cache: refused at once, not waited on.
    fs::remove(r.cacheFile);
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here. A
    // reader that opened the path without checking its type would hang the test.
    ASSERT_EQ(::mkfifo(r.cacheFile.c_str(), 0600), 0);
    eng::Log::ClearCaptured();
    BakeReport fifo;
    ASSERT_TRUE(NavMesh::BuildCached(Level(), Small(), "Craft", &fifo));
    EXPECT_TRUE(fifo.cacheRejected);
    EXPECT_TRUE(eng::Log::Seen("not a regular file"));

    NavMesh::Clear();
    eng::Log::SetCapture(false);
    eng::StoredSettings::SetDataDir("");
    fs::remove_all(dir);
}

}  // namespace
