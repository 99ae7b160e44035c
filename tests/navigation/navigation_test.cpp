// Navigation: baking, sampling, paths, agents and the bake cache.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/engine/alloc_counter.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/world.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/navigation/register.h"
#include "platform/physics/physics.h"
#include "platform/physics/register.h"

using namespace eng;
using namespace nav;
namespace fs = std::filesystem;

namespace {

BuildSettings Small() {
    BuildSettings s;
    s.agentRadius = 0.4f;
    s.agentHeight = 1.8f;
    s.agentMaxClimb = 0.4f;
    s.cellSize = 0.2f;
    s.cellHeight = 0.1f;
    return s;
}

// A 30 x 30 floor (top at y = 0) with a 4 x 3 x 4 block at (5, 0, 0) whose top is an island,
// and a 2 m wall across z = 8 from x = -15 to 10 with a gap at the east end.
Geometry Level(float blockX = 5) {
    Geometry g;
    g.AddBox({0, -0.5f, 0}, {30, 1, 30});
    g.AddBox({blockX, 1.5f, 0}, {4, 3, 4});
    g.AddBox({-2.5f, 1, 8}, {25, 2, 0.5f});
    return g;
}

class NavTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        phys::RegisterPhysicsTypes();
        RegisterNavigationTypes();
        dir = fs::temp_directory_path() / ("corventa_nav_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        StoredSettings::SetDataDir(dir.string());
        world = std::make_unique<World>();
        world->AddSystem(std::make_unique<phys::PhysicsSystem>());
        world->AddSystem(std::make_unique<NavigationSystem>());
        Log::SetCapture(true);
        Log::ClearCaptured();
    }
    void TearDown() override {
        world.reset();
        NavMesh::Clear();
        Log::SetCapture(false);
        StoredSettings::Close();
        fs::remove_all(dir);
    }
    void Bake() {
        std::string err;
        ASSERT_TRUE(NavMesh::Build(Level(), Small(), &err)) << err;
    }
    NavMeshAgent* Agent(Vec3 at) {
        GameObject* go = world->CreateObject("Agent");
        go->transform()->setPosition(at);
        auto* a = go->AddComponent<NavMeshAgent>();
        a->radius = 0.4f;
        return a;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.f / 60.f);
    }
    fs::path dir;
    std::unique_ptr<World> world;
};

TEST_F(NavTest, SamplePositionFindsTheNearestPointWithinTheDistance) {
    Bake();
    struct Case {
        const char* name;
        Vec3 at;
        float maxDistance;
        bool found;
    };
    const Case cases[] = {
        {"on the floor", {-5, 0, -5}, 1, true},
        {"above the floor", {-5, 1.5f, -5}, 2, true},
        {"too high for the distance", {-5, 3, -5}, 1, false},
        {"inside the block, eroded away", {5, 0, 0}, 0.5f, false},
        {"beside the block", {5, 0, 0}, 4, true},
        {"off the floor", {40, 0, 0}, 5, false},
        {"off the floor, far search", {40, 0, 0}, 30, true},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.at, &hit, c.maxDistance), c.found) << c.name;
        EXPECT_EQ(hit.hit, c.found) << c.name;
        if (c.found) {
            EXPECT_LE(hit.distance, c.maxDistance) << c.name;
        }
    }
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({-5, 1.5f, -5}, &hit, 2));
    EXPECT_NEAR(hit.position.y, 0, 0.15f);
    EXPECT_NEAR(hit.position.x, -5, 0.01f);
}

TEST_F(NavTest, PathsGoAroundWallsAndReportPartialAndInvalid) {
    Bake();
    NavMeshPath path;
    // Through the gap at the east end of the wall.
    ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, 4}, {-10, 0, 12}, kAllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_GE(path.corners.size(), 3u);
    EXPECT_GT(path.Length(), 2 * 20.f);
    EXPECT_NEAR(path.corners.back().x, -10, 0.01f);
    // The island on the block cannot be reached: partial, ending near it.
    ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, 4}, {5, 3, 0}, kAllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    EXPECT_LT(Vec3::Distance(path.corners.back(), {5, 0, 0}), 3.5f);
    // Off the mesh altogether: invalid.
    EXPECT_FALSE(NavMesh::CalculatePath({-10, 0, 4}, {60, 0, 0}, kAllAreas, &path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners.empty());
    // No mesh: everything fails.
    NavMesh::Clear();
    EXPECT_FALSE(NavMesh::CalculatePath({-10, 0, 4}, {-10, 0, 5}, kAllAreas, &path));
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, nullptr, 10));
}

