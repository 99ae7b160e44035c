/*
 * Gives each enemy test a fresh world with physics and navigation, a ground box and a hub, and the
 * helpers that fill it. A test normally calls MakePlayer first, which links the player to the hub,
 * then MakeEnemy, which assembles the body parts and hangs a gun on the aim point through
 * AddWeapon. Nothing moves until Frames or Seconds steps the world, so fields set before the first
 * step are in place when the enemy starts. The world owns the objects, and the fixture and tests
 * hold plain pointers to them.
 */
#pragma once
// A small level for enemy tests, built in code: a ground box, the hub, a player capsule with its
// vitals, and enemies assembled from the same parts as the soldier prefab (animator with the
// enemy parameters, aim point, weapons, body-part colliders).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "enemy/damage_manager.h"
#include "enemy/enemy.h"
#include "enemy/grenade.h"
#include "enemy/pooling_manager.h"
#include "enemy/ragdoll_settings.h"
#include "enemy/register.h"
#include "enemy/weapon.h"
#include "platform/animation/animator.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/physics/register.h"
#include "platform/render/components.h"
#include "player/fps_player.h"
#include "waves/register.h"
#include "waves/waves_handler.h"

namespace enemytest {

using namespace Corventa;
using namespace Corventa::AI;

constexpr int kWorldLayer = 0;
constexpr int kHitboxLayer = 10;
constexpr int kPlayerLayer = 11;
constexpr int kEnemyLayer = 12;
constexpr int kRagdollLayer = 13;
// Bits 0, 11 and 12, so 1 + 2048 + 4096 = 6145. The hitbox layer 10 and the ragdoll layer 13 are
// left out, so a gun with this mask does not select the enemies' own body-part colliders.
constexpr int kEnemyHitLayers = (1 << kWorldLayer) | (1 << kPlayerLayer) | (1 << kEnemyLayer);

// The parameters and layers every enemy controller offers.
inline anim::AnimatorController* EnemyController() {
    // Built on the first call and shared by the enemies of all later tests in the same program.
    // Callers get a plain pointer and must neither delete the controller nor change it for one
    // test.
    static std::unique_ptr<anim::AnimatorController> c = [] {
        // Layer order matters: the animator tests read Arms as index 1 and UpperBody as index 2.
        // Both start at weight 0, so a weight seen later was written by the enemy.
        nlohmann::json j = {
            {"parameters",
             nlohmann::json::array({
                 {{"name", "StrafeAmt"}, {"type", "float"}}, {{"name", "MoveX"}, {"type", "float"}},
                 {{"name", "MoveY"}, {"type", "float"}}, {{"name", "ForwardSpeed"}, {"type", "float"}},
                 {{"name", "SwimBlend"}, {"type", "float"}}, {{"name", "MoveState"}, {"type", "int"}},
                 {{"name", "MoveDir"}, {"type", "int"}}, {{"name", "ProneTransition"}, {"type", "int"}},
                 {{"name", "ArmsState"}, {"type", "int"}}, {{"name", "WeaponType"}, {"type", "int"}},
                 {{"name", "ShotgunAnim"}, {"type", "bool"}}, {{"name", "RPG"}, {"type", "bool"}},
                 {{"name", "OffhandMeleeBash"}, {"type", "bool"}}, {{"name", "Pull"}, {"type", "trigger"}},
                 {{"name", "Throw"}, {"type", "trigger"}}, {{"name", "Fire"}, {"type", "trigger"}},
                 {{"name", "EquipWeapon"}, {"type", "trigger"}}, {{"name", "OnHit"}, {"type", "trigger"}},
             })},
            {"layers",
             nlohmann::json::array({
                 {{"name", "Base"}, {"states", nlohmann::json::array({{{"name", "Idle"}}})}},
                 {{"name", "Arms"}, {"weight", 0}, {"states", nlohmann::json::array({{{"name", "Empty"}}})}},
                 {{"name", "UpperBody"}, {"weight", 0}, {"states", nlohmann::json::array({{{"name", "Empty"}}})}},
             })}};
        return anim::AnimatorController::Parse(j, "TestEnemy", "tests/enemy");
    }();
    return c.get();
}

// Values that AddWeapon copies into a Weapon. MakeEnemy also uses the type as the enemy's start
// weapon, so by default the gun it carries is the one it draws.
struct GunSetup {
    WeaponType type = WeaponType::AK47;
    int range = 20;
    float damage = 3.f;
    float fireRate = 0.5f;
    int maxBullet = 100;
    int bulletLeft = 10;
    int bulletPerClip = 10;
    bool infinityAmmo = false;
};

class EnemyLevel : public ::testing::Test {
protected:
    std::unique_ptr<eng::World> world;
    GameController* hub = nullptr;
    FPSPlayer* fps = nullptr;
    eng::GameObject* playerObj = nullptr;

