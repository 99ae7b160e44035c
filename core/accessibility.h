#pragma once
// Puts the accessibility options into effect for the whole game: the UI scale on every canvas
// (ui::UiScale) and the colour palette the HUD's colours come from. AccessibilitySystem applies
// the stored options when it is installed and again whenever GameOptions::changed is raised
// (then it also re-colours the level's mini-map markers; the player re-colours its reticle, hit
// marker and health itself). Removing it (the world ends) puts back scale 1 and Standard.
//
// The UI scale is a request: each canvas takes as much of it as its layout allows (ui::UiScale,
// platform/ui/rect_transform.h). The shipped touch HUD is dense: at 16:9 a request of 1.5 or 2
// gives about 1.1 (the mini-map meets the joystick), the menu about 1.07 (the ZOMBIES button
// meets the left column); scales at or below 1 are always given in full.
#include "core/game_options.h"
#include "platform/engine/world.h"

namespace Corventa::Accessibility {

class AccessibilitySystem : public eng::System {
public:
    AccessibilitySystem();
    ~AccessibilitySystem() override;
    const char* Name() const override { return "accessibility"; }
};

// Installs the system once per world (a second call does nothing).
void InstallAccessibility(eng::World& world);

// Applies `o` at once: the UI scale (laid out now) and the palette, re-colouring the markers.
void Apply(const GameOptions& o);

// The palette in force: the last applied, Standard when nothing applied one.
ColourPalette CurrentPalette();

}  // namespace Corventa::Accessibility
