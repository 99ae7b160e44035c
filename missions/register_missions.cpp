/*
 * Registers the mission and bomb components with the engine's registry, each under a string name.
 * A static flag lets the first call do the work and makes later ones return at once.
 */
#include "missions/register_missions.h"

#include "missions/bomb_planting.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"
#include "missions/hostage_rescue.h"
#include "missions/mission_handler.h"
#include "missions/mission_ui_detail.h"
#include "missions/planted_bomb.h"
#include "platform/engine/reflect.h"

void RegisterMissionKindTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    using namespace Corventa;
    // The names leave out the namespace, so two components from different namespaces need
    // different class names here. A new component of these kinds needs its own line in this list.
    eng::Registry::RegisterComponent<Mission::MissionHandler>("MissionHandler");
    eng::Registry::RegisterComponent<Mission::MissionUIDetail>("MissionUIDetail");
    eng::Registry::RegisterComponent<Mission::HostageRescue>("HostageRescue");
    eng::Registry::RegisterComponent<Bomb::BombPlantingPoint>("BombPlantingPoint");
    eng::Registry::RegisterComponent<Bomb::BombPlantingController>("BombPlantingController");
    eng::Registry::RegisterComponent<Bomb::BombPlantingUI>("BombPlantingUI");
    eng::Registry::RegisterComponent<Bomb::AnimationEventsReceiver>("AnimationEventsReceiver");
    eng::Registry::RegisterComponent<Bomb::PlantedBombBehaviour>("PlantedBombBehaviour");
    eng::Registry::RegisterComponent<Bomb::BombDestroyer>("BombDestroyer");
}
