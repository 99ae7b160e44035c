#include "app/app.h"

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include <filesystem>

#include "app/frontend.h"
#include "app/options.h"
#include "app/register_all.h"
#include "app/scenario.h"
#include "bench/workloads/workloads.h"
#include "platform/animation/animator.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/world.h"

namespace app {

void RegisterUiScenarioSteps();  // scenario_ui.cpp

using json = nlohmann::json;

namespace {

long CurrentRssKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool WriteReport(const std::string& path, const json& j) {
    if (path.empty()) return true;
    if (path == "-") {
        std::cout << j.dump(2) << std::endl;
        return true;
    }
    std::ofstream f(path);
    if (!f) {
        std::fprintf(stderr, "error: cannot write report %s\n", path.c_str());
        return false;
    }
    f << j.dump(2) << "\n";
    return true;
}

int RunBench(const Options& o) {
    workloads::BenchArgs a;
    a.name = o.bench;
    a.report = o.report;
    a.window = !o.headless;
    if (o.frames) a.frames = *o.frames;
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

}  // namespace

int Main(int argc, char** argv) {
    std::string err;
    auto parsed = ParseOptions(argc, argv, err);
    if (!parsed) {
        std::fprintf(stderr, "corventa: %s\n", err.c_str());
        return 2;
    }
    Options o = *parsed;
    if (o.help) {
        std::fputs(HelpText(), stdout);
        return 0;
    }
    if (!o.contentDir.empty()) eng::Content::SetDir(o.contentDir);
    if (!o.dataDir.empty()) eng::StoredSettings::SetDataDir(o.dataDir);
    eng::Log::SetVerbose(o.verbose);
    eng::Log::OpenFile(eng::StoredSettings::DataDir() + "/corventa.log");
    // Scenarios assert on log lines; keep them in memory only then.
    eng::Log::SetCapture(!o.scenario.empty());
    eng::Random::Seed(o.seed);
    RegisterAllTypes();

    if (o.checkContent) {
        auto errors = eng::SceneLoader::CheckContent();
        // Animator controllers are the animation module's format; check them here too, also the
        // ones no prefab names yet.
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(eng::Content::Path("animators"), ec)) {
            if (e.path().extension() != ".json") continue;
            try {
                anim::AnimatorController::Load(e.path().stem().string());
            } catch (const std::exception& ex) {
                errors.push_back(ex.what());
            }
        }
        for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::printf("%s: %zu problem(s)\n", eng::Content::Dir().c_str(), errors.size());
        return errors.empty() ? 0 : 1;
    }
    if (!o.bench.empty()) return RunBench(o);

    bool window = !o.headless && !o.dumpTree;
    if (!o.screenshot.empty()) window = true;
    eng::Application::SetHeadless(!window);

    eng::World world;
    world.headless = !window;
    FrontEnd fe(world, o);
    InstallAllSystems(world);
    if (!fe.InstallRenderer(window)) {
        std::fprintf(stderr, "corventa: could not open a window (try --headless)\n");
        return 1;
    }

    std::string scene = o.scene.empty() ? "0" : o.scene;
    if (!world.LoadSceneNow(scene)) {
        std::fprintf(stderr, "corventa: scene \"%s\" failed to load (see the error above)\n", scene.c_str());
        return 1;
    }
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

    if (o.autoplay) fe.StartAutoplay();
    auto stepFrame = [&]() {
        float dt = fixedStep;
        if (window) dt = fe.FrameDelta();
        fe.BeforeFrame();
        world.Step(dt);
        fe.AfterFrame();
        ++frames;
    };

    int exitCode = 0;
    if (!o.scenario.empty()) {
        RegisterUiScenarioSteps();
        Scenario sc;
        if (!sc.Load(o.scenario, err)) {
            std::fprintf(stderr, "corventa: %s\n", err.c_str());
            return 2;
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
    } else {
        int screenshotFrames = o.frames.value_or(30);
        double nextSample = 0;
        while (!eng::Application::quitRequested()) {
            if (o.frames && frames >= uint64_t(*o.frames)) break;
            if (!o.screenshot.empty() && frames >= uint64_t(screenshotFrames)) break;
            if (o.seconds && eng::Time::timeAsDouble() >= *o.seconds) break;
            if (o.autoplay && !o.soak && fe.AutoplayFinished() && !window) break;
            if (o.soak && eng::Time::timeAsDouble() >= nextSample) {
                report["memorySamplesKiB"].push_back(CurrentRssKiB());
                report["liveObjectSamples"].push_back(eng::ObjectTable::LiveCount());
                report["routineSamples"].push_back(world.RoutineCount());
                nextSample += 60.0;
            }
            // Headless runs with neither limit stop after one game minute rather than never.
            if (!window && !o.frames && !o.seconds && !o.autoplay && frames >= 3600) break;
            stepFrame();
        }
        if (!o.screenshot.empty()) {
            if (!fe.SaveScreenshot(o.screenshot)) exitCode = 1;
        }
    }

    double cpu = CpuSeconds() - cpu0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    report["scene"] = world.sceneName();
    report["frames"] = frames;
    report["gameSeconds"] = eng::Time::timeAsDouble();
    report["realSeconds"] = wall;
    report["cpuSeconds"] = cpu;
    report["seed"] = o.seed;
    if (!report.contains("result")) report["result"] = "running";
    fe.FillReport(report);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    report["peakMemoryKiB"] = ru.ru_maxrss;
    report["warnings"] = eng::Log::Warnings();
    report["errors"] = eng::Log::Errors();
    if (!WriteReport(o.report, report) && exitCode == 0) exitCode = 1;
    return exitCode;
}

}  // namespace app
