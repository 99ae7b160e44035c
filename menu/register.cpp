#include "menu/register.h"

#include "menu/loading.h"
#include "menu/main_menu_controller.h"
#include "platform/engine/reflect.h"

void RegisterMenuTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<Loading>("Loading");
    eng::Registry::RegisterComponent<Loadiing>("Loadiing");
    eng::Registry::RegisterComponent<Splash>("Splash");
    eng::Registry::RegisterComponent<MainMenuController>("MainMenuController");
}
