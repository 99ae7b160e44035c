// The colour-blind-safe palettes: Standard is the game as authored, and every other palette
// keeps enemies, friends, objectives and pickups (and the health bands, and the reticle under
// the hit marker) apart as a person with that colour vision sees them. "Sees" is the Machado,
// Oliveira and Fernandes (2009) simulation of full dichromacy, compared in CIELAB.
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "core/colour_palette.h"

namespace {

using Corventa::ColourPalette;
using Corventa::MiniMap::MM_ItemType;
using Corventa::Palette::Colour;
using Corventa::Palette::MarkerRole;
using Corventa::Palette::Role;
using eng::Color;

using Matrix = std::array<std::array<float, 3>, 3>;
constexpr Matrix kDeuteranopia = {{{0.367322f, 0.860646f, -0.227968f},
                                   {0.280085f, 0.672501f, 0.047413f},
                                   {-0.011820f, 0.042940f, 0.968881f}}};
constexpr Matrix kProtanopia = {{{0.152286f, 1.052583f, -0.204868f},
                                 {0.114503f, 0.786281f, 0.099216f},
                                 {-0.003882f, -0.048116f, 1.051998f}}};
constexpr Matrix kTritanopia = {{{1.255528f, -0.076749f, -0.178779f},
                                 {-0.078411f, 0.930809f, 0.147602f},
                                 {0.004733f, 0.691367f, 0.303900f}}};

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// The colour as seen with `m`'s colour vision, in CIELAB (D65).
std::array<float, 3> Seen(Color c, const Matrix& m) {
    float rgb[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
    float s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = std::clamp(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2], 0.f, 1.f);
    float x = 0.4124f * s[0] + 0.3576f * s[1] + 0.1805f * s[2];
    float y = 0.2126f * s[0] + 0.7152f * s[1] + 0.0722f * s[2];
    float z = 0.0193f * s[0] + 0.1192f * s[1] + 0.9505f * s[2];
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.f / 116.f; };
    float fx = f(x / 0.95047f), fy = f(y), fz = f(z / 1.08883f);
    return {116.f * fy - 16.f, 500.f * (fx - fy), 200.f * (fy - fz)};
}

float Difference(Color a, Color b, const Matrix& m) {
    auto p = Seen(a, m), q = Seen(b, m);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

TEST(ColourPaletteTest, EachPaletteKeepsWhatMattersApartForItsColourVision) {
    struct Case {
        ColourPalette palette;
        const Matrix& vision;
    };
    const Case cases[] = {{ColourPalette::Deuteranopia, kDeuteranopia},
                          {ColourPalette::Protanopia, kProtanopia},
                          {ColourPalette::Tritanopia, kTritanopia}};
    // Enemies must stand out from everything else on the map; the rest from each other.
    struct Pair {
        Role a, b;
        float least;
    };
    const Pair pairs[] = {
        {Role::Enemy, Role::Friendly, 40},   {Role::Enemy, Role::Objective, 40}, {Role::Enemy, Role::Pickup, 30},
        {Role::Friendly, Role::Objective, 25}, {Role::Friendly, Role::Pickup, 25}, {Role::Objective, Role::Pickup, 25},
        {Role::Healthy, Role::Warning, 25},  {Role::Warning, Role::Low, 25},     {Role::Healthy, Role::Low, 40},
        {Role::Reticle, Role::HitMarker, 25},
    };
    const Color authored{0.5f, 0.5f, 0.5f, 0.6f};
    for (const Case& c : cases) {
        for (const Pair& p : pairs) {
            Color a = Colour(c.palette, p.a, authored), b = Colour(c.palette, p.b, authored);
            EXPECT_GE(Difference(a, b, c.vision), p.least)
                << "palette " << int(c.palette) << ", roles " << int(p.a) << " and " << int(p.b);
        }
        // The reticle and the enemy markers read on a dark or busy background.
        for (Role r : {Role::Reticle, Role::HitMarker, Role::Enemy, Role::Friendly})
            EXPECT_GE(Seen(Colour(c.palette, r, authored), c.vision)[0], 45.f)
                << "palette " << int(c.palette) << ", role " << int(r);
        // The authored alpha stays (fades and flashes work as before).
        EXPECT_FLOAT_EQ(Colour(c.palette, Role::HitMarker, authored).a, 0.6f);
    }
}

TEST(ColourPaletteTest, StandardIsTheAuthoredColourForEveryRole) {
    const Color authored[] = {{1, 0.2f, 0.2f, 1}, {0.2f, 1, 0.3f, 0.5f}, {1, 1, 1, 0.85f}};
    for (int r = int(Role::Reticle); r <= int(Role::Low); ++r)
        for (Color c : authored) EXPECT_EQ(Colour(ColourPalette::Standard, Role(r), c), c) << "role " << r;
}

TEST(ColourPaletteTest, EveryMarkerKindHasItsRole) {
    using T = MM_ItemType;
    const std::pair<T, Role> cases[] = {
        {T::Enemy, Role::Enemy},         {T::Sniper, Role::Enemy},          {T::SniperEnemy, Role::Enemy},
        {T::Player, Role::Friendly},     {T::SkyDiver, Role::Friendly},     {T::AirPlane, Role::Friendly},
        {T::Hostages, Role::Friendly},   {T::BombPlantingPoint, Role::Objective}, {T::BombDefuse, Role::Objective},
        {T::PickUp, Role::Pickup},       {T::Weapon, Role::Pickup},         {T::Survival, Role::Pickup},
        {T::OutFits, Role::Pickup},      {T::Equipment, Role::Pickup},      {T::Melee, Role::Pickup},
        {T::Explosive, Role::Pickup},
    };
    for (auto [type, role] : cases) EXPECT_EQ(MarkerRole(type), role) << int(type);
}

}  // namespace
