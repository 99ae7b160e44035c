// Scenario steps that act through the keyboard and the mouse as real input events: in a window
// they are pushed into SDL's queue and arrive the way the player's do (the window polls them and
// hands them to the input listeners); headless they go straight to the input module.
#include <SDL.h>

#include "app/scenario.h"
#include "platform/input/input.h"
#include "platform/render/window.h"

namespace app {

using json = nlohmann::json;

namespace {
void Send(SDL_Event& e) {
    if (render::Window::Get()) SDL_PushEvent(&e);
    else input::Input::HandleEvent(e);
}

uint32_t WindowId() {
    render::Window* w = render::Window::Get();
    return w && w->sdlWindow() ? SDL_GetWindowID(w->sdlWindow()) : 0;
}

void KeyEvent(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = WindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    Send(e);
}

// Frames for a pushed event to be polled (end of one frame) and seen (the start of the next).
constexpr int kFramesToArrive = 2;

std::string CheckFrames(const json& s) {
    if (s.contains("frames") && (!s["frames"].is_number_integer() || s["frames"].get<long>() < 1 ||
                                 s["frames"].get<long>() > 3600))
        return "\"frames\" takes a whole number from 1 to 3600";
    return "";
}
}  // namespace

void RegisterKeyScenarioSteps() {
    // {"key": name}: press and release a key by its SDL name; with "down" only press or release.
    Scenario::RegisterStep("key", [](const json& s, ScenarioContext& ctx) -> std::string {
        SDL_Scancode sc = SDL_GetScancodeFromName(s["key"].get<std::string>().c_str());
        auto frames = [&] { for (int i = 0; i < kFramesToArrive; ++i) ctx.stepFrame(); };
        if (s.contains("down")) {
            KeyEvent(sc, s["down"].get<bool>());
            frames();
            return "";
        }
        KeyEvent(sc, true);
        frames();
        KeyEvent(sc, false);
        frames();
        return "";
    }, {"down"}, [](const json& s) -> std::string {
        if (!s["key"].is_string() || SDL_GetScancodeFromName(s["key"].get<std::string>().c_str()) == SDL_SCANCODE_UNKNOWN)
            return "\"key\" takes an SDL key name such as \"F\", \"Space\" or \"Escape\"";
        if (s.contains("down") && !s["down"].is_boolean()) return "\"down\" takes true or false";
        return "";
    });
    // {"mouse_motion": [dx, dy]}: the mouse moved by that many pixels (y up) with no button held,
    // spread over "frames".
    Scenario::RegisterStep("mouse_motion", [](const json& s, ScenarioContext& ctx) -> std::string {
        const int n = s.value("frames", 1);
        const float dx = s["mouse_motion"][0].get<float>(), dy = s["mouse_motion"][1].get<float>();
        eng::Vec2 size = input::Input::windowSize();
        int sentX = 0, sentY = 0;
        for (int k = 1; k <= n; ++k) {
            const int toX = int(dx * float(k) / float(n)), toY = int(dy * float(k) / float(n));
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = WindowId();
            e.motion.x = int(size.x > 0 ? size.x / 2 : 640);
            e.motion.y = int(size.y > 0 ? size.y / 2 : 360);
            e.motion.xrel = toX - sentX;
            e.motion.yrel = -(toY - sentY);  // SDL's y grows downwards
            sentX = toX;
            sentY = toY;
            Send(e);
            ctx.stepFrame();
        }
        for (int i = 0; i < kFramesToArrive; ++i) ctx.stepFrame();
        return "";
    }, {"frames"}, [](const json& s) -> std::string {
        const json& d = s["mouse_motion"];
        if (!d.is_array() || d.size() != 2 || !d[0].is_number() || !d[1].is_number())
            return "\"mouse_motion\" takes [dx, dy] in pixels";
        return CheckFrames(s);
    });
}

}  // namespace app
