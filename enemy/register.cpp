/*
 * Binds each component type to the name the engine's registry knows it by. The whole list runs
 * once per process, however often RegisterEnemyTypes is called.
 */
#include "enemy/register.h"

#include "enemy/ai.h"
#include "enemy/ai_controller.h"
#include "enemy/damage_manager.h"
#include "enemy/enemy.h"
#include "enemy/grenade.h"
#include "enemy/pooling_manager.h"
#include "enemy/ragdoll_settings.h"
#include "enemy/rpg_rocket.h"
#include "enemy/weapon.h"
#include "platform/engine/reflect.h"

void RegisterEnemyTypes() {
    using namespace Corventa::AI;
    // Set before the first registration and kept for the life of the process, so a later call
    // returns without registering any name twice.
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<Enemy>("Enemy");
    // Lives outside the namespace opened above, hence the full name.
    eng::Registry::RegisterComponent<Corventa::Controller::AIController>("AIController");
    // "Weapon" is the character package's player weapon; the enemy's goes by its owner's name.
    eng::Registry::RegisterComponent<Weapon>("EnemyWeapon");
    eng::Registry::RegisterComponent<BulletHandler>("BulletHandler");
    eng::Registry::RegisterComponent<DamageManager>("DamageManager");
    eng::Registry::RegisterComponent<CoverPoint>("CoverPoint");
    eng::Registry::RegisterComponent<Grenade>("Grenade");
    eng::Registry::RegisterComponent<RPGRocket>("RPGRocket");
    eng::Registry::RegisterComponent<PoolingManager>("PoolingManager");
    eng::Registry::RegisterComponent<RagdollSettings>("RagdollSettings");
}
