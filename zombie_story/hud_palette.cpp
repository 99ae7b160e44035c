/*
 * Recolours the crosshairs, health bars and radar dots of the scene and remembers the colours they
 * came with. Start records those colours, subscribes to option changes and applies the palette; a
 * changed palette runs Apply again, and LateUpdate handles dots that turn up in between. Apply
 * passes the recorded colour to Colour each time, so a switch starts from the authored colours and
 * not from the previous palette's result.
 */
#include "zombie_story/hud_palette.h"

#include <algorithm>

#include "core/accessibility.h"
#include "core/colour_palette.h"
#include "platform/engine/world.h"
#include "platform/zombie/radar.h"
#include "platform/zombie/shooter_hud.h"
#include "zombie_story/level_objects.h"

namespace Corventa::Zombie {

using Palette::Colour;
using Palette::Role;

void ZombieHudPalette::Start() {
    eng::World& w = eng::World::Get();
    // The colours must be read before Apply runs, because Apply overwrites these same fields.
    for (zombie::Crosshair* c : w.FindObjectsOfType<zombie::Crosshair>()) crosshairs_.push_back({c, c->color, c->onTargetColor});
    for (zombie::HealthBar* b : w.FindObjectsOfType<zombie::HealthBar>())
        bars_.push_back({b, b->fullColor, b->halfColor, b->emptyColor});
    palette_ = Accessibility::CurrentPalette();
    GameOptions::changed.Add<&ZombieHudPalette::OptionsChanged>(this);
    Apply();
}

void ZombieHudPalette::OnDestroy() { GameOptions::changed.Remove<&ZombieHudPalette::OptionsChanged>(this); }

void ZombieHudPalette::OptionsChanged(const GameOptions& o) {
    // A change that leaves the palette alone ends here, without recolouring.
    if (o.palette == palette_) return;
    palette_ = o.palette;
    Apply();
}

void ZombieHudPalette::Apply() {
    for (auto& c : crosshairs_)
        if (zombie::Crosshair* x = c.c.get()) {
            x->color = Colour(palette_, Role::Reticle, c.normal);
            x->onTargetColor = Colour(palette_, Role::Enemy, c.onTarget);
        }
    for (auto& b : bars_)
        if (zombie::HealthBar* x = b.b.get()) {
            x->fullColor = Colour(palette_, Role::Healthy, b.full);
            x->halfColor = Colour(palette_, Role::Warning, b.half);
            x->emptyColor = Colour(palette_, Role::Low, b.empty);
            x->SetHealth(x->current, x->maximum);
        }
    // Dots not seen before must be in dots_ by now, since the loop below recolours recorded ones
    // only.
    TrackNewDots();
    for (auto& [dot, authored] : dots_)
        if (zombie::RadarableObject* r = dot.get())
            r->color = Colour(palette_, r->GetComponent<KeyRadar>() ? Role::Objective : Role::Enemy, authored);
}

// Matches by object, so a dot that was already recoloured is not recorded again with its palette
// colour as the authored one.
bool ZombieHudPalette::TrackNewDots() {
    bool added = false;
    for (zombie::RadarableObject* r : zombie::RadarableObject::All())
        if (std::none_of(dots_.begin(), dots_.end(), [r](auto& d) { return d.first.get() == r; })) {
            dots_.push_back({r, r->color});
            added = true;
        }
    return added;
}

void ZombieHudPalette::LateUpdate() {
    // Standard leaves every dot as authored; a recoloured dot keeps its colour while it is away.
    if (palette_ == ColourPalette::Standard) return;
    dots_.erase(std::remove_if(dots_.begin(), dots_.end(), [](auto& d) { return !d.first; }), dots_.end());
    for (zombie::RadarableObject* r : zombie::RadarableObject::All())
        if (std::none_of(dots_.begin(), dots_.end(), [r](auto& d) { return d.first.get() == r; })) {
            // Stored before the next line replaces it, so a later switch to Standard can bring the
            // authored colour back.
            dots_.push_back({r, r->color});
            r->color = Colour(palette_, r->GetComponent<KeyRadar>() ? Role::Objective : Role::Enemy, r->color);
        }
}

}  // namespace Corventa::Zombie
