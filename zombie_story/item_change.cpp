/*
 * Awake settles which instance survives, and Start lets only that one write its test level to the
 * stored settings.
 */
#include "zombie_story/item_change.h"

#include "platform/engine/settings.h"
#include "platform/engine/world.h"
#include "zombie_story/zombie_level.h"

namespace Corventa::Zombie {

void ItemChange::Awake() {
    if (ItemChange* first = instancee.get(); first && first != this) {
        eng::Destroy(gameObject());
        return;
    }
    instancee = this;
    eng::World::Get().DontDestroyOnLoad(gameObject());
}

void ItemChange::Start() {
    // A duplicate still awaiting destruction must not write its own TestLevel.
    if (instancee.get() != this) return;
    if (Test) eng::StoredSettings::SetInt(kZombieLevelKey, TestLevel);
}

}  // namespace Corventa::Zombie
