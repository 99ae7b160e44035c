#include "missions/game_area.h"

#include "core/game_controller.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "waves/waves_handler.h"

namespace Corventa::Area {

namespace {
bool IsPlayer(eng::Collider* c) { return c && c->gameObject()->CompareTag("Player"); }
}  // namespace

void GameArea::OnTriggerEnter(eng::Collider* other) {
    if (IsPlayer(other)) OnTriggerEnterAction();
}
void GameArea::OnTriggerExit(eng::Collider* other) {
    if (IsPlayer(other)) OnTriggerExitAction();
}

void GameArea::OnTriggerEnterAction() {
    Waves::WavesHandler* own = handler.get();
    if (!own) return;
    GameController* hub = GameController::Instance();
    Waves::WavesHandler* level = hub ? hub->wavesHandler.get() : nullptr;
    if (level == own) level = pausedHandler.get();  // entered again before leaving
    const int kills = Waves::WavesHandler::killedEnemies;
    if (level) {
        isActive = level->gameObject()->activeSelf();
        pausedHandler = level;
        level->gameObject()->SetActive(false);
    } else {
        isActive = true;
    }
    own->gameObject()->SetActive(isActive);
    // The area's waves starting must not wipe the level's kills.
    Waves::WavesHandler::killedEnemies = kills;
    eng::Log::Info("I am here");
}

void GameArea::OnTriggerExitAction() {
    Waves::WavesHandler* own = handler.get();
    Waves::WavesHandler* level = pausedHandler.get();
    if (!own || !level) return;
    const int kills = Waves::WavesHandler::killedEnemies;
    own->gameObject()->SetActive(false);
    if (isActive) level->gameObject()->SetActive(true);  // it registers with the hub again
    else if (GameController* hub = GameController::Instance()) hub->wavesHandler = level;
    Waves::WavesHandler::killedEnemies = kills;
    pausedHandler = nullptr;
}

}  // namespace Corventa::Area
