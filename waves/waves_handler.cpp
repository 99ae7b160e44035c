#include "waves/waves_handler.h"

#include <algorithm>

#include "core/game_controller.h"
#include "core/interfaces.h"
#include "core/level_events.h"
#include "enemy/pooling_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace Corventa::Waves {

namespace {
bool HubPaused() {
    GameController* hub = GameController::Instance();
    return hub && hub->IsPaused;
}
}  // namespace

void ShadowObject::Start() {
    GameController* hub = GameController::Instance();
    WavesHandler* waves = hub ? hub->wavesHandler.get() : nullptr;
    if (!waves) {
        eng::Log::Warningf("%s: no waves handler to join", gameObject()->name.c_str());
        return;
    }
    waves->waveEnemy.shadowList.push_back(this);
}

void WavesHandler::OnEnable() {
    if (GameController* hub = GameController::Instance()) hub->wavesHandler = this;
    // Kills count while the waves are paused too; the handler listens for its whole life.
    if (!listening_) {
        LevelEvents::enemyKilled.Add<&WavesHandler::OnEnemyKilled>(this);
        std::erase_if(handlers_, [](const eng::Ref<WavesHandler>& h) { return !h.get(); });
        handlers_.push_back(this);
        listening_ = true;
    }
    PauseWave(false);
}

void WavesHandler::OnDisable() { StopRoutine(wave_); }

void WavesHandler::OnDestroy() {
    if (listening_) {
        LevelEvents::enemyKilled.Remove<&WavesHandler::OnEnemyKilled>(this);
        std::erase_if(handlers_, [this](const eng::Ref<WavesHandler>& h) { return !h.get() || h.get() == this; });
    }
    listening_ = false;
}

bool WavesHandler::Spawned(eng::GameObject* enemy) const {
    for (eng::Transform* t = enemy ? enemy->transform() : nullptr; t; t = t->parent())
        for (const auto& r : spawned_)
            if (r.get() == t->gameObject()) return true;
    return false;
}

void WavesHandler::Forget(eng::GameObject* enemy) {
    for (eng::Transform* t = enemy ? enemy->transform() : nullptr; t; t = t->parent())
        for (size_t i = 0; i < spawned_.size(); ++i)
            if (spawned_[i].get() == t->gameObject()) {
                spawned_.erase(spawned_.begin() + std::ptrdiff_t(i));
                return;
            }
}

void WavesHandler::OnEnemyKilled(const Corventa::EnemyKilled& kill) {
    // Hostage guards never count; a kill that went to a mission does not count here.
    if (kill.isGangster || kill.mission != Mission::MissionType::None) return;
    // The handler that spawned the enemy counts it; an enemy nobody spawned (placed in the
    // layout) counts for the hub's handler (the last one enabled).
    WavesHandler* owner = nullptr;
    for (const auto& r : handlers_)
        if (WavesHandler* h = r.get(); h && h->Spawned(kill.enemy)) owner = h;
    if (!owner) {
        GameController* hub = GameController::Instance();
        owner = hub ? hub->wavesHandler.get() : nullptr;
    }
    if (owner != this) return;
    Forget(kill.enemy);
    EnemyKilled();
}

void WavesHandler::RunWaves() {
    StopRoutine(wave_);
    wave_ = StartRoutine(WaveRoutine());
}

void WavesHandler::PauseWave(bool isPaused) {
    if (isPaused) {
        StopRoutine(wave_);
        return;
    }
    if (!isStart) StartWave();
    else RunWaves();
}

void WavesHandler::StartWave() {
    isStart = true;
    alertEnemies = 0;
    ownKills = 0;
    spawned_.clear();
    spawned_.reserve(size_t(std::max(0, waveEnemy.maxEnemy)));
    GameController* hub = GameController::Instance();
    // The level's count starts with the level's first handler; an area's waves starting later
    // keep the kills made so far.
    if (!hub || countedFor_.get() != hub) {
        killedEnemies = 0;
        countedFor_ = hub;
    }
    eng::Component* p = hub ? AsComponent(hub->fpsPlayer) : nullptr;
    playerTrans = p ? p->transform() : nullptr;
    maxEnemies = waveEnemy.maxEnemy;
    RunWaves();
}

eng::Routine WavesHandler::WaveRoutine() {
    for (;;) {
        if (alertEnemies >= waveEnemy.maximumInWave || GameController::FightHeld()) {
            co_await eng::NextFrame{};
        } else {
            auto& list = waveEnemy.shadowList;
            for (size_t i = 0; i < list.size(); ++i) {
                ShadowObject* marker = list[i].get();
                if (!marker || !marker->gameObject()->activeInHierarchy() || marker->waveType != WavesType::Enemy)
                    continue;
                eng::Transform* p = playerTrans.get();
                if (!p) continue;
                eng::Transform* mt = marker->transform();
                playerDistance = eng::Vec3::Distance(p->position(), mt->position());
                if (playerDistance > waveEnemy.spawnPlayerDistance || alertEnemies >= waveEnemy.maximumInWave ||
                    alertEnemies + ownKills >= waveEnemy.maxEnemy)
                    continue;
                // Spawning waits while the level is paused; otherwise it goes on in this pass.
                if (HubPaused()) {
                    eng::Ref<ShadowObject> keep = marker;
                    co_await eng::WaitUntil([] { return !HubPaused(); });
                    marker = keep.get();
                    if (!marker) continue;  // went while the level was paused
                }
                mt = marker->transform();
                ++alertEnemies;
                eng::GameObject* enemy = nullptr;
                if (AI::PoolingManager* pool = AI::PoolingManager::Instance())
                    enemy = pool->getPoolGameObject(AI::PoolObjectType::Enemy, mt->position(), mt->localRotation());
                obj = enemy;
                if (enemy) {
                    spawned_.push_back(enemy);
                    enemy->SetActive(true);
                } else {
                    // Nothing to spawn: do not count a soldier that never came.
                    --alertEnemies;
                    eng::Log::Error("WavesHandler: the pool has no Enemy to spawn");
                }
                marker->gameObject()->SetActive(false);
                // The list may have been changed by what ran while waiting; find the marker again.
                for (size_t j = 0; j < list.size(); ++j) {
                    if (list[j].get() == marker) {
                        list.erase(list.begin() + std::ptrdiff_t(j));
                        if (j <= i) i = j;
                        break;
                    }
                }
                // The scan goes on at the next index; the entry that moved into this place is
                // looked at in a later pass.
            }
            co_await eng::NextFrame{};
        }
        if (alertEnemies + ownKills >= waveEnemy.maxEnemy) co_return;  // everyone has been spawned
    }
}

void WavesHandler::EnemyKilled() {
    --alertEnemies;
    ++ownKills;
    ++killedEnemies;
    GameController* hub = GameController::Instance();
    if (!hub) return;
    if (MainMenuManager* profile = hub->menuManager) {
        profile->UpdateAchievements(Achievements::Type::EnemyKill, 1);
        profile->UpdateStatistics(Statistics::Type::EnemyKill, 1);
    }
    // A level without a kill target (a mission level) is not ended by its waves.
    if (hub->maxLevelEnemies <= 0) return;
    LevelEvents::killCountChanged.Raise(killedEnemies, hub->maxLevelEnemies);  // the HUD's counter
    if (killedEnemies >= hub->maxLevelEnemies) {
        hub->OnGameCompleted();
        StopRoutine(wave_);
    }
}

}  // namespace Corventa::Waves
