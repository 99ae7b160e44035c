// "zombies-N": the waves-N level with N zombies of the story (the Zombie prefab variants: walker,
// runner, brute in turn) chasing a player who stands still and cannot be hurt.
//
// Level as waves-N: 200 x 200 m ground, 40 boxes of 2 x 3 x 2 m from the minstd generator (seed
// 42), the player's capsule at the origin, the zombies on the ring 60..90 m out from the same
// generator. Every zombie is released at once from a pre-made pool, already chasing (as if it had
// been shot at from afar), so it walks the navigation mesh to the player, crowds round him and
// swings. 3600 frames of 1/60 s, physics at 1/50 s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/register_all.h"
#include "bench/workloads/bench_player.h"
#include "bench/workloads/waves_layout.h"
#include "bench/workloads/workloads.h"
#include "core/game_controller.h"
#include "platform/engine/alloc_counter.h"
#include "platform/engine/assets.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/physics/physics.h"
#include "platform/zombie/zombie_behaviour.h"
#include "player/fps_player.h"

namespace workloads {

namespace {
uint64_t HeapAllocations() {
    return eng::AllocCounter::Allocations() + phys::Physics::LibraryAllocations() +
           nav::NavMesh::LibraryAllocations();
}
}  // namespace

int RunZombiesBench(int n, const BenchArgs& args) {
    using zombie::ZombieBehaviour;
    if (n < 1) {
        std::fprintf(stderr, "zombies-N: N must be at least 1\n");
        return 2;
    }
    app::RegisterAllTypes();
    eng::Time::Reset();
    eng::Time::setFixedDeltaTime(1.f / 50.f);
    eng::Random::Seed(42);
    ZombieBehaviour::counters() = {};
    auto world = std::make_unique<eng::World>();
    world->AddSystem(std::make_unique<phys::PhysicsSystem>());
    world->AddSystem(std::make_unique<nav::NavigationSystem>());

    // --- level ---
    MinStd rng{42};
    std::vector<eng::Vec3> boxes;
    nav::BakeReport bake;
    if (!BuildWavesLevel(*world, rng, boxes, "zombies-N", "zombies-bench", bake)) return 1;

    // --- the hub and the player (standing still, invulnerable) ---
    AddBenchPlayer(*world);

    // --- the pool: N zombies made hidden, then released on the ring ---
    const char* variants[] = {"ZombieWalker", "ZombieRunner", "ZombieBrute"};
    eng::GameObject* poolObj = world->CreateObject("Zombies");
    std::vector<eng::Ref<eng::GameObject>> zombies;
    zombies.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        eng::Prefab* p = eng::Assets::Get<eng::Prefab>(variants[i % 3]);
        if (!p) {
            std::fprintf(stderr, "zombies-N: prefab %s is missing\n", variants[i % 3]);
            return 1;
        }
        eng::GameObject* go = world->Instantiate(*p, {}, eng::Quat{}, poolObj->transform(), true);
        if (!go) return 1;
        zombies.push_back(go);
    }
    for (auto& r : zombies) {
        eng::Vec3 at = NextRingPoint(rng, boxes);
        nav::NavMeshHit h;
        if (nav::NavMesh::SamplePosition(at, &h, 4.f)) at = h.position;
        eng::GameObject* go = r.get();
        go->transform()->SetPositionAndRotation(at, eng::Quat::LookRotation(eng::Vec3{0, 0, 0} - at));
        go->SetActive(true);
        auto* z = go->GetComponent<ZombieBehaviour>();
        if (!z) {
            std::fprintf(stderr, "zombies-N: the prefab has no zombie behaviour\n");
            return 1;
        }
        z->sightRange = 1000.f;  // already after the player
    }
    world->ReserveRoutines(size_t(n) * 4, size_t(n));

    // --- run ---
    const int frames = args.frames > 0 ? args.frames : 3600;
    std::vector<double> ms;
    ms.reserve(size_t(frames));
    // The count starts once the horde has settled: after frame 600, or half-way in short runs.
    const int warm = std::min(600, frames / 2);
    uint64_t allocAtWarm = 0;
    const double cpu0 = CpuSeconds();
    for (int f = 0; f < frames; ++f) {
        if (f == warm) allocAtWarm = HeapAllocations();
        auto t0 = std::chrono::steady_clock::now();
        world->Step(1.f / 60.f);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    const double cpu = CpuSeconds() - cpu0;
    const uint64_t allocs = HeapAllocations() - allocAtWarm;
    const int warmFrames = std::max(1, frames - warm);
    const auto& c = ZombieBehaviour::counters();
    int arrived = 0, chasing = 0;
    double mean = 0;
    for (auto& r : zombies) {
        eng::GameObject* go = r.get();
        if (!go) continue;
        eng::Vec3 p = go->transform()->position();
        double d = std::sqrt(double(p.x) * p.x + double(p.z) * p.z);
        mean += d / double(n);
        if (d < 4.0) ++arrived;
        if (auto* z = go->GetComponent<ZombieBehaviour>())
            if (z->state != zombie::ZombieState::Idle) ++chasing;
    }
    nlohmann::json out = {
        {"bench", "zombies-" + std::to_string(n)},
        {"frames", frames},
        {"cpu_seconds", cpu},
        {"frame_ms_median", Percentile(ms, 0.5)},
        {"frame_ms_p95", Percentile(ms, 0.95)},
        {"frame_ms_max", *std::max_element(ms.begin(), ms.end())},
        {"peak_rss_kb", PeakRssKiB()},
        {"allocations_counted_from_frame", warm},
        {"allocations_per_frame_after_warm", double(allocs) / double(warmFrames)},
        {"allocations_after_warm", allocs},
        {"paths", c.paths},
        {"swings", c.swings},
        {"strikes", c.strikes},
        {"zombies_chasing", chasing},
        {"zombies_within_4m", arrived},
        {"mean_distance_m", mean},
        {"navmesh_from_cache", bake.fromCache},
    };
    std::printf("zombies-%d: %d frames, cpu %.3f s, frame median %.4f ms, p95 %.4f ms, max %.3f ms, peak %ld KB",
                n, frames, cpu, out["frame_ms_median"].get<double>(), out["frame_ms_p95"].get<double>(),
                out["frame_ms_max"].get<double>(), PeakRssKiB());
    std::printf(", %.2f allocations/frame after frame %d (%lu in all)\n", double(allocs) / double(warmFrames), warm,
                (unsigned long)allocs);
    std::printf("  paths %ld, swings %ld, strikes %ld, chasing %d, within 4 m %d, mean distance %.1f m\n", c.paths,
                c.swings, c.strikes, chasing, arrived, mean);
    if (!WriteReport(out, args.report, "zombies-N")) return 1;
    world.reset();
    nav::NavMesh::Clear();
    return 0;
}

}  // namespace workloads