TEST_F(NavTest, NavMeshRaycastStopsAtWalls) {
    Bake();
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::Raycast({-10, 0, 4}, {-10, 0, 12}, &hit));
    EXPECT_NEAR(hit.position.z, 8 - 0.25f - 0.4f, 0.3f);
    EXPECT_FALSE(NavMesh::Raycast({-10, 0, 4}, {-10, 0, -4}, &hit));
}

TEST_F(NavTest, AgentReachesItsDestinationAndStopsAtTheStoppingDistance) {
    Bake();
    NavMeshAgent* a = Agent({-10, 0, 4});
    EXPECT_TRUE(a->isOnNavMesh());
    a->speed = 4;
    a->acceleration = 20;
    a->stoppingDistance = 1;
    ASSERT_TRUE(a->SetDestination({-10, 0, 12}));
    EXPECT_FALSE(a->pathPending());
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    float start = a->remainingDistance();
    EXPECT_GT(start, 40.f);
    Frames(30);
    EXPECT_LT(a->remainingDistance(), start - 1.5f) << "about 2 m in half a second";
    EXPECT_NEAR(a->velocity().Magnitude(), 4, 0.5f);
    EXPECT_GT(a->desiredVelocity().Magnitude(), 3.9f);
    Frames(60 * 15);
    EXPECT_NEAR(a->remainingDistance(), 1, 0.1f);
    EXPECT_NEAR(Vec3::Distance(a->transform()->position(), {-10, 0, 12}), 1, 0.15f);
    EXPECT_LT(a->velocity().Magnitude(), 0.01f);
    EXPECT_TRUE(a->hasPath()) << "the path stays until reset";
    EXPECT_GT(a->transform()->position().z, 8) << "went round the wall, not through it";
    a->ResetPath();
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->remainingDistance(), 0);
}

// Flat polygons give their height without asking Detour, the others ask it. Walked from the
// floor up a ramp onto a raised block, the agent stands on the surface all the way (to within
// the bake's voxels).
TEST_F(NavTest, AnAgentFollowsTheSurfaceOverFloorRampAndTop) {
    Geometry g;
    g.AddBox({0, -0.5f, 0}, {30, 1, 30});
    g.AddBox({7, 1, 0}, {4, 2, 6});  // top at y = 2 from x = 5 to 9
    // Up from the floor at x = -5 to the block's top at x = 5 (about 11 degrees).
    g.AddTriangle({-5, 0, -3}, {5, 2, 3}, {5, 2, -3});
    g.AddTriangle({-5, 0, -3}, {-5, 0, 3}, {5, 2, 3});
    std::string err;
    ASSERT_TRUE(NavMesh::Build(g, Small(), &err)) << err;
    auto surface = [](float x) { return x <= -5 ? 0.f : x >= 5 ? 2.f : (x + 5) * 0.2f; };
    NavMeshAgent* a = Agent({-13, 0, -13});  // from the far corner, over several floor polygons
    a->speed = 3;
    ASSERT_TRUE(a->SetDestination({8, 2, 0}));
    float worst = 0, highest = 0;
    for (int i = 0; i < 60 * 12 && a->remainingDistance() > 0.05f; ++i) {
        Frames(1);
        Vec3 p = a->transform()->position();
        if (std::fabs(p.z) < 2.5f || p.x < -6) worst = std::max(worst, std::fabs(p.y - surface(p.x)));
        highest = std::max(highest, p.y);
    }
    EXPECT_LT(a->remainingDistance(), 0.05f);
    // The baked surface stands up to a couple of voxels above the geometry.
    EXPECT_NEAR(highest, 2.f, 0.3f);
    EXPECT_LT(worst, 0.3f);
}

