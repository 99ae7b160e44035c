// "render": the sample scene drawn at 1280x720, timing whole frames (simulation, draw, present).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/workloads/waves_layout.h"
#include "bench/workloads/workloads.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "platform/render/register.h"
#include "platform/render/render_system.h"
#include "platform/render/sample_scene.h"
#include "platform/render/window.h"

namespace workloads {

// Sets up a world with the render system and the sample scene, then advances it by a fixed 1/60 s
// per frame and keeps the wall time of each step once the warm-up is over. The samples become the
// median, p95 and mean, which go to the JSON report and a one-line summary. Returns 0 on success,
// 1 when the report cannot be written and 2 when a window was asked for but there is no GL.
int RunRenderBench(const BenchArgs& args) {
    render::RegisterRenderTypes();
    const int frames = std::max(1, args.frames);
    // Warm-up frames are run on top of the requested ones: 300 gives 30 + 300 steps, 10 gives 10 +
    // 10.
    const int warmup = std::min(30, frames);

    eng::World world;
    world.headless = !args.window;
    render::WindowOptions opts;
    opts.title = "Corventa render bench";
    opts.width = 1280;
    opts.height = 720;
    opts.vsync = false;  // measure the renderer, not the display
    opts.resizable = false;
    render::RenderSystem* rs = render::RenderSystem::Install(world, opts);
    render::SampleScene scene = render::BuildSampleScene(world);
    auto* burst = scene.effect->GetComponent<render::ParticleBurst>();
    auto* mapCam = scene.mapCamera->GetComponent<render::Camera>();

    std::vector<double> ms;
    ms.reserve(size_t(frames));
    render::FrameStats last;
    using clock = std::chrono::steady_clock;
    for (int f = 0; f < warmup + frames; ++f) {
        // Replays at frames 0, 45, 90 and so on, counted from the start of the warm-up.
        if (f % 45 == 0) burst->Play();
        // Orbit the camera a little so culling and shadows see a moving view.
        float a = float(f) * 0.004f;
        scene.camera->transform()->setPosition({std::sin(a) * 9.f, 5.5f, -std::cos(a) * 9.f});
        scene.camera->transform()->LookAt({0, 1.5f, 14});
        render::FillSampleHud(f, render::Window::ScreenWidth(), render::Window::ScreenHeight(), mapCam->textureId());
        // The clock starts after the camera and HUD updates, so their direct cost is left out of
        // the sample.
        auto t0 = clock::now();
        world.Step(1.f / 60.f);
        auto t1 = clock::now();
        if (f >= warmup) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        last = rs->lastFrame();
        // Quitting during the warm-up leaves ms empty; the figures below then come out as 0.
        if (rs->window() && rs->window()->quitRequested()) break;
    }

    double sum = 0;
    for (double v : ms) sum += v;
    double mean = ms.empty() ? 0 : sum / double(ms.size());
    // Percentile sorts its own copy. With 300 samples, p95 is index 284 (0.95 * 299 + 0.5,
    // truncated).
    double median = Percentile(ms, 0.5), p95 = Percentile(ms, 0.95);

    nlohmann::json j;
    j["bench"] = "render";
    j["window"] = rs->hasGL();
    j["renderer"] = rs->window() ? rs->window()->glRenderer() : std::string("headless");
    j["width"] = render::Window::ScreenWidth();
    j["height"] = render::Window::ScreenHeight();
    j["frames"] = ms.size();
    j["mesh_renderers"] = render::MeshRenderer::active().size();
    j["humanoids"] = scene.humanoids;
    j["median_ms"] = median;
    j["p95_ms"] = p95;
    j["mean_ms"] = mean;
    j["fps_median"] = median > 0 ? 1000.0 / median : 0.0;
    j["fps_mean"] = mean > 0 ? 1000.0 / mean : 0.0;
    // These three counts describe the last frame run, not an average.
    j["draw_calls"] = last.drawCalls;
    j["instances_drawn"] = last.meshInstances;
    j["triangles"] = last.triangles;

    std::printf("render: %s, %zu frames, median %.2f ms (%.1f fps), p95 %.2f ms, %d draw calls, %d instances\n",
                rs->hasGL() ? j["renderer"].get<std::string>().c_str() : "headless", ms.size(), median,
                median > 0 ? 1000.0 / median : 0.0, p95, last.drawCalls, last.meshInstances);
    if (!WriteReport(j, args.report, "render bench")) return 1;
    // Checked after the report is written, so a headless fallback still leaves its figures behind.
    if (args.window && !rs->hasGL()) {
        eng::Log::Error("render bench: no window could be opened (is DISPLAY set?)");
        return 2;
    }
    return 0;
}

}  // namespace workloads
