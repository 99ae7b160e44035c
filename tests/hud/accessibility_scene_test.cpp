// The accessibility options on a live level: saving the options re-colours the HUD's reticle,
// hit marker, mini-map markers and health at once, rescales the HUD canvas about its anchors,
// and going back to Standard and 1x gives the authored look back.
#include <gtest/gtest.h>

#include "../player/game_fixture.h"
#include "app/register_all.h"
#include "core/colour_palette.h"
#include "core/game_controller.h"
#include "core/game_data.h"
#include "core/game_options.h"
#include "core/mini_map_marker.h"
#include "core/ui_element.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/minimap/minimap.h"
#include "platform/ui/ui.h"
#include "player/fps_player.h"

namespace {

using Corventa::ColourPalette;
using Corventa::GameOptions;
using Corventa::Palette::Role;

// Runs the real Gameplay level with all systems installed. The raw pointers below refer to objects
// of the loaded world and are valid until TearDown resets it.
class AccessibilitySceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The private folder is set before DeleteAll, so the wipe cannot reach a player's own
        // settings, and both come before the level loads, so it starts from default options.
        eng::StoredSettings::SetDataDir(testing_support::FreshDataDir("accessibility_scene"));
        eng::StoredSettings::DeleteAll();
        app::RegisterAllTypes();
        // Clock and random seed are fixed so that runs repeat.
        eng::Time::Reset();
        eng::Random::Seed(1);
        // The layout test's figures (1280, 720 and the centre 640) depend on this size.
        ui::Screen::SetSize(1280, 720);
        world = std::make_unique<eng::World>();
        app::InstallAllSystems(*world);
        ASSERT_TRUE(world->LoadSceneNow("Gameplay"));
        // Half a second of game time lets the level's objects start up before they are looked up.
        for (int i = 0; i < 30; ++i) world->Step(1.f / 60);
        hub = Corventa::GameController::Instance();
        ASSERT_NE(hub, nullptr);
        hud = hub->uiController.get();
        ASSERT_NE(hud, nullptr);
        player = hub->fpsPlayer.get();
        ASSERT_NE(player, nullptr);
        map = Corventa::MiniMap::LevelMiniMap();
        ASSERT_NE(map, nullptr);
        // ExpectMarkers loops over these items and would pass without checking anything if there
        // were none.
        ASSERT_FALSE(map->items().empty());
    }
    void TearDown() override {
        // The world goes first, while the screen size and data folder it ran with are still in
        // place.
        world.reset();
        ui::Screen::SetSize(0, 0);
        eng::StoredSettings::SetDataDir("");
    }
    void SaveOptions(ColourPalette palette, float scale) {
        // Loading first keeps the other options as stored. Nothing is called after Save, so the
        // live HUD has to react to the saving itself.
        GameOptions o = GameOptions::Load();
        o.palette = palette;
        o.uiScale = scale;
        o.Save();
    }
    // Every marker in the palette's colour for its kind, from the level data's authored colour.
    void ExpectMarkers(ColourPalette palette) {
        for (const minimap::MiniMap::Item& it : map->items()) {
            auto type = Corventa::MiniMap::MM_ItemType(it.kind);
            const auto* item = hub->gameData->GetMiniMapItem(type);
            // A failed ASSERT in a helper leaves just the helper; the calling test carries on.
            ASSERT_NE(item, nullptr);
            eng::Color want = Corventa::Palette::Colour(palette, Corventa::Palette::MarkerRole(type), item->IconColor);
            // The colour is held in two places, the item's style and the image actually drawn, and
            // both must follow the palette.
            EXPECT_EQ(it.style.color, want) << "kind " << it.kind << ", palette " << int(palette);
            ASSERT_TRUE(it.marker);
            if (auto* img = it.marker->GetComponent<ui::Image>()) {
                EXPECT_EQ(img->color, want) << "kind " << it.kind;
            }
        }
    }
    // Gives null both for a missing child and for one without an image, so callers must check.
    ui::Image* HudImage(const char* name) {
        eng::Transform* t = hud->transform()->Find(name);
        return t ? t->gameObject()->GetComponent<ui::Image>() : nullptr;
    }
    // Alpha is set to 1 on both sides of a comparison, so these checks cover hue and not
    // transparency.
    static eng::Color Rgb(eng::Color c) { return {c.r, c.g, c.b, 1}; }

    std::unique_ptr<eng::World> world;
    Corventa::GameController* hub = nullptr;
    RFPSUIController* hud = nullptr;
    FPSPlayer* player = nullptr;
    minimap::MiniMap* map = nullptr;
};

