#include "app/frontend.h"

#include <chrono>
#include <thread>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

#if __has_include("platform/render/render_system.h")
#include "platform/render/render_system.h"
#include "platform/render/screenshot.h"
#define CORVENTA_HAS_RENDER 1
#endif
#if __has_include("app/autoplay.h")
#include "app/autoplay.h"
#define CORVENTA_HAS_AUTOPLAY 1
#endif

namespace app {

struct FrontEnd::Impl {
    eng::World& world;
    Options opts;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    bool autoplay = false;
#ifdef CORVENTA_HAS_AUTOPLAY
    std::unique_ptr<Autopilot> pilot;
#endif
};

FrontEnd::FrontEnd(eng::World& w, const Options& o) : impl_(std::make_unique<Impl>(Impl{w, o})) {}
FrontEnd::~FrontEnd() = default;

bool FrontEnd::InstallRenderer(bool window) {
#ifdef CORVENTA_HAS_RENDER
    if (!window) {
        render::RenderSystem::Install(impl_->world);
        return true;
    }
    render::WindowOptions wo;
    wo.width = impl_->opts.width;
    wo.height = impl_->opts.height;
    wo.fullscreen = impl_->opts.fullscreen;
    wo.vsync = impl_->opts.vsync;
    wo.maxFps = impl_->opts.fpsCap;
    render::RenderSystem* rs = render::RenderSystem::Install(impl_->world, wo);
    return rs && rs->hasGL();
#else
    if (window) eng::Log::Error("this build has no renderer");
    return !window;
#endif
}

float FrontEnd::FrameDelta() {
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - impl_->last).count();
    impl_->last = now;
    return dt;
}

void FrontEnd::BeforeFrame() {
#ifdef CORVENTA_HAS_AUTOPLAY
    if (impl_->pilot) impl_->pilot->Tick();
#endif
}

void FrontEnd::AfterFrame() {
#ifdef CORVENTA_HAS_RENDER
    if (auto* rs = render::RenderSystem::Get())
        if (rs->window() && rs->window()->quitRequested()) eng::Application::Quit();
#endif
}

void FrontEnd::StartAutoplay() {
    impl_->autoplay = true;
#ifdef CORVENTA_HAS_AUTOPLAY
    impl_->pilot = std::make_unique<Autopilot>();
#else
    eng::Log::Warning("this build has no autopilot");
#endif
}

bool FrontEnd::AutoplayFinished() const {
#ifdef CORVENTA_HAS_AUTOPLAY
    if (impl_->pilot) {
        return impl_->pilot->Report().value("result", "running") != "running";
    }
#endif
    return false;
}

bool FrontEnd::SaveScreenshot(const std::string& path) {
#ifdef CORVENTA_HAS_RENDER
    if (!render::SaveScreenshot(path)) return false;
    render::ImageCheck c = render::CheckImage(path);
    if (c.blank) {
        eng::Log::Errorf("screenshot %s is blank: %s", path.c_str(), c.problem.c_str());
        return false;
    }
    eng::Log::Infof("screenshot %s: %dx%d, %d colours", path.c_str(), c.width, c.height, c.distinctColors);
    return true;
#else
    eng::Log::Error("screenshots need the renderer");
    return false;
#endif
}

void FrontEnd::FillReport(nlohmann::json& report) const {
#ifdef CORVENTA_HAS_AUTOPLAY
    if (impl_->pilot) {
        nlohmann::json r = impl_->pilot->Report();
        for (auto& [k, v] : r.items()) report[k] = v;
    }
#endif
}

}  // namespace app
