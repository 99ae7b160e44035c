#include "app/app.h"

#include "hud/controls_page.h"

#include <sys/resource.h>
#include <time.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include <filesystem>

#include "app/content_check.h"
#include "app/desktop_keys.h"
#include "app/desktop_session.h"
#include "app/frontend.h"
#include "app/monkey.h"
#include "app/options.h"
#include "app/register_all.h"
#include "app/scenario.h"
#include "app/soak.h"
#include "app/state_hash.h"
#include "bench/workloads/workloads.h"
#include "core/game_controller.h"
#include "core/globals.h"
#include "core/level_data.h"
#include "core/player_profile.h"
#include "inventory/inventory_detail.h"
#include "platform/animation/animator.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/user_dirs.h"
#include "platform/engine/startup_clock.h"
#include "platform/engine/world.h"
#include "platform/render/render_settings.h"

namespace app {

void RegisterUiScenarioSteps();  // scenario_ui.cpp
void RegisterKeyScenarioSteps();  // scenario_keys.cpp
void ApplyStartOptions(const Options& o);  // options_apply.cpp
void ApplyCatalogueOptions(const Options& o);  // app_crosspromo.cpp

using json = nlohmann::json;

namespace {

constexpr uint64_t kHashEvery = 600;           // frames between state hashes (10 s of game time)
constexpr int kMonkeyEventsPerFrame = 50;
constexpr uint64_t kStillFramesToEnd = 600;    // headless: 10 s of frames with the clock stopped
constexpr double kDefaultRealSeconds = 600;    // headless: real-time limit without --max-real-seconds

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool WriteReport(const std::string& path, const json& j) {
    if (path.empty()) return true;
    if (path == "-") {
        std::cout << j.dump(2) << std::endl;
        if (!std::cout) {
            std::fprintf(stderr, "corventa: cannot write the report to standard output\n");
            return false;
        }
        return true;
    }
    std::ofstream f(path);
    if (f) f << j.dump(2) << "\n";
    // The data reach the file only at the flush: a full disk (/dev/full) fails there.
    if (f) f.flush();
    if (f) f.close();
    if (!f) {
        std::fprintf(stderr, "corventa: cannot write the report %s (%s)\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

int RunBench(const Options& o) {
    workloads::BenchArgs a;
    a.name = o.bench;
    a.report = o.report;
    a.window = !o.headless;
    if (o.frames) a.frames = *o.frames;
    a.preset = o.preset;
    a.screenshot = o.screenshot;
    auto suffix = [&](const char* prefix) -> int {
        std::string p = prefix;
        if (o.bench.rfind(p, 0) != 0) return -1;
        try {
            return std::stoi(o.bench.substr(p.size()));
        } catch (...) {
            return -1;
        }
    };
    if (int n = suffix("waves-"); n > 0) return workloads::RunWavesBench(n, a);
    if (int n = suffix("soldiers-"); n > 0) return workloads::RunSoldiersBench(n, a);
    if (int n = suffix("zombies-"); n > 0) return workloads::RunZombiesBench(n, a);
    if (o.bench == "render") return workloads::RunRenderBench(a);
    if (o.bench == "render-gameplay") return workloads::RunGameplayRenderBench(a);
    std::fprintf(stderr, "error: unknown benchmark \"%s\" (waves-N, soldiers-N, zombies-N, render, render-gameplay)\n", o.bench.c_str());
    return 2;
}

// The campaign level Gameplay plays: --level, else the level the player selected, else 1.
bool SelectLevel(const Options& o) {
    // The count alone: building the campaign reads every layout, which the level reads itself.
    int count = Corventa::Campaign::LevelCount();
    if (o.level) {
        if (*o.level > count) {
            std::fprintf(stderr, "corventa: --level %d is not in the campaign (levels 1..%d)\n", *o.level, count);
            return false;
        }
        Globals::currentLevelNumber = *o.level;
        return true;
    }
    if (auto* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager")) {
        int selected = profile->SelectedLevel();
        if (selected >= 1 && selected <= count) Globals::currentLevelNumber = selected;
    }
    return true;
}

int CheckContent(const Options&) {
    auto errors = CheckContentProblems();
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::printf("%s: %zu problem(s)\n", eng::Content::Dir().c_str(), errors.size());
    return errors.empty() ? 0 : 1;
}

int Help(const Options&) {
    std::fputs(HelpText(), stdout);
    return 0;
}

int Version(const Options&) {
    std::printf("corventa %s\n", kVersion);
    return 0;
}

// Why a run loop stopped, for the report.
struct RunEnd {
    bool done = false;
    std::string reason;
    void Set(std::string r) {
        done = true;
        reason = std::move(r);
    }
};

// The window, headless runs, scenarios, screenshots and tree dumps: everything that runs a world.
int RunWorld(const Options& o) {
    std::string err;
    const bool wantsWindow = (!o.headless && !o.dumpTree) || !o.screenshot.empty();
    if (wantsWindow && !DisplayAvailable(err)) {
        std::fprintf(stderr, "corventa: %s\n", err.c_str());
        return 1;
    }
    InstallQuitSignals();
    if (!eng::StoredSettings::LockDataDir(err)) {
        std::fprintf(stderr, "corventa: %s; already running, so this copy stops (exit 3)\n", err.c_str());
        return 3;
    }
    eng::StartupClock::Mark("data folder locked");
    bool window = !o.headless && !o.dumpTree;
    if (!o.screenshot.empty()) window = true;
    eng::Application::SetHeadless(!window);

    eng::World world;
    world.headless = !window;
    FrontEnd fe(world, o);
    InstallAllSystems(world);
    eng::StartupClock::Mark("systems installed");
    if (!fe.InstallRenderer(window)) {
        std::fprintf(stderr, "corventa: could not open a window (try --headless)\n");
        return 1;
    }
    eng::StartupClock::Mark("renderer ready");
    ApplyStartOptions(o);
    if (window && o.monkeyEvents == 0) DesktopKeys::Install(world);  // F3 frame rate, F12 screenshot
    // A player at the window meets the controls page over the first briefing.
    ControlsPage::showOnFirstStart = window && !o.autoplay && o.scenario.empty() && o.monkeyEvents == 0 &&
                                     o.screenshot.empty() && o.bench.empty();

    if (!SelectLevel(o)) return 2;
    eng::StartupClock::Mark("level selected");
    std::string scene = o.scene.empty() ? "0" : o.scene;
    if (!world.LoadSceneNow(scene)) {
        std::fprintf(stderr, "corventa: scene \"%s\" failed to load (see the error above)\n", scene.c_str());
        return 1;
    }
    eng::StartupClock::Mark("first scene loaded");
    if (o.dumpTree) {
        std::function<void(eng::Transform*)> print = [&](eng::Transform* t) {
            std::printf("%s\n", t->Path().c_str());
            for (eng::Transform* c : t->children()) print(c);
        };
        for (eng::GameObject* r : world.roots()) print(r->transform());
        return 0;
    }

    const float fixedStep = 1.f / 60.f;
    double cpu0 = CpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    uint64_t frames = 0;
    json report = json::object();
    json hashes = json::array();
    std::unique_ptr<Monkey> monkey;
    if (o.monkeyEvents > 0) monkey = std::make_unique<Monkey>(o.seed);

    if (o.autoplay) fe.StartAutoplay();
    // A scenario counts its time in fixed steps, in a window (a picture run) as headless.
    const bool realTime = window && o.scenario.empty();
    // A scenario with --screenshot and --frames N takes the picture at frame N and goes on.
    bool shotTaken = false, shotFailed = false;
    uint64_t shotFrame = 0;
    auto takeShot = [&] {
        shotTaken = true;
        shotFrame = frames;
        shotFailed = !fe.SaveScreenshot(o.screenshot);
    };
    auto stepFrame = [&]() {
        float dt = fixedStep;
        if (realTime) dt = fe.FrameDelta();
        if (monkey) monkey->Send(kMonkeyEventsPerFrame);
        fe.BeforeFrame();
        world.Step(dt);
        fe.AfterFrame();
        if (++frames == 1) {
            report["startupToFirstFrameMs"] = eng::StartupClock::SinceStartMs();
            eng::StartupClock::Mark("first frame");
            for (auto& [phase, ms] : eng::StartupClock::Marks())
                report["startupPhasesMs"].push_back(json{{"phase", phase}, {"ms", ms}});
        }
        if (!window && frames % kHashEvery == 0) {
            std::string h = HashText(StateHash(world));
            hashes.push_back(json{{"frame", frames}, {"hash", h}});
            eng::Log::Infof("state hash at frame %llu: %s", static_cast<unsigned long long>(frames), h.c_str());
        }
        if (!o.scenario.empty() && !o.screenshot.empty() && o.frames && !shotTaken && frames == uint64_t(*o.frames))
            takeShot();
    };
    // The soak runs an hour of game clock under sanitizers: no default limit there.
    const double realLimit = o.maxRealSeconds.value_or(o.soak ? 1e9 : kDefaultRealSeconds);
    auto realSeconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(); };

    int exitCode = 0;
    RunEnd end;
    if (!o.scenario.empty()) {
        RegisterUiScenarioSteps();
        RegisterKeyScenarioSteps();
        Scenario sc;
        if (!sc.Load(o.scenario, err)) {
            std::fprintf(stderr, "corventa: %s\n", err.c_str());
            return 1;
        }
        ScenarioContext ctx;
        ctx.world = &world;
        ctx.frameStep = fixedStep;
        ctx.report = &report;
        ctx.stepFrame = stepFrame;
        err = sc.Run(ctx);
        if (!err.empty()) {
            std::fprintf(stderr, "scenario failed: %s\n", err.c_str());
            report["scenarioError"] = err;
            exitCode = 1;
        } else {
            report["scenario"] = "passed";
        }
        // A scenario may set the scene up for a picture: --screenshot saves the last frame (also
        // of a failed run, to see why), unless --frames asked for an earlier one.
        if (!o.screenshot.empty() && !shotTaken) takeShot();
        if (shotFailed) exitCode = 1;
        if (shotTaken) report["screenshotFrame"] = shotFrame;
        end.Set("scenario finished");
    } else {
        int screenshotFrames = o.frames.value_or(30);
        double nextSample = 0;
        SoakMeter soak;
        double lastGameTime = -1;
        uint64_t stillFrames = 0;
        while (!end.done) {
            if (QuitSignalled()) {
                end.Set(QuitSignal() == SIGTERM ? "quit (SIGTERM)" : "quit (SIGINT)");
                break;
            }
            if (eng::Application::quitRequested()) {
                if (!monkey) { end.Set("quit"); break; }
                eng::Application::ResetQuit();  // the monkey pressed Quit: keep going
            }
            if (o.frames && frames >= uint64_t(*o.frames)) { end.Set("frames"); break; }
            if (!o.screenshot.empty() && frames >= uint64_t(screenshotFrames)) { end.Set("screenshot"); break; }
            if (o.seconds && eng::Time::timeAsDouble() >= *o.seconds) { end.Set("seconds"); break; }
            if (monkey && monkey->sent() >= o.monkeyEvents) { end.Set("monkey events sent"); break; }
            if (o.autoplay && !o.soak && fe.AutoplayFinished() && !window) { end.Set("autoplay finished"); break; }
            if (!window) {
                // The level has ended (an end panel stops the game clock) and nothing more can
                // happen without a player: a headless run would otherwise never end.
                double t = eng::Time::timeAsDouble();
                stillFrames = t == lastGameTime ? stillFrames + 1 : 0;
                lastGameTime = t;
                // A frame count always ends by itself: it is kept as asked.
                if (!o.autoplay && !monkey && !o.frames && stillFrames >= kStillFramesToEnd) {
                    end.Set("level ended: the game clock stopped and nothing more happens without input");
                    break;
                }
                if (realSeconds() >= realLimit) { end.Set("real-time limit"); break; }
            }
            if (o.soak && eng::Time::timeAsDouble() >= nextSample) {
                soak.Sample(eng::Time::timeAsDouble(), eng::ObjectTable::LiveCount(), world.RoutineCount());
                nextSample += 60.0;
            }
            // Headless runs with neither limit stop after one game minute rather than never.
            if (!window && !o.frames && !o.seconds && !o.autoplay && !monkey && frames >= 3600) {
                end.Set("one game minute (no limit given)");
                break;
            }
            stepFrame();
        }
        if (o.soak) soak.Fill(report);
        if (!o.screenshot.empty()) {
            if (!fe.SaveScreenshot(o.screenshot)) exitCode = 1;
        }
    }

    double cpu = CpuSeconds() - cpu0;
    report["scene"] = world.sceneName();
    report["frames"] = frames;
    report["gameSeconds"] = eng::Time::timeAsDouble();
    report["realSeconds"] = realSeconds();
    report["cpuSeconds"] = cpu;
    report["seed"] = o.seed;
    report["endReason"] = end.reason;
    report["stateHashes"] = hashes;
    report["stateHash"] = HashText(StateHash(world));
    if (monkey) report["monkeyEvents"] = monkey->sent();
    if (!report.contains("result")) report["result"] = "running";
    fe.FillReport(report);
    if (auto* hub = Corventa::GameController::Instance(); hub && hub->levelData) {
        report["level"] = {{"number", hub->level}, {"name", hub->levelData->name},
                           {"kind", eng::EnumName(hub->levelData->kind)}};
        json kinds = json::array();
        for (auto k : hub->completedMissions) kinds.push_back(eng::EnumName(k));
        report["missionsCompleted"] = kinds;
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    report["peakMemoryKiB"] = ru.ru_maxrss;
    report["warnings"] = eng::Log::Warnings();
    report["errors"] = eng::Log::Errors();
    if (!WriteReport(o.report, report) && exitCode == 0) exitCode = 1;
    return exitCode;
}

int Bench(const Options& o) { return RunBench(o); }

// The modes, first match wins; the last one always matches.
struct Mode {
    bool (*wanted)(const Options&);
    int (*run)(const Options&);
};
constexpr Mode kModes[] = {
    {[](const Options& o) { return o.help; }, Help},
    {[](const Options& o) { return o.version; }, Version},
    {[](const Options& o) { return o.checkContent; }, CheckContent},
    {[](const Options& o) { return !o.bench.empty(); }, Bench},
    {[](const Options&) { return true; }, RunWorld},
};

}  // namespace

int Main(int argc, char** argv) {
    std::string err;
    auto parsed = ParseOptions(argc, argv, err);
    if (!parsed) {
        std::fprintf(stderr, "corventa: %s\n", err.c_str());
        return 2;
    }
    const Options& o = *parsed;
    if (!o.preset.empty()) render::SetQualityLevel(o.preset == "low" ? 0 : o.preset == "medium" ? 1 : 2);
    if (!o.help && !o.version) {
        if (!o.contentDir.empty()) eng::Content::SetDir(o.contentDir);
        if (!o.dataDir.empty()) eng::StoredSettings::SetDataDir(o.dataDir);
        eng::Log::SetVerbose(o.verbose);
        // Files an earlier version kept in the data folder go to their own folders first, so
        // the log opens where it now lives; what the move did is logged once the file is open.
        const eng::OldFilesReport moved = eng::UserDirs::MoveOldFiles();
        eng::Log::OpenFile(eng::UserDirs::Path(eng::UserDir::State, "corventa.log"));
        for (const auto& line : moved.lines) eng::Log::Write(line.level, line.text);
        // Scenarios assert on log lines; keep them in memory only then.
        eng::Log::SetCapture(!o.scenario.empty());
        eng::Random::Seed(o.seed);
        RegisterAllTypes();
        ApplyCatalogueOptions(o);
        eng::StartupClock::Mark("options, log and types");
    }
    int code = 0;
    for (const Mode& m : kModes) {
        if (!m.wanted(o)) continue;
        code = m.run(o);
        break;
    }
    // A clean exit: the store folded into one file, backed up, closed.
    if (!o.help && !o.version) eng::StoredSettings::Shutdown();
    eng::Log::OpenFile("");
    return code;
}

}  // namespace app