// A pooled soldier's agent: switched off mid-walk and on again elsewhere, it starts afresh (no
// old path, on the mesh where it now stands), walks again, and the toggle takes nothing from
// the heap once made.
TEST_F(NavTest, AnAgentSwitchedOffAndOnStartsAfreshWithoutTheHeap) {
    Bake();
    NavMeshAgent* a = Agent({-10, 0, 4});
    GameObject* go = a->gameObject();
    a->speed = 4;
    uint64_t warmAllocs = 0;
    for (int life = 0; life < 3; ++life) {
        ASSERT_TRUE(a->SetDestination({-10, 0, 12})) << "life " << life;
        Frames(30);
        EXPECT_GT(a->velocity().Magnitude(), 1.f) << "walks, life " << life;
        const uint64_t before = AllocCounter::Allocations();
        go->SetActive(false);
        go->transform()->setPosition({10, 0, -10});
        go->SetActive(true);
        if (life >= 1) warmAllocs += AllocCounter::Allocations() - before;
        EXPECT_FALSE(a->hasPath()) << "life " << life;
        EXPECT_TRUE(a->isOnNavMesh());
        EXPECT_EQ(a->velocity(), Vec3{});
        EXPECT_NEAR(Vec3::Distance(a->nextPosition(), {10, 0, -10}), 0.f, 0.3f);
    }
    EXPECT_EQ(warmAllocs, 0u);
}

TEST_F(NavTest, AgentStopsFollowsBaseOffsetAndWarps) {
    Bake();
    NavMeshAgent* a = Agent({0, 0, -10});
    a->baseOffset = 1;
    a->speed = 3;
    ASSERT_TRUE(a->SetDestination({10, 0, -10}));
    a->isStopped = true;
    Frames(60);
    EXPECT_NEAR(a->transform()->position().x, 0, 0.01f);
    a->isStopped = false;
    Frames(60);
    EXPECT_GT(a->transform()->position().x, 1.f);
    EXPECT_NEAR(a->transform()->position().y, 1, 0.15f) << "base offset above the surface";
    EXPECT_GT(a->transform()->forward().x, 0.9f) << "turned towards its motion";
    EXPECT_TRUE(a->Warp({-10, 0, -10}));
    EXPECT_FALSE(a->hasPath());
    EXPECT_NEAR(a->transform()->position().x, -10, 0.01f);
    EXPECT_FALSE(a->Warp({60, 0, 0}));
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->SetDestination({0, 0, 0}));
}

TEST_F(NavTest, PartialAndInvalidDestinations) {
    Bake();
    NavMeshAgent* a = Agent({-10, 0, -10});
    ASSERT_TRUE(a->SetDestination({5, 3, 0}));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    EXPECT_FALSE(a->SetDestination({60, 0, 60}));
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathInvalid);
}

TEST_F(NavTest, AgentsSentToOnePointKeepApart) {
    Bake();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 6; ++i) {
        NavMeshAgent* a = Agent({-12.f + i, 0, -12});
        a->speed = 3;
        a->SetDestination({0, 0, -5});
        agents.push_back(a);
    }
    Frames(60 * 10);
    for (size_t i = 0; i < agents.size(); ++i)
        for (size_t j = i + 1; j < agents.size(); ++j) {
            Vec3 d = agents[i]->transform()->position() - agents[j]->transform()->position();
            d.y = 0;
            EXPECT_GT(d.Magnitude(), 0.6f) << i << " and " << j;
        }
    // Without separation they pile up on the same point.
    for (NavMeshAgent* a : agents) {
        a->avoidance = false;
        a->SetDestination({0, 0, -5});
    }
    Frames(60 * 5);
    Vec3 d = agents[0]->transform()->position() - agents[1]->transform()->position();
    EXPECT_LT(d.Magnitude(), 0.1f);
}

// Agents started on top of each other are pushed apart, but the pushes must not pile into
// their steering: none may move much faster than its speed plus one frame's push.
TEST_F(NavTest, OverlappingAgentsAreNotFlungAboveTheirSpeed) {
    Bake();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 5; ++i) {
        NavMeshAgent* a = Agent({-8.f + 0.05f * float(i), 0, -12});
        a->speed = 3;
        a->SetDestination({8, 0, -12});
        agents.push_back(a);
    }
    float fastest = 0;
    for (int f = 0; f < 240; ++f) {
        Frames(1);
        for (NavMeshAgent* a : agents) fastest = std::max(fastest, a->velocity().Magnitude());
    }
    EXPECT_LE(fastest, 2 * 3.f + 0.1f);
    for (NavMeshAgent* a : agents) EXPECT_GT(a->transform()->position().x, 0.f) << "still on its way";
}

