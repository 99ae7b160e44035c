// Enemy waves: spawning near markers within the wave limits, pausing, kill counting and the
// completed level.
#include <gtest/gtest.h>

#include <memory>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "core/level_events.h"
#include "core/player_profile.h"
#include "enemy/pooling_manager.h"
#include "enemy/register.h"
#include "hud/rfps_ui_controller.h"
#include "core/ui_element.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/ui/graphic.h"
#include "player/fps_player.h"
#include "waves/register.h"
#include "waves/waves_handler.h"

namespace {

using namespace Corventa;
using Waves::ShadowObject;
using Waves::WavesHandler;

// Builds a hub, HUD, player and soldier pool in code, with no scene, physics or navigation. Each
// test adds a waves handler and markers, then steps frames and counts the soldiers in the pool.
class WavesTest : public ::testing::Test {
protected:
    std::unique_ptr<eng::World> world;
    GameController* hub = nullptr;
    eng::GameObject* player = nullptr;
    AI::PoolingManager* pool = nullptr;
    WavesHandler* waves = nullptr;
    MainMenuManager profile;
    ui::Text* killText = nullptr;
    std::vector<std::string> hudAtCompletion;

    void SetUp() override {
        eng::Time::Reset();
        eng::Random::Seed(99);
        app::RegisterAllTypes();
        RegisterEnemyTypes();
        RegisterWavesTypes();
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        world = std::make_unique<eng::World>();

        StatsData kills;
        kills.type = Statistics::Type::EnemyKill;
        kills.max = 1000;
        profile.gameStats = {kills};
        Achievements::ItemData ach;
        ach.type = Achievements::Type::EnemyKill;
        ach.max = 3;
        profile.gameAchievements = {ach};

        hub = world->CreateObject("Hub")->AddComponent<GameController>();
        // The profile belongs to the fixture and not to the world, so TearDown destroys the world
        // while the profile still exists.
        hub->menuManager = &profile;
        // Tests that need more kills than this without ending the level raise it first.
        hub->maxLevelEnemies = 4;

        eng::GameObject* hud = world->CreateObject("HUD");
        auto* ui = hud->AddComponent<RFPSUIController>();
        eng::GameObject* counter = world->CreateObject("KillCount", hud->transform());
        killText = counter->AddComponent<ui::Text>();
        auto* element = counter->AddComponent<Controller::UIElement>();
        element->uiText = killText;
        ui->killCount = element;
        // Hidden at the start, so the completion test can see the first kill switch it on.
        counter->SetActive(false);
        hub->uiController = ui;

        player = world->CreateObject("Player");
        auto* fps = player->AddComponent<FPSPlayer>();
        fps->removePrefabRoot = false;
        hub->fpsPlayer = fps;

        auto prefab = std::make_unique<eng::Prefab>();
        prefab->name = "WavesTestEnemy";
        prefab->file = "tests/waves";
        // A bare named object with no enemy component: these soldiers do nothing by themselves,
        // and the tests report and destroy them.
        prefab->root = {{"name", "Soldier"}};
        eng::Prefab* p = eng::Assets::Add(std::move(prefab));
        eng::GameObject* pg = world->CreateObject("Pool");
        // The object is inactive while the component is added, so the pool list is filled in
        // before the component is first enabled.
        pg->SetActive(false);
        pool = pg->AddComponent<AI::PoolingManager>();
        AI::PoolingManager::PoolObject entry;
        entry.typeOfObject = AI::PoolObjectType::Enemy;
        entry.prefab = p;
        entry.numberOfPool = 2;
        pool->pools.push_back(entry);
        pg->SetActive(true);
    }
    void TearDown() override {
        world.reset();
        eng::Log::SetCapture(false);
    }

    // Sets the limits before activation, for the same reason as the pool. maxEnemy caps how many
    // are spawned in total, maximumInWave how many live at once. The waves member then points to
    // the new handler, so a test with two must keep its own pointer to the first.
    void MakeWaves(int maxEnemy, int maxInWave, float reach, bool active = true) {
        eng::GameObject* w = world->CreateObject("Waves");
        w->SetActive(false);
        waves = w->AddComponent<WavesHandler>();
        waves->waveEnemy.maxEnemy = maxEnemy;
        waves->waveEnemy.maximumInWave = maxInWave;
        waves->waveEnemy.spawnPlayerDistance = reach;
        if (active) w->SetActive(true);
    }
    ShadowObject* Marker(eng::Vec3 at, bool active = true) {
        eng::GameObject* m = world->CreateObject("Marker");
        m->transform()->setPosition(at);
        auto* s = m->AddComponent<ShadowObject>();
        m->SetActive(active);
        return s;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.f / 60.f);
    }
    // Live spawned soldiers.
    std::vector<eng::GameObject*> Alive() {
        std::vector<eng::GameObject*> out;
        // The list also holds idle pooled soldiers and references to destroyed ones. A soldier
        // already passed to Destroy is left out even before he is gone.
        for (auto& r : pool->pools[0].list)
            if (r.get() && r->activeInHierarchy() && !r->isDestroying()) out.push_back(r.get());
        return out;
    }
    // Reports straight to the newest handler, whoever spawned the soldier; DieReported goes
    // through the level event instead.
    void Kill(eng::GameObject* soldier) {
        waves->EnemyKilled();
        eng::Destroy(soldier);
    }
};

