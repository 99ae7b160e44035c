#pragma once
// Animator controllers (data) and the Animator component that runs them.
//
// content/animators/<name>.json:
//   {"parameters": [{"name": "Run", "type": "bool", "default": false},        // bool|int|float|trigger
//                   {"name": "MoveState", "type": "int", "default": 0}, ...],
//    "layers": [{"name": "Base", "weight": 1, "blending": "override",           // or "additive"
//                "mask": ["Spine", "Chest", ...],                              // optional bone list
//                "default": "Idle",                                            // else the first state
//                "states": [{"name": "Idle", "clip": "idle", "speed": 1,
//                            "speedParameter": "ForwardSpeed",                 // optional multiplier
//                            "blend": {"parameter": "ForwardSpeed",            // optional 1D blend
//                                      "clips": [{"clip": "walk", "threshold": 1}, ...]},
//                            "blend2d": {"x": "X", "y": "Y",                   // optional 2D blend
//                                        "clips": [{"clip": "freefall", "pos": [0, 0]}, ...]},
//                            "events": [{"time": 0.3, "name": "BombButtonPress"}],
//                            "transitions": [{"to": "Run", "duration": 0.15,   // seconds
//                                             "exitTime": 0.9,                 // optional
//                                             "conditions": [{"parameter": "Run", "mode": "true"}]}]}],
//                "anyState": [{"to": "Die", "conditions": [...], "duration": 0.1}]}]}
// Condition modes: "true", "false" (bools), "trigger" (triggers), "greater", "less", "equals",
// "notEquals" with "value" (ints and floats). A transition without conditions needs an exit time.
// A broken file is refused with an error naming the file and the problem.
//
// Per frame (in the Animator's Update, on the scaled clock × speed): the
// state times advance (events fire), then each layer takes at most one transition: any-state ones
// first, then the current state's (first match wins), and the blended pose is written to the
// bones. Triggers stay set until a transition uses them (cleared when that step ends, so every
// layer can react to one trigger) or ResetTrigger clears them.
// During a cross-fade only any-state transitions (and CrossFade/Play calls) interrupt it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <set>
#include <unordered_set>
#include <vector>

#include "platform/animation/clip.h"
#include "platform/engine/assets.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace anim {

enum class ParamType { Float, Int, Bool, Trigger };

struct Parameter {
    std::string name;
    ParamType type = ParamType::Float;
    float defaultFloat = 0.f;  // also ints (whole numbers) and bools (0/1)
};

enum class CondMode { True, False, Trigger, Greater, Less, Equals, NotEquals };

struct Condition {
    int param = -1;  // index into parameters
    CondMode mode = CondMode::True;
    float value = 0.f;
};

struct Transition {
    int to = -1;                 // state index in the layer
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 0.f;        // normalized time of the source state
    float duration = 0.1f;       // seconds of cross-fade (fixed), or normalized when !fixedDuration
    bool fixedDuration = true;
    float offset = 0.f;          // normalized start time in the destination
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct BlendClip {
    const AnimationClip* clip = nullptr;
    float threshold = 0.f;       // 1D
    eng::Vec2 pos{};             // 2D
};

struct StateEvent {
    float time = 0.f;            // normalized, 0..1 within each loop
    std::string name;
};

struct State {
    std::string name;
    const AnimationClip* clip = nullptr;  // may be null (an empty state: rest pose on its bones)
    float speed = 1.f;
    int speedParam = -1;
    int blendParam = -1;                  // 1D blend
    int blendX = -1, blendY = -1;         // 2D blend
    std::vector<BlendClip> blend;
    std::vector<Transition> transitions;
    std::vector<StateEvent> events;
    float Length() const;                 // seconds of the state at speed 1 (1 when empty)
    bool Loops() const;
};

struct Layer {
    std::string name;
    float weight = 1.f;
    bool additive = false;
    uint32_t boneMask = 0xFFFFFFFFu;      // bones this layer may drive
    int defaultState = 0;
    std::vector<State> states;
    std::vector<Transition> anyState;
    int FindState(std::string_view n) const;
};

class AnimatorController : public eng::Asset {
public:
    std::string file;  // where it came from, for messages
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;

    int FindParameter(std::string_view n) const;
    // Parses a controller; throws eng::ContentError naming `file` and the problem.
    static std::unique_ptr<AnimatorController> Parse(const nlohmann::json& j, const std::string& name,
                                                     const std::string& file);
    // Reads content/animators/<name>.json (throws eng::ContentError).
    static std::unique_ptr<AnimatorController> Load(const std::string& name);

