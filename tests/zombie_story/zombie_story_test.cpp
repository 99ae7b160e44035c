// The story's rules without the map: the spawner's points and pool, its fallbacks for bad
// data, the exit advancing the story once, the clamped stored level and the menu's label.
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/physics/physics.h"
#include "zombie_story/enemy_spawner.h"
#include "zombie_story/item_change.h"
#include "zombie_story/level_objects.h"
#include "zombie_story/main_manu.h"
#include "zombie_story/zombie_adapters.h"
#include "zombie_story/zombie_level.h"
#include "tests/zombie_story/zombie_fixture.h"

namespace {

using namespace Corventa::Zombie;

// Builds the spawner and its points by hand, without loading the scene, so that each test decides
// the templates, the pool size and the number of points.
class SpawnerTest : public ZombieWorld {
protected:
    // A spawner (not yet started) and `points` spawn points the player stands in.
    EnemySpawner* MakeSpawner(std::vector<eng::Prefab*> templates, int amount, int points = 5) {
        for (int i = 0; i < points; ++i) {
            eng::GameObject* p = world->CreateObject("Point " + std::to_string(i + 1));
            p->tag = "SpawnPoint";
            p->transform()->setPosition({float(i) * 10.f, 0, 0});
            auto* pe = p->AddComponent<PointEvent>();
            // Marks the point as one the player is standing in; SpwanEnemy releases nothing at a
            // point without it.
            pe->IsUsed = true;
            pointList.push_back(p->transform());
        }
        eng::GameObject* s = world->CreateObject("Spawner");
        // Kept inactive while it is filled in, so that it does not start with an empty template
        // list. Activating it and stepping one frame then builds the pool and collects the points,
        // which must already exist.
        s->SetActive(false);
        auto* sp = s->AddComponent<EnemySpawner>();
        sp->objectToPool = std::move(templates);
        sp->amountToPool = amount;
        s->SetActive(true);
        Step(1);
        return sp;
    }
    static eng::Prefab* P(const char* n) { return eng::Assets::Get<eng::Prefab>(n); }
    std::vector<eng::Transform*> pointList;
};

TEST_F(SpawnerTest, ThreeZombiesFivePointsReleaseAtTheFirstThreeUntilOneDies) {
    EnemySpawner* sp = MakeSpawner({P("ZombieWalker")}, 3);
    ASSERT_EQ(sp->pooledObjects.size(), 3u);
    ASSERT_EQ(sp->SpwanPoints.size(), 5u);
    // Active zombies after each point: the pool of 3 is used up at the third, so points 4 and 5
    // leave the count at 3.
    const int expect[] = {1, 2, 3, 3, 3};
    for (int i = 0; i < 5; ++i) {
        sp->SpwanEnemy(pointList[size_t(i)]);
        EXPECT_EQ(sp->ActiveZombies(), expect[i]) << "point " << i + 1;
    }
    // Points 4 and 5 found no hidden zombie: they stay available; 1 to 3 are used up.
    EXPECT_EQ(sp->SpwanPoints.size(), 2u);
    // Re-entering a used point releases nothing, however often.
    for (int k = 0; k < 3; ++k) sp->SpwanEnemy(pointList[0]);
    EXPECT_EQ(sp->ActiveZombies(), 3);

    // One zombie dies and is hidden after its delay: point 4 now releases it, renewed.
    auto* renew = sp->pooledObjects[1]->GetComponent<ZombieRenew>();
    renew->zombieBehaviour->TakeDamage(1000.f);
    EXPECT_TRUE(renew->Death);
    // Dying alone does not return a zombie to the pool. It becomes available only once its hide
    // delay has passed and it is inactive.
    Step(int(renew->zombieBehaviour->hideDelay * 60.f) + 5);
    EXPECT_FALSE(sp->pooledObjects[1]->activeSelf());
    sp->SpwanEnemy(pointList[3]);
    EXPECT_EQ(sp->ActiveZombies(), 3);
    EXPECT_TRUE(sp->pooledObjects[1]->activeSelf());
    EXPECT_FALSE(renew->Death);
    EXPECT_FLOAT_EQ(renew->zombieBehaviour->hitPoints, 100.f);
    EXPECT_TRUE(eng::Log::Seen("ChangeIdeleState"));
    EXPECT_EQ(sp->SpwanPoints.size(), 1u);
    // Point 4 stands at x 30, away from the zombie's earlier point at x 10, so this shows that it
    // was moved and not just switched on again.
    EXPECT_EQ(sp->pooledObjects[1]->transform()->position(), pointList[3]->position());
}

TEST_F(SpawnerTest, PointNotStoodInReleasesNothing) {
    EnemySpawner* sp = MakeSpawner({P("ZombieWalker")}, 2, 1);
    pointList[0]->gameObject()->GetComponent<PointEvent>()->IsUsed = false;
    sp->SpwanEnemy(pointList[0]);
    EXPECT_EQ(sp->ActiveZombies(), 0);
    // A null point must be ignored too. The one real point is still on the list, so neither call
    // used it up.
    sp->SpwanEnemy(nullptr);
    EXPECT_EQ(sp->SpwanPoints.size(), 1u);
}

TEST_F(SpawnerTest, BadTemplateDataFallsBackInsteadOfCrashing) {
    // The fields index and oneItem go into the spawner as they are; made is the pool size expected
    // from them when 3 zombies are asked for.
    struct Case {
        const char* what;
        std::vector<eng::Prefab*> templates;
        bool oneItem;
        int index;
        size_t made;
    };
    // With no usable template the pool stays empty. An index outside the list, such as 7 with two
    // templates or -1 with one, must still give all 3 zombies.
    const std::vector<Case> cases = {
        {"no templates", {}, false, 0, 0},
        {"only a missing template", {nullptr}, false, 0, 0},
        {"template index past the list", {P("ZombieWalker"), P("ZombieRunner")}, true, 7, 3},
        {"negative template index", {P("ZombieBrute")}, true, -1, 3},
    };
    for (const Case& c : cases) {
        // The old world goes before the new one is made, so the previous case's spawner cannot
        // linger beside the next.
        world.reset();
        world = std::make_unique<eng::World>();
        app::InstallAllSystems(*world);
        pointList.clear();
        eng::GameObject* s = world->CreateObject("Spawner");
        s->SetActive(false);
        auto* sp = s->AddComponent<EnemySpawner>();
        sp->objectToPool = c.templates;
        sp->amountToPool = 3;
        sp->IsOneItem = c.oneItem;
        sp->OneItem = c.index;
        s->SetActive(true);
        Step(1);
        EXPECT_EQ(sp->pooledObjects.size(), c.made) << c.what;
    }
}

TEST_F(SpawnerTest, MenuChoiceBuildsEveryZombieFromOneTemplate) {
    eng::GameObject* carrier = world->CreateObject("ItemChange");
    auto* choice = carrier->AddComponent<ItemChange>();
    // The spawner's own IsOneItem is never set here, so the choice can only reach it through this
    // carrier, which must exist before the spawner starts. Index 2 counts from zero and means the
    // third template, ZombieBrute.
    choice->IsOneThing = true;
    choice->OneThing = 2;
    EnemySpawner* sp = MakeSpawner({P("ZombieWalker"), P("ZombieRunner"), P("ZombieBrute")}, 4, 0);
    ASSERT_EQ(sp->pooledObjects.size(), 4u);
    for (auto& z : sp->pooledObjects) EXPECT_EQ(z->name, "ZombieBrute");
    // A second carrier (the menu opened again) removes itself; the first one stays.
    world->CreateObject("ItemChange 2")->AddComponent<ItemChange>();
    Step(1);
    EXPECT_EQ(ItemChange::Get(), choice);
    EXPECT_EQ(world->FindObjectsOfType<ItemChange>().size(), 1u);
}

TEST_F(SpawnerTest, PointEnteredBeforeTheSpawnerExistsIsSkippedAndStaysAvailable) {
    eng::GameObject* p = world->CreateObject("Point");
    p->tag = "SpawnPoint";
    p->layer = 2;
    auto* box = p->AddComponent<phys::BoxCollider>();
    box->isTrigger = true;
    // Centred on the origin, the box reaches from -2 to 2 on each axis: feet at x 30 are outside
    // it, and at (0, 1, 0) inside.
    box->size = {4, 4, 4};
    auto* pe = p->AddComponent<PointEvent>();
    eng::GameObject* feet = world->CreateObject("PlayerLocation");
    feet->tag = "PlayerLoction";
    feet->transform()->setPosition({30, 0, 0});
    auto* rb = feet->AddComponent<phys::Rigidbody>();
    // Kinematic and without gravity, so the feet stay exactly where the test puts them.
    rb->isKinematic = true;
    rb->useGravity = false;
    feet->AddComponent<phys::SphereCollider>()->isTrigger = true;
    ASSERT_FALSE(EnemySpawner::SharedInstance);
    // Steps with the feet outside first, so that the move that follows counts as an entry.
    Step(2);
    feet->transform()->setPosition({0, 1, 0});
    Step(3);
    EXPECT_TRUE(pe->IsUsed);
    EXPECT_TRUE(eng::Log::Seen("Point Use before the spawner is up"));
    // The player steps out; once the spawner is up, the next entry releases a zombie.
    feet->transform()->setPosition({30, 0, 0});
    Step(3);
    EXPECT_FALSE(pe->IsUsed);
    // Asks for no points of its own, so the only one the spawner can find is the box made above.
    // Its release empties the list, which proves that the early entry had not used it up.
    EnemySpawner* sp = MakeSpawner({P("ZombieWalker")}, 1, 0);
    feet->transform()->setPosition({0, 1, 0});
    Step(3);
    EXPECT_EQ(sp->ActiveZombies(), 1);
    EXPECT_TRUE(sp->SpwanPoints.empty());
}

TEST_F(SpawnerTest, ExitAdvancesTheStoryByExactlyOne) {
    EnemySpawner* sp = MakeSpawner({P("ZombieWalker")}, 2);
    sp->levelCount = 12;
    eng::StoredSettings::SetInt(kZombieLevelKey, 4);
    sp->SpwanEnemy(pointList[0]);
    eng::GameObject* exit = world->CreateObject("Exit");
    auto* door = exit->AddComponent<ExitDoor>();
    eng::GameObject* player = world->CreateObject("Player");
    player->tag = "Player";
    auto* body = player->AddComponent<phys::CapsuleCollider>();
    // Two contacts reported in one step (the deactivation has not been seen yet) and a direct
    // second finish: one level passed.
    door->OnTriggerEnter(body);
    door->OnTriggerEnter(body);
    sp->FinishGame();
    EXPECT_EQ(eng::StoredSettings::GetInt(kZombieLevelKey), 5);
    EXPECT_FALSE(exit->activeSelf());
    EXPECT_EQ(sp->ActiveZombies(), 0);
}

TEST_F(SpawnerTest, LastExitStopsAtTheStoryLength) {
    EnemySpawner* sp = MakeSpawner({P("ZombieWalker")}, 1, 0);
    sp->levelCount = 12;
    // Index 11 is the last level of 12. Finishing it stores 12, the value that stands for a
    // completed story.
    eng::StoredSettings::SetInt(kZombieLevelKey, 11);
    sp->FinishGame();
    EXPECT_EQ(eng::StoredSettings::GetInt(kZombieLevelKey), 12);
}

TEST(ZombieStoryRules, StoredLevelIsClampedIntoTheStory) {
    // These tests use no fixture, so this one opens a folder of its own, empties it and closes the
    // store itself at the end.
    eng::StoredSettings::SetDataDir(std::string(CORVENTA_BINARY_DIR) + "/testdata/zombie_story/clamp");
    eng::StoredSettings::DeleteAll();
    EXPECT_EQ(StoredZombieLevel(12), 0) << "absent";
    struct Case { int stored, expect; };
    // The upper limit is the level count and not the last index: 12 is kept, since it means the
    // story is complete, and 40 comes down to it. Negative values go up to 0.
    for (Case c : {Case{0, 0}, Case{5, 5}, Case{11, 11}, Case{12, 12}, Case{40, 12}, Case{-4, 0}}) {
        eng::StoredSettings::SetInt(kZombieLevelKey, c.stored);
        EXPECT_EQ(StoredZombieLevel(12), c.expect) << c.stored;
    }
    eng::StoredSettings::Close();
}

TEST(ZombieStoryRules, MenuLabelNamesTheNextLevel) {
    struct Case { int stored; const char* text; };
    // Stored values outside the story are handled here as well: 30 reads as complete and -2 as the
    // first level.
    for (Case c : {Case{0, "STORY LEVEL 1"}, Case{6, "STORY LEVEL 7"}, Case{11, "STORY LEVEL 12"},
                   Case{12, "STORY COMPLETE"}, Case{30, "STORY COMPLETE"}, Case{-2, "STORY LEVEL 1"}})
        EXPECT_EQ(MainManu::StoryText(c.stored, 12), c.text) << c.stored;
}

TEST(ZombieStoryRules, MapSectionsFollowTheLevelIndex) {
    struct Case { int index; bool level1, basment; };
    // The two sections overlap at 7 and 8: Level1 is shown up to 8 and Basment from 7 on. Both
    // rules are static, so no scene is needed to check them.
    for (Case c : {Case{0, true, false}, Case{6, true, false}, Case{7, true, true}, Case{8, true, true},
                   Case{9, false, true}, Case{11, false, true}}) {
        EXPECT_EQ(ZombieLevelManger::ShowsLevel1(c.index), c.level1) << c.index;
        EXPECT_EQ(ZombieLevelManger::ShowsBasment(c.index), c.basment) << c.index;
    }
}

}  // namespace
