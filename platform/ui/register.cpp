/*
 * Runs calls that were stored as data, finding each one's component and method by name through the
 * engine's reflection registry, and enters the toolkit's component types in that registry.
 * InvokeCalls passes over components whose type the registry does not know, so the types have to
 * be registered before stored calls can reach them. A call that cannot be resolved is logged and
 * skipped, and those after it still run.
 */
#include "platform/ui/register.h"

#include <set>

#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/ui/ui.h"

namespace ui {

void InvokeCalls(const std::vector<PersistentCall>& calls, const char* eventName) {
    static std::set<std::string> reported;  // each broken call is logged once
    auto report = [&](const PersistentCall& c, const std::string& why) {
        std::string line = std::string(eventName) + " call " + c.component + "." + c.method + ": " + why;
        // The whole text is the key, so the same call failing on an object with another path is
        // logged separately.
        if (reported.insert(line).second) eng::Log::Warning(line);
    };
    for (const PersistentCall& c : calls) {
        eng::GameObject* go = c.target.get();
        if (!go) { report(c, "target object missing"); continue; }
        bool done = false, typeSeen = false;
        for (auto& comp : go->components()) {
            if (!comp) continue;
            // typeid gives the object's dynamic type, so a stored component name is compared with
            // the entry of its own class, not of a base class.
            const eng::TypeInfo* ti = eng::Registry::Find(std::type_index(typeid(*comp)));
            if (!ti) continue;
            // An empty component name matches any component; the first one that has the method
            // gets the call.
            if (!c.component.empty() && ti->name != c.component) continue;
            typeSeen = true;
            if (const eng::MethodInfo* m = ti->Method(c.method)) {
                eng::Ref<eng::Component> keep(comp.get());
                m->call(comp.get());
                done = true;
                // One call reaches one component at most, and the component list is not walked
                // further once the called method may have changed it.
                break;
            }
        }
        if (!done) report(c, typeSeen || c.component.empty() ? "no such method on \"" + go->transform()->Path() + "\""
                                                          : "no such component on \"" + go->transform()->Path() + "\"");
    }
}

void RegisterUiTypes() {
    using eng::Registry;
    Registry::RegisterComponent<RectTransform>("RectTransform");
    Registry::RegisterComponent<Canvas>("Canvas");
    Registry::RegisterComponent<CanvasGroup>("CanvasGroup");
    Registry::RegisterComponent<RectMask2D>("RectMask2D");
    Registry::RegisterComponent<Image>("Image");
    Registry::RegisterComponent<Text>("Text");
    Registry::RegisterComponent<Shadow>("Shadow");
    Registry::RegisterComponent<Outline>("Outline");
    Registry::RegisterComponent<Button>("Button");
    Registry::RegisterComponent<Toggle>("Toggle");
    Registry::RegisterComponent<ToggleGroup>("ToggleGroup");
    Registry::RegisterComponent<Slider>("Slider");
    Registry::RegisterComponent<Scrollbar>("Scrollbar");
    Registry::RegisterComponent<Dropdown>("Dropdown");
    Registry::RegisterComponent<ScrollRect>("ScrollRect");
    Registry::RegisterComponent<LayoutElement>("LayoutElement");
    Registry::RegisterComponent<VerticalLayoutGroup>("VerticalLayoutGroup");
    Registry::RegisterComponent<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    Registry::RegisterComponent<ContentSizeFitter>("ContentSizeFitter");
    Registry::RegisterComponent<DragArea>("DragArea");
    Registry::RegisterComponent<Joystick>("Joystick");
    Registry::RegisterComponent<FocusScope>("FocusScope");
    sprites::InstallLoader();
}

}  // namespace ui
