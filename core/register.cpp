/*
 * Fills the engine's registry with the core's components, data assets and statics under string
 * names, and gives two of the assets a loader that finishes the object once its JSON is read.
 */
#include "core/register.h"

#include "core/game_controller.h"
#include "core/game_data.h"
#include "core/level_data.h"
#include "core/level_loader.h"
#include "core/mini_map_marker.h"
#include "core/player_profile.h"
#include "core/globals.h"
#include "core/rfps_sound_controller.h"
#include "platform/engine/assets.h"

void RegisterCoreTypes() {
    // Later calls return early, so the registrations and loaders below are set up once per
    // process.
    static bool done = false;
    if (done) return;
    done = true;
    using namespace Corventa;
    using namespace Corventa::Controller;
    eng::Registry::RegisterComponent<GameController>("GameController");
    eng::Registry::RegisterComponent<RfpsSoundController>("RfpsSoundController");
    eng::Registry::RegisterComponent<MiniMap::MiniMapMarker>("MiniMapMarker");
    eng::Registry::RegisterComponent<LevelLoader>("LevelLoader");
    eng::Registry::RegisterDataAsset<Campaign>("Campaign");
    eng::Registry::RegisterStatics<Globals>("Globals");

    eng::Registry::RegisterDataAsset<GameData>("GameData");
    // The cast gives null when loading produced nothing or another type; the result is then
    // returned as it came.
    eng::Assets::SetLoader<GameData>([](const std::string& name) {
        auto a = eng::Registry::LoadDataAsset(name, eng::Content::Path("assets/" + name + ".json"));
        if (auto* g = dynamic_cast<GameData*>(a.get())) g->NameItems();
        return a;
    });

    // The profile restores what the player had from stored settings once its authored values
    // are read.
    eng::Registry::RegisterDataAsset<MainMenuManager>("MainMenuManager");
    // Restore runs before the asset is handed back, so its first user already sees the saved
    // values.
    eng::Assets::SetLoader<MainMenuManager>([](const std::string& name) {
        auto a = eng::Registry::LoadDataAsset(name, eng::Content::Path("assets/" + name + ".json"));
        if (auto* m = dynamic_cast<MainMenuManager*>(a.get())) m->Restore();
        return a;
    });
}
