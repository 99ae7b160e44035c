// The object pool, the ragdoll's pushes and drop, grenades and the rocket.
#include "tests/enemy/enemy_fixture.h"

#include "enemy/rpg_rocket.h"
#include "platform/engine/scene.h"

namespace enemytest {
namespace {

// A template made in code: one object carrying the given components' types by name.
eng::Prefab* MakePrefab(const std::string& name, nlohmann::json root) {
    auto p = std::make_unique<eng::Prefab>();
    p->name = name;
    p->file = "tests/enemy/" + name;
    p->root = std::move(root);
    // The asset store takes ownership, and the returned pointer is only borrowed. Each test uses a
    // name of its own, so one template is not mistaken for another.
    return eng::Assets::Add(std::move(p));
}

class PoolTest : public EnemyLevel {
protected:
    PoolingManager* pool = nullptr;
    void MakePool(PoolObjectType type, eng::Prefab* prefab, int count) {
        eng::GameObject* go = world->CreateObject("Pool");
        // The manager is added to an inactive object so that its entry is in place when it wakes.
        // The copies are made on activation, so a test can look at the list right after this call,
        // without a step.
        go->SetActive(false);
        pool = go->AddComponent<PoolingManager>();
        PoolingManager::PoolObject entry;
        entry.name = "entry";
        entry.typeOfObject = type;
        entry.prefab = prefab;
        entry.numberOfPool = count;
        pool->pools.push_back(entry);
        go->SetActive(true);
    }
};

TEST_F(PoolTest, HandsOutInactiveCopiesAndGrowsByOne) {
    MakePool(PoolObjectType::Bullet, MakePrefab("PoolTestThing", {{"name", "Thing"}}), 1);
    // A reference into the pool's first entry, so it shows later growth. Adding another entry to
    // pools could move the storage and leave it dangling.
    auto& list = pool->pools[0].list;
    ASSERT_EQ(list.size(), 1u);
    // Copies are named after their kind, not after the prefab's object (Thing) or the entry's
    // name.
    EXPECT_EQ(list[0]->name, "Bullet");
    EXPECT_FALSE(list[0]->activeSelf());

    eng::GameObject* a = pool->getPoolGameObject(PoolObjectType::Bullet, {1, 2, 3}, eng::Quat{});
    ASSERT_EQ(a, list[0].get());
    EXPECT_FALSE(a->activeSelf()) << "the caller activates it";
    EXPECT_EQ(a->transform()->position(), (eng::Vec3{1, 2, 3}));
    // Not activated: still available.
    EXPECT_EQ(pool->getPoolGameObject(PoolObjectType::Bullet, {}, eng::Quat{}), a);
    // Being active is what marks a copy as in use. With the only one taken, the next request has
    // to make a second.
    a->SetActive(true);
    eng::GameObject* b = pool->getPoolGameObject(PoolObjectType::Bullet, {4, 5, 6}, eng::Quat{});
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(b->transform()->position(), (eng::Vec3{4, 5, 6}));
    EXPECT_TRUE(eng::Log::Seen("print count1"));
    // The manager remembers the copy it handed out last.
    EXPECT_EQ(pool->poolObject.get(), b);
}

TEST_F(PoolTest, SkipsDestroyedCopiesAndMissingKinds) {
    MakePool(PoolObjectType::EnemyRagdoll, MakePrefab("PoolTestThing2", {{"name", "Thing"}}), 2);
    auto& list = pool->pools[0].list;
    eng::Destroy(list[0].get());
    // Destruction takes effect during a step. After it the list still has its first slot, but the
    // slot no longer refers to a live object.
    Frames(1);
    eng::GameObject* got = pool->getPoolGameObject(PoolObjectType::EnemyRagdoll, {}, eng::Quat{});
    EXPECT_EQ(got, list[1].get());
    // The pool has no entry for grenades, and asking for one gives null instead of a copy of
    // another kind.
    EXPECT_EQ(pool->getPoolGameObject(PoolObjectType::Grenade, {}, eng::Quat{}), nullptr);
    pool->ResetObject(PoolObjectType::EnemyRagdoll, got);
    list[1]->SetActive(true);
    // The kind passed has no entry here and does not match the object, yet the object is still
    // switched off.
    pool->ResetObject(PoolObjectType::Bullet, list[1].get());
    EXPECT_FALSE(list[1]->activeSelf());
}

// A small ragdoll: root with two limbs named like the enemy's parts.
eng::GameObject* MakeRagdoll(eng::World& w) {
    eng::GameObject* root = w.CreateObject("EnemyRagdoll");
    root->AddComponent<RagdollSettings>()->force = 3.f;
    for (const char* name : {"Head", "Spine"}) {
        eng::GameObject* limb = w.CreateObject(name, root->transform());
        limb->layer = kRagdollLayer;
        // Heads at 1.6 and spines at 1.1, the heights MakeEnemy uses.
        limb->transform()->setLocalPosition({0, name[0] == 'H' ? 1.6f : 1.1f, 0});
        limb->AddComponent<phys::SphereCollider>()->radius = 0.15f;
        // Without gravity, any speed a limb has must come from a push.
        limb->AddComponent<phys::Rigidbody>()->useGravity = false;
    }
    return root;
}

TEST_F(PoolTest, ExplosionPushesEveryLimbABulletOnlyTheOneHit) {
    MakePlayer();
    // CoverAttack keeps the enemy still, so the pose read at the comparison is the one that was
    // copied.
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::CoverAttack, State::None);
    eng::GameObject* head = e->transform()->Find("Head")->gameObject();
    eng::Transform* headHit = e->transform()->Find("Head/HeadHit");
    // One enemy serves both passes, but each gets a new ragdoll, so speed from the explosion
    // cannot leak into the bullet case.
    for (bool explosion : {true, false}) {
        eng::GameObject* rag = MakeRagdoll(*world);
        auto* rs = rag->GetComponent<RagdollSettings>();
        rs->hitMask = 0;  // no sphere-cast shortcut
        // Attacker straight in front: the push direction has no x part.
        rs->UpdateTransform(e->transform(), headHit, playerObj->transform(), explosion);
        EXPECT_EQ(rag->transform()->Find("Head")->position(), head->transform()->position())
            << "pose copied from the enemy";
        // The push reaches the bodies through the physics step, so the speeds are read after two
        // frames and not straight away.
        Frames(2);
        auto* headBody = rag->transform()->Find("Head")->gameObject()->GetComponent<phys::Rigidbody>();
        auto* spineBody = rag->transform()->Find("Spine")->gameObject()->GetComponent<phys::Rigidbody>();
        EXPECT_GT(headBody->velocity.Magnitude(), 0.1f) << (explosion ? "explosion" : "bullet");
        if (explosion) {
            EXPECT_GT(spineBody->velocity.Magnitude(), 0.1f) << "every limb is pushed";
        } else {
            EXPECT_LT(spineBody->velocity.Magnitude(), 1e-3f) << "only the part hit is pushed";
        }
        eng::Destroy(rag);
        Frames(1);
    }
}

// Takes the place of a pickup in the pool and records the last list and model and how often it was
// filled. The model starts as Box, so the check for MysteryBox cannot pass without a call. It
// activates itself when filled, which also marks it as taken in the pool.
class DropProbe : public eng::Component, public IDropPickup {
public:
    std::vector<Generic::InventoryType> got;
    Inventory::ModelType model = Inventory::ModelType::Box;
    int calls = 0;
    void SetPickUpItem(const std::vector<Generic::InventoryType>& l, Inventory::ModelType m) override {
        got = l;
        model = m;
        ++calls;
        gameObject()->SetActive(true);
    }
};

TEST_F(PoolTest, RagdollDropsAMysteryBoxAfterItsLifetimeUnlessTheListIsEmpty) {
    eng::GameObject* pickupGo = world->CreateObject("Pickup");
    auto* probe = pickupGo->AddComponent<DropProbe>();
    // The pool counts an inactive object as free, so the pickup has to be off before it is
    // requested.
    pickupGo->SetActive(false);
    eng::GameObject* pg = world->CreateObject("Pool");
    pool = pg->AddComponent<PoolingManager>();
    PoolingManager::PoolObject entry;
    entry.typeOfObject = PoolObjectType::PickUpItem;
    entry.list.push_back(pickupGo);
    pool->pools.push_back(entry);

    for (bool empty : {false, true}) {
        eng::GameObject* rag = MakeRagdoll(*world);
        // The reference turns false when the object is gone, so it can be tested after the
        // lifetime, when the plain pointer must not be used.
        eng::Ref<eng::GameObject> ref = rag;
        auto* rs = rag->GetComponent<RagdollSettings>();
        rs->lifeTime = 2.f;
        if (!empty) rs->dropItemList = {Generic::InventoryType::Health, Generic::InventoryType::Drinks};
        // Called without enemy, hit part or attacker: there is no pose to copy, but the lifetime
        // still begins.
        rs->UpdateTransform(nullptr, nullptr, nullptr, false);
        // 1.9 s and then 0.2 s more put one check on each side of the 2 s lifetime.
        Seconds(1.9f);
        EXPECT_TRUE(ref);
        Seconds(0.2f);
        EXPECT_FALSE(ref) << "removed after its lifetime";
        if (!empty) {
            EXPECT_EQ(probe->calls, 1);
            EXPECT_EQ(probe->model, Inventory::ModelType::MysteryBox);
            EXPECT_EQ(probe->got.size(), 2u);
            // Frees the pickup for the second pass. Left active, the pool would have none to give,
            // and an unchanged count would no longer show that the empty list was the reason.
            pickupGo->SetActive(false);
        } else {
            // Still 1 from the first pass, as the probe is not reset in between.
            EXPECT_EQ(probe->calls, 1) << "an empty drop list places nothing";
        }
    }
}

TEST_F(PoolTest, GrenadeHurtsFullyInsideItsRadiusAndNotAtAllOutside) {
    // Measured to the capsule's surface the distances are 0.6, 6.1, 6.8 and 8.6. 7.2 is the
    // telling case: the axis is outside the radius of 7, but the surface is inside and the player
    // is hurt.
    for (float distance : {1.f, 6.5f, 7.2f, 9.f}) {
        eng::Time::Reset();
        MakePlayer({distance, 0, 0});
        // Both current and maximum health are raised, so the starting value is not above the
        // player's limit.
        fps->hitPoints = 200.f;
        fps->maximumHitPoints = 200.f;
        eng::GameObject* g = world->CreateObject("Grenade");
        g->transform()->setPosition({0, 0.9f, 0});
        auto* grenade = g->AddComponent<Grenade>();
        Grenade::Blast b;
        b.damage = 40.f;
        b.blastDelay = 3.f;
        b.range = 0.f;  // no throw: it lies where it is
        // Only the player's layer is selected, so the ground and other colliders play no part in
        // the blast.
        b.blastLayers = 1 << kPlayerLayer;
        grenade->GrenadeBlast(b);
        // The delay is 3 s: at 2.9 s nothing may have happened yet, and at 3.1 s the damage must
        // be there.
        Seconds(2.9f);
        EXPECT_FLOAT_EQ(fps->hitPoints, 200.f);
        Seconds(0.2f);
        // The capsule's surface is 0.4 m nearer than its axis.
        const bool inside = distance - 0.4f <= 7.f;
        // A hit costs the full 40 at 0.6 and at 6.8 alike, so 200 becomes 160 with no falloff over
        // distance.
        EXPECT_FLOAT_EQ(fps->hitPoints, inside ? 160.f : 200.f) << "player at " << distance;
        Seconds(2.1f);
        EXPECT_FALSE(g->activeSelf()) << "back to the pool";
        eng::Destroy(g);
        // The next pass makes another player. Without this the old one would stay in the level and
        // could be hit too.
        eng::Destroy(playerObj);
        Frames(1);
    }
}

TEST_F(PoolTest, RocketFliesAtConstantSpeedAndHurtsThePartItStrikes) {
    MakePlayer({0, 0, -20});
    Enemy* e = MakeEnemy({0, 0, 60}, Behaviour::CoverAttack, State::None);
    e->currentHealth = 500.f;
    eng::GameObject* r = world->CreateObject("Rocket");
    r->SetActive(false);
    // At 1.1 the path runs through the middle of the enemy's body box. Nothing turns the rocket,
    // so it flies along +z towards the enemy at 60.
    r->transform()->setPosition({0, 1.1f, 0});
    auto* body = r->AddComponent<phys::Rigidbody>();
    // Gravity would bend the path and change the speed that is checked below.
    body->useGravity = false;
    r->AddComponent<phys::SphereCollider>()->radius = 0.1f;
    auto* rocket = r->AddComponent<RPGRocket>();
    rocket->damage = 60.f;
    rocket->Lifetime = 5;
    // Activated last, so the damage and lifetime set above are in place when the rocket wakes.
    r->SetActive(true);
    eng::Ref<eng::GameObject> ref = r;
    Seconds(0.2f);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(body->velocity.Magnitude(), 80.f, 1e-3f);
    Seconds(0.2f);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(body->velocity.Magnitude(), 80.f, 1e-3f);
    // After 0.4 s at 80 m/s it should be at 32 m. The tolerance of 1.7 is just over one physics
    // step of travel, since frames and physics steps do not line up.
    EXPECT_NEAR(r->transform()->position().z, 0.4f * 80.f, 1.7f);
    // The body part is 0.25 m thick, far less than the 1.6 m the rocket flies per physics step.
    Seconds(0.5f);
    EXPECT_FALSE(ref) << "gone at the first contact";
    // 500 - 60 = 440, one full hit on the body part. The enemy's outer capsule is a trigger and
    // does not stop the rocket first.
    EXPECT_FLOAT_EQ(e->currentHealth, 440.f) << "the body part took the rocket's damage";
}

}  // namespace
}  // namespace enemytest

