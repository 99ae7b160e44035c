// "render-gameplay": the Gameplay scene's fight at 1280x720, timing whole frames (simulation,
// draw, present) in a real window. The briefing is closed through its own start button's action,
// ten soldiers stand in a loose arc in front of the player and fight him, and the player cannot
// be hurt, so the level never stops; the HUD and the mini map are on. Only fight frames count
// (briefing gone, level not paused, the clock running).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/register_all.h"
#include "bench/workloads/waves_layout.h"
#include "bench/workloads/workloads.h"
#include "core/game_controller.h"
#include "hud/rfps_ui_controller.h"
#include "hud/start_message.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "player/fps_player.h"

namespace workloads {

namespace {

// The graphics preset's quality level ("" is the default, medium).
int PresetLevel(const std::string& preset) {
    if (preset == "low") return 0;
    if (preset == "high") return 2;
    return 1;
}

// CPU time of every thread of the process (the software renderer's workers too), in ms.
double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

}  // namespace

int RunGameplayRenderBench(const BenchArgs& args) {
    using namespace Corventa;
    app::RegisterAllTypes();
    eng::Log::SetFileLevel(eng::LogLevel::Warning);
    eng::Random::Seed(42);
    const int frames = std::max(1, args.frames);
    const int warmup = 60;  // fight frames dropped before the count

    const std::string preset = args.preset.empty() ? "medium" : args.preset;
    render::SetQualityLevel(PresetLevel(preset));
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
    std::vector<eng::Ref<eng::GameObject>> soldiers;
    for (int i = 0; prefab && i < 10; ++i) {
        eng::Vec3 p = origin + fwd * (14.f + 2.f * float(i % 3)) + right * (float(i) - 4.5f) * 2.5f;
        if (eng::GameObject* go = world.Instantiate(*prefab, p, eng::Quat::LookRotation(-fwd))) {
            soldiers.emplace_back(go);
            ++enemies;
        }
    }

    auto fighting = [&]() {
        GameController* hub = GameController::Instance();
        if (!hub || hub->IsPaused || eng::Time::timeScale() <= 0.f) return false;
        RFPSUIController* hud = hub->uiController.get();
        UI::StartMessage* brief = hud ? hud->startMessage.get() : nullptr;
        return !brief || !brief->gameObject()->activeInHierarchy();
    };

    std::vector<double> ms;
    ms.reserve(size_t(frames));
    double draws = 0, tris = 0, changes = 0, cpu = 0;
    int maxDraws = 0, fightFrames = 0, skipped = 0, briefingPressed = 0;
    using clock = std::chrono::steady_clock;
    // Long enough for the briefing to slide in and out, then the counted fight.
    const int limit = warmup + frames + 1200;
    for (int f = 0; f < limit && int(ms.size()) < frames; ++f) {
        GameController* hub = GameController::Instance();
        if (FPSPlayer* p = hub ? hub->fpsPlayer.get() : nullptr) p->invulnerable = true;
        if (RFPSUIController* hud = hub ? hub->uiController.get() : nullptr) {
            UI::StartMessage* brief = hud->startMessage.get();
            // The start button, pressed once the briefing has been up for a second.
            if (brief && brief->gameObject()->activeInHierarchy() && f == 60 + briefingPressed * 120) {
                brief->StartMission();
                ++briefingPressed;
            }
        }
        const bool fight = fighting();
        const double c0 = ProcessCpuMs();
        auto t0 = clock::now();
        world.Step(1.f / 60.f);
        auto t1 = clock::now();
        const double c1 = ProcessCpuMs();
        if (rs->window() && rs->window()->quitRequested()) break;
        if (!fight) {
            ++skipped;
            continue;
        }
        if (++fightFrames <= warmup) continue;
        // A picture of the fight a second into the count (saved after the next frame is drawn).
        if (!args.screenshot.empty() && ms.size() == 60) rs->RequestScreenshot(args.screenshot);
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        cpu += c1 - c0;
        const render::FrameStats& st = rs->lastFrame();
        draws += st.drawCalls;
        tris += st.triangles;
        changes += st.stateChanges;
        maxDraws = std::max(maxDraws, st.drawCalls);
    }
    const double n = std::max<double>(1, double(ms.size()));
    double median = Percentile(ms, 0.5), p95 = Percentile(ms, 0.95);
    int alive = 0;
    for (auto& r : soldiers) alive += r.get() && r->activeInHierarchy() ? 1 : 0;
    nlohmann::json j;
    j["bench"] = "render-gameplay";
    j["preset"] = preset;
    j["window"] = rs->hasGL();
    j["renderer"] = rs->window() ? rs->window()->glRenderer() : std::string("headless");
    j["width"] = render::Window::ScreenWidth();
    j["height"] = render::Window::ScreenHeight();
    j["enemies"] = enemies;
    j["enemies_alive_at_end"] = alive;
    j["fight_frames"] = ms.size();
    j["frames_not_fighting"] = skipped;
    j["median_ms"] = median;
    j["p95_ms"] = p95;
    j["max_ms"] = ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
    j["fps_median"] = median > 0 ? 1000.0 / median : 0.0;
    j["draw_calls_mean"] = draws / n;
    j["draw_calls_max"] = maxDraws;
    j["triangles_mean"] = tris / n;
    j["state_changes_mean"] = changes / n;
    j["cpu_ms_mean"] = cpu / n;  // all threads: the game's and the software renderer's
    std::printf("render-gameplay (%s): %s, %d enemies (%d alive at the end), %zu fight frames, median %.2f ms "
                "(%.1f fps), p95 %.2f ms, max %.2f ms; per frame %.0f draw calls, %.0f triangles, %.0f state changes, "
                "%.2f ms of CPU (all threads)\n",
                preset.c_str(), j["renderer"].get<std::string>().c_str(), enemies, alive, ms.size(), median,
                median > 0 ? 1000.0 / median : 0.0, p95, j["max_ms"].get<double>(), draws / n, tris / n, changes / n,
                cpu / n);
    if (!WriteReport(j, args.report, "render-gameplay bench")) return 1;
    if (args.window && !rs->hasGL()) {
        eng::Log::Error("render-gameplay bench: no window could be opened (is DISPLAY set?)");
        return 2;
    }
    if (ms.empty()) {
        eng::Log::Error("render-gameplay bench: the fight never started (the briefing did not close)");
        return 1;
    }
    return 0;
}

}  // namespace workloads