// Corners are not searched again on every step: walking round the block, alone or in a
// pushing crowd, every agent must still take the corners as they come (no doubling back), stay
// on the mesh and out of the block, and arrive. Alone, its remaining distance stays that of a
// fresh path from where it stands (shoved, a fresh path may take the other side of the block).
TEST_F(NavTest, AgentsWalkingRoundTheBlockTakeTheCornersAndArrive) {
    Bake();
    struct Case {
        const char* name;
        int agents;
        float speed, acceleration, stoppingDistance;
        float slack;   // how near the stopping distance counts as there (a crowd shoves)
        float detour;  // walked / planned length at most (a sluggish agent swings wide)
    };
    const Case cases[] = {
        {"one, brisk", 1, 3.5f, 8, 0, 0.05f, 1.02f},
        {"one, fast and sluggish", 1, 6, 4, 0.5f, 0.05f, 1.2f},
        {"a crowd of five", 5, 3, 8, 1, 1.5f, 1.5f},
    };
    // Behind the block (x 3..7, z -2..2), past its corners at about (2.6, -2.4) and (7.4, -2.4).
    const Vec3 goal{10, 0, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NavMeshAgent*> agents;
        std::vector<float> walked, planned;
        for (int i = 0; i < c.agents; ++i) {
            // Not overlapping at the start, so the shoving is what walking together brings.
            NavMeshAgent* a = Agent({0.f, 0, -1.f - 0.9f * float(i)});
            a->speed = c.speed;
            a->acceleration = c.acceleration;
            a->stoppingDistance = c.stoppingDistance;
            ASSERT_TRUE(a->SetDestination(goal));
            agents.push_back(a);
            walked.push_back(0);
            planned.push_back(a->remainingDistance());
        }
        float worstGap = 0;
        int frames = 0;
        auto allArrived = [&] {
            for (NavMeshAgent* a : agents)
                if (a->remainingDistance() > a->stoppingDistance + c.slack || (c.agents == 1 && a->velocity().Magnitude() > 0.01f))
                    return false;
            return true;
        };
        NavMeshPath path;
        while (!allArrived() && frames < 60 * 20) {
            std::vector<Vec3> before;
            for (NavMeshAgent* a : agents) before.push_back(a->nextPosition());
            Frames(1);
            ++frames;
            for (size_t i = 0; i < agents.size(); ++i) {
                NavMeshAgent* a = agents[i];
                walked[i] += Vec3::Distance(before[i], a->nextPosition());
                Vec3 p = a->transform()->position();
                float ox = std::max(0.f, std::fabs(p.x - 5) - 2), oz = std::max(0.f, std::fabs(p.z) - 2);
                EXPECT_GT(ox * ox + oz * oz, 0.2f * 0.2f) << "in the block at " << p.x << ", " << p.z;
                NavMeshHit hit;
                ASSERT_TRUE(NavMesh::SamplePosition(p, &hit, 0.05f)) << "left the mesh at " << p.x << ", " << p.z;
                if (c.agents == 1) {
                    ASSERT_TRUE(NavMesh::CalculatePath(a->nextPosition(), goal, kAllAreas, &path));
                    worstGap = std::max(worstGap, std::fabs(a->remainingDistance() - path.Length()));
                }
            }
        }
        EXPECT_TRUE(allArrived()) << "after " << frames << " frames";
        EXPECT_LT(worstGap, 0.2f) << "remainingDistance strayed from the path length";
        for (size_t i = 0; i < agents.size(); ++i) {
            NavMeshAgent* a = agents[i];
            Vec3 d = a->transform()->position() - goal;
            d.y = 0;
            EXPECT_LT(d.Magnitude(), c.stoppingDistance + c.slack + 0.01f) << "stopped short";
            EXPECT_LT(walked[i], planned[i] * c.detour) << "went out of its way";
            EXPECT_TRUE(a->hasPath());
            world->Destroy(a->gameObject());
        }
        Frames(1);
    }
}

