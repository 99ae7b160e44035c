#pragma once
// Scenarios: scripts of steps run against the live scene between frames (`--scenario FILE`), for
// tests of whole flows and for level designers checking their levels.
//
// ---- The step language ----
// A scenario file is a list of steps, or {"comment": ..., "steps": [...]}. A step is an object;
// its kind is the first key below it has. Every step may carry a "comment". The whole file is
// checked before the first frame: an unknown kind or key, a value of the wrong type, an address
// naming no registered type or member, or call arguments that fit no overload of the method end
// the run with the step's number and the problem (exit code 1). A step that fails while running
// prints its number, its text, what was expected and what was found (exit code 1).
// Each line indented like the examples below is run, in order, against the Gameplay scene by the
// test scenario_doc_examples, so these examples stay true.
//
// Addresses of values and methods:
//   Path:Component.member     a component on the object at Path: the first of that type that is
//                             active and enabled, else the first of that type
//   asset:Name/member         the data asset content/assets/Name.json (shared by every scene)
//   static:Type/member        a process-wide member of a registered type; an event reads as its
//                             number of handlers, and calling it raises it
// A member may go on into records and lists: "gameStats[0].current", "layers[Base].state" (the
// list element whose "name" is Base). In object paths "Name[n]" is the n-th (from 0) of the
// same-named siblings: "Pool/Bullet[3]" is the pool's fourth bullet.
//
// Time:
//     {"frames": 2}
//   game seconds (fails when the clock is frozen):
//     {"wait": 0.5}
//   real seconds, as frames of the fixed step:
//     {"wait_real": 0.1}
//   the time scale (0 freezes the game clock):
//     {"timescale": 0.5}
//     {"timescale": 1}
// Widgets and input, as a finger would: press, release and click a widget at its centre (it
// must be the top-most thing there); drag it by a delta; or press, move and release one
// scripted finger at a screen point ([x, y] pixels, bottom-left origin) or at a widget's centre
// plus an offset ({"widget": path, "offset": [dx, dy]}); "frames" spreads a move. Widget checks:
// "text" (exact, or a check such as {"contains": "0"}), "visible", "fill" (with "tolerance"),
// "interactable".
//     {"expect": "HUD/StartMessage/Start", "interactable": true}
//     {"expect": "HUD/StartMessage", "visible": true}
//     {"click": "HUD/StartMessage/Start"}
//     {"frames": 2}
//     {"expect": "HUD/KillCount/Text", "text": {"matches": "^\\d\\d/\\d\\d$"}}
//     {"expect": "HUD/KillCount/Fill", "fill": 0, "tolerance": 0.01}
//     {"press": "HUD/Fire"}
//     {"release": "HUD/Fire"}
//     {"press": {"widget": "HUD/Joystick", "offset": [0, 0]}}
//     {"move": {"widget": "HUD/Joystick", "offset": [40, 0]}, "frames": 3}
//     {"release": {"widget": "HUD/Joystick", "offset": [40, 0]}}
//     {"press": [900, 300]}
//     {"move": [940, 310]}
//     {"release": [940, 310]}
//     {"drag": "HUD/AimArea", "delta": [30, 0], "frames": 2}
//     {"axis": "Horizontal", "value": 0}
//     {"button": "fire", "down": false}
// Keys and the mouse as the player's own events (in a window through SDL's queue, each taking
// two frames to arrive): a key by its SDL name, pressed and released, or only pressed or
// released with "down"; the mouse moved by [dx, dy] pixels (y up) with no button held, over
// "frames".
//     {"key": "R"}
//     {"key": "Left Shift", "down": true}
//     {"key": "Left Shift", "down": false}
//     {"mouse_motion": [40, 0], "frames": 2}
// Values and calls ("args" are checked against the method's parameters: numbers, whole
// numbers, true/false, strings or null, enumeration names, object paths, asset names):
//     {"set": "Player:FPSPlayer.hitPoints", "value": 80}
//     {"set": "asset:MainMenuManager/mainMenuDetails.totalCash", "value": 500}
//     {"set": "static:Globals/currentLevelNumber", "value": 3}
//     {"call": "asset:MainMenuManager/consumeCash", "args": [120]}
//     {"call": "Player:FPSPlayer.HealPlayer", "args": [-10, false]}
//     {"call": "Hub:GameController.ChangeWeapon", "args": [4, 30]}
//     {"call": "HUD:RFPSUIController.ShowTimerText", "args": [75, "Bomb"]}
//     {"call": "Dialog:Dialog.Show", "args": ["Title", "Yes", null, null, null, false]}
// Checks. `expect` checks now; `until` runs frames until the check holds or "timeout" seconds of
// frames pass (default 60; a frozen clock still ends it), and waits through a missing object,
// as across a scene load. A check compares with "equals", "near" (with "tolerance", default
// 0.001; also lists of numbers), "greater", "less", "contains" (text in a text, an element in a
// list, a key in a record), "matches" (a regular expression searched in a text) and "length" (a
// list's or text's length: a number, or a check as {"greater": 2}); several keys must all hold.
// An operand written {"of": address} is read from the scene at the time of the check.
//     {"expect": "Player:FPSPlayer.hitPoints", "equals": 70}
//     {"expect": "Player:FPSPlayer.hitPoints", "less": {"of": "Player:FPSPlayer.maximumHitPoints"}}
//     {"expect": "asset:MainMenuManager/mainMenuDetails.totalCash", "near": 380, "tolerance": 0.5}
//     {"expect": "static:Globals/currentLevelNumber", "greater": 2, "less": 4}
//     {"expect": "HUD/Timer/Text", "text": {"contains": "01 : 15"}}
//     {"expect": "Dialog:Dialog.currentDialogBox", "matches": "^Dialog/(Small|Large)$"}
//     {"expect": "Level/Layout/Waves:WavesHandler.waveEnemy.shadowList", "length": {"greater": 2}}
//     {"expect": "Level/Layout/Waves:WavesHandler.waveEnemy.shadowList", "contains": "Level/Layout/Waves/Marker 2"}
//     {"expect": "asset:MainMenuManager/gameStats[0]", "contains": "Title"}
//     {"expect": "time", "greater": 0.5}
//     {"expect": "timeScale", "equals": 1}
//     {"call": "Dialog:Dialog.DeActive"}
//     {"expect": "static:Dialog/NoButton", "greater": -1}
//     {"call": "static:Dialog/NoButton"}
// Objects (move takes world values; "local": true for the parent's space; rotation in Euler
// degrees), and checks on them: "exists", "active" (in the hierarchy), world "position" and
// "rotation" (with "tolerance", default 0.001 m and 0.1 degrees; "local": true for the parent's
// space):
//     {"deactivate": "Level/Layout/Geometry/Crate 1"}
//     {"expect": "Level/Layout/Geometry/Crate 1", "active": false}
//     {"activate": "Level/Layout/Geometry/Crate 1"}
//     {"move": "Level/Layout/Geometry/Crate 1", "position": [4, 0.5, 6], "rotation": [0, 90, 0]}
//     {"expect": "Level/Layout/Geometry/Crate 1", "position": [4, 0.5, 6], "tolerance": 0.01}
//     {"expect": "Level/Layout/Geometry/Crate 1", "rotation": [0, 90, 0], "tolerance": 0.5}
//     {"move": "Level/Layout/Geometry/Tower/Leg[1]", "rotation": [0, 10, 0], "local": true}
//     {"expect": "Level/Layout/Geometry/Tower/Leg[1]", "rotation": [0, 10, 0], "local": true}
//     {"expect": "ObjectPool/Bullet[3]", "exists": true}
//     {"expect": "ObjectPool/Bullet[99]", "exists": false}
// Counting objects (a path whose last name may be "*" for every child or "**" for everything
// under it; "component" and "active" filter), and log lines ("level": info, warning or error;
// "regex": true to match rather than contain). Without a comparison they must be at least one;
// "absent": true asks for none.
//     {"expect": {"count": "ObjectPool/Bullet"}, "equals": 20}
//     {"expect": {"count": "ObjectPool/Enemy", "active": true}, "greater": 0}
//     {"expect": {"count": "**", "component": "AudioSource"}, "greater": 1}
//     {"expect": {"log": "current Weapon"}}
//     {"expect": {"log": "^current Weapon :\\w+$", "regex": true, "level": "info"}, "greater": 0}
//     {"expect": {"log": "no such line", "level": "error"}, "absent": true}
//     {"expect": "log", "contains": "current Weapon"}
//     {"until": {"log": "current Weapon"}, "timeout": 2}
//     {"until": "Player:FPSPlayer.hitPoints", "greater": 50, "timeout": 5}
// A virtual axis (the joystick's, the keys') as the game reads it:
//     {"expect": {"axis": "Horizontal"}, "near": 0, "tolerance": 0.01}
// Sound and animation are seen through fields: a source's "playingClip" (its main clip while it
// plays, else null), "lastOneShot" and "isPlaying"; process-wide, static:AudioPlayback/
// lastOneShot and oneShots (how many were asked for); an animator's "parameters" (by name) and
// "layers" (per layer: name, state, next, normalizedTime, weight).
//     {"expect": "SoundController/Music:AudioSource.playingClip", "equals": "music_gameplay"}
//     {"expect": "static:AudioPlayback/oneShots", "greater": 0}
//     {"expect": "Player/Model:Animator.layers[Base].state", "equals": "Locomotion"}
//     {"expect": "Player/Model:Animator.parameters", "contains": "Grounded"}
// The object tree with components, fields, world positions and rotations, into the report:
//     {"dump": "after"}
// ---- end of the step language ----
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
// A load-time check of a step's shape: "" when it is well formed, else the problem.
using StepCheck = std::function<std::string(const nlohmann::json& step)>;

