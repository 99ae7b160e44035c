/*
 * Turns SDL events into input state held in two layers: a live one that HandleEvent changes as
 * events arrive, and a frame view that BeginFrame copies out, so button, key and touch queries
 * hold still until the next BeginFrame. Keys, mouse buttons, gamepad buttons and triggers share
 * one range of source ids; a change enters through SetSource, where a waiting capture may swallow
 * it, and Refresh then derives the actions. Bindings load from JSON on first need, and Compile
 * turns their names into ids. Feed a frame's events first, then call BeginFrame, then query. One
 * State holds it all, without a lock.
 */
#include "platform/input/input.h"
#include "platform/engine/user_dirs.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/json_file.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/input/capture.h"
#include "platform/input/rebind.h"
#include "platform/input/register.h"

namespace input {

namespace {

using eng::Vec2;

// Every physical thing that can hold an action down gets one source id.
constexpr int kKeyBase = 0;         // + SDL scancode
constexpr int kMouseBase = 1000;    // + 0 left, 1 right, 2 middle, 3 x1, 4 x2
constexpr int kPadBase = 2000;      // + SDL_GameControllerButton
// The ranges must not overlap, and ids must stay below 2200, the size of the per-source arrays in
// State; the highest id here is 2101.
constexpr int kTriggerBase = 2100;  // + 0 left, 1 right
constexpr int kNumKeys = SDL_NUM_SCANCODES;
constexpr int kNumMouse = 5;
constexpr int kNumPad = SDL_CONTROLLER_BUTTON_MAX;

// Read in both directions: ParseSource goes from name to button, SourceName from button to name. A
// button absent from the table cannot be bound, and pressing it leaves a capture waiting.
struct PadButtonName { const char* name; int id; };
const PadButtonName kPadButtons[] = {
    {"A", SDL_CONTROLLER_BUTTON_A}, {"B", SDL_CONTROLLER_BUTTON_B}, {"X", SDL_CONTROLLER_BUTTON_X},
    {"Y", SDL_CONTROLLER_BUTTON_Y}, {"Back", SDL_CONTROLLER_BUTTON_BACK}, {"Guide", SDL_CONTROLLER_BUTTON_GUIDE},
    {"Start", SDL_CONTROLLER_BUTTON_START}, {"LeftStick", SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {"RightStick", SDL_CONTROLLER_BUTTON_RIGHTSTICK}, {"LeftShoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"RightShoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}, {"DPadUp", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"DPadDown", SDL_CONTROLLER_BUTTON_DPAD_DOWN}, {"DPadLeft", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"DPadRight", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};
// The position is the offset from kMouseBase and must match the numbers HandleEvent gives to SDL's
// buttons. Bindings files hold these names, so renaming one makes files that use it fail to load.
const char* kMouseNames[kNumMouse] = {"Left", "Right", "Middle", "X1", "X2"};
// The position is the index into State::stickLive, so the order must match the axis cases in
// HandleEvent.
const char* kStickNames[] = {"LeftX", "LeftY", "RightX", "RightY"};

// Parses "key:Space" etc. into a source id; -1 with `why` when it names nothing.
int ParseSource(const std::string& s, std::string& why) {
    // Splits at the first colon: "mouse:Middle" gives kind "mouse" and name "Middle", hence id
    // 1002. SDL ignores case in key names, while mouse and gamepad names must match exactly.
    auto colon = s.find(':');
    if (colon == std::string::npos) { why = "\"" + s + "\" is not \"key:\", \"mouse:\" or \"pad:\" followed by a name"; return -1; }
    std::string kind = s.substr(0, colon), name = s.substr(colon + 1);
    if (kind == "key") {
        SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
        if (sc == SDL_SCANCODE_UNKNOWN) { why = "unknown key \"" + name + "\""; return -1; }
        return kKeyBase + int(sc);
    }
    if (kind == "mouse") {
        for (int i = 0; i < kNumMouse; ++i)
            if (name == kMouseNames[i]) return kMouseBase + i;
        why = "unknown mouse button \"" + name + "\"";
        return -1;
    }
    if (kind == "pad") {
        // SDL reports triggers as axes, not buttons, so they have no entry in kPadButtons and get
        // ids of their own.
        if (name == "LeftTrigger") return kTriggerBase + 0;
        if (name == "RightTrigger") return kTriggerBase + 1;
        for (auto& b : kPadButtons)
            if (name == b.name) return kPadBase + b.id;
        why = "unknown gamepad button \"" + name + "\"";
        return -1;
    }
    why = "unknown input kind \"" + kind + "\" in \"" + s + "\"";
    return -1;
}

// Gives -1 for an unknown name and also for "", which means an axis without a stick; FromJson
// tells the two apart itself.
int StickIndex(const std::string& s) {
    for (int i = 0; i < 4; ++i)
        if (s == kStickNames[i]) return i;
    return -1;
}

// One action and the sources that hold it down. liveHeld follows the events, the pending flags
// collect edges between frames, and BeginFrame copies them into held, down and up.
struct ActionState {
    std::string name;
    std::vector<int> sources;
    // Set by SimulateButton and ORed with the sources, so ending a simulated press does not
    // release an action whose key is still down.
    bool simulated = false;
    bool liveHeld = false;
    // Both can be set at once: a press and release between two frames gives down and up together
    // with held false, so a quick tap is not lost.
    bool pendingDown = false, pendingUp = false;
    bool held = false, down = false, up = false;  // frame view
};

// The inputs behind one named axis. keysRaw is -1, 0 or 1 and jumps at once; smoothed follows it
// over several frames.
struct AxisState {
    std::string name;
    std::vector<int> positive, negative;
    // Index into State::stickLive, or -1 when no stick drives this axis.
    int stick = -1;
    float smoothed = 0;  // keyboard part with gravity/sensitivity
    float keysRaw = 0;
};

// Everything that must go back to its starting value on Reset, which simply assigns a fresh State.
struct State {
    Bindings bindings = Bindings::Defaults();
    bool bindingsLoaded = false;
    std::vector<ActionState> actions;
    std::vector<AxisState> axes;

    // live (as events arrive)
    std::array<bool, 2200> live{};
    // Edges since the last BeginFrame. They are kept apart from live because a press and release
    // within one frame leave live as it was.
    std::array<uint8_t, 2200> pressedSince{}, releasedSince{};
    // frame view
    std::array<bool, 2200> held{};
    std::array<bool, 2200> down{}, up{};

    float stickLive[4] = {0, 0, 0, 0};  // raw -1..1, y up
    float trigger[2] = {0, 0};
    Vec2 mousePosLive{}, mousePos{};
    Vec2 mouseMotionLive{}, mouseDelta{};
    Vec2 scrollLive{}, scroll{};
    Vec2 windowSize{};
    bool pointerCaptured = false;  // relative mouse: motion only, no pointer for widgets
    bool windowFocused = true;
    // std::less<> lets find take a string_view without building a std::string. BeginFrame does not
    // clear these values: each stays until it is set again, the scene unloads or Reset runs.
    std::map<std::string, float, std::less<>> virtualAxes;

    // A finger on the screen. sdl is SDL's own id, id the small reusable number that listeners and
    // touches carry, and lastFramePos the position at the previous BeginFrame, from which the
    // touch delta is taken.
    struct Finger {
        SDL_FingerID sdl;
        int id;
        Vec2 pos, lastFramePos;
        PointerPhase phase;
        bool ended;
    };
    std::vector<Finger> fingers;
    std::vector<Touch> touches;  // frame view

    std::function<void(const PointerEvent&)> pointerListener;
    // Owned here: opened when SDL announces a gamepad, closed when it is removed or on Reset.
    std::vector<SDL_GameController*> pads;

    // The "press a key" capture (capture.h).
    CaptureState capture = CaptureState::Idle;
    Device captureDevice = Device::KeyboardMouse;
    std::string captured;
    std::array<bool, 2200> swallowed{};  // pressed into a capture: its release is swallowed too
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
State& S() {
    static State s;
    return s;
}

// Rebuilds the action and axis lists from the bindings, with names resolved to source ids so that
// Refresh and BeginFrame need no string work. Inputs that name nothing are left out. Pointers from
// FindAction and FindAxis are invalid afterwards.
void Compile() {
    State& s = S();
    std::vector<ActionState> old = std::move(s.actions);
    s.actions.clear();
    for (auto& [name, inputs] : s.bindings.actions) {
        ActionState a;
        a.name = name;
        for (auto& in : inputs) {
            std::string why;
            int id = ParseSource(in, why);
            if (id >= 0) a.sources.push_back(id);
        }
        // Carries the held state over by name. A following Refresh can then see that an action was
        // held and is not any more, and record its release; starting from false would lose that
        // edge.
        for (auto& o : old)
            if (o.name == name) { a.simulated = o.simulated; a.held = o.held; a.liveHeld = o.liveHeld; }
        s.actions.push_back(std::move(a));
    }
    // Nothing is carried over for axes: smoothed starts again from 0.
    s.axes.clear();
    for (auto& [name, ax] : s.bindings.axes) {
        AxisState a;
        a.name = name;
        std::string why;
        for (auto& in : ax.positive) if (int id = ParseSource(in, why); id >= 0) a.positive.push_back(id);
        for (auto& in : ax.negative) if (int id = ParseSource(in, why); id >= 0) a.negative.push_back(id);
        a.stick = StickIndex(ax.stick);
        s.axes.push_back(std::move(a));
    }
}

void EnsureLoaded() {
    if (!S().bindingsLoaded) Input::LoadBindings();
}

// Recomputes every action's live state after a source changed; records edges.
void Refresh() {
    // Compares the OR of all sources with the previous result, so edges belong to the action and
    // not to a single key. With "fire" held by the left mouse button, pulling the right trigger as
    // well gives no second down, and up comes only when both are released.
    State& s = S();
    for (auto& a : s.actions) {
        bool h = a.simulated;
        for (int id : a.sources) h = h || s.live[size_t(id)];
        if (h != a.liveHeld) {
            if (h) a.pendingDown = true; else a.pendingUp = true;
            a.liveHeld = h;
        }
    }
}

// The bindings name of a source id ("key:F", "mouse:Left", "pad:A"), "" when it has none.
std::string SourceName(int id) {
    if (id >= kKeyBase && id < kKeyBase + kNumKeys) {
        const char* n = SDL_GetScancodeName(SDL_Scancode(id - kKeyBase));
        if (!n || !*n) return {};
        // The name is parsed again because two scancodes can share one name and the lookup returns
        // just one of them; the other would be saved as a different key.
        std::string name = std::string("key:") + n, why;
        return ParseSource(name, why) == id ? name : std::string();  // only names that read back
    }
    if (id >= kMouseBase && id < kMouseBase + kNumMouse) return std::string("mouse:") + kMouseNames[id - kMouseBase];
    if (id == kTriggerBase + 0) return "pad:LeftTrigger";
    if (id == kTriggerBase + 1) return "pad:RightTrigger";
    for (auto& b : kPadButtons)
        if (id == kPadBase + b.id) return std::string("pad:") + b.name;
    return {};
}

// A waiting capture takes a new press of its device (and Escape, which cancels it). True when
// the change was swallowed: neither it nor, later, the release of what it swallowed is seen.
bool Captures(int id, bool on) {
    State& s = S();
    if (!on) {
        // Only the release that belongs to a swallowed press is taken. Releases of inputs held
        // since before the capture pass through, so their actions still end.
        if (!s.swallowed[size_t(id)]) return false;
        s.swallowed[size_t(id)] = false;
        return true;
    }
    // A trigger reports "on" again with every axis motion while held: still the swallowed pull.
    if (s.swallowed[size_t(id)] && id >= kTriggerBase) return true;
    s.swallowed[size_t(id)] = false;  // a release we never saw (focus lost): this press is new
    // live is still true for an input held since before BeginCapture, so it cannot become the
    // result.
    if (s.capture != CaptureState::Waiting || s.live[size_t(id)]) return false;
    // Comes before the device test, so that Escape on the keyboard also cancels a gamepad capture.
    if (id == kKeyBase + SDL_SCANCODE_ESCAPE) {
        s.capture = CaptureState::Cancelled;
        s.swallowed[size_t(id)] = true;
        return true;
    }
    // Trigger ids start at 2100, so this test covers them along with the pad buttons.
    const bool pad = id >= kPadBase;
    if (pad != (s.captureDevice == Device::Gamepad)) return false;
    std::string name = SourceName(id);
    if (name.empty()) return false;  // a key with no name cannot be bound: keep waiting
    s.captured = std::move(name);
    s.capture = CaptureState::Captured;
    s.swallowed[size_t(id)] = true;
    return true;
}

// Returns false when a capture swallowed the change.
bool SetSource(int id, bool on) {
    State& s = S();
    // An id outside the arrays is ignored, yet reported as not swallowed.
    if (id < 0 || id >= int(s.live.size())) return true;
    // Must come before the comparison with live. A swallowed press leaves live false, so its
    // release would look like no change and return true, and HandleEvent would then pass a mouse
    // release on to the pointer listener.
    if (Captures(id, on)) return false;
    if (s.live[size_t(id)] == on) return true;
    s.live[size_t(id)] = on;
    if (on) s.pressedSince[size_t(id)] = 1; else s.releasedSince[size_t(id)] = 1;
    // Without compiled bindings there are no actions for Refresh to update.
    EnsureLoaded();
    Refresh();
    return true;
}

// Calls the listener at once, while the event is being handled, not at the next BeginFrame. The id
// is -1 for the mouse and 0 or more for a finger.
void Emit(int id, PointerPhase phase, Vec2 pos, Vec2 scroll = {}) {
    auto& l = S().pointerListener;
    if (l) l(PointerEvent{id, phase, pos, scroll});
}

// Called before positions are converted, since flipping y needs the current height. An unknown
// window or a zero size keeps the last known size.
void UpdateWindowSize(uint32_t windowId) {
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) S().windowSize = {float(ww), float(wh)};
    }
}

// 720 stands in until a window size is known, so positions can be flipped to y up without a
// window.
float Height() {
    float h = S().windowSize.y;
    return h > 0 ? h : 720.f;
}

// Null for an unknown name. The pointer lasts only until the next Compile, which replaces the
// list.
const ActionState* FindAction(std::string_view name) {
    EnsureLoaded();
    for (auto& a : S().actions)
        if (a.name == name) return &a;
    return nullptr;
}

// The const_cast is allowed because the actions live in a State that is not const itself.
ActionState* FindActionMut(std::string_view name) { return const_cast<ActionState*>(FindAction(name)); }

const AxisState* FindAxis(std::string_view name) {
    EnsureLoaded();
    for (auto& a : S().axes)
        if (a.name == name) return &a;
    return nullptr;
}

// Rescales what lies beyond the dead zone to 0..1, so the value grows from 0 at its edge instead
// of jumping. With a dead zone of 0.2, a raw 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives
// -0.5. It reads the live stick, not a frame copy; index -1 gives 0.
float StickValue(int index) {
    if (index < 0) return 0;
    float v = S().stickLive[index];
    float dz = S().bindings.stickDeadZone;
    float m = std::fabs(v);
    if (m <= dz) return 0;
    // The 1e-4 floor keeps the divisor above zero if the dead zone comes close to 1.
    float r = std::min(1.f, (m - dz) / std::max(1e-4f, 1.f - dz));
    return v < 0 ? -r : r;
}

// Picks the value furthest from zero and keeps its sign: {0.3, -0.8, 0} gives -0.8. On a tie the
// earlier one wins.
float Strongest(std::initializer_list<float> vals) {
    float best = 0;
    for (float v : vals)
        if (std::fabs(v) > std::fabs(best)) best = v;
    return best;
}

// Splits a look axis by origin, so a caller can treat mouse, stick and virtual input differently.
// For names other than "Mouse X" and "Mouse Y" only `other` is filled.
Input::LookParts LookAxis(std::string_view name) {
    State& s = S();
    const AxisState* a = FindAxis(name);
    Input::LookParts p;
    if (auto it = s.virtualAxes.find(name); it != s.virtualAxes.end()) p.other = it->second;
    if (name == "Mouse X" || name == "Mouse Y") {
        p.mouse = (name == "Mouse X" ? s.mouseDelta.x : s.mouseDelta.y) * s.bindings.mouseSensitivity;
        // The stick gives a speed, so it is multiplied by the frame time; the mouse delta is
        // already the distance moved during the frame and must not be.
        p.stick = a ? StickValue(a->stick) * s.bindings.stickLookSpeed * eng::Time::unscaledDeltaTime() : 0.f;
    }
    return p;
}

// Look axes add their parts, since each is a movement in this frame, and ignore `raw`. Other axes
// take the strongest input, so key and stick pushed together do not exceed full deflection. A name
// without a binding still returns its virtual value.
float AxisValue(std::string_view name, bool raw) {
    State& s = S();
    const AxisState* a = FindAxis(name);
    float virt = 0;
    if (auto it = s.virtualAxes.find(name); it != s.virtualAxes.end()) virt = it->second;
    if (name == "Mouse X" || name == "Mouse Y") {
        Input::LookParts p = LookAxis(name);
        return p.mouse + p.stick + p.other;
    }
    if (!a) return virt;
    float keys = raw ? a->keysRaw : a->smoothed;
    return Strongest({keys, StickValue(a->stick), virt});
}

// Copies the name because SDL needs a null-terminated string, which a string_view does not
// promise.
int KeySource(std::string_view keyName) {
    std::string n(keyName);
    SDL_Scancode sc = SDL_GetScancodeFromName(n.c_str());
    return sc == SDL_SCANCODE_UNKNOWN ? -1 : kKeyBase + int(sc);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bindings

Bindings Bindings::Defaults() {
    // One input may serve several actions: Escape drives both "pause" and "cancel", and pad A both
    // "jump" and "submit". Action names in a bindings file must come from this list, as FromJson
    // rejects others.
    Bindings b;
    b.actions = {
        {"fire", {"mouse:Left", "pad:RightTrigger"}},
        {"aim", {"mouse:Right", "pad:LeftTrigger"}},
        {"reload", {"key:R", "pad:X"}},
        {"jump", {"key:Space", "pad:A"}},
        {"crouch", {"key:C", "key:Left Ctrl", "pad:B"}},
        {"prone", {"key:Z", "pad:RightStick"}},
        {"sprint", {"key:Left Shift", "pad:LeftStick"}},
        {"grenade", {"key:G", "pad:RightShoulder"}},
        {"nextWeapon", {"key:E", "pad:Y"}},
        {"previousWeapon", {"key:Q", "pad:LeftShoulder"}},
        {"cameraMode", {"key:V", "pad:Back"}},
        {"inventory", {"key:I", "key:Tab"}},
        {"pause", {"key:Escape", "key:P", "pad:Start"}},
        {"submit", {"key:Return", "key:Keypad Enter", "pad:A"}},
        {"cancel", {"key:Escape", "pad:B"}},
        {"uiUp", {"key:Up", "pad:DPadUp"}},
        {"uiDown", {"key:Down", "pad:DPadDown"}},
        {"uiLeft", {"key:Left", "pad:DPadLeft"}},
        {"uiRight", {"key:Right", "pad:DPadRight"}},
        {"quick1", {"key:1"}},
        {"quick2", {"key:2"}},
        {"quick3", {"key:3"}},
        {"quick4", {"key:4"}},
    };
    b.axes = {
        {"Horizontal", {{"key:D", "key:Right"}, {"key:A", "key:Left"}, "LeftX"}},
        {"Vertical", {{"key:W", "key:Up"}, {"key:S", "key:Down"}, "LeftY"}},
        {"Mouse X", {{}, {}, "RightX"}},
        {"Mouse Y", {{}, {}, "RightY"}},
    };
    return b;
}

// Writes the same fields that FromJson accepts; a field added here must be added there too, or the
// file is refused as having an unknown field.
nlohmann::json Bindings::ToJson() const {
    nlohmann::json j;
    j["version"] = 1;
    nlohmann::json acts = nlohmann::json::object();
    for (auto& [n, ins] : actions) acts[n] = ins;
    j["actions"] = acts;
    nlohmann::json axs = nlohmann::json::object();
    for (auto& [n, a] : axes) axs[n] = {{"positive", a.positive}, {"negative", a.negative}, {"stick", a.stick}};
    j["axes"] = axs;
    j["mouseSensitivity"] = mouseSensitivity;
    j["stickDeadZone"] = stickDeadZone;
    j["stickLookSpeed"] = stickLookSpeed;
    return j;
}

// Reads over a copy of the defaults, so anything a file omits keeps its default. The first error
// stops the reading with `problem` set and leaves `out` untouched.
bool Bindings::FromJson(const nlohmann::json& j, Bindings& out, std::string& problem) {
    if (!j.is_object()) { problem = "the file must hold a JSON object"; return false; }
    Bindings b = Defaults();
    auto readInputs = [&](const nlohmann::json& v, const std::string& where, std::vector<std::string>& dst) {
        if (!v.is_array()) { problem = where + ": expected a list of inputs"; return false; }
        // A given list replaces the default instead of adding to it: "jump": ["key:F"] drops Space
        // and pad A, and an empty list unbinds the action.
        dst.clear();
        for (size_t i = 0; i < v.size(); ++i) {
            std::string at = where + "[" + std::to_string(i) + "]";
            if (!v[i].is_string()) { problem = at + ": expected a text such as \"key:Space\""; return false; }
            std::string why;
            if (ParseSource(v[i].get<std::string>(), why) < 0) { problem = at + ": " + why; return false; }
            dst.push_back(v[i].get<std::string>());
        }
        return true;
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        if (key == "version") {
            // Only the type is checked; the number itself has no effect.
            if (!v.is_number_integer()) { problem = "version: expected a whole number"; return false; }
        } else if (key == "actions") {
            if (!v.is_object()) { problem = "actions: expected an object of action names"; return false; }
            for (auto a = v.begin(); a != v.end(); ++a) {
                auto slot = std::find_if(b.actions.begin(), b.actions.end(), [&](auto& p) { return p.first == a.key(); });
                // Actions must be known, whereas an axis with a new name is added further down.
                if (slot == b.actions.end()) { problem = "actions: unknown action \"" + a.key() + "\""; return false; }
                if (!readInputs(a.value(), "actions." + a.key(), slot->second)) return false;
            }
        } else if (key == "axes") {
            if (!v.is_object()) { problem = "axes: expected an object of axis names"; return false; }
            for (auto a = v.begin(); a != v.end(); ++a) {
                std::string where = "axes." + a.key();
                if (!a.value().is_object()) { problem = where + ": expected an object"; return false; }
                Axis ax;
                auto slot = std::find_if(b.axes.begin(), b.axes.end(), [&](auto& p) { return p.first == a.key(); });
                // Starts from the default axis, so a file that sets just "stick" keeps the default
                // keys.
                if (slot != b.axes.end()) ax = slot->second;
                for (auto f = a.value().begin(); f != a.value().end(); ++f) {
                    if (f.key() == "positive") { if (!readInputs(f.value(), where + ".positive", ax.positive)) return false; }
                    else if (f.key() == "negative") { if (!readInputs(f.value(), where + ".negative", ax.negative)) return false; }
                    else if (f.key() == "stick") {
                        // "" is let through before StickIndex is asked, because it is the way to
                        // detach an axis from its stick.
                        if (!f.value().is_string() || (!f.value().get<std::string>().empty() && StickIndex(f.value().get<std::string>()) < 0)) {
                            problem = where + ".stick: expected one of LeftX, LeftY, RightX, RightY or \"\"";
                            return false;
                        }
                        ax.stick = f.value().get<std::string>();
                    } else { problem = where + ": unknown field \"" + f.key() + "\""; return false; }
                }
                if (slot != b.axes.end()) slot->second = ax; else b.axes.push_back({a.key(), ax});
            }
        } else if (key == "mouseSensitivity" || key == "stickDeadZone" || key == "stickLookSpeed") {
            if (!v.is_number()) { problem = key + ": expected a number"; return false; }
            float f = v.get<float>();
            // The dead zone must stay below 1, or no stick position would lie outside it.
            bool ok = std::isfinite(f) && f >= 0 && (key != "stickDeadZone" || f < 1.f);
            if (!ok) { problem = key + ": out of range"; return false; }
            (key == "mouseSensitivity" ? b.mouseSensitivity : key == "stickDeadZone" ? b.stickDeadZone : b.stickLookSpeed) = f;
        } else {
            problem = "unknown field \"" + key + "\"";
            return false;
        }
    }
    out = std::move(b);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

float Input::GetAxis(std::string_view name) { return AxisValue(name, false); }
float Input::GetAxisRaw(std::string_view name) { return AxisValue(name, true); }
Input::LookParts Input::GetLookAxis(std::string_view name) { return LookAxis(name); }

// An unknown action reads as not pressed, with no warning; the same goes for the down and up
// queries.
bool Input::GetButton(std::string_view action) {
    const ActionState* a = FindAction(action);
    return a && a->held;
}
bool Input::GetButtonDown(std::string_view action) {
    const ActionState* a = FindAction(action);
    return a && a->down;
}
bool Input::GetButtonUp(std::string_view action) {
    const ActionState* a = FindAction(action);
    return a && a->up;
}

// Key queries take SDL key names without the "key:" prefix and ignore the bindings. An unknown
// name gives false.
bool Input::GetKey(std::string_view k) { int id = KeySource(k); return id >= 0 && S().held[size_t(id)]; }
bool Input::GetKeyDown(std::string_view k) { int id = KeySource(k); return id >= 0 && S().down[size_t(id)]; }
bool Input::GetKeyUp(std::string_view k) { int id = KeySource(k); return id >= 0 && S().up[size_t(id)]; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < kNumMouse && S().held[size_t(kMouseBase + b)]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kNumMouse && S().down[size_t(kMouseBase + b)]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kNumMouse && S().up[size_t(kMouseBase + b)]; }
eng::Vec2 Input::mousePosition() { return S().mousePos; }
eng::Vec2 Input::mouseScrollDelta() { return S().scroll; }
int Input::touchCount() { return int(S().touches.size()); }
// `i` is a position in this frame's list, from 0 to touchCount() - 1, not a finger id: once finger
// 0 is gone, finger 1 sits at index 0.
Touch Input::GetTouch(int i) {
    auto& t = S().touches;
    assert(i >= 0 && i < int(t.size()) && "touch index out of range");
    return t[size_t(i)];
}
bool Input::gamepadConnected() { return !S().pads.empty(); }
eng::Vec2 Input::leftStick() { return {StickValue(0), StickValue(1)}; }
eng::Vec2 Input::windowSize() { return S().windowSize; }

// ---------------------------------------------------------------------------------------------
// Feeding

void Input::SetVirtualAxis(std::string_view name, float value) {
    // A NaN or infinity would spread into whatever uses the axis, so it becomes 0. Only the two
    // movement axes are limited to -1..1 (1.7 becomes 1); others, such as "Mouse X", may carry
    // larger steps.
    if (!std::isfinite(value)) value = 0;
    if (name == "Horizontal" || name == "Vertical") value = std::clamp(value, -1.f, 1.f);
    auto& m = S().virtualAxes;
    auto it = m.find(name);
    if (it == m.end()) m.emplace(std::string(name), value);
    else it->second = value;
}

float Input::GetVirtualAxis(std::string_view name) {
    auto& m = S().virtualAxes;
    auto it = m.find(name);
    return it == m.end() ? 0.f : it->second;
}

void Input::SimulateButton(std::string_view action, bool down) {
    ActionState* a = FindActionMut(action);
    if (!a) {
        eng::Log::Warning("SimulateButton: unknown action \"" + std::string(action) + "\"");
        return;
    }
    a->simulated = down;
    // Updates the live state now, but GetButton and its companions see the change after the next
    // BeginFrame.
    Refresh();
}

void Input::SetPointerListener(std::function<void(const PointerEvent&)> l) { S().pointerListener = std::move(l); }

void Input::HandleEvent(const SDL_Event& e) {
    State& s = S();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Key repeats are not new presses.
        if (e.key.repeat) break;
        SetSource(kKeyBase + int(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION: {
        // SDL also turns touches into mouse events. The finger cases handle those touches, so
        // letting these through would count them twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        UpdateWindowSize(e.motion.windowID);
        // yrel is negated because SDL counts y downwards and this module upwards. The motion is
        // summed even while the pointer is captured, as looking around depends on it.
        s.mouseMotionLive += Vec2(float(e.motion.xrel), float(-e.motion.yrel));
        if (s.pointerCaptured) break;  // a hidden pointer points at nothing
        s.mousePosLive = {float(e.motion.x), Height() - float(e.motion.y)};
        Emit(-1, PointerPhase::Move, s.mousePosLive);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        UpdateWindowSize(e.button.windowID);
        int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                : e.button.button == SDL_BUTTON_RIGHT  ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                : e.button.button == SDL_BUTTON_X1     ? 3
                : e.button.button == SDL_BUTTON_X2     ? 4 : -1;
        // Further mouse buttons have no source id and are dropped.
        if (b < 0) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (!SetSource(kMouseBase + b, down)) break;  // pressed into a capture: not a click
        if (s.pointerCaptured) break;  // the buttons are actions only: no widget is clicked
        s.mousePosLive = {float(e.button.x), Height() - float(e.button.y)};
        if (b == 0) Emit(-1, down ? PointerPhase::Down : PointerPhase::Up, s.mousePosLive);
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // SDL marks wheels with a reversed direction as flipped; negating them gives both kinds
        // the same sign.
        float dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -float(e.wheel.y) : float(e.wheel.y);
        float dx = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -float(e.wheel.x) : float(e.wheel.x);
        s.scrollLive += Vec2(dx, dy);
        Emit(-1, PointerPhase::Scroll, s.mousePosLive, {dx, dy});
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        UpdateWindowSize(e.tfinger.windowID);
        float w = s.windowSize.x > 0 ? s.windowSize.x : 1280.f;
        // SDL gives finger positions as 0..1 with y down. In a 1280x720 window (0.25, 0.25)
        // becomes (320, 540).
        Vec2 pos{e.tfinger.x * w, (1.f - e.tfinger.y) * Height()};
        auto it = std::find_if(s.fingers.begin(), s.fingers.end(),
                               [&](auto& f) { return f.sdl == e.tfinger.fingerId && !f.ended; });
        if (e.type == SDL_FINGERDOWN) {
            if (it != s.fingers.end()) break;  // duplicate down
            // Takes the lowest number not in use: with fingers 0 and 1 down, lifting 0 lets the
            // next finger be 0 again. A lifted finger frees its number at once, though its entry
            // stays until BeginFrame.
            int id = 0;
            while (std::any_of(s.fingers.begin(), s.fingers.end(), [&](auto& f) { return f.id == id && !f.ended; })) ++id;
            s.fingers.push_back({e.tfinger.fingerId, id, pos, pos, PointerPhase::Down, false});
            s.mousePosLive = pos;
            Emit(id, PointerPhase::Down, pos);
        } else {
            // A motion or release without a known press is ignored.
            if (it == s.fingers.end()) break;
            it->pos = pos;
            s.mousePosLive = pos;
            if (e.type == SDL_FINGERUP) {
                // Only marked here; BeginFrame removes the entry after it has put the Up into the
                // touches.
                it->ended = true;
                it->phase = PointerPhase::Up;
                Emit(it->id, PointerPhase::Up, pos);
            } else {
                // Down is kept until BeginFrame has shown it, so a finger that lands and moves
                // within one frame still appears as Down.
                if (it->phase != PointerPhase::Down) it->phase = PointerPhase::Move;
                Emit(it->id, PointerPhase::Move, pos);
            }
        }
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
            // For an added device `which` is a device index, for a removed one an instance id.
            // That is why removal compares instance ids.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                s.pads.push_back(c);
                eng::Log::Info(std::string("Gamepad connected: ") + (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
            }
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        for (auto it = s.pads.begin(); it != s.pads.end(); ++it) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                SDL_GameControllerClose(*it);
                s.pads.erase(it);
                break;
            }
        }
        // Pads share the same source ids and sticks, so a held button cannot be traced to one of
        // them; the state is cleared once the last pad is gone.
        if (s.pads.empty()) {
            // A pad pulled out mid-press must not leave its buttons or sticks held.
            for (int b = 0; b < kNumPad; ++b) SetSource(kPadBase + b, false);
            SetSource(kTriggerBase + 0, false);
            SetSource(kTriggerBase + 1, false);
            for (float& v : s.stickLive) v = 0;
        }
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (e.cbutton.button < kNumPad) SetSource(kPadBase + e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        // The raw range is -32768..32767, so the lowest value would give slightly less than -1
        // without the clamp.
        float v = std::clamp(float(e.caxis.value) / 32767.f, -1.f, 1.f);
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: s.stickLive[0] = v; break;
        // SDL's stick y grows downwards; negating it makes up positive.
        case SDL_CONTROLLER_AXIS_LEFTY: s.stickLive[1] = -v; break;
        case SDL_CONTROLLER_AXIS_RIGHTX: s.stickLive[2] = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: s.stickLive[3] = -v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            int t = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
            s.trigger[t] = v;
            // Hysteresis so a trigger resting near the middle does not chatter.
            bool on = s.live[size_t(kTriggerBase + t)] ? v > 0.3f : v > 0.5f;
            // A trigger pulled to 0.6 turns on, stays on at 0.4 and turns off at 0.25; on the way
            // back 0.4 is not enough until it passes 0.5. SetSource drops the repeats where
            // nothing changed.
            SetSource(kTriggerBase + t, on);
            break;
        }
        default: break;
        }
        break;
    }
    case SDL_WINDOWEVENT:
        UpdateWindowSize(e.window.windowID);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Releases that happen while another window has the focus may not arrive here, so
            // everything held is let go now. Regaining the focus does not capture the pointer
            // again.
            ReleaseAll();
            s.windowFocused = false;
            SetPointerCaptured(false);  // another program gets its pointer back
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            s.windowFocused = true;
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Frame

void Input::BeginFrame() {
    EnsureLoaded();
    State& s = S();
    // The window may open after the input system was made: open the pads once video is up.
    static bool devices = false;
    // Runs once, at the first frame that finds video ready.
    if (!devices && SDL_WasInit(SDL_INIT_VIDEO)) {
        devices = true;
        InitDevices();
    }
    // Takes the snapshot and clears the edges, so each press shows as down for exactly one frame.
    // A second call before new events would wipe the edges before anyone read them.
    for (size_t i = 0; i < s.live.size(); ++i) {
        s.down[i] = s.pressedSince[i] != 0;
        s.up[i] = s.releasedSince[i] != 0;
        s.held[i] = s.live[i];
        s.pressedSince[i] = s.releasedSince[i] = 0;
    }
    for (auto& a : s.actions) {
        a.down = a.pendingDown;
        a.up = a.pendingUp;
        a.held = a.liveHeld;
        a.pendingDown = a.pendingUp = false;
    }
    float dt = eng::Time::unscaledDeltaTime();
    // Rates per second: at 60 frames a second each step is 3 / 60 = 0.05.
    constexpr float kSensitivity = 3.f, kGravity = 3.f;
    for (auto& ax : s.axes) {
        bool pos = false, neg = false;
        for (int id : ax.positive) pos = pos || s.held[size_t(id)];
        for (int id : ax.negative) neg = neg || s.held[size_t(id)];
        // Opposite keys held together cancel out to 0.
        float target = float(pos) - float(neg);
        ax.keysRaw = target;
        // On a reversal the value starts from 0: 0.8 with the target now -1 drops to 0 first, so
        // the old direction does not linger.
        if (target != 0 && ax.smoothed != 0 && (target > 0) != (ax.smoothed > 0)) ax.smoothed = 0;  // snap
        if (target != 0) ax.smoothed = eng::mathf::MoveTowards(ax.smoothed, target, kSensitivity * dt);
        else ax.smoothed = eng::mathf::MoveTowards(ax.smoothed, 0.f, kGravity * dt);
    }
    // Motion and scroll are sums since the last frame and start again at zero; the pointer
    // position is a state and stays.
    s.mouseDelta = s.mouseMotionLive;
    s.mouseMotionLive = {};
    s.mousePos = s.mousePosLive;
    s.scroll = s.scrollLive;
    s.scrollLive = {};
    s.touches.clear();
    for (auto& f : s.fingers) {
        s.touches.push_back({f.id, f.pos, f.pos - f.lastFramePos, f.phase});
        f.lastFramePos = f.pos;
        // After its one frame as Down a finger counts as Move, even at rest, with a delta of zero.
        if (f.phase == PointerPhase::Down) f.phase = PointerPhase::Move;
    }
    // Comes after the copy, so the Up of a lifted finger is visible for one frame.
    s.fingers.erase(std::remove_if(s.fingers.begin(), s.fingers.end(), [](auto& f) { return f.ended; }), s.fingers.end());
}

std::string Input::BindingsPath() { return eng::UserDirs::Path(eng::UserDir::Config, "bindings.json"); }

void Input::LoadBindings() { LoadBindingsFrom(BindingsPath(), true); }

namespace {
constexpr size_t kMaxBindingsBytes = 1u << 20;  // the defaults are about 2 KiB
}  // namespace

// Puts usable bindings in place whatever happens: on an error the defaults stay active, the reason
// is logged and the result is false. A missing file counts as success only if writing the defaults
// was asked for.
bool Input::LoadBindingsFrom(const std::string& path, bool writeDefaultsIfMissing) {
    State& s = S();
    // Set before reading, so a bad file is not read again on every query through EnsureLoaded.
    s.bindingsLoaded = true;
    s.bindings = Bindings::Defaults();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (writeDefaultsIfMissing) {
            std::string problem;
            if (!SaveBindingsAtomically(s.bindings, path, problem)) eng::Log::Warning("Input " + problem);
        }
        Compile();
        return writeDefaultsIfMissing;
    }
    // A regular file of sane size only: a FIFO would block the start, a huge file eat memory.
    std::string problem;
    nlohmann::json j;
    if (!eng::ReadJsonFile(path, j, problem, /*comments=*/false, kMaxBindingsBytes)) {
        // 10 is the length of the prefix "bad JSON: ", which is swapped for a clearer wording.
        if (problem.rfind("bad JSON: ", 0) == 0) problem = "not valid JSON (" + problem.substr(10) + ")";
    } else {
        try {
            Bindings b;
            // Moved in only when the whole file was accepted, so defaults and a half-read file do
            // not mix.
            if (Bindings::FromJson(j, b, problem)) s.bindings = std::move(b);
        } catch (const std::exception& e) {
            problem = e.what();
        }
    }
    if (!problem.empty()) eng::Log::Error("Input bindings " + path + ": " + problem + "; using the default bindings");
    Compile();
    return problem.empty();
}

const Bindings& Input::bindings() {
    EnsureLoaded();
    return S().bindings;
}

void Input::SetBindings(Bindings b) {
    S().bindings = std::move(b);
    S().bindingsLoaded = true;
    Compile();
    // Applies the new bindings to inputs already held. If "fire" moves from a held left button to
    // key F, it is released here; if F is already down, it stays held.
    Refresh();
}

// Lets go of sources, simulated buttons and sticks, and records releases, so the next frame
// reports up for whatever was held. Virtual axes and fingers are left alone.
void Input::ReleaseAll() {
    State& s = S();
    s.swallowed.fill(false);
    for (size_t i = 0; i < s.live.size(); ++i)
        if (s.live[i]) { s.live[i] = false; s.releasedSince[i] = 1; }
    for (auto& a : s.actions) a.simulated = false;
    for (float& v : s.stickLive) v = 0;
    // Must come last, since it works out the actions from the live and simulated flags cleared
    // above.
    Refresh();
}

void Input::SetPointerCaptured(bool captured) {
    State& s = S();
    // Skips the SDL call when nothing changes. Without video only the flag is kept.
    if (s.pointerCaptured == captured) return;
    s.pointerCaptured = captured;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
}

bool Input::pointerCaptured() { return S().pointerCaptured; }

bool Input::windowFocused() { return S().windowFocused; }

void Input::Reset() {
    State& s = S();
    // Must run before the State is replaced: a fresh State says "not captured", so a later call
    // would return early and leave SDL in relative mode.
    SetPointerCaptured(false);
    // The State holds plain pointers, so the pads must be closed before it is overwritten.
    for (auto* p : s.pads) SDL_GameControllerClose(p);
    auto listener = std::move(s.pointerListener);
    // bindingsLoaded becomes false again, so the next query reads the bindings file anew. The
    // listener is put back, as its owner registered it only once.
    s = State();
    s.pointerListener = std::move(listener);
}

// Drops a result that was not polled yet. Held inputs need no list here, because Captures
// recognises them by their live flag.
void BeginCapture(Device device) {
    State& s = S();
    s.capture = CaptureState::Waiting;
    s.captureDevice = device;
    s.captured.clear();
}

void CancelCapture() {
    // A result already captured is kept and can still be polled.
    if (S().capture == CaptureState::Waiting) S().capture = CaptureState::Cancelled;
}

CaptureState PollCapture(std::string& inputName) {
    State& s = S();
    CaptureState st = s.capture;
    if (st == CaptureState::Captured) inputName = s.captured;
    // Returning to Idle is what reports the end just once. The swallowed flags stay, so the
    // release of the captured press is still hidden afterwards.
    if (st == CaptureState::Captured || st == CaptureState::Cancelled) s.capture = CaptureState::Idle;
    return st;
}

bool capturing() { return S().capture == CaptureState::Waiting; }

// May be called repeatedly; a subsystem already running is left as it is. Pads are not opened here
// but in HandleEvent, when SDL announces them.
void Input::InitDevices() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;  // headless: no devices
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        eng::Log::Warning(std::string("Gamepads unavailable: ") + SDL_GetError());
}

InputSystem::InputSystem() { Input::InitDevices(); }

void InputSystem::SceneUnloading() {
    // Virtual axes belong to the scene's widgets; a stick held across a scene switch would
    // keep the next scene's player walking.
    for (auto& [name, v] : S().virtualAxes) v = 0;
}

InputSystem& Install(eng::World& world) {
    // Installing twice returns the system the world already has.
    if (auto* s = world.GetSystem<InputSystem>()) return *s;
    auto sys = std::make_unique<InputSystem>();
    // Taken before the move, which leaves `sys` empty; the world owns the system from then on.
    InputSystem* raw = sys.get();
    world.AddSystem(std::move(sys));
    return *raw;
}

void RegisterInputTypes() {}

}  // namespace input
