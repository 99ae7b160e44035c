// The "Zombie" scene played through its objects: the stored level picks the layout, the end of
// the story shows instead of a level, walking into a point releases a zombie that chases and
// bites, and key and exit carry the story on.
#include <string>

#include "core/game_controller.h"
#include "platform/engine/settings.h"
#include "platform/ui/graphic.h"
#include "platform/zombie/game_manager.h"
#include "platform/render/humanoid.h"
#include "player/fps_player.h"
#include "zombie_story/enemy_spawner.h"
#include "zombie_story/item_change.h"
#include "zombie_story/main_manu.h"
#include "zombie_story/level_objects.h"
#include "zombie_story/zombie_adapters.h"
#include "zombie_story/zombie_level.h"
#include "tests/zombie_story/zombie_fixture.h"

namespace {

using namespace Corventa::Zombie;

class ZombieScene : public ZombieWorld {
protected:
    // The default of -100 means "store nothing", so a test can tell a missing level from a stored
    // one and still pass other negative levels such as -3. An ASSERT that fails in here returns
    // from Load only, not from the calling test.
    void Load(int stored = -100) {
        if (stored != -100) eng::StoredSettings::SetInt(kZombieLevelKey, stored);
        ASSERT_TRUE(world->LoadSceneNow("Zombie"));
        Step(2);
        // Fetched again after each load, because the manager belongs to the scene that was just
        // loaded.
        manager = ZombieLevelManger::Instance();
        ASSERT_NE(manager, nullptr);
    }
    // Needs the object and all its parents to be active. A path that matches no object also reads
    // as inactive.
    bool Active(const char* path) const {
        eng::GameObject* g = world->FindAny(path);
        return g && g->activeInHierarchy();
    }
    eng::Transform* Player() const {
        eng::GameObject* p = world->FindWithTag("Player");
        return p ? p->transform() : nullptr;
    }
    // Puts the player straight onto the spot, slightly above it, and does not walk the way
    // between. The frames that follow let the triggers there notice the player.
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
    // The whole pool is built up front and hidden: as many zombies as the level asks for, none of
    // them out yet.
    EXPECT_EQ(int(sp->pooledObjects.size()), manager->levels[0].EnemyAmount);
    EXPECT_EQ(sp->ActiveZombies(), 0);
    eng::Vec3 start = manager->levels[0].PlayerPostion;
    EXPECT_LT((Player()->position() - start).Magnitude(), 1.5f);
}

TEST_F(ZombieScene, StoredLevelPicksTheMapSections) {
    struct Case { int stored; bool level1, basment; };
    // The cases sit at the edges: 6 still shows Level1 alone, 7 shows both sections, and 9 has
    // dropped Level1.
    for (Case c : {Case{6, true, false}, Case{7, true, true}, Case{9, false, true}, Case{11, false, true}}) {
        Load(c.stored);
        EXPECT_EQ(manager->levelIndex, c.stored);
        EXPECT_EQ(Active("Map/Level1"), c.level1) << c.stored;
        EXPECT_EQ(Active("Map/Basment"), c.basment) << c.stored;
        // Object names count from one and stored levels from zero, so stored level 6 shows
        // "Keys/Key 7".
        EXPECT_TRUE(Active(("Keys/Key " + std::to_string(c.stored + 1)).c_str()));
        eng::Vec3 start = manager->levels[size_t(c.stored)].PlayerPostion;
        EXPECT_LT((Player()->position() - start).Magnitude(), 1.5f) << "the player starts on the level's spot";
    }
}

TEST_F(ZombieScene, StartAtTheEndOfTheStoryShowsStoryComplete) {
    // Level 11 still plays, so 12 is the first value past the end; 500 shows that anything far
    // beyond is treated alike.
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
    // Exactly one zombie is active at this point, as asserted above, so the search can only find
    // that one.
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
    // Half a second is enough for the fall to start but less than the hide delay, so the zombie is
    // still there to be looked at.
    Step(30);
    ASSERT_TRUE(z->zombieBehaviour->animator);
    EXPECT_TRUE(z->zombieBehaviour->animator->IsPlaying("Die")) << z->zombieBehaviour->animator->GetCurrentStateInfo().name;
    EXPECT_FALSE(z->zombieHealthBar->Holder->activeSelf());
    // The delay is in seconds and the steps are frames; the 10 extra are slack. A delay of 3
    // seconds would give 190 frames.
    Step(int(z->zombieBehaviour->hideDelay * 60) + 10);
    EXPECT_FALSE(z->gameObject()->activeSelf());
    // Every zombie out and down: the next point brings one back, standing and whole.
    for (auto& r : sp->pooledObjects)
        if (r->activeSelf()) r->GetComponent<ZombieRenew>()->zombieBehaviour->TakeDamage(1000.f);
    Step(int(z->zombieBehaviour->hideDelay * 60) + 10);
    ASSERT_EQ(sp->ActiveZombies(), 0);
    WalkTo({0, 0, 26}, 5);
    ASSERT_EQ(sp->ActiveZombies(), 1);
    ZombieRenew* back = nullptr;
    for (auto& r : sp->pooledObjects)
        if (r->activeSelf()) back = r->GetComponent<ZombieRenew>();
    Step(40);
    EXPECT_FALSE(back->Death);
    EXPECT_TRUE(back->zombieHealthBar->Holder->activeSelf());
    EXPECT_FALSE(back->zombieBehaviour->animator->IsPlaying("Die"))
        << back->zombieBehaviour->animator->GetCurrentStateInfo().name;
    // The state's name alone would not show a skeleton left in its fallen pose, so the height of
    // the hips is measured as well.
    eng::Transform* hips = render::FindBone(back->zombieBehaviour->animator->transform(), "Hips");
    ASSERT_NE(hips, nullptr);
    EXPECT_GT(hips->localPosition().y, 0.7f) << "standing, not lying where it fell";
}

TEST_F(ZombieScene, KeyRevealsTheExitAndTheExitFinishesTheLevelOnce) {
    Load(0);
    Corventa::GameController* hub = Corventa::GameController::Instance();
    ASSERT_TRUE(hub && hub->gameData);
    EXPECT_FALSE(hub->gameData->HasKey());
    // Refers into the current manager's list, so it is used only up to NextLevel; after that the
    // manager is fetched anew.
    const Level& lv = manager->levels[0];
    WalkTo(lv.KeyFX->transform()->position());
    EXPECT_FALSE(lv.KeyFX->activeSelf());
    EXPECT_TRUE(lv.Exit->activeSelf());
    EXPECT_TRUE(hub->gameData->HasKey()) << "the level's key is held";
    WalkTo(lv.Exit->transform()->position());
    // Four units off and back again makes a second entry into the exit. The stored level must
    // still be 1 afterwards, not 2.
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
    hub = Corventa::GameController::Instance();
    EXPECT_FALSE(hub->gameData->HasKey()) << "the next level starts without the last one's key";
}

}  // namespace

