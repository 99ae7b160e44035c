// "waves-N": N enemies walking the navigation mesh towards a static player, re-planning and firing
// on timers and checking line of sight every frame, on the engine's own objects, components,
// physics queries and path queries. Level, timers and figures follow the studio's waves-N
// definition; the counters let another implementation check it did the same work.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/workloads/waves_layout.h"
#include "bench/workloads/workloads.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh.h"
#include "platform/engine/alloc_counter.h"
#include "platform/physics/physics.h"
#include "platform/physics/register.h"

// Heap allocations are counted with the engine's counter (its replacement operator new is
// linked in by the calls below); Bullet's and Detour's own allocators are counted separately.

namespace workloads {

namespace {

using eng::Vec3;

// Each layer number is shifted into a ray mask as 1 << layer, so it must stay within 0 to 30 and
// differ from the others.
constexpr int kWorldLayer = 0;
constexpr int kPlayerLayer = 8;
constexpr int kEnemyLayer = 9;
// WaveEnemy::Update counts its timers down by its own 1.0 / 60, so the two must change together.
constexpr float kFrame = 1.f / 60.f;
const Vec3 kHead{0, 1.7f, 0};

// One instance is shared by all enemies and holds plain integers, so their updates must not run in
// parallel.
struct Counters {
    uint64_t replans = 0, losVisible = 0, losBlocked = 0;
    uint64_t firePlayer = 0, fireObstacle = 0, fireEnemy = 0, fireMiss = 0;
    uint64_t arrived = 0;
};

// One enemy: walks its path in the physics step, re-plans and fires on its timers, checks its
// line of sight every frame.
class WaveEnemy : public eng::Component {
public:
    // Borrowed from RunWavesBench and used without a null check, so it must be set before the
    // first step and outlive the enemy.
    Counters* counters = nullptr;
    int replanStart = 0, fireStart = 0;
    double replanLeft = 0.5, fireLeft = 0.5;  // seconds; double, so 30 frames are exactly 0.5 s
    bool arrived = false;
    nav::NavMeshPath path;
    // Index of the next corner to reach. Once it equals the number of corners, the enemy stands
    // still until Replan sets it back.
    size_t corner = 1;
    uint64_t firstFrame = 0;

    // Plans from the present position to the origin and overwrites the path in place. Counting is
    // left to the caller, which keeps the spawn path out of `replans`.
    void Replan() {
        nav::NavMesh::CalculatePath(transform()->position(), Vec3{}, nav::kAllAreas, &path);
        corner = 1;
    }

    void FixedUpdate() override {
        Vec3 p = transform()->position();
        // Measured on the ground plane, so height plays no part. Update has no such test, so
        // enemies that have arrived go on planning, firing and looking.
        if (std::sqrt(p.x * p.x + p.z * p.z) <= 8.f) {
            if (!arrived) {
                arrived = true;
                ++counters->arrived;
            }
            return;
        }
        float step = 3.f * eng::Time::fixedDeltaTime();
        bool moved = false;
        // Spends one step's travel, 3 * 0.02 = 0.06 m, over as many corners as it covers: with a
        // corner 0.02 m away, the enemy lands on it and has 0.04 m left for the next leg. In the
        // else branch d is greater than step, so the division never meets zero.
        while (step > 0 && corner < path.corners.size()) {
            Vec3 to = path.corners[corner] - p;
            float d = to.Magnitude();
            if (d <= step) {
                p = path.corners[corner++];
                step -= d;
            } else {
                p += to * (step / d);
                step = 0;
            }
            moved = true;
        }
        if (moved) transform()->setPosition(p);
    }

