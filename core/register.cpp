#include "core/register.h"

#include "core/game_controller.h"
#include "core/game_data.h"
#include "core/globals.h"
#include "core/main_menu_manager.h"
#include "core/rfps_sound_controller.h"
#include "platform/character/model.h"
#include "platform/engine/assets.h"
#include "player/camera_handler.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/ui_aim.h"

void RegisterCoreTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    using namespace Corventa;
    using namespace Corventa::Controller;
    eng::Registry::RegisterComponent<GameController>("GameController");
    eng::Registry::RegisterComponent<RfpsSoundController>("RfpsSoundController");
    eng::Registry::RegisterStatics<Globals>("Globals");

    eng::Registry::RegisterDataAsset<GameData>("GameData");
    eng::Assets::SetLoader<GameData>([](const std::string& name) {
        auto a = eng::Registry::LoadDataAsset(name, eng::Content::Path("assets/" + name + ".json"));
        if (auto* g = dynamic_cast<GameData*>(a.get())) g->NameItems();
        return a;
    });

    // The profile restores what the player had from stored settings once its authored values
    // are read.
    eng::Registry::RegisterDataAsset<MainMenuManager>("MainMenuManager");
    eng::Assets::SetLoader<MainMenuManager>([](const std::string& name) {
        auto a = eng::Registry::LoadDataAsset(name, eng::Content::Path("assets/" + name + ".json"));
        if (auto* m = dynamic_cast<MainMenuManager*>(a.get())) m->Restore();
        return a;
    });
}
