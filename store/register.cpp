/*
 * Enters the component classes of the store, daily spin, statistics, achievement and loadout
 * screens in the engine's registry, each under a string name, once the menu's types have been
 * registered. Repeated calls do nothing.
 */
#include "store/register.h"

#include "menu/register.h"
#include "platform/engine/reflect.h"
#include "store/daily_spin.h"
#include "store/inventory_store.h"
#include "store/stats_screens.h"

void RegisterStoreTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a nested call made during the registration would return
    // instead of recursing.
    done = true;
    RegisterMenuTypes();
    eng::Registry::RegisterComponent<InventoryStore>("InventoryStore");
    eng::Registry::RegisterComponent<ItemGroupHandler>("ItemGroupHandler");
    eng::Registry::RegisterComponent<StoreItem>("StoreItem");
    eng::Registry::RegisterComponent<NoCashPanel>("NoCashPanel");
    eng::Registry::RegisterComponent<DailySpinManager>("DailySpinManager");
    eng::Registry::RegisterComponent<DailySpinUIController>("DailySpinUIController");
    // The namespaced classes are entered under their bare names.
    eng::Registry::RegisterComponent<Corventa::Statistics::GameStats>("GameStats");
    eng::Registry::RegisterComponent<Corventa::Statistics::ItemStats>("ItemStats");
    eng::Registry::RegisterComponent<Corventa::Achievements::GameAchievements>("GameAchievements");
    eng::Registry::RegisterComponent<Corventa::Achievements::AchievementItem>("AchievementItem");
    eng::Registry::RegisterComponent<LoadoutSummary>("LoadoutSummary");
}
