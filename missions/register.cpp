#include "missions/register.h"

#include "missions/game_completed.h"
#include "missions/game_failed.h"
#include "missions/paused.h"
#include "platform/engine/reflect.h"

void RegisterMissionsTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<Corventa::GamePlay::GameCompleted>("GameCompleted");
    eng::Registry::RegisterComponent<GameFailed>("GameFailed");
    eng::Registry::RegisterComponent<Paused>("Paused");
}