    void Update() override {
        int frame = int(eng::Time::frameCount() - firstFrame);
        Vec3 eye = transform()->position() + Vec3{0, 1.6f, 0};
        if (frame >= replanStart) {
            replanLeft -= 1.0 / 60;
            if (replanLeft < 0) {
                // Adding the period instead of setting 0.5 carries the small overshoot below zero
                // into the next interval, so the timer does not drift.
                replanLeft += 0.5;
                ++counters->replans;
                Replan();
            }
        }
        if (frame >= fireStart) {
            fireLeft -= 1.0 / 60;
            if (fireLeft < 0) {
                fireLeft += 0.5;
                phys::RaycastHit hit;
                Vec3 dir = (kHead - eye).Normalized();
                int mask = (1 << kWorldLayer) | (1 << kPlayerLayer) | (1 << kEnemyLayer);
                // With a 25 m limit, a shot from farther off counts as a miss unless something
                // nearer stands in its way. Enemies are in the mask, so one of them can take
                // another's shot.
                if (!phys::Physics::Raycast(eye, dir, &hit, 25.f, mask, phys::QueryTriggerInteraction::Ignore)) {
                    ++counters->fireMiss;
                } else {
                    int layer = hit.collider->gameObject()->layer;
                    if (layer == kPlayerLayer) ++counters->firePlayer;
                    else if (layer == kEnemyLayer) ++counters->fireEnemy;
                    else ++counters->fireObstacle;
                }
            }
        }
        // Only the world layer can block this line; the player and other enemies cannot. One of
        // the two counters goes up on each call, so their sum is the number of Update calls.
        if (phys::Physics::Linecast(eye, kHead, nullptr, 1 << kWorldLayer, phys::QueryTriggerInteraction::Ignore))
            ++counters->losBlocked;
        else
            ++counters->losVisible;
    }
};

// Bullet's and Detour's own allocators (malloc based, not seen by operator new).
uint64_t LibAllocs() { return phys::Physics::LibraryAllocations() + nav::NavMesh::LibraryAllocations(); }

}  // namespace

// Returns 2 for a bad count, 1 when the navigation mesh or the report fails, and 0 otherwise.
// Level, mesh and enemies are made in that order because each needs the one before.
int RunWavesBench(int n, const BenchArgs& args) {
    if (n <= 0) {
        std::fprintf(stderr, "waves bench: N must be above 0 (got %d)\n", n);
        return 2;
    }
    // Zero or a negative count falls back to 3600, so at least one frame time exists for the
    // maximum taken later.
    const int frames = args.frames > 0 ? args.frames : 3600;
    eng::Time::Reset();
    eng::Time::setFixedDeltaTime(1.f / 50.f);
    phys::RegisterPhysicsTypes();
    phys::Physics::ResetLayerCollisions();
    // Declared outside the block below so that it outlives the world, whose enemies point to it.
    // The report sits here too, as it is written after the teardown.
    Counters counters;
    nlohmann::json report;
    {
        eng::World world;
        world.AddSystem(std::make_unique<phys::PhysicsSystem>());

        // Level: the ground, 40 boxes, the player.
        auto box = [&](const char* name, Vec3 pos, Vec3 size) {
            eng::GameObject* go = world.CreateObject(name);
            go->layer = kWorldLayer;
            go->transform()->setPosition(pos);
            go->AddComponent<phys::BoxCollider>()->size = size;
            return go;
        };
        box("Ground", {0, -0.5f, 0}, {200, 1, 200});
        // Box centres are drawn first and spawn points after them, so one extra draw anywhere
        // would move everything that follows and change the counters.
        MinStd rng;
        std::vector<Vec3> boxes = WavesBoxCentres(rng);
        for (Vec3 b : boxes) box("Box", b, {2, 3, 2});
        eng::GameObject* player = world.CreateObject("Player");
        player->layer = kPlayerLayer;
        auto* pc = player->AddComponent<phys::CapsuleCollider>();
        pc->radius = 0.4f;
        pc->height = 1.8f;
        pc->center = {0, 0.9f, 0};

        nav::BuildSettings ns = WavesNavSettings();
        nav::BakeReport bake;
        // The geometry is collected from the scene, so the ground and boxes must already exist.
        if (!nav::NavMesh::BuildCached(nav::NavMesh::CollectSceneGeometry(), ns, "waves-bench", &bake)) {
            std::fprintf(stderr, "waves bench: the navigation mesh could not be built\n");
            return 1;
        }

        // Enemies, continuing the same generator.
        std::vector<WaveEnemy*> enemies;
        for (int i = 0; i < n; ++i) {
            Vec3 p = NextRingPoint(rng, boxes);
            nav::NavMeshHit hit;
            // If no mesh lies within 5 m, the enemy keeps the raw ring point.
            if (nav::NavMesh::SamplePosition(p, &hit, 5.f)) p = hit.position;
            eng::GameObject* go = world.CreateObject("Enemy");
            go->layer = kEnemyLayer;
            go->transform()->setPosition(p);
            auto* cap = go->AddComponent<phys::CapsuleCollider>();
            cap->radius = 0.4f;
            cap->height = 1.8f;
            cap->center = {0, 0.9f, 0};
            auto* e = go->AddComponent<WaveEnemy>();
            e->counters = &counters;
            // Spreads the timers over 30 frames so the work does not fall on one frame. As 7 and
            // 30 share no factor, any 30 enemies in a row get 30 different fire offsets; enemy 0
            // starts at 0 and 11, enemy 1 at 1 and 18. No enemy gets the same value for both.
            e->replanStart = i % 30;
            e->fireStart = (7 * i + 11) % 30;
            e->path.corners.reserve(64);
            e->Replan();  // the spawn path, not counted
            enemies.push_back(e);
        }
        uint64_t first = eng::Time::frameCount() + 1;
        for (WaveEnemy* e : enemies) e->firstFrame = first;

        // Run.
        std::vector<double> ms;
        // The push_back in the loop falls between the two allocation readings, so a vector that
        // grew there would be charged to the frame.
        ms.reserve(size_t(frames));
        uint64_t newAfter = 0, libAfter = 0, framesWithAlloc = 0, maxInFrame = 0;
        uint64_t bullet600 = 0, detour600 = 0;
        double cpu0 = CpuSeconds();
        for (int f = 0; f < frames; ++f) {
            uint64_t n0 = eng::AllocCounter::Allocations(), l0 = LibAllocs();
            auto t0 = std::chrono::steady_clock::now();
            world.Step(kFrame);
            auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            uint64_t dn = eng::AllocCounter::Allocations() - n0;
            uint64_t dl = LibAllocs() - l0;
            if (f == 600) {
                bullet600 = phys::Physics::LibraryAllocations();
                detour600 = nav::NavMesh::LibraryAllocations();
            }
            // The first 600 frames, 10 s of game time, are left out as warm-up. The frame times in
            // `ms` still cover the whole run.
            if (f >= 600) {
                newAfter += dn;
                libAfter += dl;
                if (dn + dl) ++framesWithAlloc;
                maxInFrame = std::max(maxInFrame, dn + dl);
            }
        }
        double cpu = CpuSeconds() - cpu0;
        uint64_t bulletAfter = phys::Physics::LibraryAllocations() - bullet600;
        uint64_t detourAfter = nav::NavMesh::LibraryAllocations() - detour600;

        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        double median = Percentile(ms, 0.5), p95 = Percentile(ms, 0.95), mx = *std::max_element(ms.begin(), ms.end());
        // A run of 3600 frames gives 3000 measured ones. A run of 600 or fewer gives 0, and the
        // averages below then report 0 instead of dividing.
        int measured = std::max(0, frames - 600);
        std::string name = args.name.empty() ? "waves-" + std::to_string(n) : args.name;

        std::printf("%s: %d enemies, %d frames of 1/60 s, physics step 1/50 s\n", name.c_str(), n, frames);
        std::printf("  navmesh: %d polygons, %s in %.3f s\n", bake.polygons, bake.fromCache ? "loaded from cache" : "baked",
                    bake.seconds);
        std::printf("  cpu seconds: %.3f\n", cpu);
        std::printf("  frame ms: median %.4f  p95 %.4f  max %.4f\n", median, p95, mx);
        std::printf("  peak memory: %ld KiB\n", ru.ru_maxrss);
        std::printf("  heap allocations after frame 600: %.4f per frame (%llu new, %llu Bullet, %llu Detour; "
                        "%llu frames with any, at most %llu in one)\n",
                        measured ? double(newAfter + libAfter) / measured : 0.0, (unsigned long long)newAfter,
                        (unsigned long long)bulletAfter, (unsigned long long)detourAfter,
                        (unsigned long long)framesWithAlloc, (unsigned long long)maxInFrame);
        std::printf("  re-plans %llu; line of sight visible %llu / blocked %llu\n", (unsigned long long)counters.replans,
                    (unsigned long long)counters.losVisible, (unsigned long long)counters.losBlocked);
        std::printf("  fire rays: player %llu / obstacle %llu / enemy %llu / nothing %llu; arrived %llu\n",
                    (unsigned long long)counters.firePlayer, (unsigned long long)counters.fireObstacle,
                    (unsigned long long)counters.fireEnemy, (unsigned long long)counters.fireMiss,
                    (unsigned long long)counters.arrived);

        report = {{"name", name},
                  {"n", n},
                  {"frames", frames},
                  {"cpu_seconds", cpu},
                  {"frame_ms", {{"median", median}, {"p95", p95}, {"max", mx}}},
                  {"peak_memory_kib", ru.ru_maxrss},
                  {"navmesh", {{"polygons", bake.polygons}, {"from_cache", bake.fromCache}, {"seconds", bake.seconds}}},
                  {"counters",
                   {{"replans", counters.replans},
                    {"los_visible", counters.losVisible},
                    {"los_blocked", counters.losBlocked},
                    {"fire_player", counters.firePlayer},
                    {"fire_obstacle", counters.fireObstacle},
                    {"fire_enemy", counters.fireEnemy},
                    {"fire_miss", counters.fireMiss},
                    {"arrived", counters.arrived}}}};
        report["heap_allocations_after_frame_600"] = {
                {"per_frame", measured ? double(newAfter + libAfter) / measured : 0.0},
                {"operator_new", newAfter},
                {"bullet", bulletAfter},
                {"detour", detourAfter},
                {"frames_with_any", framesWithAlloc},
                {"max_in_one_frame", maxInFrame}};
    }
    // The block above has closed, so the world and its enemies are gone before the mesh they plan
    // on is cleared.
    nav::NavMesh::Clear();
    eng::Time::Reset();
    return WriteReport(report, args.report, "waves bench") ? 0 : 1;
}

}  // namespace workloads