    void SetUp() override {
        // The clock, random seed, layer collisions, captured log and enemy counters are shared by
        // the whole program. They are reset here so that a test's result does not depend on which
        // tests ran before it.
        eng::Time::Reset();
        eng::Random::Seed(1234);
        app::RegisterAllTypes();
        phys::RegisterPhysicsTypes();
        RegisterEnemyTypes();
        RegisterWavesTypes();
        phys::Physics::ResetLayerCollisions();
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        world = std::make_unique<eng::World>();
        world->AddSystem(std::make_unique<phys::PhysicsSystem>());
        world->AddSystem(std::make_unique<nav::NavigationSystem>());
        Enemy::counters() = {};

        eng::GameObject* ground = world->CreateObject("Ground");
        // The box is 1 thick and centred at -0.5, which puts its top at y = 0. It reaches 100
        // units each way from the origin, enough for enemies placed 60 away.
        ground->transform()->setPosition({0, -0.5f, 0});
        ground->AddComponent<phys::BoxCollider>()->size = {200, 1, 200};

        eng::GameObject* h = world->CreateObject("Hub");
        hub = h->AddComponent<GameController>();
        hub->maxLevelEnemies = 100;
    }

    void TearDown() override {
        // The world goes first, so agents are gone before the mesh they walk on. The mesh is
        // static and would otherwise carry over into the next test.
        world.reset();
        nav::NavMesh::Clear();
        eng::Log::SetCapture(false);
    }

    // Bakes the navigation mesh from the static colliders made so far.
    void BakeNav() {
        // Radius and height match the agent MakeEnemy adds, so the baked mesh leaves room for that
        // body.
        nav::BuildSettings s;
        s.agentRadius = 0.4f;
        s.agentHeight = 1.8f;
        s.agentMaxClimb = 0.9f;
        std::string err;
        // A failed assertion leaves only this function, but when SetUp is the caller googletest
        // then skips the test body.
        ASSERT_TRUE(nav::NavMesh::Build(nav::NavMesh::CollectSceneGeometry(1), s, &err)) << err;
    }

    // The position is given at the feet and raised by 0.9, half the capsule's height. Tests that
    // move the player later write the transform directly and so pass y = 0.9 themselves. A second
    // call replaces the fixture's pointers but leaves the earlier player in the world.
    FPSPlayer* MakePlayer(eng::Vec3 at = {}) {
        playerObj = world->CreateObject("Player");
        playerObj->tag = "Player";
        playerObj->layer = kPlayerLayer;
        // The player's transform is at the body's centre (as the character package has it), so
        // enemies aim at the chest.
        playerObj->transform()->setPosition(at + eng::Vec3{0, 0.9f, 0});
        auto* cap = playerObj->AddComponent<phys::CapsuleCollider>();
        cap->radius = 0.4f;
        cap->height = 1.8f;
        fps = playerObj->AddComponent<FPSPlayer>();
        fps->removePrefabRoot = false;
        hub->fpsPlayer = fps;
        return fps;
    }

    static Weapon* AddWeapon(eng::GameObject* enemyObj, const char* name, const GunSetup& s) {
        eng::World& w = eng::World::Get();
        // The parent is looked up by name, so the enemy needs its AimPoint child before this is
        // called. The new weapon is not yet known to the enemy; the caller has to list it.
        eng::GameObject* go = w.CreateObject(name, enemyObj->transform()->Find("AimPoint"));
        go->transform()->setLocalPosition({0.2f, 0, 0.3f});
        auto* weapon = go->AddComponent<Weapon>();
        weapon->type = s.type;
        weapon->range = s.range;
        weapon->damage = s.damage;
        weapon->fireRate = s.fireRate;
        weapon->maxBullet = s.maxBullet;
        weapon->bulletLeft = s.bulletLeft;
        weapon->bulletPerClip = s.bulletPerClip;
        weapon->infinityAmmo = s.infinityAmmo;
        weapon->hitLayers = kEnemyHitLayers;
        weapon->damageRange = float(s.range) + 5.f;
        eng::GameObject* muzzle = w.CreateObject("Muzzle", go->transform());
        muzzle->transform()->setLocalPosition({0, 0, 0.4f});
        weapon->muzzleFlash = muzzle;
        return weapon;
    }

