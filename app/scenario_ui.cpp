// Scenario steps that act through the widgets and the virtual axes, as a player would.
#include <cmath>

#include "app/scenario.h"
#include "app/scenario_internal.h"
#include "platform/engine/world.h"

#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace app {

using json = nlohmann::json;

namespace {
// The scenario's own finger, apart from the ids the event system hands its widget steps.
constexpr int kFinger = 1000000;

// Tests only the shape of the argument; whether such an object exists comes out when the step
// runs.
std::string StringStep(const json& s, const char* key) {
    if (!s[key].is_string() || s[key].get<std::string>().empty()) return std::string("\"") + key + "\" takes an object path";
    return "";
}

// A screen point: [x, y], or {"widget": path, "offset": [dx, dy]}.
std::string CheckPoint(const json& p) {
    auto pair = [](const json& v) { return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number(); };
    if (pair(p)) return "";
    if (p.is_object() && p.contains("widget") && p["widget"].is_string()) {
        // Unknown keys are refused, so a misspelt "offset" is reported instead of being silently
        // ignored.
        for (auto it = p.begin(); it != p.end(); ++it)
            if (it.key() != "widget" && it.key() != "offset") return "a point takes \"widget\" and \"offset\", not \"" + it.key() + "\"";
        if (p.contains("offset") && !pair(p["offset"])) return "\"offset\" takes [dx, dy]";
        return "";
    }
    return "a point is [x, y] in screen pixels or {\"widget\": path, \"offset\": [dx, dy]}, got " + scn::Short(p);
}

// Turns either form of point into screen pixels, relying on CheckPoint for the shape. On an error
// `out` is left as it was, and the caller returns the text before injecting anything.
std::string ResolvePoint(ui::EventSystem& es, const json& p, eng::Vec2& out) {
    if (p.is_array()) {
        out = {p[0].get<float>(), p[1].get<float>()};
        return "";
    }
    std::string path = p["widget"].get<std::string>();
    // This lookup is for active objects, unlike scn::FindObject, which the expectations below use
    // and which also finds inactive ones.
    eng::GameObject* go = eng::World::Get().Find(path);
    if (!go) return "no active object \"" + path + "\"";
    // Layout runs first because laidOut() and the rect read below are its results.
    es.UpdateLayout();
    ui::RectTransform* rt = ui::RectOf(go);
    if (!rt || !rt->laidOut()) return "\"" + path + "\" is not a widget on a canvas";
    out = rt->LocalToScreen(rt->rect().center());
    // Added after the conversion to the screen, so the offset is in screen pixels and not in
    // canvas units: a centre at (400, 300) with [10, -5] gives (410, 295).
    if (p.contains("offset")) out = out + eng::Vec2{p["offset"][0].get<float>(), p["offset"][1].get<float>()};
    return "";
}

// The event system may hold no data for the finger, or data for one that is up; both count as not
// down.
bool FingerDown(ui::EventSystem& es) {
    const ui::PointerEventData* d = es.Pointer(kFinger);
    return d && d->pressed;
}
}  // namespace

