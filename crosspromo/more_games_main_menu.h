#pragma once
// The main menu's rotating entry: every `swipeTime` seconds a random game of the catalogue
// slides in (title and icon; a click opens its store page).
//
// Entries are added as icons arrive, so a game whose icon comes late still joins the rotation
// and a failed icon (game 0's included) only leaves that one game out. With no icon at all,
// nothing is shown.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "crosspromo/more_game_data.h"
#include "platform/engine/assets.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace Corventa {

struct MoreGamesMainMenuData {
    std::string name;
    ui::Sprite* sprite = nullptr;
    std::string path;  // the store link
};

class MoreGamesList : public eng::Component {
public:
    eng::Ref<ui::Text> title;
    eng::Ref<ui::Image> icon;
    eng::Ref<ui::Button> Download;
    MoreGamesMainMenuData myData;
    bool hasData = false;

    // Shows myData's title and icon.
    void SetDetail();
    void OnButtonClick();
    void Awake() override;

    BOOST_DESCRIBE_CLASS(MoreGamesList, (eng::Component), (title, icon, Download, SetDetail, OnButtonClick), (), ())
};

class MoreGames_MainMenu : public eng::Component {
public:
    using Data = MoreGamesMainMenuData;

    eng::Prefab* itemPrefab = nullptr;     // a MoreGamesList template
    eng::Ref<eng::Transform> itemsParent;
    float swipeTime = 10.f;                // seconds each entry stays
    std::vector<eng::Ref<MoreGamesList>> gamesList;
    eng::Ref<MoreGamesList> currentGame;

    MoreGamesList* Create(const std::string& Name, const MoreGameTexture& Icon, const std::string& Link);
    // With no entries nothing is shown; otherwise (re)starts the show routine.
    void ShowItems();
    void Start() override;

    BOOST_DESCRIBE_CLASS(MoreGames_MainMenu, (eng::Component), (itemPrefab, itemsParent, swipeTime, ShowItems), (), ())

private:
    eng::Routine Run();
    eng::Routine Show();
    eng::RoutineHandle show_;
};

}  // namespace Corventa
