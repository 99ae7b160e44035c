/*
 * Picks HUD colours by role. MarkerRole turns a marker kind into a role, and Colour uses that role
 * as an index into the chosen palette's table. The tables are constant, so both functions depend
 * on their arguments alone.
 */
#include "core/colour_palette.h"

namespace Corventa::Palette {

namespace {
using eng::Color;
// Scales 0..255 channels to 0..1, so 213 becomes about 0.84. The alpha of 1 is replaced in Colour.
constexpr Color Rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1.f}; }

// Okabe-Ito.
constexpr Color kVermillion = Rgb(213, 94, 0);
constexpr Color kLightVermillion = Rgb(240, 120, 30);
constexpr Color kSkyBlue = Rgb(86, 180, 233);
constexpr Color kBluishGreen = Rgb(0, 158, 115);
constexpr Color kYellow = Rgb(240, 228, 66);
constexpr Color kReddishPurple = Rgb(204, 121, 167);
constexpr Color kWhite = Rgb(255, 255, 255);

// Low must stay the last role, since the table size and the bounds check both come from it.
constexpr int kRoles = int(Role::Low) + 1;
using Table = Color[kRoles];

// In Role order: reticle, hit marker, enemy, friendly, objective, pickup, healthy, warning, low.
constexpr Table kDeuteranopia = {kYellow, kWhite, kVermillion, kSkyBlue, kWhite, kYellow, kWhite, kYellow, kVermillion};
constexpr Table kProtanopia = {kYellow,  kWhite, kLightVermillion, kSkyBlue, kWhite,
                               kYellow,  kWhite, kYellow,          kLightVermillion};
constexpr Table kTritanopia = {kSkyBlue, kWhite, kVermillion, kBluishGreen, kWhite, kReddishPurple,
                               kWhite,   kReddishPurple, kVermillion};
}  // namespace

Color Colour(ColourPalette palette, Role role, Color authored) {
    const Color* table = nullptr;
    switch (palette) {
        case ColourPalette::Deuteranopia: table = kDeuteranopia; break;
        case ColourPalette::Protanopia: table = kProtanopia; break;
        case ColourPalette::Tritanopia: table = kTritanopia; break;
        case ColourPalette::Standard: break;
    }
    int i = int(role);
    // Standard leaves the table null, and a role outside the enumeration has no entry; both give
    // back the authored colour.
    if (!table || i < 0 || i >= kRoles) return authored;
    Color c = table[i];
    c.a = authored.a;
    return c;
}

Role MarkerRole(MiniMap::MM_ItemType type) {
    using T = MiniMap::MM_ItemType;
    switch (type) {
        case T::Enemy: case T::Sniper: case T::SniperEnemy: return Role::Enemy;
        case T::Player: case T::AirPlane: case T::SkyDiver: case T::Hostages: return Role::Friendly;
        case T::BombPlantingPoint: case T::BombDefuse: return Role::Objective;
        case T::PickUp: case T::Weapon: case T::Survival: case T::OutFits: case T::Equipment: case T::Melee:
        case T::Explosive: return Role::Pickup;
    }
    // Reached only by a number that names no kind, such as 4.
    return Role::Pickup;
}

}  // namespace Corventa::Palette