TEST_F(WavesTest, MarkersJoinTheHandlerAndSpawnOnlyWithinReach) {
    MakeWaves(5, 2, 10.f);
    ShadowObject* near = Marker({5, 0, 0});
    ShadowObject* far = Marker({30, 0, 0});
    Frames(1);
    Frames(2);
    ASSERT_EQ(Alive().size(), 1u);
    EXPECT_EQ(Alive()[0]->transform()->position(), (eng::Vec3{5, 0, 0}));
    EXPECT_FALSE(near->gameObject()->activeSelf()) << "a used marker is retired";
    EXPECT_TRUE(far->gameObject()->activeSelf());
    EXPECT_EQ(waves->waveEnemy.shadowList.size(), 1u);
    // Moves the player to 5 units from the far marker, inside the reach of 10.
    player->transform()->setPosition({25, 0, 0});
    Frames(2);
    EXPECT_EQ(Alive().size(), 2u);
    EXPECT_EQ(waves->alertEnemies, 2);
}

TEST_F(WavesTest, InactiveMarkerNeverSpawns) {
    MakeWaves(5, 2, 10.f);
    // 50 units away, the marker can join the list without spawning. Later the player stands 1 unit
    // from it, so being inactive is all that holds it back.
    ShadowObject* off = Marker({50, 0, 0});
    Frames(2);
    ASSERT_EQ(waves->waveEnemy.shadowList.size(), 1u) << "joined while out of reach";
    off->gameObject()->SetActive(false);
    player->transform()->setPosition({49, 0, 0});
    Frames(30);
    EXPECT_TRUE(Alive().empty());
}

TEST_F(WavesTest, ThirdMarkerWaitsForADeathWhenTwoMayLive) {
    MakeWaves(5, 2, 10.f);
    for (int i = 0; i < 3; ++i) Marker({float(i), 0, 1});
    Frames(5);
    auto alive = Alive();
    ASSERT_EQ(alive.size(), 2u);
    Frames(30);
    EXPECT_EQ(Alive().size(), 2u);
    // The soldier is destroyed, not handed back to the pool, so the third spawn needs a new object
    // and the list reaches 3.
    Kill(alive[0]);
    Frames(3);
    EXPECT_EQ(Alive().size(), 2u) << "the third marker spawned after the death";
    EXPECT_EQ(pool->pools[0].list.size(), 3u) << "the pool grew by one";
    EXPECT_TRUE(waves->waveEnemy.shadowList.empty());
}

TEST_F(WavesTest, NoMoreThanMaxEnemyAreSpawned) {
    // With 50 for the level and 10 alive at once, maxEnemy is the one limit that can stop the
    // spawning. Eight markers less five spawns leave three.
    hub->maxLevelEnemies = 50;
    MakeWaves(5, 10, 10.f);
    for (int i = 0; i < 8; ++i) Marker({float(i), 0, 2});
    Frames(5);
    EXPECT_EQ(Alive().size(), 5u);
    for (eng::GameObject* s : Alive()) Kill(s);
    Frames(10);
    EXPECT_TRUE(Alive().empty()) << "markers remain but the wave is spent";
    EXPECT_EQ(waves->waveEnemy.shadowList.size(), 3u);
}

TEST_F(WavesTest, PauseAndResumeKeepTheKillCount) {
    MakeWaves(6, 1, 10.f);
    Marker({1, 0, 0});
    Marker({2, 0, 0});
    Frames(3);
    ASSERT_EQ(Alive().size(), 1u);
    Kill(Alive()[0]);
    // Paused before another frame runs, so the second marker has room after the death but no
    // chance to spawn until the handler resumes.
    waves->gameObject()->SetActive(false);
    Frames(10);
    EXPECT_TRUE(Alive().empty()) << "paused: no spawning";
    waves->gameObject()->SetActive(true);
    Frames(3);
    EXPECT_EQ(WavesHandler::killedEnemies, 1);
    EXPECT_EQ(Alive().size(), 1u);
    EXPECT_TRUE(waves->isStart);
}

TEST_F(WavesTest, SpawningWaitsWhileTheHubIsPaused) {
    MakeWaves(5, 2, 10.f);
    Marker({1, 0, 0});
    // Set before the first frame, so the marker has had no chance to spawn yet.
    hub->IsPaused = true;
    Frames(20);
    EXPECT_TRUE(Alive().empty());
    hub->IsPaused = false;
    Frames(3);
    EXPECT_EQ(Alive().size(), 1u);
}

