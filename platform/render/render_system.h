#pragma once
// The renderer in the frame loop. Each frame (Render phase): cameras with targetTexture draw
// into their textures, then the screen camera draws the scene (shadow map, opaque meshes batched
// by mesh near to far, the sky behind them, transparent meshes, blob shadows on low, lines,
// particles, world text), then the 2D draw list (FrameDrawList) goes on top with alpha blending
// and a scissor per ClipRect (a full-window solid overlay at its end is folded into the frame's
// shaders instead, see view_rules.h). The frame is presented at the start of the next Render
// (PresentPending), after the next simulation step: the software rasteriser draws it meanwhile.
//
// Headless (no window): BeginFrame and Render do nothing, SceneLoaded still reads the render
// settings; no GL call is ever made.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/render/window.h"

namespace render {

struct FrameStats {
    int drawCalls = 0;
    int meshInstances = 0;  // drawn this frame (after culling)
    int culled = 0;
    int triangles = 0;
    int particles = 0;
    int uiCommands = 0;
    int stateChanges = 0;   // program, texture and vertex-array binds
};

class RenderSystem : public eng::System {
public:
    // Takes the window (nullptr: headless). Needs the window's GL context current.
    explicit RenderSystem(std::unique_ptr<Window> window = nullptr);
    ~RenderSystem() override;

    // Opens a window and adds a render system to the world; falls back to headless (and sets
    // world.headless) when the window cannot open. With world.headless already set it adds a
    // headless system. Returns the system.
    static RenderSystem* Install(eng::World& world, const WindowOptions& opts = {});
    static RenderSystem* Get();  // the live one, or nullptr

    const char* Name() const override { return "render"; }
    void BeginFrame() override;
    void Render() override;
    void SceneLoaded(const std::string& scene, const nlohmann::json& settings) override;
    void SceneUnloading() override;
    // Swaps in the frame the last Render drew, if it is not on the screen yet. Render draws a
    // frame and presents it at the start of the next one (after the simulation), so the software
    // rasteriser's work overlaps the game's; the first frame is presented at once.
    void PresentPending();

    Window* window() const { return window_.get(); }
    bool hasGL() const { return window_ != nullptr; }
    const FrameStats& lastFrame() const { return stats_; }
    // Draws the current state again into the back buffer without presenting (screenshots).
    void DrawFrame();
    // Reads the back buffer after DrawFrame into top-down RGBA rows; false when headless.
    bool ReadPixels(int& w, int& h, std::vector<uint8_t>& rgba);
    // Saved after the next rendered frame, before it is presented.
    void RequestScreenshot(std::string path) { pendingShot_ = std::move(path); }

    struct Gpu;

private:
    std::unique_ptr<Window> window_;
    std::unique_ptr<Gpu> gpu_;
    FrameStats stats_;
    std::string pendingShot_;
    bool presentDue_ = false;  // the back buffer holds a drawn frame not yet swapped
};

}  // namespace render
