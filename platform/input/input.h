#pragma once
// Player input: virtual axes, named actions (buttons) with per-frame edges, and raw pointer
// motion for the UI toolkit.
//
// Sources feeding it:
//  * SDL events, handed in through Input::HandleEvent (the app wires the window's event
//    listener to it): keyboard, mouse, touch fingers and SDL game controllers.
//  * The on-screen joystick and other widgets, through SetVirtualAxis.
//  * Scenario steps and tests, through SetVirtualAxis and SimulateButton (headless).
//
// Timing: state changes are collected as they arrive and become visible at the next
// InputSystem::BeginFrame (Input::BeginFrame), so within a frame every reader sees the same
// values, and GetButtonDown/GetButtonUp are true for exactly one frame. A press and release that
// both arrive between two frames give Down and Up in the same frame (a tap is never lost).
//
// Axes (-1..1 unless noted):
//  "Horizontal", "Vertical": keys (A/D, W/S and the arrows, rebindable), the gamepad's left
//      stick and virtual values (the joystick). The strongest source wins. GetAxis smooths the
//      keyboard part (ramps at `keySensitivity`/s towards the target, `keyGravity`/s back to 0,
//      snapping through 0 on reversal); GetAxisRaw does not smooth (keys give -1, 0 or 1).
//  "Mouse X", "Mouse Y": this frame's mouse motion in pixels times `mouseSensitivity`
//      (default 0.1; moving right/up is positive), plus the right stick times `stickLookSpeed`
//      times the frame's unscaled time, plus virtual values. Not clamped.
//  Any other name: virtual values only (0 when never set).
// Screen positions are pixels with the origin at the bottom-left of the window, y up.
//
// Bindings: `bindings.json` in the config folder (eng::UserDirs::Config(), user_dirs.h), written with the
// defaults when missing. A file that cannot be read or holds a bad entry is reported with one
// log line naming the file and the problem; the defaults are then used for the whole session and
// the player's file is left as it is. Actions missing from an otherwise good file take their
// default bindings. Format:
//   {"version": 1,
//    "actions": {"fire": ["mouse:Left", "key:Left Ctrl", "pad:RightTrigger"], ...},
//    "axes": {"Horizontal": {"positive": ["key:D", "key:Right"], "negative": ["key:A", "key:Left"],
//                            "stick": "LeftX"}, ...},
//    "mouseSensitivity": 0.1, "stickDeadZone": 0.19, "stickLookSpeed": 15}
//   Inputs: "key:<SDL key name>" ("Space", "Left Shift", "W", "Escape"), "mouse:Left|Right|Middle|X1|X2",
//   "pad:<button>" (A, B, X, Y, Back, Start, Guide, LeftStick, RightStick, LeftShoulder,
//   RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight, LeftTrigger, RightTrigger).
//   Sticks: LeftX, LeftY, RightX, RightY (Y is reported up-positive).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/world.h"

union SDL_Event;

namespace input {

// The game's action names (the defaults of bindings.json bind every one of them).
inline constexpr const char* kActions[] = {
    "fire",  "aim",        "reload",         "jump",       "crouch",    "prone",
    "sprint", "grenade",   "nextWeapon",     "previousWeapon", "cameraMode", "inventory",
    "pause", "submit",     "cancel",         "uiUp",       "uiDown",    "uiLeft",
    "uiRight", "quick1",     "quick2",         "quick3",     "quick4"};

// One pointer transition for the UI toolkit (mouse left button or a touch finger).
enum class PointerPhase { Down, Move, Up, Cancel, Scroll };
struct PointerEvent {
    int id = -1;           // -1 = mouse (left button); touch fingers 0, 1, 2... in order of touching
    PointerPhase phase = PointerPhase::Move;
    eng::Vec2 position;    // pixels, bottom-left origin, y up
    eng::Vec2 scroll;      // wheel steps for Scroll (y up = away from the player)
};

struct Touch {
    int fingerId = 0;
    eng::Vec2 position;       // pixels, bottom-left origin
    eng::Vec2 deltaPosition;  // since the last frame
    PointerPhase phase = PointerPhase::Move;
};

// A binding set: what each action and axis listens to. Plain data, see the file format above.
struct Bindings {
    struct Axis {
        std::vector<std::string> positive, negative;
        std::string stick;  // "" for none
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> actions;
    std::vector<std::pair<std::string, Axis>> axes;
    float mouseSensitivity = 0.1f;
    float stickDeadZone = 0.19f;
    float stickLookSpeed = 15.f;  // "Mouse X/Y" units per second at full right-stick tilt