// The agent notices every outside change of its object's place, also through a parent, and a
// turn alone is no move.
TEST_F(NavTest, OutsideMovesOfTheObjectOrItsParentWarpTheAgent) {
    Bake();
    struct Case {
        const char* name;
        std::function<void(Transform* parent, Transform* self)> change;
        Vec3 expectNear;  // where the agent then is; zero: not checked
        bool warps;
    };
    const Case cases[] = {
        {"object moved", [](Transform*, Transform* t) { t->setPosition({-10, 0, -10}); }, {-10, 0, -10}, true},
        {"parent moved", [](Transform* p, Transform*) { p->setPosition(p->position() + Vec3{0, 0, -5}); }, {}, true},
        {"parent turned", [](Transform* p, Transform*) { p->setRotation(Quat::Euler({0, 90, 0})); }, {}, true},
        {"object turned", [](Transform*, Transform* t) { t->setRotation(Quat::Euler({0, 180, 0})); }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* holder = world->CreateObject("Holder");
        holder->transform()->setPosition({-2, 0, -6});
        NavMeshAgent* a = Agent({-4, 0, -8});
        a->transform()->SetParent(holder->transform());
        a->speed = 3;
        ASSERT_TRUE(a->SetDestination({-12, 0, -8}));
        Frames(30);
        Vec3 before = a->nextPosition();
        Vec3 worldBefore = a->transform()->position();
        c.change(holder->transform(), a->transform());
        Vec3 movedTo = a->transform()->position();
        Frames(1);
        if (c.warps) {
            EXPECT_LT(Vec3::Distance(a->nextPosition(), movedTo), 0.2f) << "continues from where it was put";
            if (c.expectNear.SqrMagnitude() > 0) {
                EXPECT_LT(Vec3::Distance(a->nextPosition(), c.expectNear), 0.2f);
            }
        } else {
            EXPECT_LT(Vec3::Distance(a->nextPosition(), before), 0.1f) << "a turn is no move";
            EXPECT_LT(Vec3::Distance(a->transform()->position(), worldBefore), 0.1f);
        }
        EXPECT_TRUE(a->hasPath()) << "keeps its destination";
        EXPECT_LT(Vec3::Distance(a->destination(), {-12, 0, -8}), 0.2f);
        Frames(60 * 6);
        EXPECT_LT(Vec3::Distance(a->transform()->position(), {-12, 0, -8}), 0.2f) << "and still gets there";
        EXPECT_LT(Vec3::Distance(a->transform()->position(), a->nextPosition() + Vec3{0, a->baseOffset, 0}), 1e-3f)
            << "the object is where the agent is";
        EXPECT_LT(a->transform()->forward().x, -0.5f) << "faces the way it walked";
        world->Destroy(holder);
        Frames(1);
    }
}

TEST_F(NavTest, WalkingAgentsAllocateNothingPerFrame) {
    Bake();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 8; ++i) {
        NavMeshAgent* a = Agent({-12.f + 1.5f * float(i), 0, -12});
        a->speed = 3;
        // Round the wall's end and the block, pushing each other on the way.
        ASSERT_TRUE(a->SetDestination(i % 2 ? Vec3{-10, 0, 12} : Vec3{10, 0, 0}));
        agents.push_back(a);
    }
    Frames(10);
    uint64_t heap = AllocCounter::Allocations(), detour = NavMesh::LibraryAllocations();
    for (int f = 0; f < 300; ++f)
        for (NavMeshAgent* a : agents) a->Update();
    EXPECT_EQ(AllocCounter::Allocations() - heap, 0u);
    EXPECT_EQ(NavMesh::LibraryAllocations() - detour, 0u);
    EXPECT_GT(Vec3::Distance(agents[0]->transform()->position(), {-12, 0, -12}), 2.f) << "they did walk";
}

TEST_F(NavTest, CacheIsReusedAndRebuiltWhenGeometryChanges) {
    BakeReport r;
    ASSERT_TRUE(NavMesh::BuildCached(Level(), Small(), "Arena", &r));
    EXPECT_FALSE(r.fromCache);
    EXPECT_FALSE(r.cacheRejected);
    EXPECT_TRUE(fs::exists(r.cacheFile));
    EXPECT_EQ(fs::path(r.cacheFile).parent_path(), fs::path(NavMesh::CacheDir()));
    int polys = r.polygons;
    std::string first = r.cacheFile;
    ASSERT_TRUE(NavMesh::BuildCached(Level(), Small(), "Arena", &r));
    EXPECT_TRUE(r.fromCache);
    EXPECT_EQ(r.polygons, polys);
    // Moving the block is another key: a new bake, and the old file goes.
    ASSERT_TRUE(NavMesh::BuildCached(Level(0), Small(), "Arena", &r));
    EXPECT_FALSE(r.fromCache);
    EXPECT_NE(r.cacheFile, first);
    EXPECT_FALSE(fs::exists(first));
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({5, 0, 0}, &hit, 0.3f)) << "the old block's place is walkable now";
    // Other settings are another key too.
    BuildSettings s = Small();
    s.agentRadius = 0.6f;
    ASSERT_TRUE(NavMesh::BuildCached(Level(0), s, "Arena", &r));
    EXPECT_FALSE(r.fromCache);
}