    // One warning per (controller, key) for the process; used by every Animator. Looking up a
    // key already warned about does not allocate (a bad name written every frame stays cheap).
    bool WarnOnce(std::string_view key) const;

private:
    std::unordered_map<std::string, int> paramIndex_;
    mutable std::set<std::string, std::less<>> warned_;
};

struct StateInfo {
    std::string name;            // "" when the layer has no state
    float normalizedTime = 0.f;  // grows past 1 for loops (1.5 = halfway through the second loop)
    float length = 0.f;          // seconds at speed 1
    float speed = 1.f;
    bool loop = false;
    bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public eng::Component {
public:
    AnimatorController* controller = nullptr;  // by asset name in data
    float speed = 1.f;                         // multiplies every state's speed
    bool unscaledTime = false;                 // run on the unscaled clock (menus)
    bool applyPose = true;                     // write bone rotations (off: parameters only)

    // Level of detail of the pose: with a view point set (the game sets the player's view each
    // frame), Update writes the bones of an animator farther than `kFullRateMetres` every second
    // frame and beyond `kHalfRateMetres` every fourth, staggered across animators. States,
    // transitions, parameters and events still advance every frame, so events stay on time;
    // only the bones (and what rides them, such as hit boxes) lag a frame or three far away.
    // Step() called directly always writes the pose.
    static constexpr float kFullRateMetres = 20.f;
    static constexpr float kHalfRateMetres = 40.f;
    static void SetViewPoint(eng::Vec3 p);
    static void ClearViewPoint();

    // --- parameters (unknown names or wrong kinds: one warning naming the controller and the
    // parameter, then nothing; getters then give 0/false) ---
    void SetFloat(std::string_view name, float v);
    // Damped towards v: moves like a critically damped spring with `dampTime` seconds.
    void SetFloat(std::string_view name, float v, float dampTime, float deltaTime);
    void SetInteger(std::string_view name, int v);
    void SetBool(std::string_view name, bool v);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;   // also triggers: set and not yet consumed
    bool HasParameter(std::string_view name) const;

    // --- layers (out-of-range index: one warning, nothing) ---
    int layerCount() const;
    void SetLayerWeight(int layer, float weight);  // 0..1 (clamped); layer 0 is always full
    float GetLayerWeight(int layer) const;
    int GetLayerIndex(std::string_view name) const;  // -1 when none

    // --- states. layer -1: the first layer that has the state. Unknown state: one warning. ---
    // Cross-fade over `normalizedDuration` × the current state's length.
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = 0.f);
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                              float normalizedTimeOffset = 0.f);
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.f);
    StateInfo GetCurrentStateInfo(int layer = 0) const;
    StateInfo GetNextStateInfo(int layer = 0) const;  // name "" when not in a transition
    bool IsInTransition(int layer = 0) const;
    // True when `state` is the layer's current state or the one it is fading to.
    bool IsPlaying(std::string_view state, int layer = 0) const;

    // --- hooks and events. `owner` (optional) ends the subscription when destroyed. ---
    // onEnter runs when the state becomes the current or fade-target state; onExit when it stops
    // being either. Either callback may be empty. Returns an id for Remove.
    int AddStateHook(std::string_view state, std::function<void()> onEnter, std::function<void()> onExit,
                     eng::Object* owner = nullptr);
    // Calls `fn` each time the state's normalized time (within each loop) passes `time` 0..1.
    // Events (these and authored ones) fire for the current state, and during a cross-fade for the
    // state being faded to only: a state on its way out raises nothing more.
    int AddEvent(std::string_view state, float time, std::function<void()> fn, eng::Object* owner = nullptr);
    // Receives the controller's authored events of that name. Events with no listener are sent to
    // a described zero-argument method of that name on this object's components instead
    // (as the bomb model's key presses reach AnimationEventsReceiver::BombButtonPress).
    int AddEventListener(std::string_view eventName, std::function<void()> fn, eng::Object* owner = nullptr);
    void Remove(int id);

    // Binds bones under this object again (after the figure's parts change) and records rest.
    void Rebind();
    // Back to the controller's start, as if just bound: parameters at their defaults, no trigger
    // pending, every layer at its authored weight in its default state with no fade. Hooks,
    // events and listeners stay. For an object reused for a new life (a pooled soldier); it
    // takes nothing from the heap.
    void ResetToEntry();
    // Runs one step now (tests); Update calls it with the frame's time.
    void Step(float dt);

    void Awake() override;
    void Update() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Animator, (eng::Component), (controller, speed, unscaledTime, applyPose, Rebind), (), ())

