// The zombie levels' own HUD (the kit's crosshair, health bar and radar dots) follows the
// player's palette when the options are saved, and Standard brings the authored colours back.
#include "core/colour_palette.h"
#include "core/game_options.h"
#include "platform/zombie/radar.h"
#include "platform/zombie/shooter_hud.h"
#include "tests/zombie_story/zombie_fixture.h"
#include "zombie_story/level_objects.h"

namespace {

using Corventa::ColourPalette;
using Corventa::GameOptions;
using Corventa::Palette::Colour;
using Corventa::Palette::Role;

class ZombieHudPaletteTest : public ZombieWorld {};

TEST_F(ZombieHudPaletteTest, TheKitsHudFollowsThePalette) {
    ASSERT_TRUE(world->LoadSceneNow("Zombie"));
    Step(2);
    zombie::Crosshair* cross = world->FindObjectOfType<zombie::Crosshair>();
    zombie::HealthBar* bar = world->FindObjectOfType<zombie::HealthBar>();
    ASSERT_TRUE(cross && bar && bar->fill);
    zombie::RadarableObject* key = nullptr;
    for (zombie::RadarableObject* r : zombie::RadarableObject::All())
        if (r->GetComponent<Corventa::Zombie::KeyRadar>()) key = r;
    ASSERT_NE(key, nullptr);
    const eng::Color normal = cross->color, onTarget = cross->onTargetColor, empty = bar->emptyColor, keyDot = key->color;

    for (ColourPalette p : {ColourPalette::Deuteranopia, ColourPalette::Tritanopia, ColourPalette::Standard}) {
        GameOptions o = GameOptions::Load();
        o.palette = p;
        o.Save();
        Step(1);
        EXPECT_EQ(cross->color, Colour(p, Role::Reticle, normal)) << int(p);
        EXPECT_EQ(cross->onTargetColor, Colour(p, Role::Enemy, onTarget)) << int(p);
        EXPECT_EQ(bar->emptyColor, Colour(p, Role::Low, empty)) << int(p);
        EXPECT_EQ(key->color, Colour(p, Role::Objective, keyDot)) << int(p);
        // A nearly empty bar shows (almost) the low colour.
        bar->SetHealth(0.f, 100.f);
        EXPECT_EQ(bar->fill->color, bar->emptyColor) << int(p);
    }
    EXPECT_EQ(cross->color, normal);
}

}  // namespace
