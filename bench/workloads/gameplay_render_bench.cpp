// "render-gameplay": the Gameplay scene at 1280x720 with 10 enemy soldiers alive in view,
// timing whole frames (simulation, draw, present) in a real window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/register_all.h"
#include "bench/workloads/waves_layout.h"
#include "bench/workloads/workloads.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"

namespace workloads {

int RunGameplayRenderBench(const BenchArgs& args) {
    app::RegisterAllTypes();
    eng::Random::Seed(42);
    const int frames = std::max(1, args.frames);
    const int warmup = std::min(60, frames);

    eng::World world;
    world.headless = !args.window;
    app::InstallAllSystems(world);
    render::WindowOptions opts;
    opts.title = "Corventa gameplay render bench";
    opts.vsync = false;  // measure the game, not the display
    opts.resizable = false;
    render::RenderSystem* rs = render::RenderSystem::Install(world, opts);
    if (!world.LoadSceneNow("Gameplay")) return 1;

    // Ten soldiers in a loose arc in front of the player, where the camera sees them.
    eng::GameObject* player = world.FindWithTag("Player");
    eng::Vec3 origin = player ? player->transform()->position() : eng::Vec3{};
    eng::Vec3 fwd = player ? player->transform()->forward() : eng::Vec3::Forward();
    eng::Vec3 right = eng::Vec3::Cross(eng::Vec3::Up(), fwd).Normalized();
    auto* prefab = eng::Assets::Get<eng::Prefab>("EnemySoldier");
    int enemies = 0;
    for (int i = 0; prefab && i < 10; ++i) {
        eng::Vec3 p = origin + fwd * (14.f + 2.f * float(i % 3)) + right * (float(i) - 4.5f) * 2.5f;
        if (world.Instantiate(*prefab, p, eng::Quat::LookRotation(-fwd))) ++enemies;
    }

    std::vector<double> ms;
    ms.reserve(size_t(frames));
    using clock = std::chrono::steady_clock;
    render::FrameStats last;
    for (int f = 0; f < warmup + frames; ++f) {
        auto t0 = clock::now();
        world.Step(1.f / 60.f);
        auto t1 = clock::now();
        if (f >= warmup) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        last = rs->lastFrame();
        if (rs->window() && rs->window()->quitRequested()) break;
    }
    double median = Percentile(ms, 0.5), p95 = Percentile(ms, 0.95);
    nlohmann::json j;
    j["bench"] = "render-gameplay";
    j["window"] = rs->hasGL();
    j["renderer"] = rs->window() ? rs->window()->glRenderer() : std::string("headless");
    j["width"] = render::Window::ScreenWidth();
    j["height"] = render::Window::ScreenHeight();
    j["enemies"] = enemies;
    j["frames"] = ms.size();
    j["median_ms"] = median;
    j["p95_ms"] = p95;
    j["max_ms"] = ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
    j["fps_median"] = median > 0 ? 1000.0 / median : 0.0;
    j["draw_calls"] = last.drawCalls;
    j["instances_drawn"] = last.meshInstances;
    j["triangles"] = last.triangles;
    std::printf("render-gameplay: %s, %d enemies, %zu frames, median %.2f ms (%.1f fps), p95 %.2f ms\n",
                j["renderer"].get<std::string>().c_str(), enemies, ms.size(), median,
                median > 0 ? 1000.0 / median : 0.0, p95);
    if (!WriteReport(j, args.report, "render-gameplay bench")) return 1;
    if (args.window && !rs->hasGL()) {
        eng::Log::Error("render-gameplay bench: no window could be opened (is DISPLAY set?)");
        return 2;
    }
    return 0;
}

}  // namespace workloads
