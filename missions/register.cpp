#include "missions/register.h"

#include "platform/engine/reflect.h"

// The end and pause panels are the HUD's (hud/register.cpp); the mission handler and the
// mission objects register here as they are written.
void RegisterMissionsTypes() {
    static bool done = false;
    if (done) return;
    done = true;
}
