#pragma once
// What the executable adds around the world: the window, the autopilot, the level result and
// screenshots. Each piece is used only when its module exists and the options ask for it.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/options.h"

namespace eng { class World; }

namespace app {

class FrontEnd {
public:
    FrontEnd(eng::World& w, const Options& o);
    ~FrontEnd();
    // Adds the renderer: with a window when asked, else a headless one. False when the window
    // was wanted and could not open.
    bool InstallRenderer(bool window);
    // Seconds since the last frame in the window (clamped), honouring the frame-rate cap.
    float FrameDelta();
    void BeforeFrame();
    void AfterFrame();
    void StartAutoplay();
    bool AutoplayFinished() const;
    bool SaveScreenshot(const std::string& path);
    // Adds the level's result and the autopilot's figures.
    void FillReport(nlohmann::json& report) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace app
