// The WaveTest level played through: a scripted player shoots every soldier that appears until
// the kill target is reached; the hub reports the level completed and the profile counts the
// kills.
#include <gtest/gtest.h>

#include <memory>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "core/player_profile.h"
#include "enemy/damage_manager.h"
#include "inventory/pick_up_item.h"
#include "enemy/enemy.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/physics/physics.h"
#include "player/fps_player.h"
#include "waves/waves_handler.h"

namespace {

using namespace Corventa;

TEST(WaveScene, ScriptedPlayerClearsTheWavesAndCompletesTheLevel) {
    eng::Time::Reset();
    eng::Random::Seed(2024);
    app::RegisterAllTypes();
    eng::Log::SetCapture(true);
    eng::Log::ClearCaptured();

    auto world = std::make_unique<eng::World>();
    world->AddSystem(std::make_unique<phys::PhysicsSystem>());
    world->AddSystem(std::make_unique<nav::NavigationSystem>());
    ASSERT_TRUE(world->LoadSceneNow("WaveTest"));
    ASSERT_TRUE(nav::NavMesh::IsAvailable());

    GameController* hub = GameController::Instance();
    ASSERT_NE(hub, nullptr);
    MainMenuManager profile;
    StatsData kills;
    kills.type = Statistics::Type::EnemyKill;
    kills.max = 100;
    profile.gameStats = {kills};
    Achievements::ItemData ach;
    ach.type = Achievements::Type::EnemyKill;
    ach.max = 10;
    profile.gameAchievements = {ach};
    hub->menuManager = &profile;
    FPSPlayer* fps = hub->fpsPlayer.get();
    ASSERT_NE(fps, nullptr);
    fps->invulnerable = true;
    eng::Transform* shooter = fps->transform();

    int spawned = 0, shots = 0;
    // A soldier the pool hands out again after his death is a new spawn: count lives.
    std::vector<std::pair<eng::Ref<AI::Enemy>, int>> seen;
    for (int frame = 0; frame < 60 * 90 && !hub->levelEnded(); ++frame) {
        world->Step(1.f / 60.f);
        for (AI::Enemy* e : world->FindObjectsOfType<AI::Enemy>()) {
            const std::pair<eng::Ref<AI::Enemy>, int> life{e, e->lives()};
            if (std::find(seen.begin(), seen.end(), life) == seen.end()) {
                seen.push_back(life);
                ++spawned;
            }
            // A head shot from the player every half second.
            if (frame % 30 != 0 || e->isDied) continue;
            eng::Transform* head = e->transform()->Find("Hips/Spine/Head/HeadHit");
            ASSERT_NE(head, nullptr);
            auto* part = head->gameObject()->GetComponent<AI::DamageManager>();
            part->ApplyDamage(30.f, shooter, false, Generic::InventoryType::M4);
            ++shots;
        }
    }
    EXPECT_TRUE(hub->levelEnded());
    EXPECT_TRUE(hub->IsPaused);
    EXPECT_EQ(spawned, 4);
    EXPECT_EQ(Waves::WavesHandler::killedEnemies, 4);
    EXPECT_EQ(profile.gameStats[0].current, 4);
    EXPECT_EQ(profile.gameAchievements[0].current, 4);
    EXPECT_TRUE(eng::Log::Seen("Death"));

    // The last ragdolls drop their mystery boxes after their lifetime.
    for (int i = 0; i < 60 * 4; ++i) world->Step(1.f / 60.f);
    int boxes = 0;
    for (Inventory::PickUpItem* d : world->FindObjectsOfType<Inventory::PickUpItem>()) {
        EXPECT_EQ(d->pickUpItems.size(), 2u);
        EXPECT_NE(d->pickUpItems[0], d->pickUpItems[1]);
        EXPECT_EQ(d->modelType, Inventory::ModelType::MysteryBox);
        ++boxes;
    }
    EXPECT_EQ(boxes, 4);
    world.reset();
    nav::NavMesh::Clear();
    eng::Log::SetCapture(false);
}

}  // namespace