namespace enemytest {
namespace {

// Soldiers and ragdolls the pool owns go back to it at the end of their life and come out as
// new; one placed in the level is destroyed (see the damage tests).
TEST_F(PoolTest, ASoldierOfThePoolComesBackForANewLifeAsAuthored) {
    MakePlayer();
    GunSetup gun;
    gun.bulletLeft = 7;
    // Left inactive so that health and pool membership are set before it first wakes. The values
    // it has at that moment are the ones each new life must restore.
    Enemy* e = MakeEnemy({0, 0, 10}, Behaviour::CoverAttack, State::None, gun, /*activate=*/false);
    e->currentHealth = 60.f;
    eng::GameObject* soldier = e->gameObject();
    eng::GameObject* pg = world->CreateObject("Pool");
    pool = pg->AddComponent<PoolingManager>();
    PoolingManager::PoolObject entry;
    entry.typeOfObject = PoolObjectType::Enemy;
    // The existing soldier is put in the list by hand, so the entry has one copy and names no
    // prefab to make more from.
    entry.list.push_back(soldier);
    pool->pools.push_back(entry);
    soldier->SetActive(true);
    Seconds(1.6f);
    Weapon* w = e->heavyWeapons[0].get();
    ASSERT_EQ(e->currentWeapon.get(), w);
    w->bulletLeft = 2;  // a life spends rounds

    for (int life = 1; life <= 2; ++life) {
        // 80 against 60 health kills with one body hit. The second pass relies on health having
        // been restored to 60 and not to some other amount.
        Part(e, "Spine/BodyHit")->ApplyDamage(80.f, playerObj->transform(), false, Generic::InventoryType::M4);
        ASSERT_TRUE(e->isDied);
        EXPECT_EQ(pool->getPoolGameObject(PoolObjectType::Enemy, {}, eng::Quat{}), nullptr)
            << "not handed out in the frame of its death";
        // The soldier returns to the pool during the next step, so the rest of the frame in which
        // it died can still use it.
        Frames(1);
        EXPECT_FALSE(soldier->activeSelf()) << "back in the pool at death, life " << life;
        ASSERT_FALSE(soldier->isDestroying());
        ASSERT_EQ(pool->getPoolGameObject(PoolObjectType::Enemy, {3, 0, 12}, eng::Quat{}), soldier)
            << "the dead soldier is the free copy, no new one";
        EXPECT_EQ(pool->pools[0].list.size(), 1u);
        // The checks that follow run without a step in between, so activation itself has to
        // restore the state, and not the later start.
        soldier->SetActive(true);
        EXPECT_FALSE(e->isDied);
        EXPECT_FLOAT_EQ(e->currentHealth, 60.f);
        EXPECT_EQ(e->currentState, State::None);
        EXPECT_EQ(w->bulletLeft, 7) << "rounds as authored";
        // The weapon is put down between lives. It comes back through the same timed draw as in
        // the first life, which is why 1.6 s pass before the next checks.
        EXPECT_EQ(e->currentWeapon.get(), nullptr);
        Seconds(1.6f);
        EXPECT_EQ(e->currentWeapon.get(), w) << "the start weapon is drawn again";
        EXPECT_FLOAT_EQ(e->alertDistance, float(gun.range));
        // Compared exactly: the soldier stands where the pool placed it, not where it died.
        EXPECT_EQ(e->transform()->position(), (eng::Vec3{3, 0, 12}));
    }
}

TEST_F(PoolTest, ARagdollOfThePoolGoesBackWithItsPartsAsAuthored) {
    eng::GameObject* pg = world->CreateObject("Pool");
    pool = pg->AddComponent<PoolingManager>();
    // Built inactive, as the pool's copies are: it wakes with its parts listed.
    eng::GameObject* rag = world->CreateObject("EnemyRagdoll");
    rag->SetActive(false);
    auto* rs = rag->AddComponent<RagdollSettings>();
    eng::GameObject* head = world->CreateObject("Head", rag->transform());
    head->layer = kRagdollLayer;
    head->transform()->setLocalPosition({0, 1.6f, 0});
    head->AddComponent<phys::SphereCollider>()->radius = 0.15f;
    head->AddComponent<phys::Rigidbody>()->useGravity = false;
    eng::GameObject* helmet = world->CreateObject("Helmet", head->transform());
    helmet->SetActive(false);
    // Listed while switched off, so off is the authored state the ragdoll has to bring back.
    rs->bodyParts.push_back(helmet);
    rs->lifeTime = 1.f;
    rs->hitMask = 0;
    PoolingManager::PoolObject entry;
    entry.typeOfObject = PoolObjectType::EnemyRagdoll;
    entry.list.push_back(rag);
    pool->pools.push_back(entry);

    // The second pass is the real check: it starts from whatever the first one left behind.
    for (int life = 1; life <= 2; ++life) {
        ASSERT_EQ(pool->getPoolGameObject(PoolObjectType::EnemyRagdoll, {}, eng::Quat{}), rag);
        rag->SetActive(true);
        helmet->SetActive(true);  // the dying soldier wore one
        // No enemy or attacker is given, yet as an explosion it still has to push the head.
        rs->UpdateTransform(nullptr, nullptr, nullptr, true);
        Frames(2);
        auto* body = head->GetComponent<phys::Rigidbody>();
        EXPECT_GT(body->velocity.Magnitude(), 0.1f);
        // Together with the two frames this passes the 1 s lifetime, so the ragdoll has gone back
        // by now.
        Seconds(1.1f);
        EXPECT_FALSE(rag->activeSelf()) << "life " << life;
        EXPECT_FALSE(rag->isDestroying()) << "kept for the next death";
        EXPECT_FALSE(helmet->activeSelf()) << "parts as authored";
        // With gravity off the head would keep its speed, so the ragdoll must clear it on its way
        // back or the next life would begin with a drifting limb.
        EXPECT_LT(body->velocity.Magnitude(), 1e-6f);
    }
    // Two lives were served by the same ragdoll, and the pool did not grow.
    EXPECT_EQ(pool->pools[0].list.size(), 1u);
}

}  // namespace
}  // namespace enemytest
