/*
 * Runs a script of JSON steps against a live world, in two phases. Loading puts the whole script
 * through CheckStep, which finds each step's kind, checks its values and rejects keys that kind
 * does not take; no step is kept unless all pass. Run then takes them in order, moves the game on
 * through ctx.stepFrame, and stops at the first error. The step helpers return errors as text,
 * with empty meaning success. Further step kinds and object properties come from two maps filled
 * by RegisterStep and RegisterExpectation, which must happen before loading, because the check
 * consults them.
 */
#include "app/scenario.h"

#include <cmath>
#include <map>
#include <regex>
#include <set>

#include "app/scenario_internal.h"
#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"

namespace app {

using json = nlohmann::json;
using namespace scn;

namespace {

// A step kind or object property added from outside: run carries it out, keys lists what may stand
// beside it, and check tests its shape at load time.
struct Extension {
    StepHandler run;
    std::set<std::string> keys;
    StepCheck check;
    // Registered with neither keys nor a check: its other keys are its own business.
    bool open() const { return keys.empty() && !check; }
};
// A static inside the function is built on first use, so registrations made while other globals
// are still being constructed find a working map.
std::map<std::string, Extension>& Steps() {
    static std::map<std::string, Extension> m;
    return m;
}
std::map<std::string, Extension>& Expectations() {
    static std::map<std::string, Extension> m;
    return m;
}

// ---- load-time checks ----

std::string Plain(double d) { return std::floor(d) == d && std::fabs(d) < 1e15 ? std::to_string(static_cast<long long>(d)) : json(d).dump(); }

// The key must be present: reading a missing key from a const json object is undefined. Callers
// pass the step's kind or test with contains first.
std::string NumberIn(const json& s, const char* key, double lo, double hi, bool whole = false) {
    const json& v = s[key];
    if (!v.is_number()) return std::string("\"") + key + "\" takes a number, got " + Short(v);
    double d = v.get<double>();
    // Tests the value and not the JSON type, so 2.0 passes as whole and 2.5 does not.
    if (whole && std::floor(d) != d) return std::string("\"") + key + "\" takes a whole number, got " + Short(v);
    // Written as a negated in-range test so that NaN fails too.
    if (!(d >= lo && d <= hi))
        return std::string("\"") + key + "\" must be between " + Plain(lo) + " and " + Plain(hi) + ", got " + Short(v);
    return "";
}

std::string StringKey(const json& s, const char* key) {
    if (!s[key].is_string() || s[key].get<std::string>().empty())
        return std::string("\"") + key + "\" takes a text, got " + Short(s[key]);
    return "";
}

// Goes from the outside in: the value must be a text, the text must parse as an address, and the
// address must then suit its use, a method when `call` is true and a value otherwise.
std::string AddressKey(const json& s, const char* key, bool call) {
    if (auto e = StringKey(s, key); !e.empty()) return e;
    Address a;
    if (auto e = ParseAddress(s[key].get<std::string>(), a); !e.empty()) return e;
    return CheckAddress(a, call);
}

std::string Vec3Key(const json& s, const char* key) {
    const json& v = s[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        return std::string("\"") + key + "\" takes [x, y, z], got " + Short(v);
    return "";
}

std::string BoolKey(const json& s, const char* key) {
    if (!s[key].is_boolean()) return std::string("\"") + key + "\" takes true or false, got " + Short(s[key]);
    return "";
}

const char* const kCompareKeys[] = {"equals", "near", "tolerance", "greater", "less", "contains", "matches", "length"};

// The keys a check step may carry beside its subject, by subject.
std::string CheckExpect(const json& s, const char* kind, std::set<std::string>& keys) {
    const json& subj = s[kind];
    auto comparisons = [&] {
        for (const char* k : kCompareKeys) keys.insert(k);
    };
    // Only "until" gains the timeout key, so a timeout on an "expect" is turned down later as an
    // unknown key.
    if (std::string(kind) == "until") {
        keys.insert("timeout");
        if (s.contains("timeout")) {
            if (auto e = NumberIn(s, "timeout", 1e-3, 3600); !e.empty()) return e;
        }
    }
    if (subj.is_object()) {
        if (subj.contains("count")) {
            // The subject's own keys are checked here because the unknown-key loop in CheckStep
            // sees only the step's top level.
            for (auto it = subj.begin(); it != subj.end(); ++it)
                if (it.key() != "count" && it.key() != "component" && it.key() != "active")
                    return "a count takes \"count\", \"component\" and \"active\", not \"" + it.key() + "\"";
            if (!subj["count"].is_string() || subj["count"].get<std::string>().empty()) return "\"count\" takes an object path pattern";
            if (subj.contains("active") && !subj["active"].is_boolean()) return "a count's \"active\" takes true or false";
            if (subj.contains("component")) {
                if (!subj["component"].is_string()) return "a count's \"component\" takes a type name";
                const eng::TypeInfo* t = eng::Registry::Find(subj["component"].get<std::string>());
                // The type must also be one that can be created as a component; a registered type
                // of another sort is refused.
                if (!t || !t->createComponent) return "no registered component type \"" + subj["component"].get<std::string>() + "\"";
            }
        } else if (subj.contains("axis")) {
            if (subj.size() != 1 || !subj["axis"].is_string()) return "an axis check is {\"axis\": name}";
            comparisons();
            // An axis always has a value, so there is no default comparison to fall back on, and
            // "absent" is not among its keys.
            if (!HasComparison(s)) return "an axis check needs equals, near, greater or less";
            return CheckComparison(s);
        } else if (subj.contains("log")) {
            for (auto it = subj.begin(); it != subj.end(); ++it)
                if (it.key() != "log" && it.key() != "level" && it.key() != "regex")
                    return "a log match takes \"log\", \"level\" and \"regex\", not \"" + it.key() + "\"";
            if (!subj["log"].is_string()) return "\"log\" takes a text";
            if (subj.contains("level")) {
                const json& l = subj["level"];
                if (!l.is_string() || (l != "info" && l != "warning" && l != "error")) return "\"level\" is info, warning or error, got " + Short(l);
            }
            if (subj.contains("regex")) {
                if (!subj["regex"].is_boolean()) return "\"regex\" takes true or false";
                if (subj["regex"].get<bool>()) {
                    try {
                        // Compiled only to see whether it throws, so that a bad pattern fails at
                        // load; LogMatches compiles it again when the step runs.
                        std::regex re(subj["log"].get<std::string>());
                    } catch (const std::regex_error& e) {
                        return "bad regular expression \"" + subj["log"].get<std::string>() + "\": " + e.what();
                    }
                }
            }
        } else {
            return std::string("\"") + kind + "\" takes an address, an object path, {\"count\": ...}, {\"log\": ...} or {\"axis\": ...}";
        }
        comparisons();
        keys.insert("absent");
        if (s.contains("absent") && !s["absent"].is_boolean()) return "\"absent\" takes true or false";
        // Refused even for "absent": false, since the mere presence of the key counts.
        if (s.contains("absent") && HasComparison(s)) return "\"absent\" and a comparison do not go together";
        return CheckComparison(s);
    }
    if (!subj.is_string() || subj.get<std::string>().empty())
        return std::string("\"") + kind + "\" takes a text, got " + Short(subj);
    std::string what = subj.get<std::string>();
    // "log", "time" and "timeScale" are reserved words, and a text with a colon is read as an
    // address. An object path therefore cannot take any of these forms.
    if (what == "log") {
        keys.insert("contains");
        keys.insert("absent");
        if (!s.contains("contains") || !s["contains"].is_string()) return "a log check takes \"contains\": text";
        return "";
    }
    if (what == "time" || what == "timeScale" || what.find(':') != std::string::npos) {
        if (what.find(':') != std::string::npos) {
            if (auto e = AddressKey(s, kind, false); !e.empty()) return e;
        }
        comparisons();
        if (!HasComparison(s)) return "a value check needs equals, near, greater, less, contains, matches or length";
        return CheckComparison(s);
    }
    // An object path: exactly one property.
    if (auto e = CheckObjectPath(what); !e.empty()) return e;
    // Gathers every property the step names, built in or registered. With both "exists" and
    // "active" there are two and the step is refused; with none there is nothing to check.
    std::vector<std::string> props;
    for (const char* p : {"exists", "active", "position", "rotation"})
        if (s.contains(p)) props.push_back(p);
    for (auto& [p, ext] : Expectations())
        if (s.contains(p)) props.push_back(p);
    if (props.size() != 1)
        return "an object check takes exactly one of exists, active, position, rotation, text, visible, fill, interactable";
    const std::string& p = props[0];
    keys.insert(p);
    if (p == "exists" || p == "active") return BoolKey(s, p.c_str());
    if (p == "position" || p == "rotation") {
        keys.insert("tolerance");
        keys.insert("local");
        if (s.contains("local")) {
            if (auto e = BoolKey(s, "local"); !e.empty()) return e;
        }
        if (s.contains("tolerance")) {
            if (auto e = NumberIn(s, "tolerance", 0, 1e9); !e.empty()) return e;
        }
        return Vec3Key(s, p.c_str());
    }
    // The name was found in this same map, so the lookup does not create an entry.
    Extension& ext = Expectations()[p];
    keys.insert(ext.keys.begin(), ext.keys.end());
    // An open expectation vouches for its own keys, so everything in the step is let through.
    if (ext.open())
        for (auto it = s.begin(); it != s.end(); ++it) keys.insert(it.key());
    return ext.check ? ext.check(s) : "";
}

// The step's kind and its shape; "" when well formed.
std::string CheckStep(const json& s, std::string& kind) {
    // "frames" is also an option of moves and drags, so it is the kind only when nothing else is.
    static const char* const kCore[] = {"wait", "wait_real", "timescale", "set", "call", "until",
                                        "expect", "dump", "activate", "deactivate", "move"};
    // The built-in kinds are tried first, in list order, so they win over a registered step of the
    // same name. A step with both "wait" and "set" is a wait, and "set" is then reported as an
    // unknown key.
    kind.clear();
    for (const char* k : kCore)
        if (s.contains(k)) { kind = k; break; }
    if (kind.empty())
        for (auto& [k, ext] : Steps())
            if (s.contains(k) && k != "pointer_move") { kind = k; break; }
    if (kind.empty() && s.contains("frames")) kind = "frames";
    if (kind.empty()) {
        // Needs a step with at least one key, which LoadSteps makes sure of. JSON objects are kept
        // sorted, so this is the first key by name and not the first as written.
        std::string first = s.begin().key();
        return "unknown step kind \"" + first + "\"";
    }
    // The branches below add what their kind accepts, and the loop at the end refuses the rest.
    std::set<std::string> keys{kind, "comment"};
    std::string err;
    const char* k = kind.c_str();
    if (kind == "wait" || kind == "wait_real") {
        err = NumberIn(s, k, 0, 86400);
    } else if (kind == "frames") {
        err = NumberIn(s, k, 0, 1e6, true);
    } else if (kind == "timescale") {
        err = NumberIn(s, k, 0, 100);
    } else if (kind == "set") {
        keys.insert("value");
        err = AddressKey(s, k, false);
        if (err.empty() && !s.contains("value")) err = "\"set\" needs a \"value\"";
    } else if (kind == "call") {
        keys.insert("args");
        err = AddressKey(s, k, true);
        if (err.empty() && s.contains("args") && !s["args"].is_array()) err = "\"args\" takes a list, got " + Short(s["args"]);
        if (err.empty()) {
            Address a;
            // The result can be ignored, because AddressKey has just parsed the same text without
            // error; this call only fills `a` for the argument check.
            ParseAddress(s[k].get<std::string>(), a);
            err = CheckArgs(a, s.value("args", json::array()));
        }
    } else if (kind == "expect" || kind == "until") {
        err = CheckExpect(s, k, keys);
    } else if (kind == "dump") {
        err = StringKey(s, k);
    } else if (kind == "activate" || kind == "deactivate") {
        err = StringKey(s, k);
        if (err.empty()) err = CheckObjectPath(s[k].get<std::string>());
    } else if (kind == "move" && s["move"].is_string()) {
        err = CheckObjectPath(s["move"].get<std::string>());
        keys.insert({"position", "rotation", "local"});
        if (err.empty() && !s.contains("position") && !s.contains("rotation")) err = "moving an object takes \"position\" and/or \"rotation\"";
        if (err.empty() && s.contains("position")) err = Vec3Key(s, "position");
        if (err.empty() && s.contains("rotation")) err = Vec3Key(s, "rotation");
        if (err.empty() && s.contains("local")) err = BoolKey(s, "local");
    } else {
        // Extension steps (the pointer's "move" too).
        auto it = Steps().find(kind == "move" ? "pointer_move" : kind);
        if (it == Steps().end()) return "step kind \"" + kind + "\" is not available in this build";
        keys.insert(it->second.keys.begin(), it->second.keys.end());
        if (it->second.check) err = it->second.check(s);
        // An open step leaves before the unknown-key loop, so its other keys are not looked at.
        if (err.empty() && it->second.open()) return "";
    }
    if (!err.empty()) return err;
    // Catches misspelt options at load; a "tolerence" would otherwise be ignored and the default
    // used without a word.
    for (auto it = s.begin(); it != s.end(); ++it)
        if (!keys.count(it.key())) return "unknown key \"" + it.key() + "\" in a \"" + kind + "\" step";
    return "";
}

// ---- running ----

// The number of log lines a {"log": ...} subject matches.
size_t LogMatches(const json& subj) {
    // Looks through everything captured so far, not just the lines logged since the previous step.
    const auto& lines = eng::Log::Captured();
    const auto& levels = eng::Log::CapturedLevels();
    std::string text = subj["log"].get<std::string>();
    bool regex = subj.value("regex", false);
    std::regex re;
    if (regex) re = std::regex(text);
    int level = -1;
    // These numbers are compared with the captured levels cast to int, so they must follow the
    // order of the log's level enum.
    if (subj.contains("level")) level = subj["level"] == "info" ? 0 : subj["level"] == "warning" ? 1 : 2;
    size_t n = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line with no recorded level is not filtered out.
        if (level >= 0 && i < levels.size() && int(levels[i]) != level) continue;
        if (regex ? std::regex_search(lines[i], re) : lines[i].find(text) != std::string::npos) ++n;
    }
    return n;
}

size_t CountObjects(eng::World& w, const json& subj) {
    size_t n = 0;
    // Null means "any object". An unregistered name would look the same and count everything,
    // which is why CheckExpect refuses it at load.
    const eng::TypeInfo* type = subj.contains("component") ? eng::Registry::Find(subj["component"].get<std::string>()) : nullptr;
    for (eng::GameObject* g : FindAll(w, subj["count"].get<std::string>())) {
        if (subj.contains("active") && g->activeInHierarchy() != subj["active"].get<bool>()) continue;
        if (type) {
            bool has = false;
            // A component already being destroyed no longer counts, though a disabled one does.
            for (auto& c : g->components()) has = has || (c->typeInfo() == type && !c->destroying_);
            if (!has) continue;
        }
        ++n;
    }
    return n;
}

// The angle between two rotations, in degrees.
float AngleBetween(eng::Quat a, eng::Quat b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // The dot product is the cosine of half the angle: 0.7071 gives 0.7854 radians, doubled and
    // converted to 90 degrees. The min keeps rounding just above 1 from turning acos into NaN.
    return 2.f * std::acos(std::min(1.f, d)) * 57.29578f;
}

json Vec(eng::Vec3 v) { return json::array({v.x, v.y, v.z}); }

// One evaluation of an expect/until step: "" when it holds.
std::string Evaluate(const json& s, const json& subj, ScenarioContext& ctx) {
    // Changes nothing when it uses the built-in checks, so "until" can call it before every frame.
    eng::World& w = *ctx.world;
    if (subj.is_object() && subj.contains("axis")) {
        std::string e = Compare(w, s, json(input::Input::GetVirtualAxis(subj["axis"].get<std::string>())));
        return e.empty() ? "" : "axis " + subj["axis"].get<std::string>() + ": " + e;
    }
    if (subj.is_object()) {
        json got = subj.contains("count") ? json(CountObjects(w, subj)) : json(LogMatches(subj));
        if (s.value("absent", false)) return got == 0 ? "" : "expected none, found " + got.dump();
        // With no comparison in the step the default applies, so a bare count or log match asks
        // for at least one.
        std::string e = Compare(w, s, got, R"({"greater": 0})");
        return e.empty() ? "" : e + (subj.contains("log") ? " matching log line(s)" : " object(s)");
    }
    std::string what = subj.get<std::string>();
    if (what == "log") {
        std::string text = s["contains"].get<std::string>();
        // A missing "absent" and "absent": false both mean that the text should be there.
        bool want = !s.contains("absent") || s["absent"] == false;
        if (eng::Log::Seen(text) != want) return want ? "no log line contains \"" + text + "\"" : "a log line contains \"" + text + "\"";
        return "";
    }
    if (what == "time") return Compare(w, s, json(eng::Time::timeAsDouble()));
    if (what == "timeScale") return Compare(w, s, json(eng::Time::timeScale()));
    if (what.find(':') != std::string::npos) {
        json got;
        std::string err;
        if (GetValue(w, what, got, err) != Got::ok) return err;
        return Compare(w, s, got);
    }
    eng::GameObject* go = FindObject(w, what);
    // Handled before the other properties because it is the one where a missing object can be the
    // right answer; the built-in ones below fail on a null object.
    if (s.contains("exists")) {
        bool want = s["exists"].get<bool>();
        if ((go != nullptr) == want) return "";
        return want ? "expected object \"" + what + "\" to exist, there is none" : "expected no object \"" + what + "\", there is one";
    }
    if (s.contains("active")) {
        if (!go) return "no object \"" + what + "\"";
        bool want = s["active"].get<bool>();
        if (go->activeInHierarchy() == want) return "";
        return std::string("expected ") + (want ? "active" : "inactive") + ", it is " + (go->activeInHierarchy() ? "active" : "inactive");
    }
    if (s.contains("position") || s.contains("rotation")) {
        if (!go) return "no object \"" + what + "\"";
        bool local = s.value("local", false);
        eng::Transform* t = go->transform();
        const json& e = s.contains("position") ? s["position"] : s["rotation"];
        eng::Vec3 want{e[0].get<float>(), e[1].get<float>(), e[2].get<float>()};
        if (s.contains("position")) {
            // The tolerance is a distance, not a limit per axis: being off by 0.0008 on two axes
            // gives about 0.0011 and fails the default.
            double tol = s.value("tolerance", 1e-3);
            eng::Vec3 got = local ? t->localPosition() : t->position();
            if ((got - want).Magnitude() <= tol) return "";
            return "expected position " + Short(Vec(want)) + " +/- " + json(tol).dump() + ", got " + Short(Vec(got));
        }
        double tol = s.value("tolerance", 0.1);
        eng::Quat got = local ? t->localRotation() : t->rotation();
        // Compares by angle because different Euler triples can mean one rotation: an expected [0,
        // 370, 0] matches an object turned to [0, 10, 0].
        float angle = AngleBetween(got, eng::Quat::Euler(want));
        if (angle <= tol) return "";
        return "expected rotation " + Short(Vec(want)) + " +/- " + json(tol).dump() + " degrees, got " + Short(Vec(got.EulerAngles())) +
               " (" + json(angle).dump() + " degrees off)";
    }
    for (auto& [prop, ext] : Expectations())
        if (s.contains(prop)) return ext.run(s, ctx);
    return "unknown expectation";
}

// Writes the object and, by recursion, everything below it. Default tag, layer 0 and empty lists
// are left out to keep the dump short.
json DumpObject(eng::GameObject* go, bool withFields) {
    json o;
    o["name"] = go->name;
    o["path"] = go->transform()->Path();
    // This is the object's own switch; it can be true under an inactive parent, unlike the
    // "active" expectation, which looks at the whole hierarchy.
    o["active"] = go->activeSelf();
    o["position"] = Vec(go->transform()->position());
    o["rotation"] = Vec(go->transform()->rotation().EulerAngles());
    if (go->tag != "Untagged") o["tag"] = go->tag;
    if (go->layer) o["layer"] = go->layer;
    json comps = json::array();
    // Starts at 1, so the first component is never listed.
    for (size_t i = 1; i < go->components().size(); ++i) {
        eng::Component* c = go->components()[i].get();
        json cj;
        cj["type"] = c->typeInfo() ? c->typeInfo()->name : std::string("<unregistered>");
        cj["enabled"] = c->enabled();
        // Fields are written through the type's registration, so an unregistered component shows
        // only its type placeholder and enabled state.
        if (withFields && c->typeInfo()) cj["fields"] = eng::Registry::WriteFields(*c->typeInfo(), c);
        comps.push_back(cj);
    }
    if (!comps.empty()) o["components"] = comps;
    json ch = json::array();
    for (eng::Transform* t : go->transform()->children()) ch.push_back(DumpObject(t->gameObject(), withFields));
    if (!ch.empty()) o["children"] = ch;
    return o;
}

}  // namespace

// Registering a key again replaces the earlier entry. With neither keys nor a check the step is
// open and its other keys go unchecked.
void Scenario::RegisterStep(const std::string& key, StepHandler h, std::vector<std::string> keys, StepCheck check) {
    Steps()[key] = {std::move(h), {keys.begin(), keys.end()}, std::move(check)};
}
// A name such as "position" that is already built in must not be used: CheckExpect would find it
// twice and refuse the step.
void Scenario::RegisterExpectation(const std::string& p, StepHandler h, std::vector<std::string> keys, StepCheck check) {
    Expectations()[p] = {std::move(h), {keys.begin(), keys.end()}, std::move(check)};
}

std::string GetField(eng::World& w, const std::string& address, json& out) {
    std::string err;
    GetValue(w, address, out, err);
    return err;
}

std::string SetField(eng::World& w, const std::string& address, const json& value) { return SetValue(w, address, value); }

std::string CallMethod(eng::World& w, const std::string& address, const json& args) { return Call(w, address, args); }

json DumpTree(eng::World& w, bool withFields) {
    json a = json::array();
    for (eng::GameObject* r : w.roots()) a.push_back(DumpObject(r, withFields));
    return a;
}

// If the file cannot be read, the steps of an earlier load stay as they were; LoadSteps is what
// clears them.
bool Scenario::Load(const std::string& path, std::string& error) {
    json j;
    try {
        j = eng::Content::ReadJson(path);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return LoadSteps(j, path, error);
}

// Takes either a bare list or an object with "steps". The old steps go first, so after a failed
// load the scenario is empty and Run would do nothing and report no error.
bool Scenario::LoadSteps(const json& file, const std::string& name, std::string& error) {
    file_ = name;
    steps_.clear();
    json j = file;
    if (j.is_object() && j.contains("steps")) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "steps" && it.key() != "comment") {
                error = name + ": unknown key \"" + it.key() + "\" (a scenario is {\"comment\": ..., \"steps\": [...]})";
                return false;
            }
        // The json assignment takes its argument by value, so the list is copied out before the
        // object holding it is replaced.
        j = j["steps"];
    }
    if (!j.is_array()) {
        error = name + ": a scenario is a list of steps";
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        std::string where = name + ": step " + std::to_string(i + 1) + " " + Short(j[i]) + ": ";
        if (!j[i].is_object() || j[i].empty()) {
            error = where + "a step is an object such as {\"frames\": 1}";
            return false;
        }
        std::string kind;
        try {
            if (auto e = CheckStep(j[i], kind); !e.empty()) {
                error = where + e;
                return false;
            }
        } catch (const std::exception& e) {
            // A shape the checks above did not foresee still gets a message, never an abort.
            error = where + "malformed step: " + e.what();
            return false;
        }
    }
    // Reached only when every step has passed, so a script is taken whole or not at all.
    steps_.assign(j.begin(), j.end());
    return true;
}

