/*
 * Joins the world to a renderer, a frame clock and an optional autopilot, all held in Impl.
 * BeforeFrame ticks the pilot ahead of the world's frame, and AfterFrame turns a window's close
 * request into an application quit. The pilot exists only once StartAutoplay has run; until then
 * BeforeFrame and FillReport do nothing and AutoplayFinished stays false.
 */
#include "app/frontend.h"

#include <chrono>
#include <thread>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

#include "platform/render/render_system.h"
#include "platform/render/screenshot.h"
#include "app/autoplay.h"

namespace app {

struct FrontEnd::Impl {
    // Held by reference, so the world must outlive the FrontEnd; the options below are a copy.
    eng::World& world;
    Options opts;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    bool autoplay = false;
    std::unique_ptr<Autopilot> pilot;
};

FrontEnd::FrontEnd(eng::World& w, const Options& o) : impl_(std::make_unique<Impl>(Impl{w, o})) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
FrontEnd::~FrontEnd() = default;

bool FrontEnd::InstallRenderer(bool window) {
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
    // Having a render system is not enough: one without GL is reported as a failure too.
    return rs && rs->hasGL();
}

float FrontEnd::FrameDelta() {
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - impl_->last).count();
    impl_->last = now;
    return dt;
}

void FrontEnd::BeforeFrame() {
    if (impl_->pilot) impl_->pilot->Tick();
}

void FrontEnd::AfterFrame() {
    if (auto* rs = render::RenderSystem::Get())
        if (rs->window() && rs->window()->quitRequested()) eng::Application::Quit();
}

void FrontEnd::StartAutoplay() {
    impl_->autoplay = true;
    impl_->pilot = std::make_unique<Autopilot>();
}

bool FrontEnd::AutoplayFinished() const {
    if (impl_->pilot) {
        // A report with no "result" yet counts as still running.
        return impl_->pilot->Report().value("result", "running") != "running";
    }
    return false;
}

bool FrontEnd::SaveScreenshot(const std::string& path) {
    if (!render::SaveScreenshot(path)) return false;
    render::ImageCheck c = render::CheckImage(path);
    // Writing the file can succeed with nothing drawn in it, so the saved image is checked as
    // well. A blank one makes the call fail, but the file is not removed here.
    if (c.blank) {
        eng::Log::Errorf("screenshot %s is blank: %s", path.c_str(), c.problem.c_str());
        return false;
    }
    eng::Log::Infof("screenshot %s: %dx%d, %d colours", path.c_str(), c.width, c.height, c.distinctColors);
    return true;
}

void FrontEnd::FillReport(nlohmann::json& report) const {
    if (impl_->pilot) {
        nlohmann::json r = impl_->pilot->Report();
        // The pilot's entries replace those of the same name already in the report.
        for (auto& [k, v] : r.items()) report[k] = v;
    }
}

}  // namespace app
