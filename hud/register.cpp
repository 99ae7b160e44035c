/*
 * Enters the HUD components, dialogs and mini-map types included, in the engine's component
 * registry under plain string names. The names carry no namespace:
 * Corventa::GamePlay::GameCompleted goes in as "GameCompleted".
 */
#include "hud/register.h"

#include "hud/controls_page.h"
#include "hud/hud_button.h"
#include "hud/desktop_input.h"
#include "hud/game_completed.h"
#include "hud/game_failed.h"
#include "hud/paused.h"
#include "hud/mini_map_link.h"
#include "hud/options_screen.h"
#include "hud/register_dialogs.h"
#include "hud/rfps_ui_controller.h"
#include "hud/start_message.h"
#include "platform/engine/reflect.h"
#include "platform/minimap/register.h"

void RegisterHudTypes() {
    // The flag makes a second call return at once, so several callers may ask for the types
    // without registering them twice.
    static bool done = false;
    if (done) return;
    done = true;
    // This call has its own guard, so it does not matter whether the dialog types were registered
    // earlier.
    RegisterHudDialogTypes();
    minimap::RegisterMiniMapTypes();
    eng::Registry::RegisterComponent<RFPSUIController>("RFPSUIController");
    eng::Registry::RegisterComponent<Corventa::UI::StartMessage>("StartMessage");
    eng::Registry::RegisterComponent<HudButton>("HudButton");
    eng::Registry::RegisterComponent<DesktopInput>("DesktopInput");
    eng::Registry::RegisterComponent<Corventa::GamePlay::GameCompleted>("GameCompleted");
    eng::Registry::RegisterComponent<GameFailed>("GameFailed");
    eng::Registry::RegisterComponent<Paused>("Paused");
    eng::Registry::RegisterComponent<ControlsPage>("ControlsPage");
    eng::Registry::RegisterComponent<OptionsScreen>("OptionsScreen");
    eng::Registry::RegisterComponent<RebindButton>("RebindButton");
    eng::Registry::RegisterComponent<Corventa::MiniMap::MiniMapLink>("MiniMapLink");
}
