/*
 * Puts the menu's component classes into the engine registry under their names, after the popup
 * and prize wheel modules have registered theirs. The first call does the work and later calls
 * return at once.
 */
#include "menu/register.h"

#include "menu/element_tweens.h"
#include "menu/level_btn_controller.h"
#include "menu/loading.h"
#include "menu/main_menu_controller.h"
#include "menu/menu_widgets.h"
#include "menu/policy.h"
#include "platform/engine/reflect.h"
#include "platform/popup/popup.h"
#include "platform/prizewheel/prize_wheel.h"

void RegisterMenuTypes() {
    static bool done = false;
    if (done) return;
    // Set before the registrations, so a nested call made from one of them would return instead of
    // registering twice.
    done = true;
    popup::RegisterPopupTypes();
    prizewheel::RegisterPrizeWheelTypes();
    // Each string matches its class name letter by letter, and Loadiing is an entry separate from
    // Loading.
    eng::Registry::RegisterComponent<Loading>("Loading");
    eng::Registry::RegisterComponent<Loadiing>("Loadiing");
    eng::Registry::RegisterComponent<Splash>("Splash");
    eng::Registry::RegisterComponent<MainMenuController>("MainMenuController");
    eng::Registry::RegisterComponent<LevelBtnController>("LevelBtnController");
    eng::Registry::RegisterComponent<MissionSelection>("MissionSelection");
    eng::Registry::RegisterComponent<PolicyPopUp>("PolicyPopUp");
    eng::Registry::RegisterComponent<PolicyUI>("PolicyUI");
    eng::Registry::RegisterComponent<NewsFeed>("NewsFeed");
    eng::Registry::RegisterComponent<AutoScrolling>("AutoScrolling");
    eng::Registry::RegisterComponent<RandomBg>("RandomBg");
    eng::Registry::RegisterComponent<TweenerUI>("TweenerUI");
    eng::Registry::RegisterComponent<UIElementAnimationController>("UIElementAnimationController");
}