TEST_F(AccessibilitySceneTest, SavingTheOptionsRecoloursTheLiveHud) {
    ui::Image* cross = HudImage("Crosshair");
    ui::Image* marker = HudImage("HitMarker");
    ASSERT_TRUE(cross && marker);
    auto* health = hud->transform()->Find("Health")->gameObject()->GetComponent<Corventa::Controller::UIElement>();
    ASSERT_TRUE(health && health->uiText);
    // Taken before the first save, because the palette works from the authored colour; reading it
    // later would feed in an already changed one.
    const eng::Color authoredReticle = Rgb(cross->color), authoredHit = Rgb(marker->color);
    ExpectMarkers(ColourPalette::Standard);
    player->hitPoints = 20.f;  // low
    // hitPoints was written directly, so healing by zero gives the HUD a reason to show the low
    // value without altering it.
    player->HealPlayer(0.f);
    const eng::Color authoredLow = Rgb(health->uiText->color);

    // Each palette follows another without a reset, so a colour derived from the previous palette
    // instead of the authored one would show. Standard comes last to prove the way back.
    for (ColourPalette p : {ColourPalette::Deuteranopia, ColourPalette::Protanopia, ColourPalette::Tritanopia,
                            ColourPalette::Standard}) {
        SaveOptions(p, 1.f);
        ExpectMarkers(p);
        EXPECT_EQ(Rgb(cross->color), Corventa::Palette::Colour(p, Role::Reticle, authoredReticle)) << int(p);
        EXPECT_EQ(Rgb(marker->color), Corventa::Palette::Colour(p, Role::HitMarker, authoredHit)) << int(p);
        EXPECT_EQ(Rgb(health->uiText->color), Corventa::Palette::Colour(p, Role::Low, authoredLow)) << int(p);
        // A frame later the per-frame crosshair and marker updates keep the palette's colours.
        world->Step(1.f / 60);
        EXPECT_EQ(Rgb(cross->color), Corventa::Palette::Colour(p, Role::Reticle, authoredReticle)) << int(p);
        ExpectMarkers(p);
    }
    // Guards the comparisons above: if the palette returned its input unchanged, they would hold
    // without any recolouring.
    EXPECT_NE(Corventa::Palette::Colour(ColourPalette::Deuteranopia, Role::Low, authoredLow), authoredLow);
}

TEST_F(AccessibilitySceneTest, SavingTheOptionsRescalesTheLiveHudAboutItsAnchors) {
    auto* canvas = hud->GetComponent<ui::Canvas>();
    ASSERT_NE(canvas, nullptr);
    ui::RectTransform* pause = ui::RectOf(hud->transform()->Find("Pause")->gameObject());
    ui::RectTransform* killCount = ui::RectOf(hud->transform()->Find("KillCount")->gameObject());
    ui::RectTransform* joystick = ui::RectOf(hud->transform()->Find("Joystick")->gameObject());
    ASSERT_TRUE(pause && killCount && joystick);
    const ui::Rect pause1 = pause->ScreenRect(), kill1 = killCount->ScreenRect(), stick1 = joystick->ScreenRect();
    EXPECT_FLOAT_EQ(canvas->EffectiveUiScale(), 1.f);

    SaveOptions(ColourPalette::Standard, 2.f);
    // The canvas may settle below the requested 2, so the factor in use is read back and the
    // expected positions are worked out from it.
    const float s = canvas->EffectiveUiScale();
    EXPECT_GT(s, 1.05f);
    EXPECT_LE(s, 2.f);
    // Top-right stays top-right, top-centre centred, bottom-left bottom-left; all grow by s.
    const ui::Rect pause2 = pause->ScreenRect(), kill2 = killCount->ScreenRect(), stick2 = joystick->ScreenRect();
    EXPECT_NEAR(pause2.width, pause1.width * s, 0.05f);
    // Distances are measured from the anchored edge. With s at 1.5, a centre 40 from the right
    // edge, at x 1240, moves to 60 from it, at x 1220. y counts from the bottom, so 720 minus y is
    // the distance from the top.
    EXPECT_NEAR(1280 - pause2.center().x, (1280 - pause1.center().x) * s, 0.05f);
    EXPECT_NEAR(720 - pause2.center().y, (720 - pause1.center().y) * s, 0.05f);
    EXPECT_NEAR(kill2.center().x, 640, 0.05f);
    EXPECT_NEAR(stick2.center().x, stick1.center().x * s, 0.05f);
    EXPECT_NEAR(stick2.center().y, stick1.center().y * s, 0.05f);
    // Nothing shown leaves the screen.
    for (eng::Transform* ch : hud->transform()->children()) {
        // Hidden children are passed over, as they may be laid out anywhere.
        if (!ch->gameObject()->activeSelf()) continue;
        ui::RectTransform* rt = ui::RectOf(ch->gameObject());
        if (!rt) continue;
        ui::Rect r = rt->ScreenRect();
        // One pixel of slack allows for rounding at the screen's left and right edges.
        EXPECT_GE(r.x, -1.f) << ch->gameObject()->name;
        EXPECT_LE(r.xMax(), 1281.f) << ch->gameObject()->name;
    }
    // The pause button is hit where it is now drawn.
    eng::Vec2 inside{pause2.center().x - pause2.width * 0.45f, pause2.center().y};
    // The point lies 45% of the new width left of centre, just inside the enlarged button. It must
    // be outside the old rectangle, or a hit test still using the old size would pass too.
    ASSERT_FALSE(pause1.Contains(inside));
    EXPECT_EQ(ui::EventSystem::Current()->Raycast(inside), pause->gameObject());

    SaveOptions(ColourPalette::Standard, 1.f);
    // Compared exactly, so scaling up and back may leave no drift.
    EXPECT_EQ(pause->ScreenRect(), pause1);
    EXPECT_EQ(killCount->ScreenRect(), kill1);
}

}  // namespace
