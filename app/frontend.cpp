#include "app/frontend.h"

#include <chrono>
#include <thread>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace app {

struct FrontEnd::Impl {
    eng::World& world;
    Options opts;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    bool autoplay = false;
};

FrontEnd::FrontEnd(eng::World& w, const Options& o) : impl_(std::make_unique<Impl>(Impl{w, o})) {}
FrontEnd::~FrontEnd() = default;

bool FrontEnd::OpenWindow() {
    eng::Log::Error("this build has no window support yet");
    return false;
}

float FrontEnd::FrameDelta() {
    auto now = std::chrono::steady_clock::now();
    if (impl_->opts.fpsCap > 0) {
        auto minFrame = std::chrono::duration<double>(1.0 / impl_->opts.fpsCap);
        if (now - impl_->last < minFrame) {
            std::this_thread::sleep_for(minFrame - (now - impl_->last));
            now = std::chrono::steady_clock::now();
        }
    }
    float dt = std::chrono::duration<float>(now - impl_->last).count();
    impl_->last = now;
    return dt;
}

void FrontEnd::BeforeFrame() {}
void FrontEnd::AfterFrame() {}
void FrontEnd::StartAutoplay() { impl_->autoplay = true; }
bool FrontEnd::AutoplayFinished() const { return false; }
bool FrontEnd::SaveScreenshot(const std::string& path) {
    eng::Log::Error("screenshots need the renderer");
    return false;
}
void FrontEnd::FillReport(nlohmann::json& report) const {}

}  // namespace app