namespace {

using namespace Corventa::Zombie;

TEST_F(ZombieScene, AllLevelsLayoutRevealsItsOwnExit) {
    // Made before the scene is loaded, because the choice has to outlive the load and be there
    // when the layout is picked.
    eng::GameObject* carrier = world->CreateObject("ItemChange");
    auto* choice = carrier->AddComponent<ItemChange>();
    choice->gameMod = ItemChange::GameMod::FullLevel;
    Load(3);
    AllPastLevels* all = AllPastLevels::Instance();
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->inUse);
    EXPECT_TRUE(Active("Map/Level1"));
    EXPECT_TRUE(Active("Map/Basment"));
    EXPECT_TRUE(Active("Keys/Key 4"));
    EXPECT_EQ(all->Exit.get(), world->FindAny("Exits/Exit 4"));
    // Leave the manager pointing elsewhere: the key must still open this layout's exit.
    manager->level.Exit = world->FindAny("Exits/Exit 1");
    // Takes the key directly, without walking the player there, so only the key's own choice of
    // exit is tested.
    world->FindAny("Keys/Key 4")->GetComponent<KeyScript>()->Take();
    EXPECT_TRUE(Active("Exits/Exit 4"));
    EXPECT_FALSE(Active("Exits/Exit 1"));
}

TEST_F(ZombieScene, MenuPanelShowsTheStoryLevelAndLoadsTheZombieSceneByName) {
    struct Case { int stored; const char* label; };
    // The label is the stored level plus one. With nothing stored the level reads as 0 and the
    // label says 1; at 12 no level is left to name.
    for (Case c : {Case{-100, "STORY LEVEL 1"}, Case{4, "STORY LEVEL 5"}, Case{12, "STORY COMPLETE"}}) {
        if (c.stored != -100) eng::StoredSettings::SetInt(kZombieLevelKey, c.stored);
        ASSERT_TRUE(world->LoadSceneNow("MainMenu"));
        Step(2);
        eng::GameObject* panel = world->FindAny("ZombieMenu");
        ASSERT_NE(panel, nullptr);
        auto* menu = panel->GetComponent<MainManu>();
        menu->Open();
        Step(1);
        EXPECT_EQ(menu->ModMenuLevelText->text, c.label);
    }
    auto* menu = world->FindAny("ZombieMenu")->GetComponent<MainManu>();
    menu->touchpadSensitivitySlider->SetValue(2.5f);
    EXPECT_FLOAT_EQ(eng::StoredSettings::GetFloat("TouchpadSensitivity"), 2.5f);
    // The loop above left 12 stored, which would open the finished story with its spawner
    // inactive. Back at 0, the scene plays a level and the spawner checks below have something to
    // look at.
    eng::StoredSettings::SetInt(kZombieLevelKey, 0);
    // The scene changes during the steps that follow. The menu's choice travels in ItemChange, and
    // the new scene's spawner copies it when it starts.
    menu->MainStoryOneModel();
    Step(2);
    EXPECT_EQ(world->sceneName(), "Zombie");
    ASSERT_NE(ItemChange::Get(), nullptr) << "the menu's choices survive the scene change";
    EXPECT_TRUE(ItemChange::Get()->IsOneThing);
    EnemySpawner* sp = EnemySpawner::SharedInstance.get();
    ASSERT_NE(sp, nullptr);
    EXPECT_TRUE(sp->IsOneItem);
    EXPECT_EQ(sp->OneItem, 2);
}

}  // namespace