TEST_F(NavTest, BrokenCacheFilesAreRejectedAndRebuilt) {
    BakeReport r;
    ASSERT_TRUE(NavMesh::BuildCached(Level(), Small(), "Arena", &r));
    std::string file = r.cacheFile;
    auto size = fs::file_size(file);
    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"flipped byte", [&] {
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(std::streamoff(size / 2));
             char c;
             f.read(&c, 1);
             f.seekp(std::streamoff(size / 2));
             c = char(~c);
             f.write(&c, 1);
         }},
        {"truncated", [&] { fs::resize_file(file, size - 10); }},
        {"empty", [&] { fs::resize_file(file, 0); }},
        {"bad magic", [&] {
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.write("XXXX", 4);
         }},
    };
    for (const Damage& d : damages) {
        d.apply();
        Log::ClearCaptured();
        ASSERT_TRUE(NavMesh::BuildCached(Level(), Small(), "Arena", &r)) << d.name;
        EXPECT_FALSE(r.fromCache) << d.name;
        EXPECT_TRUE(r.cacheRejected) << d.name;
        EXPECT_TRUE(Log::Seen(file)) << d.name << ": the log names the file";
        EXPECT_EQ(fs::file_size(file), size) << d.name << ": rewritten";
        NavMeshPath path;
        EXPECT_TRUE(NavMesh::CalculatePath({-10, 0, 4}, {-10, 0, 12}, kAllAreas, &path)) << d.name;
        ASSERT_TRUE(NavMesh::BuildCached(Level(), Small(), "Arena", &r));
        EXPECT_TRUE(r.fromCache) << d.name << ": the rewritten file is good";
    }
}

TEST_F(NavTest, SceneLoadBakesStaticCollidersWithTheSceneSettings) {
    auto box = [&](const char* name, Vec3 pos, Vec3 size) {
        GameObject* go = world->CreateObject(name);
        go->transform()->setPosition(pos);
        go->AddComponent<phys::BoxCollider>()->size = size;
        return go;
    };
    box("Floor", {0, -0.5f, 0}, {30, 1, 30});
    box("Block", {5, 1.5f, 0}, {4, 3, 4});
    GameObject* crate = box("Crate", {-5, 0.5f, -5}, {2, 1, 2});
    crate->AddComponent<phys::Rigidbody>();  // movable: not baked
    auto* sys = world->GetSystem<NavigationSystem>();
    nlohmann::json settings = {{"navigation", {{"agentRadius", 0.4}, {"cellSize", 0.2}, {"cellHeight", 0.1}}}};
    sys->SceneLoaded("Yard", settings);
    ASSERT_TRUE(NavMesh::IsAvailable());
    EXPECT_FLOAT_EQ(NavMesh::settings().agentRadius, 0.4f);
    EXPECT_FALSE(NavMesh::lastBake().fromCache);
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({5, 0, 0}, &hit, 0.5f)) << "the block is baked";
    EXPECT_TRUE(NavMesh::SamplePosition({-5, 0, -5}, &hit, 0.2f)) << "the crate is not";
    sys->SceneLoaded("Yard", settings);
    EXPECT_TRUE(NavMesh::lastBake().fromCache);
    // A broken settings entry is reported naming the scene; the bake goes on with defaults.
    sys->SceneLoaded("Yard", nlohmann::json{{"navigation", {{"agentRadus", 0.4}}}});
    EXPECT_TRUE(Log::Seen("scenes/Yard.json"));
    EXPECT_TRUE(Log::Seen("agentRadus"));
    EXPECT_TRUE(NavMesh::IsAvailable());
    // Scenes without navigation settings have no mesh.
    sys->SceneLoaded("Menu", nlohmann::json::object());
    EXPECT_FALSE(NavMesh::IsAvailable());
}

}  // namespace
