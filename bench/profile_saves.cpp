// What a kill costs the profile on its frame: the statistic and achievement updates with the
// coalesced saves (written once they have waited a second of play), against writing the
// profile at once after each update, as every kill used to.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/player_profile.h"
#include "core/profile_saves.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

namespace {

struct Store {
    std::string dir;
    Store() {
        dir = (std::filesystem::temp_directory_path() / ("corventa-bench-profile-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        eng::StoredSettings::SetDataDir(dir);
    }
    ~Store() {
        eng::StoredSettings::Close();
        std::filesystem::remove_all(dir);
    }
};

MainMenuManager MakeProfile() {
    MainMenuManager m;
    m.gameStats = {StatsData{"Kills", "", 1 << 30, 0, {}, Corventa::Statistics::Type::EnemyKill}};
    m.gameAchievements = {Corventa::Achievements::ItemData{"Kills", "", 100, 0}};
    return m;
}

// One kill per frame of 1/60 s in an otherwise empty world with the profile save system.
void BM_KillFrameCoalesced(benchmark::State& state) {
    Store store;
    eng::Time::Reset();
    eng::World world;
    Corventa::InstallProfileSaves(world);
    MainMenuManager m = MakeProfile();
    const long before = eng::StoredSettings::WriteCount();
    for (auto _ : state) {
        m.UpdateAchievements(Corventa::Achievements::Type::EnemyKill, 1);
        m.UpdateStatistics(Corventa::Statistics::Type::EnemyKill, 1);
        world.Step(1.f / 60.f);
    }
    state.counters["writes_per_kill"] =
        double(eng::StoredSettings::WriteCount() - before) / double(state.iterations());
}
BENCHMARK(BM_KillFrameCoalesced);

// The old way: each update wrote the whole profile in its own durable transaction.
void BM_KillFrameWrittenAtOnce(benchmark::State& state) {
    Store store;
    eng::Time::Reset();
    eng::World world;
    MainMenuManager m = MakeProfile();
    const long before = eng::StoredSettings::WriteCount();
    for (auto _ : state) {
        m.UpdateAchievements(Corventa::Achievements::Type::EnemyKill, 1);
        m.Save();
        m.UpdateStatistics(Corventa::Statistics::Type::EnemyKill, 1);
        m.Save();
        world.Step(1.f / 60.f);
    }
    state.counters["writes_per_kill"] =
        double(eng::StoredSettings::WriteCount() - before) / double(state.iterations());
}
BENCHMARK(BM_KillFrameWrittenAtOnce);

}  // namespace

BENCHMARK_MAIN();
