#pragma once
// The main menu scene's controller — for now only the way into play: the play button opens the
// loading screen and loads "Gameplay" through it. The other screens come later.
#include <boost/describe.hpp>

#include "menu/loading.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"

class MainMenuController : public eng::Component {
public:
    static inline eng::Ref<MainMenuController> _instance;

    eng::Ref<eng::GameObject> loadingScreen;  // the loading screen's root, shown when play starts
    eng::Ref<eng::GameObject> menuScreen;     // hidden when play starts (optional)
    eng::Ref<Loading> _loading;               // found on the loading screen on first use
    eng::Ref<eng::GameObject> moreGamesScreen;  // the other games of the catalogue (optional)

    // The first controller created (menu singleton).
    static MainMenuController* Instance() { return _instance.get(); }

    // Opens the loading screen and loads "Gameplay".
    void OnLoadingButtonClick();
    void OnPlayButtonClick() { OnLoadingButtonClick(); }
    // Opens the more-games screen over the menu; OnBackToMainMenu returns from it.
    void OnMoreGameButtonClick();
    void OnBackToMainMenu();

    void Awake() override;

    BOOST_DESCRIBE_CLASS(MainMenuController, (eng::Component),
                         (loadingScreen, menuScreen, _loading, moreGamesScreen, OnLoadingButtonClick, OnPlayButtonClick,
                          OnMoreGameButtonClick, OnBackToMainMenu), (), ())
};
