// The "Zombie" scene played through its objects: the stored level picks the layout, the end of
// the story shows instead of a level, walking into a point releases a zombie that chases and
// bites, and key and exit carry the story on.
#include <string>

#include "core/game_controller.h"
#include "platform/engine/settings.h"
#include "platform/ui/graphic.h"
#include "platform/zombie/game_manager.h"
#include "player/fps_player.h"
#include "zombie_story/enemy_spawner.h"
#include "zombie_story/level_objects.h"
#include "zombie_story/zombie_adapters.h"
#include "zombie_story/zombie_level.h"
#include "tests/zombie_story/zombie_fixture.h"

namespace {

using namespace Corventa::Zombie;

class ZombieScene : public ZombieWorld {
protected:
    void Load(int stored = -100) {
        if (stored != -100) eng::StoredSettings::SetInt(kZombieLevelKey, stored);
        ASSERT_TRUE(world->LoadSceneNow("Zombie"));
        Step(2);
        manager = ZombieLevelManger::Instance();
        ASSERT_NE(manager, nullptr);
    }
    bool Active(const char* path) const {
        eng::GameObject* g = world->FindAny(path);
        return g && g->activeInHierarchy();
    }
    eng::Transform* Player() const {
        eng::GameObject* p = world->FindWithTag("Player");
        return p ? p->transform() : nullptr;
    }
    void WalkTo(eng::Vec3 p, int frames = 10) {
        Player()->setPosition(p + eng::Vec3{0, 0.1f, 0});
        Step(frames);
    }
    ZombieLevelManger* manager = nullptr;
};

TEST_F(ZombieScene, FirstStartPlaysLevelZero) {
    Load();
    EXPECT_EQ(manager->levelIndex, 0);
    EXPECT_GE(manager->levels.size(), 10u);
    EXPECT_TRUE(Active("Map/Level1"));
    EXPECT_FALSE(Active("Map/Basment"));
    EXPECT_TRUE(Active("Keys/Key 1"));
    EXPECT_FALSE(Active("Exits/Exit 1"));
    EnemySpawner* sp = EnemySpawner::SharedInstance.get();
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(int(sp->pooledObjects.size()), manager->levels[0].EnemyAmount);
    EXPECT_EQ(sp->ActiveZombies(), 0);
    eng::Vec3 start = manager->levels[0].PlayerPostion;
    EXPECT_LT((Player()->position() - start).Magnitude(), 1.5f);
}

TEST_F(ZombieScene, StoredLevelPicksTheMapSections) {
    struct Case { int stored; bool level1, basment; };
    for (Case c : {Case{6, true, false}, Case{7, true, true}, Case{9, false, true}, Case{11, false, true}}) {
        Load(c.stored);
        EXPECT_EQ(manager->levelIndex, c.stored);
        EXPECT_EQ(Active("Map/Level1"), c.level1) << c.stored;
        EXPECT_EQ(Active("Map/Basment"), c.basment) << c.stored;
        EXPECT_TRUE(Active(("Keys/Key " + std::to_string(c.stored + 1)).c_str()));
        eng::Vec3 start = manager->levels[size_t(c.stored)].PlayerPostion;
        EXPECT_LT((Player()->position() - start).Magnitude(), 1.5f) << "the player starts on the level's spot";
    }
}

TEST_F(ZombieScene, StartAtTheEndOfTheStoryShowsStoryComplete) {
    for (int stored : {12, 500}) {
        Load(stored);
        EXPECT_TRUE(manager->storyComplete);
        zombie::GameManager* gm = zombie::GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        EXPECT_TRUE(Active("ZombieFinish/Finish"));
        EXPECT_EQ(gm->titleText->text, "STORY COMPLETE");
        EXPECT_FALSE(Active("ZombieFinish/Finish/Next"));
        EXPECT_FALSE(Active("Spawner"));
    }
    Load(-3);
    EXPECT_EQ(manager->levelIndex, 0) << "a negative stored level plays the first";
}

TEST_F(ZombieScene, ZombieReleasedAtAPointChasesBitesAndDies) {
    Load(0);
    Corventa::GameController* hub = Corventa::GameController::Instance();
    FPSPlayer* fps = hub->fpsPlayer.get();
    ASSERT_NE(fps, nullptr);
    const float hp0 = fps->hitPoints;
    // Into the plaza's point.
    WalkTo({3, 0, -3}, 5);
    EnemySpawner* sp = EnemySpawner::SharedInstance.get();
    ASSERT_EQ(sp->ActiveZombies(), 1);
    EXPECT_TRUE(eng::Log::Seen("SpawnEnemy"));
    ZombieRenew* z = nullptr;
    for (auto& r : sp->pooledObjects)
        if (r->activeSelf()) z = r->GetComponent<ZombieRenew>();
    ASSERT_NE(z, nullptr);
    // It comes for the player and bites.
    for (int i = 0; i < 60 * 8 && fps->hitPoints >= hp0; ++i) {
        Player()->setPosition({3, 0.1f, -3});
        Step(1);
    }
    EXPECT_LT(fps->hitPoints, hp0);
    EXPECT_LT((z->transform()->position() - Player()->position()).Magnitude(), 3.f);
    // Shot down: it falls, and a few seconds later it is back in the pool.
    z->zombieBehaviour->OnWeaponHit(100.f, nullptr, false, 58);
    EXPECT_TRUE(z->Death);
    EXPECT_TRUE(eng::Log::Seen("Death"));
    Step(int(z->zombieBehaviour->hideDelay * 60) + 10);
    EXPECT_FALSE(z->gameObject()->activeSelf());
}

TEST_F(ZombieScene, KeyRevealsTheExitAndTheExitFinishesTheLevelOnce) {
    Load(0);
    const Level& lv = manager->levels[0];
    WalkTo(lv.KeyFX->transform()->position());
    EXPECT_FALSE(lv.KeyFX->activeSelf());
    EXPECT_TRUE(lv.Exit->activeSelf());
    WalkTo(lv.Exit->transform()->position());
    WalkTo(lv.Exit->transform()->position() + eng::Vec3{0, 0, -4});
    WalkTo(lv.Exit->transform()->position());
    EXPECT_EQ(eng::StoredSettings::GetInt(kZombieLevelKey), 1);
    zombie::GameManager* gm = zombie::GameManager::Instance();
    EXPECT_TRUE(gm->isFinished);
    EXPECT_TRUE(Active("ZombieFinish/Finish/Next"));
    EXPECT_EQ(EnemySpawner::SharedInstance->ActiveZombies(), 0);
    // Next level: the scene again, now at level 1.
    gm->NextLevel();
    Step(3);
    manager = ZombieLevelManger::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->levelIndex, 1);
    EXPECT_TRUE(Active("Keys/Key 2"));
}

}  // namespace
