// The wave level loaded again and again in one process, as replays and the soak's hour do: after
// the first loads have filled pools and caches, a load keeps nothing more (routine frames,
// per-level sprites, heap). The hour itself is the nightly soak; this catches a per-load leak in
// seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/register_all.h"
#include "platform/engine/alloc_counter.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh.h"
#include "platform/tween/tween.h"

namespace {

TEST(LevelReplayMemory, LoadingTheWaveLevelAgainKeepsNothingMore) {
    eng::Content::SetDir(CORVENTA_CONTENT_DIR);
    const auto dir = std::filesystem::temp_directory_path() / ("corventa-replay-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    eng::StoredSettings::SetDataDir(dir.string());
    eng::Log::SetCapture(false);  // captured lines are kept: they would count as growth
    eng::Time::Reset();
    eng::Random::Seed(1);
    app::RegisterAllTypes();
    {
        eng::World world;
        world.headless = true;
        app::InstallAllSystems(world);
        auto play = [&] {
            ASSERT_TRUE(world.LoadSceneNow("Gameplay"));
            for (int i = 0; i < 120; ++i) world.Step(1.f / 60);
        };
        for (int i = 0; i < 3; ++i) play();  // pools, caches and the allocator's arenas fill here
        const size_t frames = eng::detail::RoutinePooledFrames();
        const uint64_t heap = eng::AllocCounter::LiveHeapBytes();
        constexpr int kLoads = 6;
        for (int i = 0; i < kLoads; ++i) play();
        EXPECT_EQ(eng::detail::RoutinePooledFrames(), frames) << "each load reserved routine frames anew";
        const double perLoadKiB = (double(eng::AllocCounter::LiveHeapBytes()) - double(heap)) / 1024.0 / kLoads;
        std::printf("heap kept per load of the wave level: %.1f KiB\n", perLoadKiB);
        // Each load kept about 18 KiB for good before (routine frames reserved anew); now about 1.4.
        EXPECT_LT(perLoadKiB, 4.0);
    }
    tween::CancelEverything();
    nav::NavMesh::Clear();
    eng::StoredSettings::Close();
    std::filesystem::remove_all(dir);
}

}  // namespace
