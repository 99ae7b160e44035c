/*
 * Makes the sky-diving components known to the engine's registry by name, once per run of the
 * program.
 */
#include "skydiving/register.h"

#include "platform/engine/reflect.h"
#include "skydiving/airplane_controller.h"
#include "skydiving/follow_camera.h"
#include "skydiving/player_lobby.h"
#include "skydiving/sky_diver.h"
#include "skydiving/sky_diver_ui.h"

void RegisterSkydivingTypes() {
    // Later calls return at once, so several start-up paths may call this without registering a
    // type twice.
    static bool done = false;
    if (done) return;
    done = true;
    using namespace Corventa::SkyDiver;
    // The names leave out the namespace and match the class names.
    eng::Registry::RegisterComponent<PlayerLobby>("PlayerLobby");
    eng::Registry::RegisterComponent<AirplaneController>("AirplaneController");
    eng::Registry::RegisterComponent<GroundTarget>("GroundTarget");
    eng::Registry::RegisterComponent<SkyDiver>("SkyDiver");
    eng::Registry::RegisterComponent<SkyDiverUI>("SkyDiverUI");
    eng::Registry::RegisterComponent<SkyFollowCamera>("SkyFollowCamera");
    eng::Registry::RegisterComponent<TiltSteering>("TiltSteering");
    eng::Registry::RegisterComponent<TouchSteering>("TouchSteering");
}
