// "soldiers-N": the waves-N level with N real enemy soldiers (the EnemySoldier prefab variants)
// in a real fight with a player who stands still and cannot be hurt.
//
// Level as waves-N: 200 x 200 m ground, 40 boxes of 2 x 3 x 2 m from the minstd generator (seed
// 42), the player's capsule at the origin. N spawn markers from the same generator: every third
// on an inner ring 14..22 m out, where stationary soldiers hold their post, fire from it and
// throw grenades from cover; the others on the 60..90 m ring, where aggressive soldiers start
// alerted (as if shot at from afar) and close in. The level's waves handler keeps N alive: a
// soldier's death frees its marker, and the handler spawns the next one there from the pool.
// The player fires at the nearest soldier ten times a second through the hit boxes, so soldiers
// die, ragdolls and drops come from the pool, and the drops are collected every two seconds.
// The pool is warmed by the game's own level warm-up. 3600 frames of 1/60 s, physics at 1/50 s.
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
#include "bench/workloads/bench_player.h"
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
#include "platform/character/hittable.h"
#include "player/fps_player.h"
#include "waves/waves_handler.h"

namespace workloads {

namespace {

// Heap allocations of the whole process: the engine's counting operator new, plus what Bullet
// and Detour take through their own allocator hooks.
uint64_t HeapAllocations() {
    return eng::AllocCounter::Allocations() + phys::Physics::LibraryAllocations() +
           nav::NavMesh::LibraryAllocations();
}

constexpr int kInnerEvery = 3;     // every third marker is a stationary post near the player
constexpr float kStationaryWithin = 40.f;  // m: soldiers spawned this close hold their post
constexpr int kFireEvery = 6;      // frames between the player's shots (10 a second)
constexpr float kShotDamage = 34.f;
constexpr int kCollectEvery = 120; // frames between the player's sweeps of the drops

// The player's gun: a shot at the nearest live soldier's chest through the hit boxes (world and
// enemy body parts), hurting whatever it hits the way the player's weapons do.
class PlayerGunner : public eng::Component {
public:
    Corventa::AI::PoolingManager::PoolObject* soldiers = nullptr;
    bool holdFire = false;
    long shots = 0, hits = 0;

    void Update() override {
        if (holdFire || eng::Time::frameCount() % kFireEvery != 0 || !soldiers) return;
        using Corventa::AI::Enemy;
        const eng::Vec3 eye = transform()->position() + eng::Vec3{0, 0.7f, 0};
        Enemy* target = nullptr;
        float best = 1e30f;
        // Each copy's soldier is looked up once: the pool keeps its copies for the whole run.
        while (enemies_.size() < soldiers->list.size()) {
            eng::GameObject* go = soldiers->list[enemies_.size()].get();
            enemies_.push_back(go ? go->GetComponent<Enemy>() : nullptr);
        }
        for (size_t i = 0; i < soldiers->list.size(); ++i) {
            eng::GameObject* go = soldiers->list[i].get();
            if (!go || go->isDestroying() || !go->activeInHierarchy()) continue;
            Enemy* e = enemies_[i].get();
            if (!e || e->isDied) continue;
            const float d = (go->transform()->position() - eye).SqrMagnitude();
            if (d < best) best = d, target = e;
        }
        if (!target) return;
        ++shots;
        const eng::Vec3 dir = (target->transform()->position() + eng::Vec3{0, 1.2f, 0} - eye).Normalized();
        phys::RaycastHit hit;
        if (!phys::Physics::Raycast(eye, dir, &hit, 150.f, (1 << 0) | (1 << 10), phys::Physics::QTI::Ignore)) return;
        if (character::IHittable* h = character::FindHittable(hit.gameObject())) {
            ++hits;
            h->OnWeaponHit(kShotDamage, transform(), false, 58);
        }
    }