private:
    struct LayerRun {
        int current = -1;
        // Times in double: thousands of frame steps must land events and exit times on the frame.
        double time = 0.0;       // normalized time of current
        double prevTime = 0.0;   // before this step's advance (exit times)
        bool fresh = false;      // just entered: events at the entry time fire
        bool nextFresh = false;
        int next = -1;           // fade target, -1 when not fading
        double nextTime = 0.0;
        double fadeElapsed = 0.0; // seconds
        double fadeDuration = 0.0;
        float weight = 1.f;
        // What the last scans found, so a step skips what cannot have changed. The dirty words
        // collect the parameters written since (bit = index % 64); all set means "scan".
        uint64_t anyDirty = ~0ull;   // any-state transitions found none at anyCur / anyNext
        uint64_t stateDirty = ~0ull; // stateCur's transitions without exit time found none
        int anyCur = -2, anyNext = -2;
        int stateCur = -2;
        // StateRate of current [0] and next [1], valid while rateState matches and no parameter
        // it reads changed.
        uint64_t rateDirty[2] = {~0ull, ~0ull};
        int rateState[2] = {-1, -1};
        float rate[2] = {0.f, 0.f};
    };
    struct Hook {
        int id;
        int layer;               // -1 any
        std::string state;
        std::function<void()> enter, exit;
        eng::Handle owner;
        bool owned;
    };
    struct Event {
        int id;
        std::string state;
        float time;
        std::function<void()> fn;
        eng::Handle owner;
        bool owned;
    };
    struct Listener {
        int id;
        std::string name;
        std::function<void()> fn;
        eng::Handle owner;
        bool owned;
    };
    bool EnsureInit();
    int Param(std::string_view name, ParamType want, const char* op) const;
    // Logs `text()` once per key (per controller; per process without one).
    template <class F>
    void Warn(std::string_view kind, std::string_view name, F text) const;
    int ResolveLayer(std::string_view state, int layer, int* stateIndex, const char* op) const;
    void StartFade(int layer, int to, float seconds, float offset);
    bool Check(const Transition& t, const LayerRun& run, int from) const;
    void Consume(const Transition& t);
    void Enter(int layer, int state);
    void Exit(int layer, int state);
    void FireEvents(int layer, int state, double t0, double t1, bool inclusive);
    void Deliver(const std::string& name);
    float StateRate(const State& s) const;  // normalized time per second
    // StateRate of `state` in layer li, cached in the run's slot (0 current, 1 next).
    float RunRate(size_t li, int slot, int state);
    // Every parameter write goes here: it marks what the cached scans and rates read.
    void SetValue(size_t i, float v);
    void BuildMasks();
    // Samples the bones in `bones` only (see AnimationClip::Sample with a bone set).
    void SampleState(const State& s, float t, Pose& out, uint32_t bones) const;
    void ApplyPose();
    bool PoseDueThisFrame() const;

    // Parameters each cached result reads (bit = index % 64), made at bind: per layer its
    // any-state transitions; per state (at stateBase_[layer] + index) the conditions of its
    // transitions without exit time and what its rate reads.
    std::vector<uint64_t> anyMask_;
    std::vector<uint32_t> stateBase_;
    struct StateMasks {
        uint64_t cond = 0, rate = 0;
        bool exitTimes = false;  // some transition waits for an exit time
    };
    std::vector<StateMasks> stateMasks_;
    // The pose each bone last got: the offset from rest and the transform's version after it,
    // so an unchanged bone nobody else touched costs a compare (valid while poseCached_).
    std::array<eng::Quat, kBoneCount> lastOffset_{};
    std::array<uint32_t, kBoneCount> lastVersion_{};
    eng::Vec3 lastHips_{};
    bool poseCached_ = false;

    bool poseDue_ = true;      // false while Update skips this frame's pose (see SetViewPoint)
    bool posedOnce_ = false;   // the first pose after binding is never skipped
    const AnimatorController* bound_ = nullptr;
    std::vector<float> values_;
    std::vector<float> dampVel_;
    std::vector<int> consumed_;  // triggers used this step
    struct Due { float at; int which; int authored; };  // an event due this step
    std::vector<Due> dueScratch_;
    mutable std::vector<float> weightScratch_;
    // Pose buffers reused every frame (sized with the layers; sampling writes only what it drives).
    std::vector<Pose> layerPoses_;
    Pose fadeScratch_;
    mutable Pose blendScratch_;
    Pose finalScratch_;
    std::vector<LayerRun> runs_;
    std::vector<Hook> hooks_;
    std::vector<Event> events_;
    std::vector<Listener> listeners_;
    int nextId_ = 1;
    bool bonesBound_ = false;
    int bonesFound_ = 0;
    int bindTries_ = 0;
    std::array<eng::Ref<eng::Transform>, kBoneCount> bones_{};
    std::array<eng::Quat, kBoneCount> restRot_{};
    eng::Vec3 restHips_{};
    int depth_ = 0;  // callback nesting guard
};

}  // namespace anim
