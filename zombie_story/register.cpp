/*
 * Makes the story's component types known to the engine's registry under string names. One
 * function does it all: it runs the kit's own registration first, then adds the story's components
 * one after another, and a flag local to the function turns later calls into no-ops.
 */
#include "zombie_story/register.h"

#include "platform/engine/reflect.h"
#include "platform/zombie/register.h"
#include "zombie_story/enemy_spawner.h"
#include "zombie_story/hud_palette.h"
#include "zombie_story/item_change.h"
#include "zombie_story/level_objects.h"
#include "zombie_story/main_manu.h"
#include "zombie_story/zombie_adapters.h"
#include "zombie_story/zombie_level.h"

void RegisterZombieStoryTypes() {
    static bool done = false;
    if (done) return;
    // Set before the registrations run, so even a call made from inside them would return at once.
    done = true;
    zombie::RegisterZombieKitTypes();
    using namespace Corventa::Zombie;
    // The registered name is a separate literal spelled like the class, so renaming a class leaves
    // its name here unchanged.
    eng::Registry::RegisterComponent<ZombieLevelManger>("ZombieLevelManger");
    eng::Registry::RegisterComponent<Corventa::Zombie::ZombieHudPalette>("ZombieHudPalette");
    eng::Registry::RegisterComponent<AllPastLevels>("AllPastLevels");
    eng::Registry::RegisterComponent<EnemySpawner>("EnemySpawner");
    eng::Registry::RegisterComponent<ZombieRenew>("ZombieRenew");
    eng::Registry::RegisterComponent<AnimationEvent>("AnimationEvent");
    eng::Registry::RegisterComponent<RandomZombie>("RandomZombie");
    eng::Registry::RegisterComponent<ItemChange>("ItemChange");
    eng::Registry::RegisterComponent<MainManu>("MainManu");
    eng::Registry::RegisterComponent<KeyRadar>("KeyRadar");
    eng::Registry::RegisterComponent<KeyScript>("KeyScript");
    eng::Registry::RegisterComponent<ExitDoor>("ExitDoor");
    eng::Registry::RegisterComponent<PointEvent>("PointEvent");
    eng::Registry::RegisterComponent<PlayerLocation>("PlayerLocation");
    eng::Registry::RegisterComponent<PlayerHealthLink>("PlayerHealthLink");
    eng::Registry::RegisterComponent<ZombieHudLayout>("ZombieHudLayout");
}
