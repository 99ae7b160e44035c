#pragma once
// The featured-game panel: account name, title, icon, screenshot and star rating of one game
// of the catalogue picked at random, with a download button that opens its store page.
//
// It picks only among games whose icon has arrived (waiting for one that never comes would
// leave the panel empty for good), skips a screenshot that did not arrive (and shows one that
// arrives after the icon), shows the loading
// progress meanwhile, and says "No games available" when the catalogue failed or finished
// without a single icon (no network, a refused document).
#include <string>

#include <boost/describe.hpp>

#include "crosspromo/more_game_data.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace Corventa {

inline constexpr const char* kNoGamesText = "No games available";

class MoreGames_Loading : public eng::Component {
public:
    using Data = MoreGamesLoadingData;

    Data myData;
    bool hasData = false;                // myData came from the catalogue
    eng::Ref<ui::Text> account, title;
    eng::Ref<ui::Image> icon, splash, stars;  // stars: a Filled image, fill = rating
    eng::Ref<ui::Button> download, ExitButton;
    eng::Ref<eng::GameObject> content;   // the panel's game widgets, shown once a game is there
    eng::Ref<ui::Text> statusText;       // "Loading games 40 %", "No games available"
    eng::Ref<ui::Image> progressBar;     // a Filled image, fill = loading progress
    eng::Ref<eng::GameObject> progressRoot;  // the bar with its track (shown while loading)
    // Opened by the download button before any game was shown (https; from content/).
    std::string defaultStoreUrl;

    void OnDownloadButtonClick();
    void OnExitButton();
    void Start() override;

    // "Loading games 40 %" for a progress of 0.4.
    static std::string ProgressText(float progress);

    BOOST_DESCRIBE_CLASS(MoreGames_Loading, (eng::Component),
                         (hasData, account, title, icon, splash, stars, download, ExitButton, content, statusText,
                          progressBar, progressRoot, defaultStoreUrl, OnDownloadButtonClick, OnExitButton), (), ())

private:
    eng::Routine Run();
    void ShowStatus(const std::string& text, float progress, bool showBar);
};

}  // namespace Corventa
