// Scenario steps that act through the widgets and the virtual axes, as a player would.
#include <cmath>

#include "app/scenario.h"
#include "platform/engine/world.h"

#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace app {

using json = nlohmann::json;

void RegisterUiScenarioSteps() {
    auto withSystem = [](auto fn) {
        return [fn](const json& s, ScenarioContext& ctx) -> std::string {
            ui::EventSystem* es = ui::EventSystem::Current();
            if (!es) return "the scene has no UI event system";
            std::string err = fn(*es, s, ctx);
            if (!err.empty()) return err;
            // Let the queued pointer steps happen, as a finger would over the next frames.
            int guard = 0;
            do { ctx.stepFrame(); } while (es->HasScriptedSteps() && ++guard < 600);
            return "";
        };
    };
    Scenario::RegisterStep("press", withSystem([](ui::EventSystem& es, const json& s, ScenarioContext&) {
        return es.Press(s["press"].get<std::string>()) ? "" : "could not press \"" + s["press"].get<std::string>() + "\" (see the log)";
    }));
    Scenario::RegisterStep("release", withSystem([](ui::EventSystem& es, const json& s, ScenarioContext&) {
        return es.Release(s["release"].get<std::string>()) ? "" : "could not release \"" + s["release"].get<std::string>() + "\"";
    }));
    Scenario::RegisterStep("click", withSystem([](ui::EventSystem& es, const json& s, ScenarioContext&) {
        return es.Click(s["click"].get<std::string>()) ? "" : "could not click \"" + s["click"].get<std::string>() + "\" (see the log)";
    }));
    Scenario::RegisterStep("drag", withSystem([](ui::EventSystem& es, const json& s, ScenarioContext&) -> std::string {
        if (!s.contains("delta") || !s["delta"].is_array() || s["delta"].size() != 2) return "\"drag\" needs \"delta\": [x, y]";
        eng::Vec2 d{s["delta"][0].get<float>(), s["delta"][1].get<float>()};
        return es.Drag(s["drag"].get<std::string>(), d, s.value("frames", 1)) ? "" : "could not drag \"" + s["drag"].get<std::string>() + "\"";
    }));
    Scenario::RegisterStep("axis", [](const json& s, ScenarioContext&) -> std::string {
        if (!s.contains("value")) return "\"axis\" needs a \"value\"";
        input::Input::SetVirtualAxis(s["axis"].get<std::string>(), s["value"].get<float>());
        return "";
    });
    Scenario::RegisterStep("button", [](const json& s, ScenarioContext&) -> std::string {
        input::Input::SimulateButton(s["button"].get<std::string>(), s.value("down", true));
        return "";
    });

    auto object = [](ScenarioContext& ctx, const json& s, eng::GameObject*& go) -> std::string {
        go = ctx.world->FindAny(s["expect"].get<std::string>());
        return go ? "" : "no object \"" + s["expect"].get<std::string>() + "\"";
    };
    Scenario::RegisterExpectation("text", [object](const json& s, ScenarioContext& ctx) -> std::string {
        eng::GameObject* go;
        if (auto e = object(ctx, s, go); !e.empty()) return e;
        auto* t = go->GetComponentInChildren<ui::Text>(true);
        if (!t) return "no Text on \"" + go->name + "\"";
        std::string want = s["text"].get<std::string>();
        return t->text == want ? "" : "text is \"" + t->text + "\", expected \"" + want + "\"";
    });
    Scenario::RegisterExpectation("visible", [object](const json& s, ScenarioContext& ctx) -> std::string {
        eng::GameObject* go;
        if (auto e = object(ctx, s, go); !e.empty()) return e;
        bool vis = go->activeInHierarchy();
        if (auto* g = go->GetComponent<ui::Graphic>()) vis = vis && g->isActiveAndEnabled() && g->color.a > 0.001f;
        bool want = s["visible"].get<bool>();
        return vis == want ? "" : std::string("expected ") + (want ? "visible" : "hidden");
    });
    Scenario::RegisterExpectation("fill", [object](const json& s, ScenarioContext& ctx) -> std::string {
        eng::GameObject* go;
        if (auto e = object(ctx, s, go); !e.empty()) return e;
        auto* img = go->GetComponent<ui::Image>();
        if (!img) return "no Image on \"" + go->name + "\"";
        float want = s["fill"].get<float>();
        float tol = s.value("tolerance", 0.01f);
        return std::fabs(img->fillAmount - want) <= tol ? "" : "fill is " + std::to_string(img->fillAmount) + ", expected " + std::to_string(want);
    });
    Scenario::RegisterExpectation("interactable", [object](const json& s, ScenarioContext& ctx) -> std::string {
        eng::GameObject* go;
        if (auto e = object(ctx, s, go); !e.empty()) return e;
        auto* sel = go->GetComponent<ui::Selectable>();
        if (!sel) return "no selectable widget on \"" + go->name + "\"";
        bool want = s["interactable"].get<bool>();
        return sel->IsInteractable() == want ? "" : std::string("expected ") + (want ? "interactable" : "not interactable");
    });
}

}  // namespace app