    void ReserveFor(size_t copies) { enemies_.reserve(copies); }

private:
    std::vector<eng::Ref<Corventa::AI::Enemy>> enemies_;  // by index in the soldiers' list
};

}  // namespace

int RunSoldiersBench(int n, const BenchArgs& args) {
    using namespace Corventa;
    using namespace Corventa::AI;
    if (n < 1) {
        std::fprintf(stderr, "soldiers-N: N must be at least 1\n");
        return 2;
    }
    app::RegisterAllTypes();
    // The log file keeps warnings and errors only: the fight's diagnostic lines are not formatted.
    eng::Log::SetFileLevel(eng::LogLevel::Warning);

    eng::Time::Reset();
    eng::Time::setFixedDeltaTime(1.f / 50.f);
    eng::Random::Seed(42);
    Enemy::counters() = {};
    Waves::WavesHandler::killedEnemies = 0;
    auto world = std::make_unique<eng::World>();
    world->AddSystem(std::make_unique<phys::PhysicsSystem>());
    audio::AddAudioSystem(*world);

    // --- level ---
    MinStd rng{42};
    std::vector<eng::Vec3> boxes;
    nav::BakeReport bake;
    if (!BuildWavesLevel(*world, rng, boxes, "soldiers-N", "soldiers-bench", bake)) return 1;

    // --- the hub and the player (standing still, invulnerable, firing) ---
    // "soldiers-N-ceasefire": the player holds fire, nobody dies; what is left is the fight's
    // steady state, which must take nothing from the heap once warm.
    const bool ceasefire = args.name.find("-ceasefire") != std::string::npos;
    PlayerGunner* gunner = nullptr;
    AddBenchPlayer(*world, [&](eng::GameObject& go) {
        gunner = go.AddComponent<PlayerGunner>();
        gunner->holdFire = ceasefire;
    });

    // --- the pool: N soldiers (rifleman, pistol, shotgunner and sniper in turn) and the effects ---
    eng::GameObject* poolObj = world->CreateObject("Pool");
    poolObj->SetActive(false);
    auto* pool = poolObj->AddComponent<PoolingManager>();
    const char* variants[] = {"EnemyRifleman", "EnemyPistol", "EnemyShotgunner", "EnemySniper"};
    struct Kind {
        const char* prefab;
        PoolObjectType type;
        int copies;
    };
    // Tracers live up to a second: at about a shot per soldier every 70 frames, 2N covers every
    // one in flight; grenades and their blasts (up to a fifth of the soldiers throwing at once
    // from cover) likewise. Ragdolls last 3 s and drops until the next sweep.
    const Kind kinds[] = {{"Bullet", PoolObjectType::Bullet, std::max(64, 2 * n)},
                          {"Grenade", PoolObjectType::Grenade, std::max(8, n / 5)},
                          {"ExplosionParticle", PoolObjectType::ExplosionParticle, std::max(8, n / 5)},
                          {"EnemyRagdoll", PoolObjectType::EnemyRagdoll, std::max(8, n / 10)},
                          {"PickupMysteryBox", PoolObjectType::PickUpItem, std::max(8, n / 10)}};
    for (const Kind& k : kinds) {
        PoolingManager::PoolObject e;
        e.name = k.prefab;
        e.typeOfObject = k.type;
        e.prefab = eng::Assets::Get<eng::Prefab>(k.prefab);
        if (!e.prefab) {
            std::fprintf(stderr, "soldiers-N: prefab %s is missing\n", k.prefab);
            return 1;
        }
        e.numberOfPool = k.copies;
        pool->pools.push_back(e);
    }
    PoolingManager::PoolObject enemies;
    enemies.name = "Enemies";
    enemies.typeOfObject = PoolObjectType::Enemy;
    enemies.prefab = eng::Assets::Get<eng::Prefab>(variants[0]);
    pool->pools.push_back(enemies);
    poolObj->SetActive(true);
    PoolingManager::PoolObject& soldierPool = pool->pools.back();
    for (int i = 0; i < n; ++i) {
        eng::Prefab* p = eng::Assets::Get<eng::Prefab>(variants[i % 4]);
        if (!p) {
            std::fprintf(stderr, "soldiers-N: prefab %s is missing\n", variants[i % 4]);
            return 1;
        }
        eng::GameObject* go = world->Instantiate(*p, {}, eng::Quat{}, poolObj->transform(), true);
        if (!go) return 1;
        go->name = "Enemy";
        soldierPool.list.push_back(go);
    }
    gunner->soldiers = &soldierPool;
    gunner->ReserveFor(soldierPool.list.capacity() + 64);

    // --- the waves handler and its markers ---
    eng::GameObject* wavesObj = world->CreateObject("Waves");
    wavesObj->SetActive(false);
    auto* waves = wavesObj->AddComponent<Waves::WavesHandler>();
    waves->waveEnemy.maxEnemy = 1 << 30;
    waves->waveEnemy.maximumInWave = n;
    waves->waveEnemy.spawnPlayerDistance = 1000.f;
    waves->waveEnemy.shadowList.reserve(size_t(2 * n));
    std::vector<eng::GameObject*> markers;
    for (int i = 0; i < n; ++i) {
        eng::Vec3 at;
        if (i % kInnerEvery == kInnerEvery - 1) {
            const double a = 2 * M_PI * rng.Next(), r = 14 + 8 * rng.Next();
            at = {float(r * std::cos(a)), 0, float(r * std::sin(a))};
        } else {
            at = NextRingPoint(rng, boxes);
        }
        nav::NavMeshHit h;
        if (nav::NavMesh::SamplePosition(at, &h, 4.f)) at = h.position;
        eng::GameObject* m = world->CreateObject("Marker");
        m->transform()->setPosition(at);
        m->transform()->setLocalRotation(eng::Quat::LookRotation(eng::Vec3{0, 0, 0} - at));
        m->AddComponent<Waves::ShadowObject>();
        markers.push_back(m);
    }
    wavesObj->SetActive(true);

    // The level's own warm-up: effect copies built, routine room for every soldier.
    pool->WarmUp();

    // Between frames, as the level's script would: a soldier the handler has just taken from the
    // pool gets its post (stationary near the player, else aggressive and alerted) before its
    // start-up; freed markers are put back; drops are collected; new copies take the variants in
    // turn.
    // A soldier is new when its life is not the one seen last: a fresh copy, or a dead one the
    // pool handed out again.
    std::vector<int> lifeSeen;
    lifeSeen.reserve(soldierPool.list.capacity() + 64);
    auto prepare = [&](int frame) {
        if (lifeSeen.size() < soldierPool.list.size()) lifeSeen.resize(soldierPool.list.size(), -1);
        for (size_t i = 0; i < soldierPool.list.size(); ++i) {
            eng::GameObject* go = soldierPool.list[i].get();
            if (!go || go->isDestroying() || !go->activeInHierarchy()) continue;
            Enemy* e = go->GetComponent<Enemy>();
            if (!e || e->lives() == lifeSeen[i]) continue;
            lifeSeen[i] = e->lives();
            go->name = "Soldier";
            const bool post = go->transform()->position().Magnitude() < kStationaryWithin;
            e->currentBehavior = post ? Behaviour::StationaryAttack : Behaviour::AggressiveAttack;
            e->useGrenadeInCover = post;
            e->currentState = State::IDLE;
            e->isHit = !post;
        }
        for (eng::GameObject* m : markers) {
            if (m->activeSelf()) continue;
            m->SetActive(true);
            waves->waveEnemy.shadowList.push_back(m->GetComponent<Waves::ShadowObject>());
        }
        if (frame % kCollectEvery == 0)
            for (auto& entry : pool->pools)
                if (entry.typeOfObject == PoolObjectType::PickUpItem)
                    for (auto& r : entry.list)
                        if (eng::GameObject* go = r.get(); go && go->activeSelf()) go->SetActive(false);
        soldierPool.prefab = eng::Assets::Get<eng::Prefab>(variants[frame % 4]);
    };
    auto copies = [&] {
        size_t c = 0;
        for (auto& entry : pool->pools) c += entry.list.size();
        return c;
    };

    // --- run ---
    const int frames = args.frames > 0 ? args.frames : 3600;
    // The count starts once the fight has settled: after frame 600, or half-way in short runs.
    const int warm = std::min(600, frames / 2);
    std::vector<double> ms;
    ms.reserve(size_t(frames));
    uint64_t allocsWarm = 0, allocsSteady = 0, framesWithAny = 0, maxInFrame = 0, copyFrames = 0;
    size_t copiesAtWarm = 0;
    uint64_t newAtWarm = 0, bulletAtWarm = 0, detourAtWarm = 0;
    const double cpu0 = CpuSeconds();
    for (int f = 0; f < frames; ++f) {
        prepare(f);
        // The first wave is out after two frames: warm again so the trees and pair lists have
        // room for every soldier and effect at once, as a level's loading screen would.
        if (f == 2) pool->WarmUp();
        if (f == warm) {
            copiesAtWarm = copies();
            newAtWarm = eng::AllocCounter::Allocations();
            bulletAtWarm = phys::Physics::LibraryAllocations();
            detourAtWarm = nav::NavMesh::LibraryAllocations();
        }
        const size_t copies0 = copies();
        const uint64_t a0 = HeapAllocations();
        auto t0 = std::chrono::steady_clock::now();
        world->Step(1.f / 60.f);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (f < warm) continue;
        const uint64_t da = HeapAllocations() - a0;
        const bool madeCopy = copies() != copies0;
        allocsWarm += da;
        if (madeCopy) ++copyFrames;
        else allocsSteady += da;
        if (da) ++framesWithAny;
        maxInFrame = std::max(maxInFrame, da);
    }
    const double cpu = CpuSeconds() - cpu0;
    const uint64_t newWarm = eng::AllocCounter::Allocations() - newAtWarm;
    const uint64_t bulletWarm = phys::Physics::LibraryAllocations() - bulletAtWarm;
    const uint64_t detourWarm = nav::NavMesh::LibraryAllocations() - detourAtWarm;
    const int warmFrames = std::max(1, frames - warm);
    const auto& c = Enemy::counters();
    int alive = 0;
    double closest = 1e9, mean = 0;
    for (auto& r : soldierPool.list) {
        eng::GameObject* go = r.get();
        if (!go || go->isDestroying() || !go->activeInHierarchy()) continue;
        ++alive;
        double d = go->transform()->position().Magnitude();
        closest = std::min(closest, d);
        mean += d;
    }
    if (alive) mean /= alive;
    const long kills = Waves::WavesHandler::killedEnemies;

    nlohmann::json out = {
        {"bench", "soldiers-" + std::to_string(n) + (ceasefire ? "-ceasefire" : "")},
        {"frames", frames},
        {"cpu_seconds", cpu},
        {"frame_ms_median", Percentile(ms, 0.5)},
        {"frame_ms_p95", Percentile(ms, 0.95)},
        {"frame_ms_max", *std::max_element(ms.begin(), ms.end())},
        {"peak_rss_kb", PeakRssKiB()},
        {"allocations_from_frame", warm},
        {"allocations_per_frame_warm", double(allocsWarm) / double(warmFrames)},
        {"allocations_warm", allocsWarm},
        {"allocations_warm_without_new_copies", allocsSteady},
        {"allocations_warm_by_source", {{"operator_new", newWarm}, {"bullet", bulletWarm}, {"detour", detourWarm}}},
        {"frames_with_allocations", framesWithAny},
        {"max_allocations_in_one_frame", maxInFrame},
        {"frames_the_pool_made_copies", copyFrames},
        {"pool_copies_made_warm", copies() - copiesAtWarm},
        {"kills", kills},
        {"player_shots", gunner->shots},
        {"player_hits", gunner->hits},
        {"shots_fired", c.shotsFired},
        {"grenades_thrown", c.grenadesThrown},
        {"ragdolls", c.ragdolls},
        {"drops", c.drops},
        {"state_changes", c.stateChanges},
        {"machine_passes", c.passes},
        {"soldiers_alive", alive},
        {"mean_distance_m", mean},
        {"closest_m", closest},
        {"navmesh_from_cache", bake.fromCache},
        {"physics_queries", phys::PhysicsSystem::Current() ? phys::PhysicsSystem::Current()->stats().queries : 0},
        {"nav_paths", nav::NavMesh::stats().paths},
    };
    std::printf("soldiers-%d%s: %d frames, cpu %.3f s, frame median %.4f ms, p95 %.4f ms, max %.3f ms, peak %ld KB\n",
                n, ceasefire ? "-ceasefire" : "", frames, cpu, out["frame_ms_median"].get<double>(), out["frame_ms_p95"].get<double>(),
                out["frame_ms_max"].get<double>(), PeakRssKiB());
    std::printf("  allocations after frame %d: %.2f per frame (%lu in all: %lu new, %lu Bullet, %lu Detour; %lu in %lu "
                "frames where the pool made copies, %lu elsewhere)\n",
                warm, double(allocsWarm) / double(warmFrames), (unsigned long)allocsWarm, (unsigned long)newWarm,
                (unsigned long)bulletWarm, (unsigned long)detourWarm, (unsigned long)(allocsWarm - allocsSteady),
                (unsigned long)copyFrames, (unsigned long)allocsSteady);
    std::printf("  kills %ld, player shots %ld (hits %ld), enemy shots %ld, grenades %ld, ragdolls %ld, drops %ld, "
                "state changes %ld, passes %ld, alive %d, mean distance %.1f m\n",
                kills, gunner->shots, gunner->hits, c.shotsFired, c.grenadesThrown, c.ragdolls, c.drops,
                c.stateChanges, c.passes, alive, mean);
    if (!WriteReport(out, args.report, "soldiers-N")) return 1;
    world.reset();
    nav::NavMesh::Clear();
    return 0;
}

}  // namespace workloads
