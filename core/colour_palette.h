#pragma once
// The colours the colour-blind-safe palettes give the HUD, kept apart from the widgets so the
// rule can be checked alone. Standard is the game as authored: every call hands back the
// authored colour it was given. The other palettes replace each role by a colour from the
// Okabe-Ito set (chosen to stay apart for that kind of colour vision) and keep the authored
// alpha, so fades and flashes work as before.
//
// Red-green (Deuteranopia, Protanopia): enemies and low health are vermillion, friends sky
// blue, objectives white, pickups and warnings yellow; the reticle turns yellow so the white hit
// marker stands out over it. Reds look darker to protans, so Protanopia's vermillion is lighter.
// Blue-yellow (Tritanopia): enemies and low health vermillion, friends bluish green, objectives
// white, pickups and warnings reddish purple, a sky-blue reticle under the white hit marker.
#include "core/enums.h"
#include "core/game_options.h"
#include "platform/engine/math.h"

namespace Corventa::Palette {

// What a colour is for.
enum class Role : int {
    Reticle, HitMarker,
    Enemy, Friendly, Objective, Pickup,  // mini-map markers
    Healthy, Warning, Low                // health (and hunger, thirst) from full to nearly gone
};

// The role's colour in `palette`; `authored` (the Standard colour) gives the alpha, and is the
// whole answer for Standard.
eng::Color Colour(ColourPalette palette, Role role, eng::Color authored);

// The role of a mini-map marker kind: enemies and snipers are Enemy; the player, the sky diver,
// the transport plane and hostages Friendly; bomb sites Objective; every pickup kind Pickup.
Role MarkerRole(MiniMap::MM_ItemType type);

}  // namespace Corventa::Palette
