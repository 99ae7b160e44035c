/*
 * Times the level from Awake, ends it once under the shared isLevelEnded flag, and passes the
 * result to the level-end event, the player profile and, on success, the level progress. The
 * remaining methods look up their target on each call and meet a missing one by returning null or
 * zero, logging, or doing nothing. Awake has to run before the survival time means anything, since
 * it sets the zero point.
 */
#include "core/game_controller.h"

#include <cmath>

#include "core/globals.h"
#include "core/level_progress.h"
#include "core/interfaces.h"
#include "core/level_events.h"
#include "core/mini_map_marker.h"
#include "platform/character/camera_rig.h"
#include "platform/character/weapons.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace Corventa {

void GameController::Awake() {
    _instance = this;
    survivalTime = eng::Time::time();
    // Only third person is written to the rig here; in any other mode its flag stays as it was.
    if (gameType == Generic::GameType::TPS)
        if (eng::GameObject* cam = mainCamera.get())
            if (auto* rig = cam->GetComponentInChildren<character::CameraRig>(true)) rig->thirdPerson = true;
}

int GameController::SurvivalSeconds() const {
    // Truncated, so a second counts only once it is full: a hub created at 20.5 and asked at 83.4
    // gives 62.
    return int(std::trunc(eng::Time::time() - survivalTime));
}

void GameController::RecordSurvivalTime() {
    if (menuManager) menuManager->UpdateStatistics(Statistics::Type::SurvivalTime, SurvivalSeconds());
}

// A level ends once: whichever of failed or completed comes first wins, so the HUD opens one
// panel and the survival time is counted once.
void GameController::OnGameFailed() {
    if (isLevelEnded) {
        eng::Log::Info("level already ended: OnGameFailed ignored");
        return;
    }
    // Set before the event is raised, so a handler that calls either end method again is turned
    // away by the check above.
    isLevelEnded = true;
    LevelEvents::levelEnded.Raise(false);  // the HUD opens the failed panel
    RecordSurvivalTime();
    if (menuManager) menuManager->Flush();  // the level's progress is written at its end
}

void GameController::OnGameCompleted() {
    if (isLevelEnded) {
        eng::Log::Info("level already ended: OnGameCompleted ignored");
        return;
    }
    isLevelEnded = true;
    // Set before the event, so its handlers already see the game paused. The failed path leaves
    // this flag alone.
    IsPaused = true;
    LevelEvents::levelEnded.Raise(true);  // the HUD opens the completed panel
    RecordSurvivalTime();
    RecordLevelCleared(Globals::currentLevelNumber);
    // Flushed last, so the write includes the survival time and the cleared level recorded just
    // above.
    if (menuManager) menuManager->Flush();
}

eng::Transform* GameController::PlayerTransform() const {
    if (eng::Component* p = AsComponent(fpsPlayer)) return p->transform();
    return nullptr;
}

eng::GameObject* GameController::WavesObject() const {
    if (eng::Component* w = AsComponent(wavesHandler)) return w->gameObject();
    return nullptr;
}

void GameController::OnNextCover() {
    if (ICoverPath* path = As<ICoverPath>(inputControl)) path->NextDestination();
}

void GameController::OnPlayBegan() {
    if (pathType != Generic::PathType::Cover) return;
    if (ICoverPath* path = As<ICoverPath>(inputControl)) path->StartPath();
    else eng::Log::Error("GameController: a Cover level without an input controller to start its path");
}

int GameController::LivingEnemies() const {
    if (!eng::World::Exists()) return 0;
    int n = 0;
    // Counts markers rather than enemy objects, so an enemy without an enabled marker of these
    // three kinds is not counted.
    for (MiniMap::MiniMapMarker* m : eng::World::Get().FindObjectsOfType<MiniMap::MiniMapMarker>())
        if ((m->type == MiniMap::MM_ItemType::Enemy || m->type == MiniMap::MM_ItemType::Sniper ||
             m->type == MiniMap::MM_ItemType::SniperEnemy) && m->isActiveAndEnabled())
            ++n;
    return n;
}

void GameController::ChangePlayerState() {
    // The mode flips even when no rig is found below; the early return then skips only the rig's
    // flag.
    gameType = gameType == Generic::GameType::TPS ? Generic::GameType::FPS : Generic::GameType::TPS;
    eng::GameObject* cam = mainCamera.get();
    auto* rig = cam ? cam->GetComponentInChildren<character::CameraRig>(true) : nullptr;
    if (!rig) {
        eng::Log::Warning("GameController: no camera rig under mainCamera");
        return;
    }
    rig->thirdPerson = gameType == Generic::GameType::TPS;
}

void GameController::ChangeWeapon(int weaponIndex, float ammo) {
    character::WeaponSet* set = nullptr;
    if (eng::GameObject* cam = mainCamera.get()) set = cam->GetComponentInChildren<character::WeaponSet>(true);
    // The whole scene is searched only when the camera is gone or carries no weapon set.
    if (!set && eng::World::Exists()) set = eng::World::Get().FindObjectOfType<character::WeaponSet>();
    if (!set) {
        eng::Log::Warning("GameController: no weapon set for ChangeWeapon");
        return;
    }
    set->SelectWeapon(weaponIndex, int(ammo));  // truncated: 30.9 rounds give 30
}

}  // namespace Corventa
