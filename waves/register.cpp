/*
 * Registers the wave components under their string names; a static flag lets repeated calls return
 * without registering anything twice.
 */
#include "waves/register.h"

#include "platform/engine/reflect.h"
#include "waves/waves_handler.h"

void RegisterWavesTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<Corventa::Waves::WavesHandler>("WavesHandler");
    eng::Registry::RegisterComponent<Corventa::Waves::ShadowObject>("ShadowObject");
}
