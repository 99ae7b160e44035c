// The shipped gameplay scene: its HUD is wired to the hub, the player and the mini map, the
// briefing opens with a target the waves can reach, and its start button closes it.
#include <gtest/gtest.h>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "core/mini_map_marker.h"
#include "hud/rfps_ui_controller.h"
#include "core/ui_element.h"
#include "player/aim_area.h"
#include "player/fps_player.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "waves/waves_handler.h"

namespace {

class GameplaySceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        eng::Time::Reset();
        eng::Random::Seed(1);
        app::InstallAllSystems(world);
        ASSERT_TRUE(world.LoadSceneNow("Gameplay"));
        for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
        hub = Corventa::GameController::Instance();
        ASSERT_NE(hub, nullptr);
        hud = hub->uiController.get();
        ASSERT_NE(hud, nullptr);
    }
    void TearDown() override { eng::Time::setTimeScale(1.f); }
    eng::World world;
    Corventa::GameController* hub = nullptr;
    RFPSUIController* hud = nullptr;
};

}  // namespace

TEST_F(GameplaySceneTest, EveryHudWidgetIsWired) {
    EXPECT_TRUE(hud->iconImage && hud->sprintIcon && hud->_pause && hud->_gameFailed && hud->_gameCompleted);
    EXPECT_TRUE(hud->leftCoverButton && hud->rightCoverButton && hud->startMessage);
    EXPECT_TRUE(hud->progressDialog && hud->progressImage && hud->progressIcon && hud->progressMsg);
    EXPECT_TRUE(hud->defuseButton && hud->TimerObject && hud->timerText && hud->genericButton && hud->killCount);
    EXPECT_FALSE(hud->hideOnThirstAlert.empty());
    for (auto& r : hud->hideOnThirstAlert) EXPECT_TRUE(r);
    EXPECT_TRUE(hub->uiAim) << "the aim area registers itself";
    minimap::MiniMap* map = Corventa::MiniMap::LevelMiniMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->viewCamera && map->background);
    EXPECT_EQ(map->CountOfKind(int(Corventa::MiniMap::MM_ItemType::Player)), 1);
}

TEST_F(GameplaySceneTest, BriefingSetsAReachableTargetAndStartClosesIt) {
    Corventa::UI::StartMessage* brief = hud->startMessage.get();
    ASSERT_TRUE(brief->gameObject()->activeInHierarchy());
    int target = brief->randomEnemy;
    EXPECT_GE(target, 5);
    EXPECT_LE(target, 9);
    EXPECT_EQ(hub->maxLevelEnemies, target);
    auto* waves = hub->wavesHandler.get();
    ASSERT_NE(waves, nullptr);
    EXPECT_GE(waves->waveEnemy.maxEnemy, 9) << "each marker spawns once: enough for the largest target";
    EXPECT_GE(int(waves->waveEnemy.shadowList.size()) + waves->alertEnemies, 9);
    auto* killText = hud->killCount->uiText.get();
    EXPECT_EQ(killText->text, "00/0" + std::to_string(target));

    ASSERT_TRUE(ui::EventSystem::Current()->Click(brief->transform()->Path() + "/Start"));
    for (int i = 0; i < 60; ++i) world.Step(1.f / 60);
    EXPECT_FALSE(brief->gameObject()->activeInHierarchy());
}

TEST_F(GameplaySceneTest, PauseButtonOpensThePanelAndStopsTime) {
    ASSERT_TRUE(ui::EventSystem::Current()->Click(hud->startMessage->transform()->Path() + "/Start"));
    for (int i = 0; i < 60; ++i) world.Step(1.f / 60);
    ASSERT_TRUE(ui::EventSystem::Current()->Click("HUD/Pause"));
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    EXPECT_TRUE(hud->_pause->gameObject()->activeInHierarchy());
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
}

// The fight waits for START: ten seconds of an unanswered briefing spawn nobody, hurt nobody and
// cost no hunger or thirst; the press starts the waves.
TEST_F(GameplaySceneTest, TheBriefingHoldsTheFightUntilStart) {
    Corventa::UI::StartMessage* brief = hud->startMessage.get();
    ASSERT_TRUE(brief->gameObject()->activeInHierarchy());
    EXPECT_TRUE(hub->fightHeld);
    auto* player = Corventa::AsComponent(hub->fpsPlayer);
    ASSERT_NE(player, nullptr);
    auto* vitals = dynamic_cast<FPSPlayer*>(player);
    ASSERT_NE(vitals, nullptr);
    const float health = vitals->hitPoints, hunger = vitals->hungerPoints, thirst = vitals->thirstPoints;
    auto* waves = hub->wavesHandler.get();
    ASSERT_NE(waves, nullptr);
    for (int i = 0; i < 600; ++i) world.Step(1.f / 60);
    EXPECT_EQ(waves->alertEnemies, 0) << "nobody spawns behind the briefing";
    EXPECT_EQ(vitals->hitPoints, health);
    EXPECT_EQ(vitals->hungerPoints, hunger);
    EXPECT_EQ(vitals->thirstPoints, thirst);

    ASSERT_TRUE(ui::EventSystem::Current()->Click(brief->transform()->Path() + "/Start"));
    world.Step(1.f / 60);
    EXPECT_FALSE(hub->fightHeld) << "the fight begins at the press";
    for (int i = 0; i < 60 * 20 && waves->alertEnemies == 0; ++i) world.Step(1.f / 60);
    EXPECT_GT(waves->alertEnemies, 0) << "the waves run once START is pressed";
}

// A panel or a dialog over the briefing closes it first, and with it the hold.
TEST_F(GameplaySceneTest, APanelOrDialogOverTheBriefingClosesIt) {
    struct Case { const char* what; void (*open)(RFPSUIController*); };
    const Case cases[] = {
        {"pause", [](RFPSUIController* h) { h->OnPauseButtonClick(); }},
        {"failed panel", [](RFPSUIController* h) { h->OnGameFailed(); }},
        {"dialog", [](RFPSUIController* h) { h->ShowDialog("You Are Dead", "Yes", "End", nullptr, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hud->ShowStartMessage();
        world.Step(1.f / 60);
        ASSERT_TRUE(hud->startMessage->gameObject()->activeSelf());
        c.open(hud);
        world.Step(1.f / 60);
        EXPECT_FALSE(hud->startMessage->gameObject()->activeSelf());
        EXPECT_FALSE(hub->fightHeld);
        hud->HideDialog();
        if (hud->_pause->gameObject()->activeSelf()) hud->_pause->DeActive();
        if (hud->_gameFailed->gameObject()->activeSelf()) hud->_gameFailed->DeActive();
        eng::Time::setTimeScale(1.f);
    }
}
