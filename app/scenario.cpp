#include "app/scenario.h"

#include <cmath>
#include <map>

#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

namespace app {

using json = nlohmann::json;

namespace {
std::map<std::string, StepHandler>& Steps() {
    static std::map<std::string, StepHandler> m;
    return m;
}
std::map<std::string, StepHandler>& Expectations() {
    static std::map<std::string, StepHandler> m;
    return m;
}

struct Address {
    std::string path, type, member;
};

bool ParseAddress(const std::string& a, Address& out) {
    size_t colon = a.rfind(':');
    if (colon == std::string::npos) return false;
    size_t dot = a.find('.', colon);
    if (dot == std::string::npos) return false;
    out.path = a.substr(0, colon);
    out.type = a.substr(colon + 1, dot - colon - 1);
    out.member = a.substr(dot + 1);
    return true;
}

// Finds the component an address names: on the object at its path, the first of its type that
// is active and enabled, else the first of its type.
std::string Locate(eng::World& w, const std::string& address, Address& ad, eng::Component*& out) {
    if (!ParseAddress(address, ad)) return "address \"" + address + "\" is not Path:Component.member";
    eng::GameObject* go = w.FindAny(ad.path);
    if (!go) return "no object \"" + ad.path + "\"";
    for (int pass = 0; pass < 2; ++pass)
        for (auto& c : go->components())
            if (c->typeInfo() && c->typeInfo()->name == ad.type && (pass == 1 || c->isActiveAndEnabled())) {
                out = c.get();
                return "";
            }
    return "object \"" + ad.path + "\" has no component " + ad.type;
}

std::string Compare(const json& step, const json& got) {
    auto num = [](const json& j, double& d) {
        if (j.is_number()) { d = j.get<double>(); return true; }
        if (j.is_boolean()) { d = j.get<bool>() ? 1 : 0; return true; }
        return false;
    };
    double g = 0, v = 0;
    if (step.contains("equals")) {
        const json& want = step["equals"];
        if (num(want, v) && num(got, g)) {
            if (std::fabs(g - v) <= 1e-5 * std::max(1.0, std::fabs(v))) return "";
        } else if (want == got) {
            return "";
        }
        return "expected " + want.dump() + ", got " + got.dump();
    }
    if (step.contains("near")) {
        double tol = step.value("tolerance", 1e-3);
        if (!num(step["near"], v) || !num(got, g)) return "\"near\" needs numbers, got " + got.dump();
        if (std::fabs(g - v) <= tol) return "";
        return "expected " + std::to_string(v) + " +/- " + std::to_string(tol) + ", got " + got.dump();
    }
    if (step.contains("greater")) {
        if (!num(step["greater"], v) || !num(got, g)) return "\"greater\" needs numbers";
        return g > v ? "" : "expected more than " + std::to_string(v) + ", got " + got.dump();
    }
    if (step.contains("less")) {
        if (!num(step["less"], v) || !num(got, g)) return "\"less\" needs numbers";
        return g < v ? "" : "expected less than " + std::to_string(v) + ", got " + got.dump();
    }
    return "an expectation needs equals, near, greater or less";
}
}  // namespace

void Scenario::RegisterStep(const std::string& key, StepHandler h) { Steps()[key] = std::move(h); }
void Scenario::RegisterExpectation(const std::string& p, StepHandler h) { Expectations()[p] = std::move(h); }

std::string GetField(eng::World& w, const std::string& address, json& out) {
    Address ad;
    eng::Component* c = nullptr;
    if (auto e = Locate(w, address, ad, c); !e.empty()) return e;
    const eng::FieldInfo* f = c->typeInfo()->Field(ad.member);
    if (!f) return ad.type + " has no field \"" + ad.member + "\"";
    out = f->write(c);
    return "";
}

std::string SetField(eng::World& w, const std::string& address, const json& value) {
    Address ad;
    eng::Component* c = nullptr;
    if (auto e = Locate(w, address, ad, c); !e.empty()) return e;
    const eng::FieldInfo* f = c->typeInfo()->Field(ad.member);
    if (!f) return ad.type + " has no field \"" + ad.member + "\"";
    if (!f->settable) return "field \"" + ad.member + "\" cannot be set";
    eng::LoadContext ctx;
    ctx.file = "<scenario>";
    ctx.objectPath = ad.path;
    ctx.resolve = [&w](std::string_view p) { return w.FindAny(p); };
    try {
        f->read(c, value, ctx);
        for (auto& fx : ctx.fixups) fx();
    } catch (const eng::ContentError& e) {
        return e.what();
    }
    return "";
}

std::string CallMethod(eng::World& w, const std::string& address) {
    Address ad;
    eng::Component* c = nullptr;
    if (auto e = Locate(w, address, ad, c); !e.empty()) return e;
    const eng::MethodInfo* m = c->typeInfo()->Method(ad.member);
    if (!m) return ad.type + " has no callable method \"" + ad.member + "\"";
    m->call(c);
    return "";
}

namespace {
json DumpObject(eng::GameObject* go, bool withFields) {
    json o;
    o["name"] = go->name;
    o["path"] = go->transform()->Path();
    o["active"] = go->activeSelf();
    if (go->tag != "Untagged") o["tag"] = go->tag;
    if (go->layer) o["layer"] = go->layer;
    json comps = json::array();
    for (size_t i = 1; i < go->components().size(); ++i) {
        eng::Component* c = go->components()[i].get();
        json cj;
        cj["type"] = c->typeInfo() ? c->typeInfo()->name : std::string("<unregistered>");
        cj["enabled"] = c->enabled();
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

json DumpTree(eng::World& w, bool withFields) {
    json a = json::array();
    for (eng::GameObject* r : w.roots()) a.push_back(DumpObject(r, withFields));
    return a;
}

bool Scenario::Load(const std::string& path, std::string& error) {
    file_ = path;
    json j;
    try {
        j = eng::Content::ReadJson(path);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (j.is_object() && j.contains("steps")) j = j["steps"];
    if (!j.is_array()) {
        error = path + ": a scenario is a list of steps";
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_object() || j[i].empty()) {
            error = path + ": step " + std::to_string(i + 1) + " must be an object";
            return false;
        }
    }
    steps_.assign(j.begin(), j.end());
    return true;
}

std::string Scenario::Run(ScenarioContext& ctx) {
    eng::World& w = *ctx.world;
    auto frames = [&](int n) { for (int i = 0; i < n; ++i) ctx.stepFrame(); };
    for (size_t i = 0; i < steps_.size(); ++i) {
        const json& s = steps_[i];
        std::string err;
        if (s.contains("wait")) {
            double secs = s["wait"].get<double>();
            double target = eng::Time::timeAsDouble() + secs;
            // A frozen clock would never get there: give up after ten times the frames needed.
            int cap = int(secs / ctx.frameStep * 10) + 600;
            int n = 0;
            while (eng::Time::timeAsDouble() + 1e-6 < target && n++ < cap) ctx.stepFrame();
            if (eng::Time::timeAsDouble() + 1e-6 < target) err = "the game clock did not advance (time scale " + std::to_string(eng::Time::timeScale()) + ")";
        } else if (s.contains("wait_real")) {
            frames(int(std::lround(s["wait_real"].get<double>() / ctx.frameStep)));
        } else if (s.contains("frames")) {
            frames(s["frames"].get<int>());
        } else if (s.contains("set")) {
            if (!s.contains("value")) err = "\"set\" needs a \"value\"";
            else err = SetField(w, s["set"].get<std::string>(), s["value"]);
        } else if (s.contains("call")) {
            err = CallMethod(w, s["call"].get<std::string>());
        } else if (s.contains("until")) {
            double timeout = s.value("timeout", 60.0);
            int cap = int(timeout / ctx.frameStep);
            std::string what = s["until"].get<std::string>();
            for (int n = 0;; ++n) {
                json got;
                std::string e = GetField(w, what, got);
                if (!e.empty()) { err = e; break; }
                if (Compare(s, got).empty()) break;
                if (n >= cap) { err = "still " + got.dump() + " after " + std::to_string(timeout) + " s"; break; }
                ctx.stepFrame();
            }
        } else if (s.contains("expect")) {
            std::string what = s["expect"].get<std::string>();
            if (what == "log") {
                std::string text = s.value("contains", "");
                bool want = !s.contains("absent");
                if (eng::Log::Seen(text) != want) err = want ? "no log line contains \"" + text + "\"" : "a log line contains \"" + text + "\"";
            } else if (what == "time") {
                err = Compare(s, json(eng::Time::timeAsDouble()));
            } else if (what == "timeScale") {
                err = Compare(s, json(eng::Time::timeScale()));
            } else if (s.contains("active")) {
                eng::GameObject* go = w.FindAny(what);
                if (!go) err = "no object \"" + what + "\"";
                else if (go->activeInHierarchy() != s["active"].get<bool>())
                    err = std::string("expected ") + (s["active"].get<bool>() ? "active" : "inactive") + ", it is " + (go->activeInHierarchy() ? "active" : "inactive");
            } else if (what.find(':') != std::string::npos) {
                json got;
                err = GetField(w, what, got);
                if (err.empty()) err = Compare(s, got);
            } else {
                bool handled = false;
                for (auto& [prop, h] : Expectations())
                    if (s.contains(prop)) { err = h(s, ctx); handled = true; break; }
                if (!handled) err = "unknown expectation";
            }
        } else if (s.contains("dump")) {
            if (ctx.report) (*ctx.report)["dumps"][s["dump"].get<std::string>()] = DumpTree(w, true);
        } else {
            bool handled = false;
            for (auto& [key, h] : Steps())
                if (s.contains(key)) { err = h(s, ctx); handled = true; break; }
            if (!handled) err = "unknown step";
        }
        if (!err.empty()) return file_ + ": step " + std::to_string(i + 1) + " " + s.dump() + ": " + err;
    }
    return "";
}

}  // namespace app
