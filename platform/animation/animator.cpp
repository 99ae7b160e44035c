/*
 * Reads animator controllers from JSON and runs them as layered state machines that pose a
 * skeleton. Parsing turns names of parameters, states and bones into indices, which the running
 * code then uses directly. An Animator binds lazily: EnsureInit rebuilds its per-layer run data,
 * parameter values and change masks when the controller pointer differs from the bound one. Step
 * then advances each layer, raises events, finishes fades and picks a transition, clears the used
 * triggers and, when a pose is due, calls ApplyPose. Parameter values are shared by the layers and
 * must be written through SetValue, because Step skips scans and rate updates whose inputs are not
 * marked as changed.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/animation/register.h"
#include "platform/engine/json_file.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace anim {

using eng::ContentError;
using eng::Quat;
using eng::Vec3;
using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Controller data

float State::Length() const {
    // Seconds, kept at 0.001 or more because StateRate divides by this value.
    if (clip) return std::max(clip->length, 1e-3f);
    // A blend reports its longest clip. This serves fades and state queries; StateRate works out
    // its own weighted length for playback.
    if (!blend.empty()) {
        float m = 0;
        for (auto& b : blend) m = std::max(m, b.clip->length);
        return std::max(m, 1e-3f);
    }
    // A state without clips counts as one second long, so at speed 1 its normalized time equals
    // seconds and exit times still work.
    return 1.f;
}

// A blend takes the flag of its first clip, which for a 1D blend is the one with the lowest
// threshold after Parse has sorted them. A state without clips does not loop, so its time simply
// runs past 1.
bool State::Loops() const {
    if (clip) return clip->loop;
    if (!blend.empty()) return blend.front().clip->loop;
    return false;
}

// Returns -1 for an unknown name. Parse relies on that both to resolve transition targets and to
// reject duplicate state names.
int Layer::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return int(i);
    return -1;
}

// The index is the position in the parameters list and also in each Animator's values_, so the
// order must not change once an animator has bound.
int AnimatorController::FindParameter(std::string_view n) const {
    auto it = paramIndex_.find(std::string(n));
    return it == paramIndex_.end() ? -1 : it->second;
}

// True only the first time a key is seen. The set belongs to the controller, so many animators
// bound to the same one give a message once between them.
bool AnimatorController::WarnOnce(std::string_view key) const {
    if (warned_.find(key) != warned_.end()) return false;
    warned_.emplace(key);
    return true;
}

namespace {

// Installs a loader only when there is none, so parsing works before RegisterAnimationTypes has
// run and does not replace the loader that logs unknown clips.
void EnsureClipLoader() {
    if (!eng::Assets::HasLoader<AnimationClip>())
        eng::Assets::SetLoader<AnimationClip>([](const std::string& n) -> std::unique_ptr<eng::Asset> {
            return MakeBuiltinClip(n);
        });
}

// Typed reads from JSON that throw a ContentError naming the file and the current place. It holds
// the file name by reference, so it must not outlive that string; Parse updates where as it goes
// down into layers and states.
struct Parser {
    const std::string& file;
    std::string where;  // "layer \"Base\" state \"Idle\""
    [[noreturn]] void Fail(const std::string& problem) const {
        throw ContentError(file + ": " + (where.empty() ? "" : where + ": ") + problem);
    }
    // Refuses unlisted keys, so a misspelt optional key is an error and not a silent default. It
    // also proves that the value is an object before its members are read.
    void Keys(const json& j, std::initializer_list<const char*> allowed) const {
        if (!j.is_object()) Fail("expected an object, got " + eng::ShortDump(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            if (!ok) Fail("unknown key \"" + it.key() + "\"");
        }
    }
    // An optional string that is missing comes back empty, the same as one written as empty.
    // Callers take both to mean the default.
    std::string Str(const json& j, const char* key, bool required = true) const {
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) Fail(std::string("missing \"") + key + "\"");
            return {};
        }
        if (!it->is_string()) Fail(std::string("\"") + key + "\" must be a string");
        return it->get<std::string>();
    }
    float Num(const json& j, const char* key, float def) const {
        auto it = j.find(key);
        if (it == j.end()) return def;
        // Booleans read as 1 or 0, so one reader serves both the default of a bool parameter and
        // flags such as fixedDuration.
        if (it->is_boolean()) return it->get<bool>() ? 1.f : 0.f;
        if (!it->is_number()) Fail(std::string("\"") + key + "\" must be a number");
        float v = it->get<float>();
        // Tested after the conversion to float: 1e39 fits a double but not a float, and is refused
        // here.
        if (!std::isfinite(v)) Fail(std::string("\"") + key + "\" is not finite");
        return v;
    }
    const json& Arr(const json& j, const char* key) const {
        // Static because the function returns a reference: a missing list must still refer to
        // something that outlives the call. Callers can then loop over it without a special case.
        static const json empty = json::array();
        auto it = j.find(key);
        if (it == j.end()) return empty;
        if (!it->is_array()) Fail(std::string("\"") + key + "\" must be a list");
        return *it;
    }
    // Does not return null: an unknown name throws. States and blends can therefore use their clip
    // pointers without a test.
    const AnimationClip* Clip(const std::string& name) const {
        EnsureClipLoader();
        auto* c = eng::Assets::Get<AnimationClip>(name);
        if (!c) Fail("unknown clip \"" + name + "\"");
        return c;
    }
};

}  // namespace

// The order matters. Parameters come first because conditions, speeds and blends look them up by
// name, and within a layer the state names come before the state contents. A failure throws, and
// the half-built controller is freed by its unique_ptr.
std::unique_ptr<AnimatorController> AnimatorController::Parse(const json& j, const std::string& name,
                                                              const std::string& file) {
    Parser p{file, {}};
    auto c = std::make_unique<AnimatorController>();
    c->name = name;
    c->file = file;
    p.Keys(j, {"parameters", "layers", "comment"});

    for (const json& pj : p.Arr(j, "parameters")) {
        p.where = "parameter";
        p.Keys(pj, {"name", "type", "default"});
        Parameter prm;
        prm.name = p.Str(pj, "name");
        p.where = "parameter \"" + prm.name + "\"";
        std::string type = p.Str(pj, "type");
        if (type == "float") prm.type = ParamType::Float;
        else if (type == "int") prm.type = ParamType::Int;
        else if (type == "bool") prm.type = ParamType::Bool;
        else if (type == "trigger") prm.type = ParamType::Trigger;
        else p.Fail("unknown type \"" + type + "\" (float, int, bool or trigger)");
        // Values of all four types are held as float. An int default is rounded, so 2.6 becomes 3,
        // and a trigger starts unset whatever the file says.
        prm.defaultFloat = p.Num(pj, "default", 0.f);
        if (prm.type == ParamType::Int) prm.defaultFloat = std::round(prm.defaultFloat);
        if (prm.type == ParamType::Trigger) prm.defaultFloat = 0.f;
        // Must come before the index is stored, since the assignment below would quietly replace
        // the earlier entry.
        if (c->paramIndex_.count(prm.name)) p.Fail("defined twice");
        // The size before the push is the position the parameter is about to take.
        c->paramIndex_[prm.name] = int(c->parameters.size());
        c->parameters.push_back(std::move(prm));
    }

    const json& layers = p.Arr(j, "layers");
    // Otherwise the message about missing layers would blame the last parameter read.
    p.where.clear();
    if (layers.empty()) p.Fail("no layers");

    // Builds one condition and checks its mode against the parameter's type. Check depends on
    // this: it compares plain floats and does not look at types again.
    auto parseCond = [&](const json& cj) {
        p.Keys(cj, {"parameter", "mode", "value"});
        Condition cd;
        std::string pn = p.Str(cj, "parameter");
        cd.param = c->FindParameter(pn);
        if (cd.param < 0) p.Fail("condition on unknown parameter \"" + pn + "\"");
        ParamType t = c->parameters[size_t(cd.param)].type;
        std::string mode = p.Str(cj, "mode", false);
        // Without a mode, a trigger tests for being set and anything else tests for true. On a
        // number that default is refused below, so numeric conditions have to name their mode.
        if (mode.empty()) mode = t == ParamType::Trigger ? "trigger" : "true";
        bool numeric = t == ParamType::Float || t == ParamType::Int;
        // "true" on a trigger is stored as Trigger, which keeps True and False for bool parameters
        // alone.
        if (mode == "true") cd.mode = t == ParamType::Trigger ? CondMode::Trigger : CondMode::True;
        else if (mode == "false") cd.mode = CondMode::False;
        else if (mode == "trigger") cd.mode = CondMode::Trigger;
        else if (mode == "greater") cd.mode = CondMode::Greater;
        else if (mode == "less") cd.mode = CondMode::Less;
        else if (mode == "equals") cd.mode = CondMode::Equals;
        else if (mode == "notEquals") cd.mode = CondMode::NotEquals;
        else p.Fail("unknown condition mode \"" + mode + "\"");
        bool boolMode = cd.mode == CondMode::True || cd.mode == CondMode::False;
        if (cd.mode == CondMode::Trigger && t != ParamType::Trigger)
            p.Fail("mode \"trigger\" on \"" + pn + "\", which is not a trigger");
        if (boolMode && t != ParamType::Bool) p.Fail("mode \"" + mode + "\" on \"" + pn + "\", which is not a bool");
        if (!boolMode && cd.mode != CondMode::Trigger) {
            if (!numeric) p.Fail("mode \"" + mode + "\" on \"" + pn + "\", which is not a number");
            // Comparisons have no sensible default, so the value must be written out. The true,
            // false and trigger modes do not use it.
            if (!cj.contains("value")) p.Fail("condition on \"" + pn + "\" needs a \"value\"");
        }
        cd.value = p.Num(cj, "value", 0.f);
        return cd;
    };

    for (size_t li = 0; li < layers.size(); ++li) {
        const json& lj = layers[li];
        p.where = "layer " + std::to_string(li);
        p.Keys(lj, {"name", "weight", "blending", "mask", "default", "states", "anyState", "comment"});
        Layer L;
        L.name = p.Str(lj, "name");
        p.where = "layer \"" + L.name + "\"";
        // The bottom layer starts at full weight and the others at 0, so an upper layer without a
        // "weight" adds nothing to the pose until SetLayerWeight raises it.
        L.weight = std::clamp(p.Num(lj, "weight", li == 0 ? 1.f : 0.f), 0.f, 1.f);
        std::string blending = p.Str(lj, "blending", false);
        if (blending == "additive") L.additive = true;
        else if (!blending.empty() && blending != "override") p.Fail("unknown blending \"" + blending + "\"");
        if (lj.contains("mask")) {
            // A mask starts empty and gains one bit for each named bone: indices 0 and 3 give 1 |
            // 8 = 9. An empty list leaves the layer driving no bones, while leaving out the key
            // keeps the layer's initial mask.
            L.boneMask = 0;
            for (const json& b : p.Arr(lj, "mask")) {
                if (!b.is_string()) p.Fail("mask entries must be bone names");
                int bi = BoneIndex(b.get<std::string>());
                if (bi < 0) p.Fail("mask names unknown bone \"" + b.get<std::string>() + "\"");
                L.boneMask |= 1u << bi;
            }
        }
        const json& states = p.Arr(lj, "states");
        if (states.empty()) p.Fail("no states");
        // Names first, so transitions may point forwards.
        for (const json& sj : states) {
            State s;
            if (!sj.is_object()) p.Fail("a state must be an object");
            s.name = p.Str(sj, "name");
            // Tested before the push, while the list holds only earlier states. Later lookups by
            // name are then unambiguous within the layer.
            if (L.FindState(s.name) >= 0) p.Fail("state \"" + s.name + "\" defined twice");
            L.states.push_back(std::move(s));
        }
        // A copy, because where is overwritten for each state and has to return to the layer's own
        // text afterwards.
        const std::string layerWhere = p.where;
        // Shared by state transitions and any-state ones; the flag tells which. It needs the names
        // of this layer's states to be in place, since targets are stored as indices into them.
        auto parseTrans = [&](const json& tj, bool any) {
            p.Keys(tj, {"to", "conditions", "exitTime", "duration", "fixedDuration", "offset",
                        "canTransitionToSelf", "comment"});
            Transition t;
            std::string to = p.Str(tj, "to");
            t.to = L.FindState(to);
            if (t.to < 0) p.Fail("transition to unknown state \"" + to + "\"");
            for (const json& cj : p.Arr(tj, "conditions")) t.conditions.push_back(parseCond(cj));
            // The presence of the key counts, not its value: an exitTime of 0 is still an exit
            // time. It is in normalized time, where 1 is one full play of the state.
            if (tj.contains("exitTime")) {
                t.hasExitTime = true;
                t.exitTime = p.Num(tj, "exitTime", 0.f);
                if (t.exitTime < 0) p.Fail("negative exitTime");
            }
            if (t.conditions.empty() && !t.hasExitTime)
                p.Fail("transition to \"" + to + "\" has no conditions and no exitTime (it would fire at once)");
            t.duration = p.Num(tj, "duration", 0.1f);
            if (t.duration < 0) p.Fail("negative duration");
            // Fixed by default, meaning duration is in seconds. Otherwise it is a fraction of the
            // length of the state being left: 0.25 of a 2 second state fades for 0.5 seconds.
            t.fixedDuration = p.Num(tj, "fixedDuration", 1.f) != 0.f;
            t.offset = p.Num(tj, "offset", 0.f);
            // Only any-state transitions can set this. For a state's own transitions the result is
            // false and the key's value is not even read.
            t.canTransitionToSelf = any && p.Num(tj, "canTransitionToSelf", 0.f) != 0.f;
            return t;
        };
        // Second pass. The first pushed one state per entry in the same order, so the indices
        // match, and the list no longer grows, so the reference to the state stays valid.
        for (size_t si = 0; si < states.size(); ++si) {
            const json& sj = states[si];
            State& s = L.states[si];
            p.where = layerWhere + " state \"" + s.name + "\"";
            p.Keys(sj, {"name", "clip", "speed", "speedParameter", "blend", "blend2d", "events", "transitions",
                        "comment"});
            if (sj.contains("clip")) s.clip = p.Clip(p.Str(sj, "clip"));
            s.speed = p.Num(sj, "speed", 1.f);
            if (sj.contains("speedParameter")) {
                std::string pn = p.Str(sj, "speedParameter");
                s.speedParam = c->FindParameter(pn);
                // Must be a float parameter, since StateRate multiplies the state's speed by its
                // value.
                if (s.speedParam < 0 || c->parameters[size_t(s.speedParam)].type != ParamType::Float)
                    p.Fail("speedParameter \"" + pn + "\" is not a float parameter");
            }
            // At most one source of motion. None at all is allowed and gives a state that drives
            // no bones.
            int blends = int(sj.contains("clip")) + int(sj.contains("blend")) + int(sj.contains("blend2d"));
            if (blends > 1) p.Fail("give only one of \"clip\", \"blend\", \"blend2d\"");
            if (sj.contains("blend") || sj.contains("blend2d")) {
                bool two = sj.contains("blend2d");
                const json& bj = sj[two ? "blend2d" : "blend"];
                p.Keys(bj, two ? std::initializer_list<const char*>{"x", "y", "clips"}
                               : std::initializer_list<const char*>{"parameter", "clips"});
                // Ints are accepted as well as floats, because both are stored as floats and
                // Weights reads them alike.
                auto numParam = [&](const std::string& pn) {
                    int i = c->FindParameter(pn);
                    if (i < 0) p.Fail("blend on unknown parameter \"" + pn + "\"");
                    ParamType t = c->parameters[size_t(i)].type;
                    if (t != ParamType::Float && t != ParamType::Int) p.Fail("blend parameter \"" + pn + "\" is not a number");
                    return i;
                };
                if (two) {
                    s.blendX = numParam(p.Str(bj, "x"));
                    s.blendY = numParam(p.Str(bj, "y"));
                } else {
                    // A set blendParam is also what makes Weights treat the blend as
                    // one-dimensional.
                    s.blendParam = numParam(p.Str(bj, "parameter"));
                }
                for (const json& cj : p.Arr(bj, "clips")) {
                    p.Keys(cj, {"clip", "threshold", "pos"});
                    BlendClip b;
                    b.clip = p.Clip(p.Str(cj, "clip"));
                    b.threshold = p.Num(cj, "threshold", 0.f);
                    if (two) {
                        auto it = cj.find("pos");
                        // The order of these tests matters: the iterator is checked before it is
                        // used, and the size before the elements are read.
                        if (it == cj.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
                            !(*it)[1].is_number())
                            p.Fail("2D blend clip needs \"pos\": [x, y]");
                        b.pos = {(*it)[0].get<float>(), (*it)[1].get<float>()};
                    }
                    s.blend.push_back(b);
                }
                if (s.blend.empty()) p.Fail("blend without clips");
                if (!two) {
                    // Weights walks the thresholds in ascending order and clamps at both ends, so
                    // it needs them sorted. The stable sort keeps the written order of clips with
                    // equal thresholds.
                    std::stable_sort(s.blend.begin(), s.blend.end(),
                                     [](const BlendClip& a, const BlendClip& b) { return a.threshold < b.threshold; });
                }
            }
            for (const json& ej : p.Arr(sj, "events")) {
                p.Keys(ej, {"time", "name"});
                StateEvent e;
                e.name = p.Str(ej, "name");
                e.time = p.Num(ej, "time", 0.f);
                // Event times are fractions of one play of the state, so a looping state raises
                // the event again in each loop.
                if (e.time < 0 || e.time > 1) p.Fail("event \"" + e.name + "\" time must be 0..1");
                s.events.push_back(e);
            }
            for (const json& tj : p.Arr(sj, "transitions")) s.transitions.push_back(parseTrans(tj, false));
        }
        p.where = layerWhere + " anyState";
        for (const json& tj : p.Arr(lj, "anyState")) L.anyState.push_back(parseTrans(tj, true));
        // Back to the layer's own text, so that the remaining errors do not point at the any-state
        // list.
        p.where = layerWhere;
        std::string def = p.Str(lj, "default", false);
        if (!def.empty()) {
            L.defaultState = L.FindState(def);
            if (L.defaultState < 0) p.Fail("default state \"" + def + "\" does not exist");
        }
        // Names must be unique because GetLayerIndex returns the first match. The finished layer
        // is then moved in, and its position is the index used at run time.
        for (auto& other : c->layers)
            if (other.name == L.name) p.Fail("layer defined twice");
        c->layers.push_back(std::move(L));
    }
    return c;
}

std::unique_ptr<AnimatorController> AnimatorController::Load(const std::string& name) {
    std::string path = eng::Content::Path("animators/" + name + ".json");
    json j = eng::Content::ReadJson(path);  // throws naming the file
    try {
        return Parse(j, name, path);
    } catch (const ContentError&) {
        // These already name the file and the place, so they pass through without a second prefix.
        throw;
    } catch (const std::exception& e) {
        // A library failure on a value of the wrong kind: still this file's problem.
        throw ContentError(path + ": " + e.what());
    }
}

// The component description is registered once per process, while the loaders are set again on
// each call.
void RegisterAnimationTypes() {
    static bool done = false;
    if (!done) {
        done = true;
        // What scenarios and dumps see of a running animator: its parameters by name, and per
        // layer the current state, the one it fades to, the time in the state and the weight.
        eng::Registry::RegisterComponent<Animator>("Animator")
            .AddProperty("parameters", [](const void* o) {
                auto* a = static_cast<const Animator*>(o);
                eng::json p = eng::json::object();
                // Returns before the getters are called, since each of them would log a warning
                // about the missing controller.
                if (!a->controller) return p;
                for (const Parameter& q : a->controller->parameters) {
                    switch (q.type) {
                        case ParamType::Float: p[q.name] = a->GetFloat(q.name); break;
                        case ParamType::Int: p[q.name] = a->GetInteger(q.name); break;
                        case ParamType::Bool:
                        // GetBool accepts triggers as well as bools, so a pending trigger shows up
                        // as true here.
                        case ParamType::Trigger: p[q.name] = a->GetBool(q.name); break;
                    }
                }
                return p;
            })
            .AddProperty("layers", [](const void* o) {
                auto* a = static_cast<const Animator*>(o);
                eng::json l = eng::json::array();
                if (!a->controller) return l;
                for (int i = 0; i < int(a->controller->layers.size()); ++i) {
                    StateInfo cur = a->GetCurrentStateInfo(i), next = a->GetNextStateInfo(i);
                    l.push_back({{"name", a->controller->layers[size_t(i)].name},
                                 {"state", cur.name},
                                 {"next", next.name.empty() ? eng::json(nullptr) : eng::json(next.name)},
                                 {"normalizedTime", cur.normalizedTime},
                                 {"weight", a->GetLayerWeight(i)}});
                }
                return l;
            });
    }
    // Loaders every time: tests clear the asset store between cases.
    eng::Assets::SetLoader<AnimationClip>([](const std::string& n) -> std::unique_ptr<eng::Asset> {
        auto c = MakeBuiltinClip(n);
        // Logged here because MakeBuiltinClip only reports an unknown name by returning null.
        if (!c) eng::Log::Error("animation: no clip named \"" + n + "\"");
        return c;
    });
    eng::Assets::SetLoader<AnimatorController>([](const std::string& n) -> std::unique_ptr<eng::Asset> {
        return AnimatorController::Load(n);  // a ContentError is logged by the asset store
    });
}

// ---------------------------------------------------------------------------------------------
// Animator

namespace {
std::string PathOf(const eng::Component* c) {
    // Messages may be built for a component that is not on an object, which has no path to show.
    return c->gameObject() ? c->transform()->Path() : std::string("?");
}
// The same words that the "type" key of a parameter takes, so a warning matches what is written in
// the file.
const char* ParamTypeName(ParamType t) {
    switch (t) {
    case ParamType::Float: return "float";
    case ParamType::Int: return "int";
    case ParamType::Bool: return "bool";
    case ParamType::Trigger: return "trigger";
    }
    return "?";
}
}  // namespace

namespace {
// Warnings of animators without a controller (one set: Warn is a template per message).
std::set<std::string, std::less<>>& NoControllerWarned() {
    // The transparent comparison lets a string_view be looked up without building a string first.
    static std::set<std::string, std::less<>> s;
    return s;
}
}  // namespace

// Logs a message the first time its key is seen. The text comes as a callable that runs only then,
// so repeated misuse costs one lookup. The kind prefix keeps a parameter and a state of the same
// name apart. Keys are cut at 192 characters, so names that differ only beyond that share one
// warning.
template <class F>
void Animator::Warn(std::string_view kind, std::string_view name, F text) const {
    auto& noController = NoControllerWarned();
    // The key is composed on the stack: repeating a warned write must not allocate.
    char buf[192];
    size_t n = std::min(kind.size(), sizeof buf);
    std::copy(kind.begin(), kind.begin() + long(n), buf);
    size_t m = std::min(name.size(), sizeof buf - n);
    std::copy(name.begin(), name.begin() + long(m), buf + n);
    std::string_view key(buf, n + m);
    bool first;
    if (bound_) {
        first = bound_->WarnOnce(key);
    } else {
        first = noController.find(key) == noController.end();
        if (first) noController.emplace(key);
    }
    if (first) eng::Log::Warning(text());
}

// Binds to the current controller and says whether there is one. Called at the start of the entry
// points, it costs one pointer comparison while nothing has changed. A changed controller drops
// the old runs and values; hooks, events and listeners stay, as they refer to states by name.
bool Animator::EnsureInit() {
    if (controller == bound_) return bound_ != nullptr;
    bound_ = controller;
    runs_.clear();
    values_.clear();
    dampVel_.clear();
    if (!bound_) return false;
    // Kept parallel to the controller's parameters, as is dampVel_, so one index serves all three.
    for (auto& p : bound_->parameters) values_.push_back(p.defaultFloat);
    dampVel_.assign(values_.size(), 0.f);
    for (size_t i = 0; i < bound_->layers.size(); ++i) {
        LayerRun r;
        r.weight = bound_->layers[i].weight;
        runs_.push_back(r);
    }
    layerPoses_.assign(runs_.size(), Pose{});
    // Has to run before the first Step, because RunRate and the transition scans index these
    // tables without checking them.
    BuildMasks();
    poseCached_ = false;
    // Room for the step's scratch lists up front: a soldier's first grenade or first blend must
    // not allocate in the middle of a fight.
    size_t blendMax = 0;
    for (const Layer& L : bound_->layers)
        for (const State& st : L.states) blendMax = std::max(blendMax, st.blend.size());
    weightScratch_.reserve(blendMax);
    consumed_.reserve(values_.size());
    // And for the authored events due in one step, the current state's and the next one's (a
    // zombie's first swing mid-fight).
    size_t eventMax = 0;
    for (const Layer& L : bound_->layers)
        for (const State& st : L.states) eventMax = std::max(eventMax, st.events.size());
    dueScratch_.reserve(eventMax * 2);
    for (size_t i = 0; i < bound_->layers.size(); ++i) {
        runs_[i].current = bound_->layers[i].defaultState;
        runs_[i].time = 0.f;
        // Marks the state as just entered, so that the first step also raises events placed
        // exactly at its start time.
        runs_[i].fresh = true;
        // Runs last because enter hooks are outside code that may call back into this animator. By
        // now bound_ equals controller and the tables are sized, so a nested EnsureInit returns at
        // once.
        Enter(int(i), runs_[i].current);
    }
    return true;
}

// Puts parameters, weights and states back to the controller's starting values without dropping
// hooks or buffers. Enter hooks run for the default states, but no exit hooks run for the states
// that were left.
void Animator::ResetToEntry() {
    if (!EnsureInit()) return;
    for (size_t i = 0; i < values_.size() && i < bound_->parameters.size(); ++i)
        SetValue(i, bound_->parameters[i].defaultFloat);
    std::fill(dampVel_.begin(), dampVel_.end(), 0.f);
    consumed_.clear();
    // Makes the next Step write a pose even if this frame would otherwise be skipped for distance.
    posedOnce_ = false;
    for (size_t i = 0; i < runs_.size() && i < bound_->layers.size(); ++i) {
        runs_[i] = LayerRun{};
        runs_[i].weight = bound_->layers[i].weight;
        runs_[i].current = bound_->layers[i].defaultState;
        runs_[i].fresh = true;
        Enter(int(i), runs_[i].current);
    }
}

// The one path for changing a bound parameter: it stores the value and marks the parameter as
// changed in each layer. A direct write to values_ would leave Step using old scan results and
// rates.
void Animator::SetValue(size_t i, float v) {
    float& cur = values_[i];
    // Compares bits, so writing the same value every frame marks nothing and the scans stay
    // skipped.
    if (std::memcmp(&cur, &v, sizeof v) == 0) return;
    cur = v;
    // One bit per parameter, with indices wrapping at 64. Parameters 0 and 64 share a bit, which
    // can cause a needless rescan but not a missed one.
    const uint64_t bit = 1ull << (i & 63u);
    // Separate masks, because each reader clears its own at a different moment: the any-state
    // scan, the state's own scan, and the rates of the current state and the fade target.
    for (LayerRun& r : runs_) {
        r.anyDirty |= bit;
        r.stateDirty |= bit;
        r.rateDirty[0] |= bit;
        r.rateDirty[1] |= bit;
    }
}

namespace {
// An index of -1 means no parameter and gives no bits. Wrapping matches SetValue, so index 67
// gives bit 3 in both places.
uint64_t ParamBit(int p) { return p >= 0 ? 1ull << (unsigned(p) & 63u) : 0ull; }
uint64_t ConditionBits(const Transition& t) {
    uint64_t m = 0;
    for (const Condition& c : t.conditions) m |= ParamBit(c.param);
    return m;
}
}  // namespace

// Works out which parameters each scan and each rate depends on. The state masks of all layers lie
// in one flat list, with stateBase_ holding each layer's start: for layers of 3 and 4 states the
// bases are 0 and 3, and state 2 of the second layer is entry 5.
void Animator::BuildMasks() {
    anyMask_.assign(bound_->layers.size(), 0);
    stateBase_.assign(bound_->layers.size(), 0);
    stateMasks_.clear();
    size_t states = 0;
    for (const Layer& L : bound_->layers) states += L.states.size();
    stateMasks_.reserve(states);
    for (size_t li = 0; li < bound_->layers.size(); ++li) {
        const Layer& L = bound_->layers[li];
        for (const Transition& t : L.anyState) anyMask_[li] |= ConditionBits(t);
        stateBase_[li] = uint32_t(stateMasks_.size());
        for (const State& st : L.states) {
            StateMasks m;
            for (const Transition& t : st.transitions) {
                // Transitions with an exit time are left out of the condition mask. Time alone can
                // make them ready, so Step looks at them again even when no parameter has changed.
                if (!t.hasExitTime) m.cond |= ConditionBits(t);
                m.exitTimes = m.exitTimes || t.hasExitTime;
            }
            // The parameters that StateRate reads, directly for the speed or through Weights for
            // the blended length.
            m.rate = ParamBit(st.speedParam) | ParamBit(st.blendParam) | ParamBit(st.blendX) | ParamBit(st.blendY);
            stateMasks_.push_back(m);
        }
    }
}

// StateRate with a cache, where slot 0 is the current state and slot 1 the fade target. The value
// is worked out again when the slot holds another state or a parameter this state depends on has
// changed.
float Animator::RunRate(size_t li, int slot, int state) {
    LayerRun& r = runs_[li];
    const StateMasks& m = stateMasks_[stateBase_[li] + uint32_t(state)];
    if (r.rateState[slot] != state || (r.rateDirty[slot] & m.rate)) {
        r.rate[slot] = StateRate(bound_->layers[li].states[size_t(state)]);
        r.rateState[slot] = state;
    }
    // All bits can be dropped, even those of other parameters, because a different state in the
    // slot forces a fresh calculation anyway.
    r.rateDirty[slot] = 0;
    return r.rate[slot];
}

// Turns a name into an index for the getters and setters, or returns -1 after a warning that is
// logged once. It is const for the getters' sake, so the lazy binding needs the cast.
int Animator::Param(std::string_view name, ParamType want, const char* op) const {
    auto* self = const_cast<Animator*>(this);
    if (!self->EnsureInit()) {
        Warn("c:", gameObject() ? std::string_view(gameObject()->name) : std::string_view("?"), [&] {
            return "Animator on \"" + PathOf(this) + "\" has no controller (" + op + " \"" + std::string(name) + "\")";
        });
        return -1;
    }
    int i = -1;
    // A linear search on purpose: FindParameter builds a std::string for its lookup, while this
    // compares in place.
    for (size_t k = 0; k < bound_->parameters.size(); ++k)
        if (bound_->parameters[k].name == name) { i = int(k); break; }
    if (i < 0) {
        Warn("p:", name, [&] {
            return "Animator: controller \"" + bound_->name + "\" has no parameter \"" + std::string(name) + "\" (" + op +
                   " on \"" + PathOf(this) + "\")";
        });
        return -1;
    }
    ParamType have = bound_->parameters[size_t(i)].type;
    // Types must match exactly, with one exception: GetBool may also read a trigger. SetBool on a
    // trigger is refused.
    bool ok = have == want || (want == ParamType::Bool && have == ParamType::Trigger && std::string_view(op) == "GetBool");
    if (!ok) {
        Warn(op, name, [&] {
            return "Animator: parameter \"" + std::string(name) + "\" of controller \"" + bound_->name + "\" is a " +
                   ParamTypeName(have) + ", not a " + ParamTypeName(want) + " (" + op + " on \"" + PathOf(this) + "\")";
        });
        return -1;
    }
    return i;
}

void Animator::SetFloat(std::string_view name, float v) {
    int i = Param(name, ParamType::Float, "SetFloat");
    if (i < 0) return;
    // A NaN or infinity becomes 0, which keeps comparisons and blend weights finite.
    SetValue(size_t(i), std::isfinite(v) ? v : 0.f);
    // An immediate write ends any damping, so a later damped write starts from rest.
    dampVel_[size_t(i)] = 0.f;
}

void Animator::SetFloat(std::string_view name, float v, float dampTime, float deltaTime) {
    int i = Param(name, ParamType::Float, "SetFloat");
    if (i < 0) return;
    if (!std::isfinite(v)) v = 0.f;
    // Without a damp time the value is set at once. With a damp time but no elapsed time, as in a
    // paused frame, it stays as it is.
    if (dampTime <= 0.f || deltaTime <= 0.f) {
        if (dampTime <= 0.f) SetValue(size_t(i), v);
        return;
    }
    // The velocity is kept for each parameter between calls, so the caller is expected to call
    // this once per frame with the same name.
    SetValue(size_t(i), eng::mathf::SmoothDamp(values_[size_t(i)], v, dampVel_[size_t(i)], dampTime, deltaTime));
}

void Animator::SetInteger(std::string_view name, int v) {
    int i = Param(name, ParamType::Int, "SetInteger");
    // Stored as a float, which holds whole numbers exactly up to 16777216 in magnitude.
    if (i >= 0) SetValue(size_t(i), float(v));
}
void Animator::SetBool(std::string_view name, bool v) {
    int i = Param(name, ParamType::Bool, "SetBool");
    if (i >= 0) SetValue(size_t(i), v ? 1.f : 0.f);
}
void Animator::SetTrigger(std::string_view name) {
    int i = Param(name, ParamType::Trigger, "SetTrigger");
    // Stays set until a Step takes a transition that tests it, or until ResetTrigger. It does not
    // expire on its own.
    if (i >= 0) SetValue(size_t(i), 1.f);
}
void Animator::ResetTrigger(std::string_view name) {
    int i = Param(name, ParamType::Trigger, "ResetTrigger");
    if (i >= 0) SetValue(size_t(i), 0.f);
}
float Animator::GetFloat(std::string_view name) const {
    int i = Param(name, ParamType::Float, "GetFloat");
    return i < 0 ? 0.f : values_[size_t(i)];
}
int Animator::GetInteger(std::string_view name) const {
    int i = Param(name, ParamType::Int, "GetInteger");
    return i < 0 ? 0 : int(values_[size_t(i)]);
}
bool Animator::GetBool(std::string_view name) const {
    int i = Param(name, ParamType::Bool, "GetBool");
    return i >= 0 && values_[size_t(i)] != 0.f;
}
bool Animator::HasParameter(std::string_view name) const {
    // Unlike the getters, this gives no warning for an unknown name, so it can be used to probe a
    // controller.
    if (!const_cast<Animator*>(this)->EnsureInit()) return false;
    return bound_->FindParameter(name) >= 0;
}

int Animator::layerCount() const {
    const_cast<Animator*>(this)->EnsureInit();
    return int(runs_.size());
}

void Animator::SetLayerWeight(int layer, float weight) {
    EnsureInit();
    // Without a controller there are no runs, so every index is out of range and ends in this
    // warning.
    if (layer < 0 || layer >= int(runs_.size())) {
        // Formatted on the stack so that a repeated bad call builds its warning key without
        // allocating.
        char num[16];
        int len = std::snprintf(num, sizeof num, "%d", layer);
        Warn("l:", std::string_view(num, size_t(std::max(0, len))), [&] {
            return "Animator: controller \"" + std::string(bound_ ? bound_->name : "none") + "\" has no layer " +
                   std::to_string(layer) + " (SetLayerWeight on \"" + PathOf(this) + "\")";
        });
        return;
    }
    // Clamped to 0..1, with a non-finite weight treated as 0. ApplyPose uses full weight for layer
    // 0 whatever is stored here.
    runs_[size_t(layer)].weight = std::isfinite(weight) ? std::clamp(weight, 0.f, 1.f) : 0.f;
}

float Animator::GetLayerWeight(int layer) const {
    const_cast<Animator*>(this)->EnsureInit();
    if (layer < 0 || layer >= int(runs_.size())) return 0.f;
    return runs_[size_t(layer)].weight;
}

int Animator::GetLayerIndex(std::string_view name) const {
    if (!const_cast<Animator*>(this)->EnsureInit()) return -1;
    for (size_t i = 0; i < bound_->layers.size(); ++i)
        if (bound_->layers[i].name == name) return int(i);
    return -1;
}

// Finds the layer and state for a request by name. Layer -1 means the first layer that has such a
// state. On failure it logs once and returns -1, and callers then do nothing.
int Animator::ResolveLayer(std::string_view state, int layer, int* stateIndex, const char* op) const {
    *stateIndex = -1;
    if (!const_cast<Animator*>(this)->EnsureInit()) {
        Warn("c:", gameObject() ? std::string_view(gameObject()->name) : std::string_view("?"),
             [&] { return "Animator on \"" + PathOf(this) + "\" has no controller (" + op + ")"; });
        return -1;
    }
    // Turned into -2 so that an index that is too high matches neither branch below. Left as -1 it
    // would start a search through the layers.
    if (layer >= int(bound_->layers.size())) layer = -2;
    if (layer >= 0) {
        *stateIndex = bound_->layers[size_t(layer)].FindState(state);
    } else if (layer == -1) {
        for (size_t i = 0; i < bound_->layers.size() && *stateIndex < 0; ++i) {
            *stateIndex = bound_->layers[i].FindState(state);
            if (*stateIndex >= 0) layer = int(i);
        }
    }
    if (*stateIndex < 0) {
        Warn("s:", state, [&] {
            return "Animator: controller \"" + bound_->name + "\" has no state \"" + std::string(state) + "\" (" + op +
                   " on \"" + PathOf(this) + "\")";
        });
        return -1;
    }
    return layer;
}

// The duration is a fraction of the current state's length, not the target's: 0.25 while a 2
// second state plays gives a 0.5 second fade. With no current state, one second is assumed.
void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer, float offset) {
    int s;
    int L = ResolveLayer(state, layer, &s, "CrossFade");
    if (L < 0) return;
    const LayerRun& r = runs_[size_t(L)];
    float len = r.current >= 0 ? bound_->layers[size_t(L)].states[size_t(r.current)].Length() : 1.f;
    StartFade(L, s, std::max(0.f, normalizedDuration) * len, offset);
}

// Differs from CrossFade only in taking seconds, so the fade lasts the same whichever state is
// playing.
void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float offset) {
    int s;
    int L = ResolveLayer(state, layer, &s, "CrossFadeInFixedTime");
    if (L < 0) return;
    StartFade(L, s, std::max(0.f, seconds), offset);
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    int s;
    int L = ResolveLayer(state, layer, &s, "Play");
    if (L < 0) return;
    // A fade of zero seconds is an immediate cut in StartFade, and the normalized time becomes the
    // starting point in the new state.
    StartFade(L, s, 0.f, normalizedTime);
}

StateInfo Animator::GetCurrentStateInfo(int layer) const {
    StateInfo info;
    if (!const_cast<Animator*>(this)->EnsureInit() || layer < 0 || layer >= int(runs_.size())) return info;
    const LayerRun& r = runs_[size_t(layer)];
    if (r.current < 0) return info;
    const State& s = bound_->layers[size_t(layer)].states[size_t(r.current)];
    info.name = s.name;
    // Not wrapped for loops: 2.25 means two full plays and a quarter of the third.
    info.normalizedTime = float(r.time);
    info.length = s.Length();
    // The speed written in the controller, without the factor from a speed parameter.
    info.speed = s.speed;
    info.loop = s.Loops();
    return info;
}

StateInfo Animator::GetNextStateInfo(int layer) const {
    StateInfo info;
    if (!const_cast<Animator*>(this)->EnsureInit() || layer < 0 || layer >= int(runs_.size())) return info;
    const LayerRun& r = runs_[size_t(layer)];
    // Outside a fade the result keeps its empty name, which is how callers can tell that there is
    // no next state.
    if (r.next < 0) return info;
    const State& s = bound_->layers[size_t(layer)].states[size_t(r.next)];
    info.name = s.name;
    info.normalizedTime = float(r.nextTime);
    info.length = s.Length();
    info.speed = s.speed;
    info.loop = s.Loops();
    return info;
}

bool Animator::IsInTransition(int layer) const {
    if (!const_cast<Animator*>(this)->EnsureInit() || layer < 0 || layer >= int(runs_.size())) return false;
    return runs_[size_t(layer)].next >= 0;
}

bool Animator::IsPlaying(std::string_view state, int layer) const {
    if (!const_cast<Animator*>(this)->EnsureInit() || layer < 0 || layer >= int(runs_.size())) return false;
    const LayerRun& r = runs_[size_t(layer)];
    const Layer& L = bound_->layers[size_t(layer)];
    // During a fade both the state being left and the one coming in count as playing.
    return (r.current >= 0 && L.states[size_t(r.current)].name == state) ||
           (r.next >= 0 && L.states[size_t(r.next)].name == state);
}

// ---- hooks and events ----

int Animator::AddStateHook(std::string_view state, std::function<void()> onEnter, std::function<void()> onExit,
                           eng::Object* owner) {
    // Hooks, events and listeners draw from one counter, so an id is unique across the three lists
    // and Remove needs no hint about its kind.
    int id = nextId_++;
    // The owner is kept as a handle plus a flag: without an owner the callback stays until
    // removed, with one it falls silent once that object is gone.
    hooks_.push_back({id, -1, std::string(state), std::move(onEnter), std::move(onExit),
                      owner ? owner->handle() : eng::Handle{}, owner != nullptr});
    return id;
}

int Animator::AddEvent(std::string_view state, float time, std::function<void()> fn, eng::Object* owner) {
    int id = nextId_++;
    // The time is clamped to 0..1 here, whereas Parse rejects an event time outside that range.
    events_.push_back({id, std::string(state), std::clamp(time, 0.f, 1.f), std::move(fn),
                       owner ? owner->handle() : eng::Handle{}, owner != nullptr});
    return id;
}

int Animator::AddEventListener(std::string_view eventName, std::function<void()> fn, eng::Object* owner) {
    int id = nextId_++;
    listeners_.push_back({id, std::string(eventName), std::move(fn), owner ? owner->handle() : eng::Handle{},
                          owner != nullptr});
    return id;
}

void Animator::Remove(int id) {
    // Generic because the three lists hold different types that share an id member. An unknown id
    // removes nothing.
    auto drop = [id](auto& v) {
        v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& e) { return e.id == id; }), v.end());
    };
    drop(hooks_);
    drop(events_);
    drop(listeners_);
}

namespace {
// Looks the owner up through the object table, so a destroyed owner is noticed without touching
// its memory.
template <class E>
bool Alive(const E& e) {
    return !e.owned || eng::ObjectTable::Get(e.owner) != nullptr;
}
}  // namespace

// Runs the enter hooks of a state. They match on the state name alone, so a state of the same name
// on another layer triggers them too. A negative index, meaning no state, does nothing.
void Animator::Enter(int layer, int state) {
    if (state < 0 || !bound_) return;
    const std::string& name = bound_->layers[size_t(layer)].states[size_t(state)].name;
    // Index loop over a count taken now: a hook may add hooks (they join from the next change).
    size_t n = hooks_.size();
    for (size_t i = 0; i < n && i < hooks_.size(); ++i) {
        if (hooks_[i].state != name || !hooks_[i].enter || !Alive(hooks_[i])) continue;
        // Called through a copy, because a hook that adds or removes hooks may move or destroy the
        // stored function while it runs.
        auto fn = hooks_[i].enter;
        fn();
    }
}

void Animator::Exit(int layer, int state) {
    if (state < 0 || !bound_) return;
    const std::string& name = bound_->layers[size_t(layer)].states[size_t(state)].name;
    size_t n = hooks_.size();
    for (size_t i = 0; i < n && i < hooks_.size(); ++i) {
        if (hooks_[i].state != name || !hooks_[i].exit || !Alive(hooks_[i])) continue;
        auto fn = hooks_[i].exit;
        fn();
    }
}

// Hands an event to its listeners. Only when none of them took it are the methods of the object's
// components tried, and only when those fail too is a warning given.
void Animator::Deliver(const std::string& name) {
    bool heard = false;
    size_t n = listeners_.size();
    for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
        if (listeners_[i].name != name || !Alive(listeners_[i])) continue;
        heard = true;
        auto fn = listeners_[i].fn;
        fn();
    }
    if (heard || !gameObject()) return;
    // No listener: a described method of that name on this object's components. Refs, because a
    // receiver may add or destroy components.
    eng::Ref<eng::Component> comps[32];
    size_t nc = 0;
    for (auto& c : gameObject()->components())
        if (nc < 32) comps[nc++] = c.get();
    for (size_t k = 0; k < nc; ++k) {
        eng::Component* c = comps[k].get();
        // Null means an earlier receiver destroyed this component. The animator itself is skipped,
        // so an event named like one of its own methods does not call back into it.
        if (!c || c == this) continue;
        const eng::TypeInfo* ti = c->typeInfo();
        if (!ti) ti = eng::Registry::Find(typeid(*c));
        if (!ti) continue;
        if (const eng::MethodInfo* m = ti->Method(name)) {
            // No break here: every gathered component that has a method of this name receives the
            // event.
            heard = true;
            m->call(c);
        }
    }
    if (!heard)
        Warn("e:", name, [&] {
            return "Animator: event \"" + name + "\" of controller \"" + bound_->name + "\" has no receiver on \"" +
                   PathOf(this) + "\"";
        });
}

// Raises a state's events for a step from t0 to t1 in normalized time. The start is left out and
// the end included, so an event exactly on the border of two steps fires once. At entry the start
// is included too, or an event at time 0 would be lost.
void Animator::FireEvents(int layer, int state, double t0, double t1, bool inclusive) {
    if (state < 0 || !(t1 > t0 || inclusive)) return;
    const State& s = bound_->layers[size_t(layer)].states[size_t(state)];
    bool hasCode = false;
    for (auto& e : events_) hasCode = hasCode || e.state == s.name;
    if (s.events.empty() && !hasCode) return;
    const bool loops = s.Loops();
    // Whether normalized time x (within each loop for loops) lies in (t0, t1] ([t0, t1] at entry).
    constexpr double eps = 1e-9;
    // Counts how often a step passes x. For a loop stepping from 0.9 to 2.3 with x at 0.2, the
    // candidates are 0.2, 1.2 and 2.2, and the last two lie inside, so the count is 2. The small
    // margin absorbs rounding, and the count stops at 64.
    auto crosses = [&](double x, int* count) {
        *count = 0;
        if (!loops) {
            *count = ((inclusive ? x >= t0 - eps : x > t0 + eps) && x <= t1 + eps) ? 1 : 0;
            return;
        }
        double k0 = std::floor(t0), k1 = std::floor(t1 + eps);
        for (double k = k0; k <= k1 && *count < 64; k += 1.0) {
            double at = k + x;
            if ((inclusive ? at >= t0 - eps : at > t0 + eps) && at <= t1 + eps) ++*count;
        }
    };
    // A member buffer: events fire every loop, and a frame must not allocate once warm.
    std::vector<Due>& due = dueScratch_;
    due.clear();
    for (size_t ei = 0; ei < s.events.size(); ++ei) {
        int c;
        crosses(s.events[ei].time, &c);
        // An entry holds either an index into the written events or the id of one added in code,
        // with -1 in the other field.
        for (int i = 0; i < c; ++i) due.push_back({s.events[ei].time, -1, int(ei)});
    }
    for (auto& e : events_) {
        if (e.state != s.name || !Alive(e)) continue;
        int c;
        crosses(e.time, &c);
        for (int i = 0; i < c; ++i) due.push_back({e.time, e.id, -1});
    }
    if (due.empty()) return;
    // Callbacks may cause more events (nested steps): work from a copy of this batch, in time
    // order (an insertion sort: the batch is tiny and must not allocate).
    Due batch[16];
    // One batch raises at most 16 events, taken in the order collected: those from the controller
    // first, then those added in code.
    size_t m = std::min(due.size(), size_t(16));
    for (size_t k = 0; k < m; ++k) {
        size_t j = k;
        // The strict comparison keeps events of equal time in the order they were collected.
        while (j > 0 && batch[j - 1].at > due[k].at) {
            batch[j] = batch[j - 1];
            --j;
        }
        batch[j] = due[k];
    }
    for (size_t k = 0; k < m; ++k) {
        const Due& d = batch[k];
        if (d.which < 0) {
            Deliver(s.events[size_t(d.authored)].name);
        } else {
            // Looked up again by id, because an earlier callback may have removed the event or
            // moved the list.
            for (auto& e : events_)
                if (e.id == d.which) {
                    auto fn = e.fn;
                    fn();
                    // The callback may have changed events_, so the loop must not continue after
                    // it.
                    break;
                }
        }
    }
}

// ---- the state machine ----

namespace {
// Blend weights of a state's clips for the current parameter values.
void Weights(const State& s, const std::vector<float>& values, std::vector<float>& w) {
    // The result has one weight per clip, and for a non-empty blend the weights add up to 1.
    w.assign(s.blend.size(), 0.f);
    if (s.blend.empty()) return;
    if (s.blendParam >= 0) {
        float v = values[size_t(s.blendParam)];
        // Values outside the thresholds hold the first or last clip at full weight, so nothing is
        // extrapolated.
        if (v <= s.blend.front().threshold) { w.front() = 1; return; }
        if (v >= s.blend.back().threshold) { w.back() = 1; return; }
        for (size_t i = 1; i < s.blend.size(); ++i) {
            float a = s.blend[i - 1].threshold, b = s.blend[i].threshold;
            // Only the two neighbours share the weight. With thresholds 0, 2 and 6 and a value of
            // 3, t is (3 - 2) / (6 - 2) = 0.25, so the weights are 0, 0.75 and 0.25.
            if (v <= b) {
                float t = b > a ? (v - a) / (b - a) : 1.f;
                w[i - 1] = 1 - t;
                w[i] = t;
                return;
            }
        }
        return;
    }
    // In two dimensions each clip is weighted by the inverse of its squared distance. Squared
    // distances of 1 and 4 give 1 and 0.25, which become 0.8 and 0.2 after the division by their
    // sum.
    eng::Vec2 p{s.blendX >= 0 ? values[size_t(s.blendX)] : 0.f, s.blendY >= 0 ? values[size_t(s.blendY)] : 0.f};
    float sum = 0;
    for (size_t i = 0; i < s.blend.size(); ++i) {
        float d2 = (s.blend[i].pos - p).SqrMagnitude();
        // Practically on top of a clip, that clip plays alone. This also avoids dividing by zero.
        if (d2 < 1e-6f) {
            std::fill(w.begin(), w.end(), 0.f);
            w[i] = 1;
            return;
        }
        w[i] = 1.f / d2;
        sum += w[i];
    }
    for (float& x : w) x /= sum;
}
}  // namespace

// Normalized time per second, so that adding dt times this rate advances a state. The clips of a
// blend share one normalized time and therefore stay in phase.
float Animator::StateRate(const State& s) const {
    float len = s.Length();
    if (!s.blend.empty()) {
        std::vector<float>& w = weightScratch_;
        Weights(s, values_, w);
        float l = 0;
        // The weighted mean length: clips of 1.0 and 0.6 seconds at 0.75 and 0.25 give 0.9
        // seconds, a rate of about 1.11 at speed 1.
        for (size_t i = 0; i < w.size(); ++i) l += w[i] * s.blend[i].clip->length;
        len = std::max(l, 1e-3f);
    }
    float sp = s.speed * (s.speedParam >= 0 ? values_[size_t(s.speedParam)] : 1.f);
    // A negative speed stands still; playback does not run backwards.
    return std::max(0.f, sp) / len;
}

void Animator::SampleState(const State& s, float t, Pose& out, uint32_t bones) const {
    if (s.clip) {
        s.clip->Sample(t, out, bones);
        return;
    }
    // A state without clips must leave an empty mask, since the pose buffer still holds an earlier
    // result.
    out.mask = 0;
    out.hipsOffset = {};
    if (s.blend.empty()) return;
    // The same scratch list that StateRate uses, so its contents are good only until the next call
    // of Weights.
    std::vector<float>& w = weightScratch_;
    Weights(s, values_, w);
    float acc = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] <= 0) continue;
        if (acc <= 0) {
            s.blend[i].clip->Sample(t, out, bones);
        } else {
            s.blend[i].clip->Sample(t, blendScratch_, bones);
            // Mixing one clip at a time still gives the intended shares. For weights 0.5, 0.3 and
            // 0.2 the factors are 0.3 / 0.8 = 0.375 and then 0.2, which leaves the first clip with
            // 0.625 * 0.8 = 0.5.
            out.MixWith(blendScratch_, w[i] / (acc + w[i]));
        }
        acc += w[i];
    }
}

// Every condition must hold. An empty list passes, which is what lets a transition depend on its
// exit time alone.
bool Animator::Check(const Transition& t, const LayerRun& run, int from) const {
    for (const Condition& c : t.conditions) {
        float v = values_[size_t(c.param)];
        bool ok = false;
        switch (c.mode) {
        case CondMode::True: ok = v != 0.f; break;
        case CondMode::False: ok = v == 0.f; break;
        case CondMode::Trigger: ok = v != 0.f; break;
        case CondMode::Greater: ok = v > c.value; break;
        case CondMode::Less: ok = v < c.value; break;
        // Tolerates small rounding differences, since ints and floats alike are compared as
        // floats.
        case CondMode::Equals: ok = std::fabs(v - c.value) < 1e-6f; break;
        case CondMode::NotEquals: ok = std::fabs(v - c.value) >= 1e-6f; break;
        }
        if (!ok) return false;
    }
    (void)run;
    (void)from;
    return true;
}

// Only queues the triggers. A trigger may be queued twice when two layers use it, and clearing it
// again changes nothing.
void Animator::Consume(const Transition& t) {
    // Cleared when the step ends, so every layer sees a trigger set before this step.
    for (const Condition& c : t.conditions)
        if (bound_->parameters[size_t(c.param)].type == ParamType::Trigger) consumed_.push_back(c.param);
}

// Changes a layer's state, by a cut or by a fade. Both the transitions in Step and the CrossFade
// and Play calls end here. Exit hooks of a faded-out state run when the fade ends, not now.
void Animator::StartFade(int layer, int to, float seconds, float offset) {
    LayerRun& r = runs_[size_t(layer)];
    if (r.next >= 0) {
        // Interrupting a fade: keep whichever side dominates now as the source.
        bool nextWins = r.fadeDuration <= 0 || r.fadeElapsed >= 0.5f * r.fadeDuration;
        // With a 0.4 second fade, 0.3 seconds in, the target is past half and becomes the source,
        // and the old current state is dropped. At 0.1 seconds it is the target that is dropped.
        int dropped = nextWins ? r.current : r.next;
        if (nextWins) {
            r.current = r.next;
            r.time = r.nextTime;
        }
        r.next = -1;
        // The dropped state gets its exit hooks now, unless it is the one that stays or is about
        // to be entered.
        if (dropped != r.current && dropped != to) Exit(layer, dropped);
    }
    if (seconds <= 0.f) {
        // The run data is complete before any hook is called, because a hook may query this layer
        // or start another change.
        int old = r.current;
        r.current = to;
        r.time = offset;
        r.fresh = true;
        r.next = -1;
        // Restarting the same state runs only its enter hooks.
        if (old != to) Exit(layer, old);
        Enter(layer, to);
        return;
    }
    r.next = to;
    r.nextTime = offset;
    // Set for the target as well, so its first step includes events at the starting offset.
    r.nextFresh = true;
    r.fadeElapsed = 0.f;
    r.fadeDuration = seconds;
    Enter(layer, to);
}

// One tick of the state machine. Layers are handled in order and each takes at most one
// transition. The reference to the run data is taken anew after events have been raised, since
// callbacks may have changed the layer.
void Animator::Step(float dtIn) {
    if (!EnsureInit()) return;
    // Negative time or speed counts as 0, so a step does not move backwards.
    const float dt = std::max(0.f, dtIn) * std::max(0.f, speed);
    ++depth_;
    for (size_t li = 0; li < runs_.size(); ++li) {
        const Layer& L = bound_->layers[li];
        const int layer = int(li);
        {
            LayerRun& r = runs_[li];
            if (r.current < 0) continue;
            // Advance the current state (and the fade target).
            const State& cur = L.states[size_t(r.current)];
            double t0 = r.time;
            // Remembered for the exit-time test below, which has to see whether this step crossed
            // the point.
            r.prevTime = r.time;
            r.time += double(dt) * RunRate(li, 0, r.current);
            bool inc = r.fresh;
            r.fresh = false;
            int curIdx = r.current;
            // Kept in locals along with the index, as callbacks may change the run. While a fade
            // is on, the state being left raises no events; only the target's are raised.
            double t1 = r.time;
            // Most states raise nothing: no call for them.
            if (r.next < 0 && (!cur.events.empty() || !events_.empty())) FireEvents(layer, curIdx, t0, t1, inc);
        }
        {
            LayerRun& r = runs_[li];
            if (r.next >= 0) {
                double n0 = r.nextTime;
                r.nextTime += double(dt) * RunRate(li, 1, r.next);
                bool inc = r.nextFresh;
                r.nextFresh = false;
                int nextIdx = r.next;
                double n1 = r.nextTime;
                if (!L.states[size_t(nextIdx)].events.empty() || !events_.empty())
                    FireEvents(layer, nextIdx, n0, n1, inc);
            }
        }
        {
            LayerRun& r = runs_[li];
            if (r.next >= 0) {
                r.fadeElapsed += dt;
                // The small margin ends the fade in the step that reaches its duration, despite
                // rounding in the sum.
                if (r.fadeElapsed + 1e-9 >= r.fadeDuration) {
                    int old = r.current;
                    r.current = r.next;
                    r.time = r.nextTime;
                    // The target has already played during the fade. Equal times mean that none of
                    // this counts as crossing an exit time in this step.
                    r.prevTime = r.time;
                    r.next = -1;
                    if (old != r.current) Exit(layer, old);
                }
            }
        }
        // Transitions: any state first (these may interrupt a fade), then the current state's.
        LayerRun& r = runs_[li];
        if (r.current < 0) continue;
        // A scan that found nothing finds nothing again while its parameters and the states it
        // excludes stay the same; only exit times then need a look.
        const Transition* fire = nullptr;
        // The last result holds only for the same pair of current state and fade target, since
        // both decide which transitions are excluded, and only while no parameter in the mask has
        // changed.
        const bool anyKnown = r.anyCur == r.current && r.anyNext == r.next && !(r.anyDirty & anyMask_[li]);
        r.anyDirty = 0;
        if (!anyKnown) {
            for (const Transition& t : L.anyState) {
                // Without this, an any-state transition whose condition stays true would restart
                // its own target on each step.
                if (!t.canTransitionToSelf && (t.to == r.current || t.to == r.next)) continue;
                // Even where a return to the same state is allowed, a fade already heading there
                // is not started again.
                if (t.canTransitionToSelf && t.to == r.next) continue;
                if (Check(t, r, -1)) { fire = &t; break; }
            }
            // -2 matches neither a state index nor the -1 for none, so after a hit the next step
            // scans afresh. The scan stopped early and says nothing about the transitions after
            // the hit.
            r.anyCur = fire ? -2 : r.current;
            r.anyNext = fire ? -2 : r.next;
        }
        // A state's own transitions wait until a running fade has ended.
        if (!fire && r.next < 0) {
            const State& cur = L.states[size_t(r.current)];
            const StateMasks& sm = stateMasks_[stateBase_[li] + uint32_t(r.current)];
            const bool condKnown = r.stateCur == r.current && !(r.stateDirty & sm.cond);
            r.stateDirty = 0;
            const size_t scan = condKnown && !sm.exitTimes ? 0 : cur.transitions.size();
            for (size_t ti = 0; ti < scan; ++ti) {
                const Transition& t = cur.transitions[ti];
                // Its conditions failed last time and nothing they read has changed, so only
                // transitions with an exit time are worth a look.
                if (condKnown && !t.hasExitTime) continue;
                if (t.hasExitTime) {
                    bool reached;
                    // In a loop an exit time below 1 comes round in every play, and the transition
                    // can fire only in the step that crosses it. For 0.75 and a step from 1.7 to
                    // 1.8, the floors of 0.95 and 1.05 differ, so it is reached. The extra test on
                    // prevTime covers an exit time of 0 in the first step.
                    if (cur.Loops() && t.exitTime < 1.f)
                        reached = std::floor(r.time - t.exitTime + 1e-9) > std::floor(r.prevTime - t.exitTime + 1e-9) ||
                                  (r.prevTime == 0.0 && r.time + 1e-9 >= t.exitTime);
                    else
                        reached = r.time + 1e-9 >= t.exitTime;
                    if (!reached) continue;
                }
                if (Check(t, r, r.current)) { fire = &t; break; }
            }
            r.stateCur = fire ? -2 : r.current;
        }
        if (fire) {
            const Transition& t = *fire;  // controller data: lives as long as the asset
            Consume(t);
            // Worked out before StartFade, which may replace the current state whose length is
            // used here.
            float seconds = t.fixedDuration ? t.duration : t.duration * L.states[size_t(r.current)].Length();
            StartFade(layer, t.to, seconds, t.offset);
        }
    }
    // Cleared through SetValue, so that the scans that depend on the trigger are marked for the
    // next step.
    for (int p : consumed_) SetValue(size_t(p), 0.f);
    consumed_.clear();
    --depth_;
    // Only the pose may be skipped; times, events and transitions have run in any case. The first
    // pose is written at once, so a figure does not stand unposed until its turn comes.
    if (applyPose && (poseDue_ || !posedOnce_)) {
        ApplyPose();
        posedOnce_ = true;
    }
}

// Finds the bone transforms below this object and records their present values as the rest pose.
// Poses are offsets on top of that, so the figure should be in its rest pose when this runs.
void Animator::Rebind() {
    bonesBound_ = true;
    posedOnce_ = false;
    poseCached_ = false;
    int found = 0;
    for (int i = 0; i < kBoneCount; ++i) bones_[size_t(i)] = nullptr;
    if (!gameObject()) return;
    // Depth first under this object; the first transform with a bone's name is that bone.
    std::vector<eng::Transform*> stack;
    // Pushed in reverse so that the first child is taken off the stack first, which gives the
    // search its order.
    for (int i = transform()->childCount() - 1; i >= 0; --i) stack.push_back(transform()->GetChild(i));
    while (!stack.empty()) {
        eng::Transform* t = stack.back();
        stack.pop_back();
        int bi = BoneIndex(t->gameObject()->name);
        if (bi >= 0 && !bones_[size_t(bi)]) {
            bones_[size_t(bi)] = t;
            restRot_[size_t(bi)] = t->localRotation();
            if (bi == int(Bone::Hips)) restHips_ = t->localPosition();
            ++found;
        }
        for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i));
    }
    // Counts failed searches in a row. ApplyPose uses the count to decide when to stop looking.
    bindTries_ = found ? 0 : bindTries_ + 1;
    bonesFound_ = found;
}

namespace {
// An exact comparison of bits, because the question is whether a write would change the stored
// value, not whether two values are close.
bool SameBits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void Animator::ApplyPose() {
    // A figure built after the animator woke: look again for a few frames, then stop trying.
    if (!bonesBound_ || (bonesFound_ == 0 && bindTries_ < 10)) Rebind();
    if (bonesFound_ == 0) return;
    // The bones are compared with what they hold before writing: ask for their memory now, so
    // the misses overlap the sampling below instead of stalling the writes one by one.
    eng::Transform* bone[kBoneCount];
    for (int i = 0; i < kBoneCount; ++i) {
        // Null for a bone that was not found or whose transform has since been destroyed. Such
        // bones are skipped below.
        bone[i] = bones_[size_t(i)].get();
        if (!bone[i]) continue;
        const char* p = reinterpret_cast<const char*>(bone[i]);
        for (size_t off = 0; off < sizeof(eng::Transform); off += 64) __builtin_prefetch(p + off);
    }
    // Wrapped here in double so hours of looping keep full precision.
    auto at = [](const anim::State& s, double t) {
        // 2.25 in a loop samples at 0.25, while a state that does not loop holds its last frame
        // from 1 onwards.
        return float(s.Loops() ? t - std::floor(t) : std::min(t, 1.0));
    };
    // Sampled from the top layer down: a bone that a full-weight override layer drives takes
    // nothing from the layers under it, so those skip it. Hips stays wanted throughout (its
    // offset is lerped even at full weight).
    constexpr uint32_t kAllBones = (1u << kBoneCount) - 1u;
    uint32_t wanted = kAllBones;
    for (size_t li = runs_.size(); li-- > 0;) {
        Pose& a = layerPoses_[li];
        // Cleared before the early exits, so a layer skipped here is also passed over when the
        // layers are combined.
        a.mask = 0;
        const LayerRun& r = runs_[li];
        const Layer& L = bound_->layers[li];
        // The bottom layer counts in full, because there is nothing under it to blend with.
        float w = li == 0 ? 1.f : r.weight;
        if (w <= 0.f || r.current < 0) continue;
        const uint32_t bones = wanted & L.boneMask;
        if (!bones) continue;
        const State& cs = L.states[size_t(r.current)];
        SampleState(cs, at(cs, r.time), a, bones);
        if (r.next >= 0) {
            const State& ns = L.states[size_t(r.next)];
            SampleState(ns, at(ns, r.nextTime), fadeScratch_, bones);
            // The share of the target in the mix: 0.1 seconds into a 0.4 second fade gives 0.25.
            float t = r.fadeDuration > 0 ? float(std::clamp(r.fadeElapsed / r.fadeDuration, 0.0, 1.0)) : 1.f;
            a.MixWith(fadeScratch_, t);
        }
        a.mask &= L.boneMask;
        // Bit 0 is held back from the removal so that the hips stay wanted. With a mask of 25,
        // bits 0, 3 and 4, the layers below stop sampling bones 3 and 4. An additive layer hides
        // nothing, since it needs a pose beneath it.
        if (!L.additive && w >= 1.f) wanted &= ~(a.mask & ~1u);
    }
    // Reused: only the bones in its mask (and the hips offset) are ever read.
    Pose& final = finalScratch_;
    final.mask = 0;
    final.hipsOffset = {};
    // Bottom to top this time, because each layer is laid over the result of those below it.
    for (size_t li = 0; li < runs_.size(); ++li) {
        const Pose& a = layerPoses_[li];
        if (!a.mask) continue;
        const Layer& L = bound_->layers[li];
        float w = li == 0 ? 1.f : runs_[li].weight;
        if (L.additive) {
            for (int i = 0; i < kBoneCount; ++i) {
                if (!a.Has(i)) continue;
                // Scales the rotation by moving only part of the way from no rotation at all, so a
                // weight of 0.5 applies half the turn.
                Quat add = Quat::Slerp(Quat{}, a.rot[size_t(i)], w);
                final.rot[size_t(i)] = (final.Has(i) ? final.rot[size_t(i)] : Quat{}) * add;
            }
            if (a.Has(0)) final.hipsOffset += a.hipsOffset * w;
            // Joined only after the loop: inside it, the mask must still tell which bones the
            // layers below have set.
            final.mask |= a.mask;
        } else {
            final.BlendOver(a, w);
        }
    }
    // Only bones whose value changes are written: a write bumps the transform's version, and
    // physics re-syncs every collider riding a bone whose version moved. Compared with what the
    // transform holds now (setLocalRotation stores the normalised value), so a bone someone else
    // moved is still put back. A bone given the same offset as last time whose version has not
    // moved since holds exactly that already: nothing to work out.
    const bool cached = poseCached_;
    for (int i = 0; i < kBoneCount; ++i) {
        eng::Transform* t = bone[i];
        if (!t) continue;
        // A bone that no layer drives gets no offset and so goes back to its rest rotation.
        const Quat off = final.Has(i) ? final.rot[size_t(i)] : Quat{};
        const bool hips = i == int(Bone::Hips);
        const Vec3 hipsOff = hips && final.Has(0) ? final.hipsOffset : Vec3{};
        if (cached && t->version() == lastVersion_[size_t(i)] && SameBits(off, lastOffset_[size_t(i)]) &&
            (!hips || SameBits(hipsOff, lastHips_)))
            continue;
        // Multiplied on the right, so the offset turns the bone within its own rest frame.
        Quat q = restRot_[size_t(i)] * off;
        if (!SameBits(q.Normalized(), t->localRotation())) t->setLocalRotation(q);
        if (hips) {
            Vec3 p = restHips_ + hipsOff;
            if (!SameBits(p, t->localPosition())) t->setLocalPosition(p);
            lastHips_ = hipsOff;
        }
        lastOffset_[size_t(i)] = off;
        // Read after the writes above, so the animator's own change is not taken for someone
        // else's next time.
        lastVersion_[size_t(i)] = t->version();
    }
    poseCached_ = true;
}

// Binds early, so that buffers are allocated and default states entered on waking and not at first
// use. A controller assigned later is still picked up by EnsureInit.
void Animator::Awake() { EnsureInit(); }

namespace {
// One view point for all animators. Until one is set, or after it is cleared, each animator poses
// on every frame.
bool gHasViewPoint = false;
eng::Vec3 gViewPoint;
}  // namespace

void Animator::SetViewPoint(eng::Vec3 p) {
    gHasViewPoint = true;
    gViewPoint = p;
}
void Animator::ClearViewPoint() { gHasViewPoint = false; }

bool Animator::PoseDueThisFrame() const {
    if (!gHasViewPoint) return true;
    // Distances are compared squared, which saves a square root per animator and frame.
    const float d2 = (transform()->position() - gViewPoint).SqrMagnitude();
    if (d2 <= kFullRateMetres * kFullRateMetres) return true;
    // Every second frame at middle distance, every fourth beyond it. With id 5 and a period of 4,
    // the pose falls on frames 3, 7, 11 and so on.
    const uint64_t every = d2 <= kHalfRateMetres * kHalfRateMetres ? 2 : 4;
    // Staggered by the object's id, so the skipped work spreads evenly over the frames.
    return (eng::Time::frameCount() + uint64_t(instanceId())) % every == 0;
}

void Animator::Update() {
    poseDue_ = PoseDueThisFrame();
    Step(unscaledTime ? eng::Time::unscaledDeltaTime() : eng::Time::deltaTime());
    // Restored so that a Step called from elsewhere, outside the frame update, writes its pose
    // regardless of distance.
    poseDue_ = true;
}

void Animator::OnDisable() {}

}  // namespace anim
