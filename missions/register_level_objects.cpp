/*
 * Registers the key system and game area components by name, once per process; a static flag turns
 * later calls away.
 */
#include "missions/register_level_objects.h"

#include "missions/game_area.h"
#include "missions/key_system.h"
#include "platform/engine/reflect.h"

void RegisterLevelObjectTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<KeySystem>("KeySystem");
    eng::Registry::RegisterComponent<Corventa::Area::GameArea>("GameArea");
}
