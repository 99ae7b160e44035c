// "soldiers-N": the waves-N level with N real enemy soldiers (the EnemySoldier prefab variants)
// fighting in AggressiveAttack around a player who stands still and cannot be hurt.
//
// Level as waves-N: 200 x 200 m ground, 40 boxes of 2 x 3 x 2 m from the minstd generator (seed
// 42), the player's capsule at the origin, the enemies on the ring 60..90 m out from the same
// generator. Every soldier is taken at once from a pool pre-filled with N copies (rifleman,
// pistol, shotgunner and sniper in turn) and starts alerted, as if the player had fired at it
// from afar, so it closes in like the waves-N agents and then aims, fires, reloads, backs off and
// takes cover by its own machine. 3600 frames of 1/60 s, physics at 1/50 s.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/register_all.h"
#include "bench/workloads/waves_layout.h"
#include "bench/workloads/workloads.h"
#include "core/game_controller.h"
#include "enemy/enemy.h"
#include "enemy/pooling_manager.h"
#include "platform/audio/audio.h"
#include "platform/engine/alloc_counter.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh.h"
#include "platform/physics/physics.h"
#include "player/fps_player.h"

namespace workloads {

namespace {

// Heap allocations of the whole process: the engine's counting operator new, plus what Bullet
// and Detour take through their own allocator hooks.
uint64_t HeapAllocations() {
    return eng::AllocCounter::Allocations() + phys::Physics::LibraryAllocations() +
           nav::NavMesh::LibraryAllocations();
}

}  // namespace

int RunSoldiersBench(int n, const BenchArgs& args) {
    using namespace Corventa;
    using namespace Corventa::AI;
    if (n < 1) {
        std::fprintf(stderr, "soldiers-N: N must be at least 1\n");
        return 2;
    }
    app::RegisterAllTypes();

    eng::Time::Reset();
    eng::Time::setFixedDeltaTime(1.f / 50.f);
    eng::Random::Seed(42);
    Enemy::counters() = {};
    auto world = std::make_unique<eng::World>();
    world->AddSystem(std::make_unique<phys::PhysicsSystem>());
    audio::AddAudioSystem(*world);

    // --- level ---
    eng::GameObject* ground = world->CreateObject("Ground");
    ground->transform()->setPosition({0, -0.5f, 0});
    ground->AddComponent<phys::BoxCollider>()->size = {200, 1, 200};
    MinStd rng{42};
    std::vector<eng::Vec3> boxes = WavesBoxCentres(rng);
    for (const eng::Vec3& centre : boxes) {
        eng::GameObject* b = world->CreateObject("Box");
        b->transform()->setPosition(centre);
        b->AddComponent<phys::BoxCollider>()->size = {2, 3, 2};
    }

    nav::BuildSettings ns = WavesNavSettings();
    ns.layerMask = 1;
    nav::BakeReport bake;
    if (!nav::NavMesh::BuildCached(nav::NavMesh::CollectSceneGeometry(1), ns, "soldiers-bench", &bake)) {
        std::fprintf(stderr, "soldiers-N: the navigation mesh could not be built\n");
        return 1;
    }

    // --- the hub and the player (standing still, invulnerable) ---
    auto* hub = world->CreateObject("Hub")->AddComponent<GameController>();
    hub->maxLevelEnemies = 1 << 30;
    eng::GameObject* playerObj = world->CreateObject("Player");
    playerObj->SetActive(false);
    playerObj->tag = "Player";
    playerObj->layer = 11;
    playerObj->transform()->setPosition({0, 0.9f, 0});
    auto* cap = playerObj->AddComponent<phys::CapsuleCollider>();
    cap->radius = 0.4f;
    cap->height = 1.8f;
    auto* fps = playerObj->AddComponent<FPSPlayer>();
    fps->removePrefabRoot = false;
    fps->invulnerable = true;
    playerObj->SetActive(true);
    hub->fpsPlayer = fps;

    // --- the pool, pre-filled with N soldiers ---
    eng::GameObject* poolObj = world->CreateObject("Pool");
    poolObj->SetActive(false);
    auto* pool = poolObj->AddComponent<PoolingManager>();
    const char* variants[] = {"EnemyRifleman", "EnemyPistol", "EnemyShotgunner", "EnemySniper"};
    for (const char* prefabName : {"Bullet", "Grenade", "ExplosionParticle"}) {
        PoolingManager::PoolObject e;
        e.name = prefabName;
        e.typeOfObject = std::string(prefabName) == "Bullet" ? PoolObjectType::Bullet
                         : std::string(prefabName) == "Grenade" ? PoolObjectType::Grenade
                                                                : PoolObjectType::ExplosionParticle;
        e.prefab = eng::Assets::Get<eng::Prefab>(prefabName);
        // Tracers live up to a second: at about a shot per soldier every 70 frames, 2N covers
        // every one in flight.
        e.numberOfPool = e.typeOfObject == PoolObjectType::Bullet ? std::max(64, 2 * n) : std::max(8, n / 20);
        pool->pools.push_back(e);
    }
    PoolingManager::PoolObject enemies;
    enemies.name = "Enemies";
    enemies.typeOfObject = PoolObjectType::Enemy;
    enemies.prefab = eng::Assets::Get<eng::Prefab>(variants[0]);
    pool->pools.push_back(enemies);
    poolObj->SetActive(true);
    auto& list = pool->pools.back().list;
    for (int i = 0; i < n; ++i) {
        eng::Prefab* p = eng::Assets::Get<eng::Prefab>(variants[i % 4]);
        if (!p) {
            std::fprintf(stderr, "soldiers-N: prefab %s is missing\n", variants[i % 4]);
            return 1;
        }
        eng::GameObject* go = world->Instantiate(*p, {}, eng::Quat{}, poolObj->transform(), true);
        if (!go) return 1;
        go->name = "Enemy";
        list.push_back(go);
    }

    // --- spawn on the ring ---
    for (int i = 0; i < n; ++i) {
        eng::Vec3 at = NextRingPoint(rng, boxes);
        nav::NavMeshHit h;
        if (nav::NavMesh::SamplePosition(at, &h, 4.f)) at = h.position;
        const eng::Quat facing = eng::Quat::LookRotation(eng::Vec3{0, 0, 0} - at);
        eng::GameObject* go = pool->getPoolGameObject(PoolObjectType::Enemy, at, facing);
        Enemy* e = go ? go->GetComponent<Enemy>() : nullptr;
        if (!e) {
            std::fprintf(stderr, "soldiers-N: the pool gave no soldier\n");
            return 1;
        }
        e->currentBehavior = Behaviour::AggressiveAttack;
        e->currentState = State::IDLE;
        e->isHit = true;  // alerted: it closes in on the player
        go->SetActive(true);
    }

    // Warm the tracers once the soldiers are out: a copy's physics state is made the first time
    // it is switched on, and the broadphase and query trees grow to hold all of them in flight.
    for (bool on : {true, false})
        for (auto& entry : pool->pools)
            if (entry.typeOfObject == PoolObjectType::Bullet)
                for (auto& r : entry.list)
                    if (eng::GameObject* go = r.get()) go->SetActive(on);
    // Room for the routines of a whole fight (each soldier runs its machine, its weapon's
    // damage routines and its animator's), so the busiest moment takes nothing from the heap.
    world->ReserveRoutines(size_t(n) * 16, size_t(n) * 2);

    // --- run ---
    const int frames = args.frames > 0 ? args.frames : 3600;
    std::vector<double> ms;
    ms.reserve(size_t(frames));
    uint64_t allocAt600 = 0;
    const double cpu0 = CpuSeconds();
    for (int f = 0; f < frames; ++f) {
        if (f == 600) allocAt600 = HeapAllocations();
        auto t0 = std::chrono::steady_clock::now();
        world->Step(1.f / 60.f);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    const double cpu = CpuSeconds() - cpu0;
    const uint64_t allocs = HeapAllocations() - allocAt600;
    const int warmFrames = std::max(1, frames - 600);
    const auto& c = Enemy::counters();
    int alive = 0;
    for (auto& r : list)
        if (r.get() && r->activeInHierarchy()) ++alive;
    double closest = 1e9, mean = 0;
    for (auto& r : list) {
        if (!r.get()) continue;
        double d = (r->transform()->position() - eng::Vec3{0, 0, 0}).Magnitude();
        closest = std::min(closest, d);
        mean += d / double(n);
    }

    nlohmann::json out = {
        {"bench", "soldiers-" + std::to_string(n)},
        {"frames", frames},
        {"cpu_seconds", cpu},
        {"frame_ms_median", Percentile(ms, 0.5)},
        {"frame_ms_p95", Percentile(ms, 0.95)},
        {"frame_ms_max", *std::max_element(ms.begin(), ms.end())},
        {"peak_rss_kb", PeakRssKiB()},
        {"allocations_per_frame_after_600", double(allocs) / double(warmFrames)},
        {"allocations_after_600", allocs},
        {"shots_fired", c.shotsFired},
        {"grenades_thrown", c.grenadesThrown},
        {"state_changes", c.stateChanges},
        {"machine_passes", c.passes},
        {"soldiers_alive", alive},
        {"mean_distance_m", mean},
        {"closest_m", closest},
        {"navmesh_from_cache", bake.fromCache},
        {"physics_queries", phys::PhysicsSystem::Current() ? phys::PhysicsSystem::Current()->stats().queries : 0},
        {"nav_paths", nav::NavMesh::stats().paths},
    };
    std::printf("soldiers-%d: %d frames, cpu %.3f s, frame median %.4f ms, p95 %.4f ms, max %.3f ms, peak %ld KB",
                n, frames, cpu, out["frame_ms_median"].get<double>(), out["frame_ms_p95"].get<double>(),
                out["frame_ms_max"].get<double>(), PeakRssKiB());
    std::printf(", %.2f allocations/frame after frame 600 (%lu in all)", double(allocs) / double(warmFrames),
                (unsigned long)allocs);
    std::printf("\n");
    std::printf("  shots %ld, grenades %ld, state changes %ld, passes %ld, alive %d, mean distance %.1f m\n",
                c.shotsFired, c.grenadesThrown, c.stateChanges, c.passes, alive, mean);
    if (!WriteReport(out, args.report, "soldiers-N")) return 1;
    world.reset();
    nav::NavMesh::Clear();
    return 0;
}

}  // namespace workloads
