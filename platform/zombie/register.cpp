/*
 * Enters the kit's components in the engine's registry, each under a string equal to its class
 * name.
 */
#include "platform/zombie/register.h"

#include "platform/engine/reflect.h"
#include "platform/zombie/game_manager.h"
#include "platform/zombie/radar.h"
#include "platform/zombie/shooter_hud.h"
#include "platform/zombie/zombie_behaviour.h"
#include "platform/zombie/zombie_health_bar.h"

namespace zombie {
void RegisterZombieKitTypes() {
    static bool done = false;
    if (done) return;
    // Set before the registrations, so any later call returns at the check above and no type is
    // entered twice.
    done = true;
    eng::Registry::RegisterComponent<ZombieBehaviour>("ZombieBehaviour");
    eng::Registry::RegisterComponent<ZombieHealthBar>("ZombieHealthBar");
    eng::Registry::RegisterComponent<RadarableObject>("RadarableObject");
    eng::Registry::RegisterComponent<Radar>("Radar");
    eng::Registry::RegisterComponent<GameManager>("GameManager");
    eng::Registry::RegisterComponent<Crosshair>("Crosshair");
    eng::Registry::RegisterComponent<HealthBar>("HealthBar");
}
}  // namespace zombie
