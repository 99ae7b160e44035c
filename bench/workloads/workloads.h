#pragma once
// Benchmark workloads run by `corventa --bench NAME [--report FILE]`. Each prints its figures and
// writes them as one JSON object to `report` ("-" for stdout, "" for none). Returns an exit code.
#include <string>

namespace workloads {

struct BenchArgs {
    std::string name;    // e.g. "waves-200", "soldiers-50", "render"
    std::string report;  // path, "-" or ""
    int frames = 3600;
    bool window = false;  // render benches: open a real window
    std::string preset;   // render benches: "low", "medium", "high" ("" = high)
    std::string screenshot;  // render-gameplay: a PNG of a fight frame ("" = none)
};

// "waves-N": the engine-level workload of many agents (navigation, rays, timers).
int RunWavesBench(int n, const BenchArgs& args);
// "soldiers-N": the same level with N real enemy soldiers.
int RunSoldiersBench(int n, const BenchArgs& args);
// "zombies-N": the same level with N zombies of the story chasing the player.
int RunZombiesBench(int n, const BenchArgs& args);
// "render": the sample scene drawn at 1280x720.
int RunRenderBench(const BenchArgs& args);
// "render-gameplay": the Gameplay scene's fight (briefing closed, 10 enemies against a player who
// cannot be hurt, HUD and mini map on), at 1280x720; fight frames only.
int RunGameplayRenderBench(const BenchArgs& args);

}  // namespace workloads
