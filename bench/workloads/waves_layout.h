#pragma once
// The level of the waves-N workload (see the workload's definition): the generator, the 40 box
// centres, the enemy ring, and the figures every bench reports.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh.h"
#include "platform/physics/physics.h"

namespace workloads {

// Park-Miller "minstd", seed 42 unless told otherwise.
struct MinStd {
    uint64_t s = 42;
    double Next() {
        s = s * 48271 % 2147483647;
        return double(s) / 2147483647.0;
    }
};

// The 40 box centres (boxes 2 x 3 x 2 m standing on y = 0), none within 11.5 m of the origin.
inline std::vector<eng::Vec3> WavesBoxCentres(MinStd& rng) {
    std::vector<eng::Vec3> boxes;
    while (boxes.size() < 40) {
        double x = -95 + 190 * rng.Next();
        double z = -95 + 190 * rng.Next();
        if (std::sqrt(x * x + z * z) < 11.5) continue;
        boxes.push_back({float(x), 1.5f, float(z)});
    }
    return boxes;
}

// The next enemy point on the 60..90 m ring, drawn again while within 2 m (each axis) of a box.
inline eng::Vec3 NextRingPoint(MinStd& rng, const std::vector<eng::Vec3>& boxes) {
    for (;;) {
        double a = 2 * M_PI * rng.Next();
        double r = 60 + 30 * rng.Next();
        eng::Vec3 p{float(r * std::cos(a)), 0, float(r * std::sin(a))};
        bool nearBox = false;
        for (const eng::Vec3& b : boxes) nearBox |= std::fabs(p.x - b.x) < 2 && std::fabs(p.z - b.z) < 2;
        if (!nearBox) return p;
    }
}

// The workload's Recast settings (cell 0.3 / 0.2, agent 1.8 x 0.4, climb 0.9, slope 45, regions
// 8 / 20, edges 12 / 1.3, 6 vertices per polygon, detail 6 / 1, watershed, no filters).
inline nav::BuildSettings WavesNavSettings() {
    nav::BuildSettings ns;
    ns.cellSize = 0.3f;
    ns.cellHeight = 0.2f;
    ns.agentHeight = 1.8f;
    ns.agentRadius = 0.4f;
    ns.agentMaxClimb = 0.9f;
    ns.agentMaxSlope = 45.f;
    ns.regionMinSize = 8;
    ns.regionMergeSize = 20;
    ns.edgeMaxLen = 12;
    ns.edgeMaxError = 1.3f;
    ns.vertsPerPoly = 6;
    ns.detailSampleDist = 6;
    ns.detailSampleMaxError = 1;
    ns.partition = nav::Partition::Watershed;
    ns.filterLowHangingObstacles = ns.filterLedgeSpans = ns.filterWalkableLowHeightSpans = false;
    return ns;
}

// The workload's level in `world`: the 200 x 200 m ground and the 40 boxes as colliders (drawn
// from `rng`, centres into `boxes`), and its navigation mesh baked or read from the cache under
// `cacheName`. False, with a message naming `bench`, when the mesh cannot be built.
inline bool BuildWavesLevel(eng::World& world, MinStd& rng, std::vector<eng::Vec3>& boxes, const char* bench,
                            const char* cacheName, nav::BakeReport& bake) {
    eng::GameObject* ground = world.CreateObject("Ground");
    ground->transform()->setPosition({0, -0.5f, 0});
    ground->AddComponent<phys::BoxCollider>()->size = {200, 1, 200};
    boxes = WavesBoxCentres(rng);
    for (const eng::Vec3& centre : boxes) {
        eng::GameObject* b = world.CreateObject("Box");
        b->transform()->setPosition(centre);
        b->AddComponent<phys::BoxCollider>()->size = {2, 3, 2};
    }
    nav::BuildSettings ns = WavesNavSettings();
    ns.layerMask = 1;
    if (!nav::NavMesh::BuildCached(nav::NavMesh::CollectSceneGeometry(1), ns, cacheName, &bake)) {
        std::fprintf(stderr, "%s: the navigation mesh could not be built\n", bench);
        return false;
    }
    return true;
}

// Writes a bench's JSON report to `path` ("-" is stdout, "" is none); false, with a message naming
// the bench and the file, when the file cannot be written.
inline bool WriteReport(const nlohmann::json& j, const std::string& path, const char* bench) {
    if (path.empty()) return true;
    if (path == "-") {
        std::cout << j.dump(2) << "\n";
        return true;
    }
    std::ofstream out(path);
    if (!out || !(out << j.dump(2) << "\n")) {
        std::fprintf(stderr, "%s: cannot write the report to %s\n", bench, path.c_str());
        return false;
    }
    return true;
}

inline double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline long PeakRssKiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Nearest-rank percentile (q in 0..1) of frame times.
inline double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::clamp(q * double(v.size() - 1) + 0.5, 0.0, double(v.size() - 1)));
    return v[i];
}

}  // namespace workloads
