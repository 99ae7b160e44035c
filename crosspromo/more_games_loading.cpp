/*
 * Drives the featured-game panel from loading text to a finished game card. Run hooks the buttons,
 * shows progress each frame until some icon is there, then has the catalogue pick a game and
 * copies its data into myData. After that it stays only to add a late screenshot. The catalogue is
 * held by a reference that is tested again after each wait, because it can go away in between.
 */
#include "crosspromo/more_games_loading.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/application.h"
#include "platform/engine/log.h"

namespace Corventa {

std::string MoreGames_Loading::ProgressText(float progress) {
    // Clamped before rounding: 0.684 gives 68 and 1.7 gives 100. fmax returns its other argument
    // for a NaN, so that reads as 0.
    int pct = int(std::lround(std::fmin(std::fmax(progress, 0.f), 1.f) * 100.f));
    return "Loading games " + std::to_string(pct) + " %";
}

void MoreGames_Loading::Start() { StartRoutine(Run()); }

void MoreGames_Loading::ShowStatus(const std::string& text, float progress, bool showBar) {
    if (ui::Text* t = statusText.get()) {
        t->gameObject()->SetActive(!text.empty());
        t->text = text;
    }
    if (ui::Image* b = progressBar.get()) b->fillAmount = progress;
    // Without a progressRoot the bar's own object is switched instead.
    if (eng::GameObject* g = progressRoot ? progressRoot.get() : (progressBar ? progressBar->gameObject() : nullptr))
        g->SetActive(showBar);
}

eng::Routine MoreGames_Loading::Run() {
    if (ui::Button* b = download.get()) {
        // Clearing first drops listeners already added in code, so one click does not run two
        // handlers.
        b->onClick.Clear();
        b->onClick.Add<&MoreGames_Loading::OnDownloadButtonClick>(this);
    }
    if (ui::Button* b = ExitButton.get()) {
        b->onClick.Clear();
        b->onClick.Add<&MoreGames_Loading::OnExitButton>(this);
    }
    if (eng::GameObject* c = content.get()) c->SetActive(false);
    eng::Ref<MoreGameData> data = MoreGameData::Instance();
    if (!data) {
        ShowStatus(kNoGamesText, 0.f, false);
        co_return;
    }
    // Until one game has its icon: the progress, or the news that none will come.
    while (true) {
        MoreGameData* d = data.get();
        // Both tests are needed: a settled catalogue with one icon still has a game to show, and
        // an unsettled one without icons may yet get one.
        if (!d || (d->Settled() && !d->AnyIconReady())) {
            ShowStatus(kNoGamesText, 0.f, false);
            co_return;
        }
        if (d->AnyIconReady()) break;
        ShowStatus(ProgressText(d->progress()), d->progress(), true);
        co_await eng::NextFrame{};
    }
    data->SetGameIndex();
    // The pick is made among games with icons, so this normally passes at once; it also ends if
    // the catalogue goes away.
    co_await eng::WaitUntil([data] { return !data || data->IsReady(); });
    if (!data) co_return;
    // Kept apart from gameIndex, which belongs to the shared catalogue and changes if SetGameIndex
    // is called again. The late screenshot must belong to the game already on the panel.
    int picked = data->gameIndex;
    myData = data->LoadingData();
    hasData = true;
    ShowStatus("", 1.f, false);
    if (eng::GameObject* c = content.get()) c->SetActive(true);
    if (ui::Text* t = account.get()) t->text = myData.account;
    if (ui::Text* t = title.get()) t->text = myData.title;
    if (ui::Image* i = icon.get()) i->overrideSprite = myData.icon;
    if (ui::Image* s = splash.get()) {
        // A game whose screenshot did not arrive keeps its icon and text, without a picture.
        s->overrideSprite = myData.splash;
        s->gameObject()->SetActive(myData.splash != nullptr);
    }
    if (ui::Image* s = stars.get()) s->fillAmount = myData.rateValue;
    // The screenshot may come after the icon: show it when it does.
    while (!myData.splash) {
        MoreGameData* d = data.get();
        if (!d) co_return;
        if (d->HasScreenshot(picked)) {
            myData.splash = MoreGameData::SpriteOf(d->ScreenShots_Saved[size_t(picked)]);
            if (ui::Image* s = splash.get()) {
                s->overrideSprite = myData.splash;
                s->gameObject()->SetActive(true);
            }
        }
        // Checked after the screenshot, so one that arrived with the last transfer is shown before
        // the routine ends.
        if (d->Settled()) co_return;
        co_await eng::NextFrame{};
    }
}

void MoreGames_Loading::OnDownloadButtonClick() {
    const std::string& url = hasData ? myData.downnloadLink : defaultStoreUrl;
    if (!eng::Application::OpenURL(url))
        eng::Log::Warning("MoreGames_Loading: the store link of \"" + myData.title + "\" is not a safe https address");
}

void MoreGames_Loading::OnExitButton() { gameObject()->SetActive(false); }

}  // namespace Corventa
