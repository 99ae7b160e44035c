/*
 * Makes the catalogue's components known to the engine's registry under fixed name strings, so
 * that each type can be found by its name.
 */
#include "crosspromo/register.h"

#include "crosspromo/get_data.h"
#include "crosspromo/icon_show.h"
#include "crosspromo/more_game_data.h"
#include "crosspromo/more_games_loading.h"
#include "crosspromo/more_games_main_menu.h"
#include "crosspromo/simple_baner.h"
#include "platform/engine/reflect.h"

void RegisterCrossPromoTypes() {
    static bool done = false;
    // A repeated call ends here, so no type is registered a second time.
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<MoreGameData>("MoreGameData");
    eng::Registry::RegisterComponent<Corventa::MoreGames_Loading>("MoreGames_Loading");
    eng::Registry::RegisterComponent<Corventa::MoreGames_MainMenu>("MoreGames_MainMenu");
    eng::Registry::RegisterComponent<Corventa::MoreGamesList>("MoreGamesList");
    eng::Registry::RegisterComponent<GetData>("GetData");
    eng::Registry::RegisterComponent<IconShow>("IconShow");
    eng::Registry::RegisterComponent<SimpleBaner>("SimpleBaner");
}
