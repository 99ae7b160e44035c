#include "missions/game_area.h"

#include "core/game_controller.h"
#include "missions/mission_handler.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "waves/waves_handler.h"

namespace Corventa::Area {

namespace {
bool IsPlayer(eng::Collider* c) { return c && c->gameObject()->CompareTag("Player"); }
// The level's mission handler, or null in levels without missions.
Mission::MissionHandler* Missions() {
    GameController* hub = GameController::Instance();
    auto* m = hub ? dynamic_cast<Mission::MissionHandler*>(hub->missionHandler.get()) : nullptr;
    return m ? m : Mission::MissionHandler::Instance();
}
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
    Mission::MissionHandler* missions = Missions();
    if (level) {
        isActive = level->gameObject()->activeSelf();
        pausedHandler = level;
        level->gameObject()->SetActive(false);
    } else {
        // No level waves: the area fights unless a mission runs.
        isActive = !missions || !missions->hasMission;
    }
    own->gameObject()->SetActive(isActive);
    // The area's waves starting keep the level's kills (the waves count the level once).
    if (missions) missions->DefaultPickUps(!isActive);
    eng::Log::Info("I am here");
}

void GameArea::OnTriggerExitAction() {
    Waves::WavesHandler* own = handler.get();
    Waves::WavesHandler* level = pausedHandler.get();
    if (!own || !level) return;
    own->gameObject()->SetActive(false);
    // A mission accepted while the player was here keeps the level's waves off.
    Mission::MissionHandler* missions = Missions();
    const bool resume = isActive && !(missions && missions->hasMission);
    if (resume) level->gameObject()->SetActive(true);  // it registers with the hub again
    else if (GameController* hub = GameController::Instance()) hub->wavesHandler = level;
    pausedHandler = nullptr;
}

}  // namespace Corventa::Area
