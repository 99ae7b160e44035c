/*
 * Enters the dialog, fader, typewriter and value display components in the component registry,
 * once per run. The static flag lets this be called directly as well as from RegisterHudTypes.
 */
#include "hud/register_dialogs.h"

#include "hud/dialog.h"
#include "hud/screen_fader.h"
#include "hud/type_writing_effect.h"
#include "core/ui_element.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

void RegisterHudDialogTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    using namespace Corventa::Controller;
    eng::Registry::RegisterComponent<Dialog>("Dialog");
    eng::Registry::RegisterComponent<DialogBox>("DialogBox");
    eng::Registry::RegisterComponent<ScreenFader>("ScreenFader");
    eng::Registry::RegisterComponent<UIElement>("UIElement");
    eng::Registry::RegisterComponent<TypeWritingEffect>("TypeWritingEffect");
}