void RegisterUiScenarioSteps() {
    // Wraps a step that needs the event system. The system is looked up on each run rather than at
    // registration, so the step acts on the one current at that time. If `fn` fails, its error is
    // returned and no frame is run.
    auto withSystem = [](auto fn) {
        return [fn](const json& s, ScenarioContext& ctx) -> std::string {
            ui::EventSystem* es = ui::EventSystem::Current();
            if (!es) return "the scene has no UI event system";
            std::string err = fn(*es, s, ctx);
            if (!err.empty()) return err;
            // Let the queued pointer steps happen, as a finger would over the next frames.
            int guard = 0;
            // The body comes before the test, so at least one frame runs even when nothing is
            // queued, which lets an injected pointer event be handled before the next step. The
            // guard ends the wait after 600 frames.
            do { ctx.stepFrame(); } while (es->HasScriptedSteps() && ++guard < 600);
            return "";
        };
    };
    // Builds the load-time check for one key. The lambda keeps the bare pointer, so `key` must
    // outlive the registration, as the string literals passed below do.
    auto pathOrPoint = [](const char* key) {
        return [key](const json& s) -> std::string {
            if (s[key].is_string()) return StringStep(s, key);
            return CheckPoint(s[key]);
        };
    };
    // press/release: a widget by path (held until released by path), or the scenario's finger at
    // a point.
    Scenario::RegisterStep("press", withSystem([](ui::EventSystem& es, const json& s, ScenarioContext&) -> std::string {
        // A path goes through the event system's own press, apart from kFinger, so a widget held
        // by path does not block a press at a point, and must be released by path as well.
        if (s["press"].is_string())
            return es.Press(s["press"].get<std::string>()) ? "" : "could not press \"" + s["press"].get<std::string>() + "\" (see the log)";
        // There is one finger id, so a second Down before its Up would mix two touches. The state
        // comes from the event system and so carries over from earlier steps.
        if (FingerDown(es)) return "the finger is already down (release it first)";
        eng::Vec2 p;
        if (auto e = ResolvePoint(es, s["press"], p); !e.empty()) return e;
        es.InjectPointer(kFinger, input::PointerPhase::Down, p);
        return "";
    }), {}, pathOrPoint("press"));
    Scenario::RegisterStep("release", withSystem([](ui::EventSystem& es, const json& s, ScenarioContext&) -> std::string {
        if (s["release"].is_string())
            return es.Release(s["release"].get<std::string>()) ? "" : "could not release \"" + s["release"].get<std::string>() + "\"";
        if (!FingerDown(es)) return "the finger is not down (press first)";
        eng::Vec2 p;
        if (auto e = ResolvePoint(es, s["release"], p); !e.empty()) return e;
        // The finger is first moved to the release point, so a press at [100, 100] released at
        // [200, 100] gives a move and then an up at the same place. Both go in before withSystem
        // runs its frame.
        es.InjectPointer(kFinger, input::PointerPhase::Move, p);
        es.InjectPointer(kFinger, input::PointerPhase::Up, p);
        return "";
    }), {}, pathOrPoint("release"));
    // Not wrapped in withSystem because it runs its own frames, one after each injected move. It
    // works with the finger up or down: after a press it drags, otherwise it only moves.
    Scenario::RegisterStep("pointer_move", [](const json& s, ScenarioContext& ctx) -> std::string {
        ui::EventSystem* es = ui::EventSystem::Current();
        if (!es) return "the scene has no UI event system";
        eng::Vec2 to;
        if (auto e = ResolvePoint(*es, s["move"], to); !e.empty()) return e;
        const ui::PointerEventData* d = es->Pointer(kFinger);
        // Starts from the finger's last known position. When there is none, start and end are the
        // same, so each move lands on the target.
        eng::Vec2 from = d ? d->position : to;
        int n = s.value("frames", 1);
        for (int k = 1; k <= n; ++k) {
            // Each position is worked out from the start rather than added to the last one, so
            // rounding does not pile up. From x = 0 to 100 over 4 frames the finger goes to 25,
            // 50, 75 and 100.
            es->InjectPointer(kFinger, input::PointerPhase::Move, from + (to - from) * (float(k) / float(n)));
            ctx.stepFrame();
        }
        return "";
    }, {"frames"}, [](const json& s) -> std::string {
        if (auto e = CheckPoint(s["move"]); !e.empty()) return e;
        // With 0 frames the loop would send no move at all, hence the lower bound.
        if (s.contains("frames") && (!s["frames"].is_number_integer() || s["frames"].get<long>() < 1 || s["frames"].get<long>() > 3600))
            return "\"frames\" takes a whole number from 1 to 3600";
        return "";
    });
    Scenario::RegisterStep("click", withSystem([](ui::EventSystem& es, const json& s, ScenarioContext&) {
        // The result only tells whether the click was accepted; the pointer steps it queues are
        // carried out by the frames that withSystem runs afterwards.
        return es.Click(s["click"].get<std::string>()) ? "" : "could not click \"" + s["click"].get<std::string>() + "\" (see the log)";
    }), {}, [](const json& s) { return StringStep(s, "click"); });
    Scenario::RegisterStep("drag", withSystem([](ui::EventSystem& es, const json& s, ScenarioContext&) -> std::string {
        // Indexed without a test because the load-time check below makes sure that "delta" is a
        // pair of numbers.
        eng::Vec2 d{s["delta"][0].get<float>(), s["delta"][1].get<float>()};
        return es.Drag(s["drag"].get<std::string>(), d, s.value("frames", 1)) ? "" : "could not drag \"" + s["drag"].get<std::string>() + "\"";
    }), {"delta", "frames"}, [](const json& s) -> std::string {
        if (auto e = StringStep(s, "drag"); !e.empty()) return e;
        // value() gives null when "delta" is absent, which then fails the array test; [] on a
        // const object must not be used with a missing key. The result is a temporary whose life
        // the reference extends.
        const json& d = s.value("delta", json());
        if (!d.is_array() || d.size() != 2 || !d[0].is_number() || !d[1].is_number()) return "\"drag\" needs \"delta\": [x, y]";
        if (s.contains("frames") && (!s["frames"].is_number_integer() || s["frames"].get<long>() < 1 || s["frames"].get<long>() > 3600))
            return "\"frames\" takes a whole number from 1 to 3600";
        return "";
    });
    // Neither this step nor "button" needs an event system or runs a frame, so several of them in
    // a row are set together before a later step moves time on.
    Scenario::RegisterStep("axis", [](const json& s, ScenarioContext&) -> std::string {
        input::Input::SetVirtualAxis(s["axis"].get<std::string>(), s["value"].get<float>());
        return "";
    }, {"value"}, [](const json& s) -> std::string {
        if (!s["axis"].is_string()) return "\"axis\" takes an axis name";
        if (!s.contains("value") || !s["value"].is_number()) return "\"axis\" needs a number \"value\"";
        return "";
    });
    Scenario::RegisterStep("button", [](const json& s, ScenarioContext&) -> std::string {
        // A step without "down" is a press; letting go takes another step with "down": false.
        input::Input::SimulateButton(s["button"].get<std::string>(), s.value("down", true));
        return "";
    }, {"down"}, [](const json& s) -> std::string {
        if (!s["button"].is_string()) return "\"button\" takes a button name";
        if (s.contains("down") && !s["down"].is_boolean()) return "\"down\" takes true or false";
        return "";
    });

    // Expectations serve both "expect" and "until" steps, so the path is taken from whichever key
    // is there. FindObject also returns inactive objects, which lets "visible": false hold for an
    // object that is switched off instead of failing as not found. `go` is usable only when the
    // result is "".
    auto object = [](ScenarioContext& ctx, const json& s, eng::GameObject*& go) -> std::string {
        std::string path = (s.contains("expect") ? s["expect"] : s["until"]).get<std::string>();
        go = scn::FindObject(*ctx.world, path);
        return go ? "" : "no object \"" + path + "\"";
    };
    auto boolean = [](const char* key) {
        return [key](const json& s) -> std::string {
            return s[key].is_boolean() ? "" : std::string("\"") + key + "\" takes true or false";
        };
    };
    Scenario::RegisterExpectation("text", [object](const json& s, ScenarioContext& ctx) -> std::string {
        eng::GameObject* go;
        if (auto e = object(ctx, s, go); !e.empty()) return e;
        // The search goes below the object too, so the path of a button is enough to check its
        // label.
        auto* t = go->GetComponentInChildren<ui::Text>(true);
        if (!t) return "no Text on \"" + go->name + "\"";
        if (s["text"].is_object()) {
            // The text is compared as a string, so {"equals": "12"} can hold but {"equals": 12}
            // cannot, and "greater" or "less" answer that they need numbers.
            std::string e = scn::Compare(*ctx.world, s["text"], json(t->text));
            return e.empty() ? "" : "text: " + e;
        }
        std::string want = s["text"].get<std::string>();
        return t->text == want ? "" : "text is \"" + t->text + "\", expected \"" + want + "\"";
    }, {}, [](const json& s) -> std::string {
        const json& v = s["text"];
        if (v.is_string()) return "";
        // Compare is called without a default, so an object with no comparison key would fail on
        // each run; it is refused at load instead.
        if (v.is_object() && scn::HasComparison(v)) return scn::CheckComparison(v);
        return "\"text\" takes a text or a check such as {\"contains\": \"0\"}";
    });
    Scenario::RegisterExpectation("visible", [object](const json& s, ScenarioContext& ctx) -> std::string {
        eng::GameObject* go;
        if (auto e = object(ctx, s, go); !e.empty()) return e;
        bool vis = go->activeInHierarchy();
        // An object without a Graphic, such as a plain container, is judged by its active state
        // alone. With one, the Graphic must also be enabled and have an alpha above 0.001. Being
        // covered or lying off the screen is not considered.
        if (auto* g = go->GetComponent<ui::Graphic>()) vis = vis && g->isActiveAndEnabled() && g->color.a > 0.001f;
        bool want = s["visible"].get<bool>();
        return vis == want ? "" : std::string("expected ") + (want ? "visible" : "hidden") + ", it is " + (vis ? "visible" : "hidden");
    }, {}, boolean("visible"));
    Scenario::RegisterExpectation("fill", [object](const json& s, ScenarioContext& ctx) -> std::string {
        eng::GameObject* go;
        if (auto e = object(ctx, s, go); !e.empty()) return e;
        auto* img = go->GetComponent<ui::Image>();
        if (!img) return "no Image on \"" + go->name + "\"";
        float want = s["fill"].get<float>();
        // The margin is absolute: with the default, an expected 0.5 accepts 0.495 but not 0.52.
        float tol = s.value("tolerance", 0.01f);
        return std::fabs(img->fillAmount - want) <= tol ? "" : "fill is " + std::to_string(img->fillAmount) + ", expected " + std::to_string(want);
    }, {"tolerance"}, [](const json& s) -> std::string {
        if (!s["fill"].is_number()) return "\"fill\" takes a number";
        if (s.contains("tolerance") && !s["tolerance"].is_number()) return "\"tolerance\" takes a number";
        return "";
    });
    Scenario::RegisterExpectation("interactable", [object](const json& s, ScenarioContext& ctx) -> std::string {
        eng::GameObject* go;
        if (auto e = object(ctx, s, go); !e.empty()) return e;
        // Looked for on the object itself, unlike the Text above, so the path must name the widget
        // and not a parent of it.
        auto* sel = go->GetComponent<ui::Selectable>();
        if (!sel) return "no selectable widget on \"" + go->name + "\"";
        bool want = s["interactable"].get<bool>();
        return sel->IsInteractable() == want ? "" : std::string("expected ") + (want ? "interactable, it is not" : "not interactable, it is");
    }, {}, boolean("interactable"));
}

}  // namespace app
