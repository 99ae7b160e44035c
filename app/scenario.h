#pragma once
// Scenarios: scripts of steps run against the live scene between frames, for tests of whole flows.
//
//   [{"wait": 2.5},                                  game seconds (fails if the clock is frozen)
//    {"wait_real": 1},                               real seconds (frames of the fixed step)
//    {"frames": 10},
//    {"set": "Player:FPSPlayer.hitPoints", "value": 0.5},
//    {"call": "HUD:RFPSUIController.OnPauseButton"},
//    {"expect": "Player:FPSPlayer.hitPoints", "equals": 0.5}      also "near": v, "tolerance": t,
//                                                                 "greater": v, "less": v
//    {"expect": "HUD/Panel", "active": true},
//    {"expect": "log", "contains": "Random Mission is Empty"},
//    {"expect": "time", "near": 3.0, "tolerance": 0.05},           the game clock
//    {"until": "Path:Comp.field", "equals": v, "timeout": 30},     step frames until it holds
//    {"dump": "label"},
//    {"press": "HUD/Fire"}, {"release": ...}, {"click": ...},
//    {"drag": "HUD/AimArea", "delta": [x, y]}, {"axis": "Horizontal", "value": 1},
//    {"expect": "HUD/Kills", "text": "03"}  also "visible", "fill", "interactable"]
// A failed step ends the run with a message naming the step (its index and its JSON).
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng { class World; }

namespace app {

struct ScenarioContext {
    eng::World* world = nullptr;
    float frameStep = 1.f / 60;
    nlohmann::json* report = nullptr;
    std::function<void()> stepFrame;  // advances one frame (with the autopilot etc.)
};

// A step handler returns "" on success or the reason it failed.
using StepHandler = std::function<std::string(const nlohmann::json& step, ScenarioContext& ctx)>;

class Scenario {
public:
    // Extension steps (widgets, axes) keyed by the step's first key.
    static void RegisterStep(const std::string& key, StepHandler h);
    // Expectation kinds on widgets, keyed by the property ("text", "visible", ...).
    static void RegisterExpectation(const std::string& property, StepHandler h);

    // Loads the file; false with `error` naming the file and problem.
    bool Load(const std::string& path, std::string& error);
    // Runs every step; returns "" or the failure message.
    std::string Run(ScenarioContext& ctx);
    size_t size() const { return steps_.size(); }

private:
    std::string file_;
    std::vector<nlohmann::json> steps_;
};

// Reads and writes "Path:Component.field" addresses against the live scene.
std::string GetField(eng::World& w, const std::string& address, nlohmann::json& out);
std::string SetField(eng::World& w, const std::string& address, const nlohmann::json& value);
std::string CallMethod(eng::World& w, const std::string& address);
// The object tree with components and their fields.
nlohmann::json DumpTree(eng::World& w, bool withFields);

}  // namespace app
