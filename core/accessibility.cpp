/*
 * Pushes the game options into the UI through Apply, which the system's constructor runs once on
 * the loaded options and then hooks to their change event.
 */
#include "core/accessibility.h"

#include "core/mini_map_marker.h"
#include "platform/ui/rect_transform.h"

namespace Corventa::Accessibility {

namespace {
ColourPalette current = ColourPalette::Standard;
}

void Apply(const GameOptions& o) {
    ui::UiScale::Set(o.uiScale);
    if (eng::World::Exists()) ui::Canvas::ForceUpdateCanvases();
    // `current` is set before the markers are restyled, so code that asks CurrentPalette meanwhile
    // gets the new palette.
    if (current != o.palette) {
        current = o.palette;
        if (eng::World::Exists()) MiniMap::RestyleMarkers();
    }
}

ColourPalette CurrentPalette() { return current; }

AccessibilitySystem::AccessibilitySystem() {
    Apply(GameOptions::Load());
    GameOptions::changed.Add(&Apply);
}

AccessibilitySystem::~AccessibilitySystem() {
    GameOptions::changed.Remove(&Apply);
    ui::UiScale::Set(1.f);
    current = ColourPalette::Standard;
}

void InstallAccessibility(eng::World& world) {
    if (!world.GetSystem<AccessibilitySystem>()) world.AddSystem(std::make_unique<AccessibilitySystem>());
}

}  // namespace Corventa::Accessibility