// Returns "" when all steps held, else the file, the step's number counted from 1, the step itself
// and the reason. Only the waiting kinds and registered steps can move the game on; a "set"
// followed by an "expect" is checked with no frame between them.
std::string Scenario::Run(ScenarioContext& ctx) {
    eng::World& w = *ctx.world;
    auto frames = [&](long n) { for (long i = 0; i < n; ++i) ctx.stepFrame(); };
    for (size_t i = 0; i < steps_.size(); ++i) {
        const json& s = steps_[i];
        std::string err;
        std::string kind;
        // Called again just to learn the kind; the steps already passed this check when they were
        // loaded.
        CheckStep(s, kind);
        try {
            if (kind == "wait") {
                double secs = s["wait"].get<double>();
                double target = eng::Time::timeAsDouble() + secs;
                // A frozen clock would never get there: give up after ten times the frames needed.
                long cap = long(secs / ctx.frameStep * 10) + 600;
                // For a wait of 2 s at 1/60 s a frame the cap is about 1800 frames. The 1e-6 in
                // the tests absorbs rounding in the summed clock, which could otherwise cost one
                // extra frame.
                long n = 0;
                while (eng::Time::timeAsDouble() + 1e-6 < target && n++ < cap) ctx.stepFrame();
                if (eng::Time::timeAsDouble() + 1e-6 < target)
                    err = "the game clock did not advance (time scale " + json(eng::Time::timeScale()).dump() + ")";
            } else if (kind == "wait_real") {
                // Real time is turned into a number of frames, not measured: 0.5 s at 1/60 s a
                // frame is 30 frames, whatever the time scale.
                frames(std::lround(s["wait_real"].get<double>() / ctx.frameStep));
            } else if (kind == "frames") {
                frames(s["frames"].get<long>());
            } else if (kind == "timescale") {
                eng::Time::setTimeScale(s["timescale"].get<float>());
            } else if (kind == "set") {
                err = SetValue(w, s["set"].get<std::string>(), s["value"]);
            } else if (kind == "call") {
                err = Call(w, s["call"].get<std::string>(), s.value("args", json::array()));
            } else if (kind == "activate" || kind == "deactivate") {
                std::string path = s[kind].get<std::string>();
                eng::GameObject* go = FindObject(w, path);
                if (!go) err = "no object \"" + path + "\"";
                else go->SetActive(kind == "activate");
            } else if (kind == "move" && s["move"].is_string()) {
                std::string path = s["move"].get<std::string>();
                eng::GameObject* go = FindObject(w, path);
                bool local = s.value("local", false);
                auto v3 = [&](const char* k) { return eng::Vec3{s[k][0].get<float>(), s[k][1].get<float>(), s[k][2].get<float>()}; };
                if (!go) {
                    err = "no object \"" + path + "\"";
                } else {
                    eng::Transform* t = go->transform();
                    // Local values are relative to the parent. Either key may be missing, and that
                    // part of the transform is then left alone.
                    if (s.contains("position")) local ? t->setLocalPosition(v3("position")) : t->setPosition(v3("position"));
                    if (s.contains("rotation")) {
                        eng::Quat q = eng::Quat::Euler(v3("rotation"));
                        local ? t->setLocalRotation(q) : t->setRotation(q);
                    }
                }
            } else if (kind == "until") {
                double timeout = s.value("timeout", 60.0);
                // Frames of the fixed step, so a frozen clock still ends the wait.
                long cap = long(std::ceil(timeout / ctx.frameStep));
                // Tests before stepping, so a condition that already holds costs no frame. A
                // timeout of 1 with a frame step of 0.5 gives a cap of 2: three tests with two
                // frames between them.
                for (long n = 0;; ++n) {
                    std::string e = Evaluate(s, s["until"], ctx);
                    if (e.empty()) break;
                    if (n >= cap) {
                        err = "still not so after " + json(timeout).dump() + " s: " + e;
                        break;
                    }
                    ctx.stepFrame();
                }
            } else if (kind == "expect") {
                err = Evaluate(s, s["expect"], ctx);
            } else if (kind == "dump") {
                // Dumps are filed by name, so a repeated name keeps the last one; with no report
                // to write to, the step passes without doing anything.
                if (ctx.report) (*ctx.report)["dumps"][s["dump"].get<std::string>()] = DumpTree(w, true);
            } else {
                auto it = Steps().find(kind == "move" ? "pointer_move" : kind);
                err = it == Steps().end() ? "unknown step" : it->second.run(s, ctx);
            }
        } catch (const std::exception& e) {
            // A wrong JSON type or a handler that throws becomes this step's error, so the caller
            // still gets the file and step number.
            err = std::string("the step could not run: ") + e.what();
        }
        // The first failure ends the run, since later steps may depend on the state this one
        // should have left.
        if (!err.empty()) return file_ + ": step " + std::to_string(i + 1) + " " + s.dump() + ": " + err;
    }
    return "";
}

}  // namespace app