class Scenario {
public:
    // Extension steps (widgets, axes) keyed by the step's first key, with the other keys they
    // take and an optional shape check. With keys or a check, a step with a key not in `keys` is
    // refused at load; with neither, any other keys are let through.
    static void RegisterStep(const std::string& key, StepHandler h, std::vector<std::string> keys = {},
                             StepCheck check = {});
    // Expectation kinds on objects, keyed by the property ("text", "visible", ...), with the
    // other keys they take and an optional shape check.
    static void RegisterExpectation(const std::string& property, StepHandler h, std::vector<std::string> keys = {},
                                    StepCheck check = {});

    // Loads and checks the file; false with `error` naming the file, the step and the problem.
    bool Load(const std::string& path, std::string& error);
    // Checks steps given directly (tests); `name` stands for the file in messages.
    bool LoadSteps(const nlohmann::json& steps, const std::string& name, std::string& error);
    // Runs every step; returns "" or the failure message.
    std::string Run(ScenarioContext& ctx);
    size_t size() const { return steps_.size(); }

private:
    std::string file_;
    std::vector<nlohmann::json> steps_;
};

// Reads and writes values at addresses (see above) against the live scene; "" or the problem.
std::string GetField(eng::World& w, const std::string& address, nlohmann::json& out);
std::string SetField(eng::World& w, const std::string& address, const nlohmann::json& value);
std::string CallMethod(eng::World& w, const std::string& address, const nlohmann::json& args = nlohmann::json::array());
// The object tree with components and their fields, world positions and rotations.
nlohmann::json DumpTree(eng::World& w, bool withFields);

}  // namespace app