    static Bindings Defaults();
    nlohmann::json ToJson() const;
    // Reads and checks a bindings document; on any problem returns false with `problem` set
    // ("actions.fire[1]: unknown key \"Foo\"") and leaves `out` unchanged.
    static bool FromJson(const nlohmann::json& j, Bindings& out, std::string& problem);
};

class Input {
public:
    // ---- reading (game code) ----
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    // "Mouse X" or "Mouse Y" split by where it came from, for a look that turns the mouse and the
    // stick by different sensitivities: GetAxis is the sum of the three. Other names: `other`
    // only (their virtual value).
    struct LookParts {
        float mouse = 0.f;  // this frame's motion in pixels times mouseSensitivity
        float stick = 0.f;  // the right stick times stickLookSpeed times the unscaled frame time
        float other = 0.f;  // the virtual value (widgets, scenarios, the autopilot)
    };
    static LookParts GetLookAxis(std::string_view name);
    static bool GetButton(std::string_view action);      // held now
    static bool GetButtonDown(std::string_view action);  // went down this frame
    static bool GetButtonUp(std::string_view action);    // went up this frame
    // Raw keys by SDL key name ("Space", "W"); false for unknown names.
    static bool GetKey(std::string_view keyName);
    static bool GetKeyDown(std::string_view keyName);
    static bool GetKeyUp(std::string_view keyName);
    // Mouse buttons: 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Last mouse or touch position (pixels, bottom-left origin).
    static eng::Vec2 mousePosition();
    static eng::Vec2 mouseScrollDelta();  // wheel steps this frame
    static int touchCount();
    static Touch GetTouch(int index);     // 0 <= index < touchCount()
    static bool gamepadConnected();
    // The gamepad's left stick after the dead zone, each axis -1..1, y up (menus steer by it).
    static eng::Vec2 leftStick();
    // Size of the window as last reported by SDL events; (0, 0) when unknown (headless).
    static eng::Vec2 windowSize();

    // ---- feeding ----
    // A named virtual axis value (clamped to -1..1 for "Horizontal"/"Vertical"); kept until set
    // again. Visible at once (the joystick and the readers share the frame).
    static void SetVirtualAxis(std::string_view name, float value);
    static float GetVirtualAxis(std::string_view name);
    // Holds or releases an action as a separate source (scenario steps, tests); edges at the next
    // BeginFrame like any other source.
    static void SimulateButton(std::string_view action, bool down);
    // SDL events from the window. Mouse events that SDL synthesises from touches are ignored
    // (the touches themselves are used).
    static void HandleEvent(const SDL_Event& e);
    // Pointer transitions for the UI (one listener: the UI event system). Called as the SDL
    // events arrive.
    static void SetPointerListener(std::function<void(const PointerEvent&)> listener);

    // ---- frame and set-up ----
    static void BeginFrame();
    // Loads BindingsPath() (writing the defaults when it is missing). Called on the
    // first read if nobody called it; calling again reloads.
    static void LoadBindings();
    // Loads a given file; false (and the defaults in use) when it was bad, or missing and not
    // written. When `writeDefaultsIfMissing` and the file does not exist, it is created with the
    // defaults (and true is returned).
    static bool LoadBindingsFrom(const std::string& path, bool writeDefaultsIfMissing = true);
    static std::string BindingsPath();
    static const Bindings& bindings();
    static void SetBindings(Bindings b);
    // Releases every held source (focus lost, pause): held actions report Up next frame.
    static void ReleaseAll();
    // The captured pointer of first-person look: hidden and held in the window (SDL's relative
    // mouse mode when there is a window); motion still reaches "Mouse X"/"Mouse Y" and the mouse
    // buttons still drive bound actions, but no pointer event reaches widgets. Released by the
    // window losing focus; whoever captured it captures again when it wants to.
    static void SetPointerCaptured(bool captured);
    static bool pointerCaptured();
    static bool windowFocused();  // true until the window loses focus (and headless)
    // Forgets all state and bindings (tests).
    static void Reset();
    // Opens game controllers (needs SDL's game-controller subsystem; safe to call headless).
    static void InitDevices();
};

// The frame hook: Input::BeginFrame at the start of every frame. Add it before the UI's event
// system so widgets see this frame's input.
class InputSystem : public eng::System {
public:
    InputSystem();
    const char* Name() const override { return "input"; }
    void BeginFrame() override { Input::BeginFrame(); }
    void SceneUnloading() override;
};

// Adds the InputSystem to the world if it has none; returns it.
InputSystem& Install(eng::World& world);

}  // namespace input
