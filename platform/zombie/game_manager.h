#pragma once
// The kit's game manager: ends a story level and offers what comes next. FinishGame() shows the
// finish panel once per level with `completeTitle` and, while `hasNextLevel`, the next-level
// button; ShowEnd() shows the same panel with any title (the end of the story). The panel's
// buttons call NextLevel() (loads the scene named `levelScene`, "" for the current one) and
// MainMenu() (loads `menuScene`).
#include <string>
#include <string_view>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"

#include "platform/ui/graphic.h"

namespace zombie {

class GameManager : public eng::Component {
public:
    static inline eng::Ref<GameManager> _instance;

    eng::Ref<eng::GameObject> finishPanel;   // shown when the level ends
    eng::Ref<ui::Text> titleText;            // the panel's title
    eng::Ref<eng::GameObject> nextButton;    // shown while there is a next level
    std::string completeTitle = "LEVEL COMPLETE";
    std::string levelScene;                  // "" reloads the scene being played
    std::string menuScene = "MainMenu";
    bool hasNextLevel = true;
    bool isFinished = false;

    // The remembered manager while alive, else the first one in the loaded scene.
    static GameManager* Instance() { return eng::FindInstance(_instance); }

    // Ends the level: the first call shows the panel, later ones do nothing.
    void FinishGame();
    // Shows the panel with `title`; the next button only when `offerNext`.
    void ShowEnd(std::string_view title, bool offerNext);
    void NextLevel();
    void MainMenu();

    void Awake() override;

    BOOST_DESCRIBE_CLASS(GameManager, (eng::Component),
                         (finishPanel, titleText, nextButton, completeTitle, levelScene, menuScene, hasNextLevel,
                          isFinished, FinishGame, NextLevel, MainMenu),
                         (), ())
};

}  // namespace zombie