    // An enemy standing at `at`, facing +z, holding one gun. Inactive until `activate` (so the
    // test can adjust fields before its start).
    Enemy* MakeEnemy(eng::Vec3 at, Behaviour behaviour, State start, const GunSetup& gun = {},
                     bool activate = true, bool withAgent = false) {
        eng::World& w = *world;
        eng::GameObject* go = w.CreateObject("Enemy");
        // Kept inactive while parts are added, so the enemy does not wake half built. With
        // activate false the test has to call SetActive itself.
        go->SetActive(false);
        go->layer = kEnemyLayer;
        go->transform()->setPosition(at);
        auto* animator = go->AddComponent<anim::Animator>();
        animator->controller = EnemyController();
        // The body capsule is a trigger: shots and rockets reach the body-part colliders inside.
        auto* cap = go->AddComponent<phys::CapsuleCollider>();
        cap->isTrigger = true;
        cap->radius = 0.4f;
        cap->height = 1.8f;
        // The enemy's transform is at its feet, unlike the player's, so the capsule is shifted up
        // to span 0 to 1.8.
        cap->center = {0, 0.9f, 0};
        if (withAgent) {
            auto* ag = go->AddComponent<nav::NavMeshAgent>();
            ag->radius = 0.4f;
            ag->height = 1.8f;
            ag->avoidance = false;
        }
        eng::GameObject* aim = w.CreateObject("AimPoint", go->transform());
        // The gun hangs from this point at (0.2, 0, 0.3) and its muzzle 0.4 further on, so an
        // unrotated enemy at the origin fires from (0.2, 1.4, 0.7).
        aim->transform()->setLocalPosition({0, 1.4f, 0});
        eng::GameObject* head = w.CreateObject("Head", go->transform());
        head->transform()->setLocalPosition({0, 1.6f, 0});
        eng::GameObject* headBox = w.CreateObject("HeadHit", head->transform());
        headBox->layer = kHitboxLayer;
        headBox->AddComponent<phys::SphereCollider>()->radius = 0.15f;
        auto* headDm = headBox->AddComponent<DamageManager>();
        headDm->currentPart = BodyPart::Head;
        headDm->damageMultiplier = 2.f;
        eng::GameObject* spine = w.CreateObject("Spine", go->transform());
        spine->transform()->setLocalPosition({0, 1.1f, 0});
        eng::GameObject* bodyBox = w.CreateObject("BodyHit", spine->transform());
        bodyBox->layer = kHitboxLayer;
        // Centred at 1.1, the box spans heights 0.8 to 1.4. The head sphere spans 1.45 to 1.75, so
        // the two do not overlap and a hit belongs to one part.
        bodyBox->AddComponent<phys::BoxCollider>()->size = {0.45f, 0.6f, 0.25f};
        auto* bodyDm = bodyBox->AddComponent<DamageManager>();
        bodyDm->currentPart = BodyPart::Body;

        auto* e = go->AddComponent<Enemy>();
        e->currentBehavior = behaviour;
        e->currentState = start;
        e->aimPoint = aim->transform();
        e->startWeapon = gun.type;
        // Layer 9 is the one the cover tests put their cover points on.
        e->coverLayerMask = 1 << 9;
        Weapon* wpn = AddWeapon(go, "Gun", gun);
        e->heavyWeapons.push_back(wpn);
        if (activate) go->SetActive(true);
        return e;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.f / 60.f);
    }
    // Adding a half rounds to the nearest frame, so a product that lands just under a whole number
    // does not lose one: 2.9 s gives 174 frames.
    void Seconds(float s) { Frames(int(s * 60.f + 0.5f)); }
};

// The path is child names from the enemy's root joined by slashes, such as Spine/BodyHit. Gives
// null when the child or its DamageManager is not there.
inline DamageManager* Part(Enemy* e, const char* path) {
    eng::Transform* t = e->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<DamageManager>() : nullptr;
}

}  // namespace enemytest
