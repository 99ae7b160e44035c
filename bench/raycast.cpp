// Ray cast cost against the waves-N level (ground, 40 boxes, the player, 200 enemies at their
// spawn points): batches of 10,000 rays from the enemies' eyes to the player's head and beyond,
// as the enemies' fire and line-of-sight rays do. Reported per cast.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/workloads/waves_layout.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/register.h"

namespace {

using eng::Vec3;

constexpr int kWorld = 0, kPlayer = 8, kEnemy = 9;
constexpr int kRays = 10000;

struct Level {
    std::unique_ptr<eng::World> world;
    std::vector<Vec3> origins, dirs;

    explicit Level(int enemies) {
        phys::RegisterPhysicsTypes();
        world = std::make_unique<eng::World>();
        world->AddSystem(std::make_unique<phys::PhysicsSystem>());
        auto box = [&](Vec3 pos, Vec3 size) {
            eng::GameObject* go = world->CreateObject("Box");
            go->layer = kWorld;
            go->transform()->setPosition(pos);
            go->AddComponent<phys::BoxCollider>()->size = size;
        };
        auto capsule = [&](const char* name, Vec3 feet, int layer) {
            eng::GameObject* go = world->CreateObject(name);
            go->layer = layer;
            go->transform()->setPosition(feet);
            auto* c = go->AddComponent<phys::CapsuleCollider>();
            c->radius = 0.4f;
            c->height = 1.8f;
            c->center = {0, 0.9f, 0};
        };
        box({0, -0.5f, 0}, {200, 1, 200});
        workloads::MinStd rng;
        std::vector<Vec3> boxes = workloads::WavesBoxCentres(rng);
        for (Vec3 b : boxes) box(b, {2, 3, 2});
        capsule("Player", {}, kPlayer);
        std::vector<Vec3> feet;
        for (int i = 0; i < enemies; ++i) {
            Vec3 p = workloads::NextRingPoint(rng, boxes);
            capsule("Enemy", p, kEnemy);
            feet.push_back(p);
        }
        // Rays from the eyes towards the head, a few degrees off, so some miss and some hit boxes.
        for (int i = 0; i < kRays; ++i) {
            Vec3 eye = feet[size_t(i) % feet.size()] + Vec3{0, 1.6f, 0};
            Vec3 d = (Vec3{0, 1.7f, 0} - eye).Normalized();
            float yaw = float(rng.Next() - 0.5) * 0.2f;
            d = eng::Quat::AngleAxis(yaw * eng::kRad2Deg, {0, 1, 0}) * d;
            origins.push_back(eye);
            dirs.push_back(d);
        }
        world->Step(1.f / 60);
    }
};

Level& Shared() {
    static Level level(200);
    return level;
}

void Cast(benchmark::State& state, int mask, float maxDistance) {
    Level& l = Shared();
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRays; ++i) {
            phys::RaycastHit hit;
            hits += phys::Physics::Raycast(l.origins[size_t(i)], l.dirs[size_t(i)], &hit, maxDistance, mask);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["per_cast"] =
        benchmark::Counter(double(state.iterations()) * kRays, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hit_rate"] = double(hits) / (double(state.iterations()) * kRays);
}

// Line of sight: the static world only, eye to head.
void BM_LineOfSight(benchmark::State& state) { Cast(state, 1 << kWorld, 90.f); }
// Fire rays: world, player and enemies, 25 m.
void BM_FireRay(benchmark::State& state) { Cast(state, (1 << kWorld) | (1 << kPlayer) | (1 << kEnemy), 25.f); }
// Everything on the way, 100 m.
void BM_LongRayAllLayers(benchmark::State& state) { Cast(state, phys::Physics::kAllLayers, 100.f); }

BENCHMARK(BM_LineOfSight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FireRay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongRayAllLayers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
