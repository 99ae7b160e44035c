#pragma once
// The benches' hub and player: a hub that never caps the level's enemies, and an invulnerable
// player standing at the centre of the waves level. `beforeStart` adds the workload's own
// components to the player while it is still inactive, so they start with it.
#include <functional>

#include "core/game_controller.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "player/fps_player.h"

namespace workloads {

inline void AddBenchPlayer(eng::World& world, const std::function<void(eng::GameObject&)>& beforeStart = {}) {
    auto* hub = world.CreateObject("Hub")->AddComponent<Corventa::GameController>();
    hub->maxLevelEnemies = 1 << 30;
    eng::GameObject* player = world.CreateObject("Player");
    player->SetActive(false);
    player->tag = "Player";
    player->layer = 11;
    player->transform()->setPosition({0, 0.9f, 0});
    auto* cap = player->AddComponent<phys::CapsuleCollider>();
    cap->radius = 0.4f;
    cap->height = 1.8f;
    auto* fps = player->AddComponent<FPSPlayer>();
    fps->removePrefabRoot = false;
    fps->invulnerable = true;
    if (beforeStart) beforeStart(*player);
    player->SetActive(true);
    hub->fpsPlayer = fps;
}

}  // namespace workloads