TEST_F(WavesTest, KillTargetCompletesTheLevelAfterShowingTheFinalCount) {
    // Four soldiers against a target of 3: the level must end with one still alive. The wave's own
    // limits, 10 and 5, stay out of the way.
    hub->maxLevelEnemies = 3;
    MakeWaves(10, 5, 10.f);
    for (int i = 0; i < 4; ++i) Marker({float(i), 0, 0});
    Frames(5);
    auto alive = Alive();
    ASSERT_EQ(alive.size(), 4u);
    Kill(alive[0]);
    // The text is checked without a frame in between, so the kill itself must update it.
    EXPECT_EQ(killText->text, "01/03");
    EXPECT_TRUE(killText->gameObject()->activeSelf());
    Kill(alive[1]);
    EXPECT_FALSE(hub->levelEnded());
    Kill(alive[2]);
    EXPECT_EQ(killText->text, "03/03");
    EXPECT_TRUE(hub->levelEnded());
    EXPECT_TRUE(hub->IsPaused);
    EXPECT_EQ(profile.gameStats[0].current, 3);
    EXPECT_EQ(profile.gameAchievements[0].current, 3);
}

// Kills reported the way a dying soldier reports them, so the spawning handler is found.
void DieReported(eng::GameObject* soldier) {
    // The event carries the soldier, which lets the kill be credited to the handler that spawned
    // him. It is raised before Destroy, while he can still be looked up.
    Corventa::EnemyKilled kill;
    kill.enemy = soldier;
    LevelEvents::enemyKilled.Raise(kill);
    eng::Destroy(soldier);
}

TEST_F(WavesTest, AreaWavesSpawnToTheirOwnLimitWhileEveryKillCountsForTheLevel) {
    hub->maxLevelEnemies = 50;
    MakeWaves(8, 5, 10.f);
    WavesHandler* level = waves;
    for (int i = 0; i < 5; ++i) Marker({float(i), 0, 1});
    Frames(5);
    ASSERT_EQ(Alive().size(), 5u);
    for (eng::GameObject* s : Alive()) DieReported(s);
    Frames(2);
    // killedEnemies is shared by all handlers, ownKills belongs to one. The two agree as long as
    // the level's handler is alone.
    ASSERT_EQ(WavesHandler::killedEnemies, 5);
    EXPECT_EQ(level->ownKills, 5);

    // An area's waves (limit 3, below the level's 5 kills) take over, as a game area hands them.
    level->gameObject()->SetActive(false);
    // If the area measured its limit against the shared count, 5 kills would already exceed 3 and
    // nothing would spawn.
    MakeWaves(3, 3, 10.f);
    WavesHandler* area = waves;
    ASSERT_EQ(hub->wavesHandler.get(), area);
    EXPECT_EQ(WavesHandler::killedEnemies, 5) << "the area starting keeps the level's kills";
    for (int i = 0; i < 4; ++i) Marker({float(i), 0, -1});
    Frames(5);
    // The level's five soldiers are gone, so those alive all come from the area; the fourth marker
    // is left over.
    auto fromArea = Alive();
    ASSERT_EQ(fromArea.size(), 3u) << "the area spawns towards its own limit";
    DieReported(fromArea[0]);
    EXPECT_EQ(area->ownKills, 1);
    EXPECT_EQ(WavesHandler::killedEnemies, 6);
    EXPECT_EQ(killText->text, "06/50") << "the HUD shows the level's count";

    // Back with the level's waves, a soldier of the area still counts for the area.
    area->gameObject()->SetActive(false);
    level->gameObject()->SetActive(true);
    // The level's handler is active now, yet the death goes to the area: 3 spawned less 2 deaths
    // leaves 1 on alert. The shared count is 5 + 2 = 7.
    DieReported(fromArea[1]);
    EXPECT_EQ(area->ownKills, 2);
    EXPECT_EQ(area->alertEnemies, 1);
    EXPECT_EQ(level->ownKills, 5);
    EXPECT_EQ(level->alertEnemies, 0);
    EXPECT_EQ(WavesHandler::killedEnemies, 7);
}

TEST_F(WavesTest, ANewLevelStartsTheLevelsCountAgain) {
    MakeWaves(5, 2, 10.f);
    // The static count outlives the world; 4 stands for kills left from an earlier level.
    WavesHandler::killedEnemies = 4;
    // From here player, pool and killText point to destroyed objects, so the rest of the test uses
    // just what it creates anew.
    world.reset();
    world = std::make_unique<eng::World>();
    hub = world->CreateObject("Hub")->AddComponent<GameController>();
    eng::GameObject* w = world->CreateObject("Waves");
    w->AddComponent<WavesHandler>();
    Frames(1);
    // In the area test a second handler in the same world keeps the count; here a new world and
    // hub bring it back to 0.
    EXPECT_EQ(WavesHandler::killedEnemies, 0);
}

}  // namespace
