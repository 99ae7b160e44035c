/*
 * Runs the main menu: Awake finds the sounds and the profile, Start brings the widgets in line
 * with the stored state, and from then on button handlers drive everything. Navigation ends in
 * OpenScreen, which keeps the current index, the button marks and the top bar in step. Cash goes
 * into the profile first; a routine then plays the effect and refreshes the total, with the
 * dollars field holding the last total shown. Settings changes are written to the options and to
 * the profile. A level choice goes to the global level number and the profile before the buttons
 * are redrawn.
 */
#include "menu/main_menu_controller.h"

#include <algorithm>

#include "core/game_options.h"
#include "core/options_appliers.h"
#include "core/globals.h"
#include "core/level_progress.h"
#include "core/rfps_sound_controller.h"
#include "platform/engine/application.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/tween/tween.h"
#include "platform/tween/ui_tween.h"

void MainMenuController::Awake() {
    // A controller that wakes while another is registered does not replace it.
    if (!_instance) _instance = this;
    if (isClearPlayerPrefs) {
        if (allowClearPlayerPrefs) {
            eng::Log::Warning("MainMenuController: isClearPlayerPrefs set in a test run: every stored setting deleted");
            eng::StoredSettings::DeleteAll();
        } else {
            eng::Log::Error("MainMenuController: isClearPlayerPrefs is set; ignored outside test runs (nothing deleted)");
        }
    }
    // Sounds left unset are taken from this object's own audio sources in component order: the
    // first is the click, the second the start sound. The second is used for the start sound even
    // if the click was assigned by hand, so reordering the components changes what is heard.
    if (!btnClick || !startGameSound) {
        std::vector<audio::AudioSource*> sources;
        for (auto& c : gameObject()->components())
            if (auto* s = dynamic_cast<audio::AudioSource*>(c.get())) sources.push_back(s);
        if (!btnClick && sources.size() > 0) btnClick = sources[0];
        if (!startGameSound && sources.size() > 1) startGameSound = sources[1];
    }
    if (!mainMenuManager) mainMenuManager = eng::Assets::Get<MainMenuManager>("MainMenuManager");
}

void MainMenuController::Start() {
    // The time scale is global, so a value set by an earlier scene would otherwise carry over into
    // the menu.
    eng::Time::setTimeScale(1.f);
    updateDollarsText();
    UpdateScore();
    // The drop-down shows the stored choice first, so applying it stores what was stored.
    if (ui::Dropdown* d = graphicsSettingsDropDown.get()) {
        d->SetValueWithoutNotify(Corventa::StoredGraphicsPreset());
        d->onValueChanged.Add<&MainMenuController::OnGraphicsValueChanged>(this);
    }
    // The value was set without notifying, so the listener has not run; this call applies it.
    SetUpGraphicsSettings();
    SetSound();
    ShowTopBar();
    // The current index starts at 0, so opening the menu, index 1 by default, is a real switch:
    // screen 0 is hidden and the menu is marked as selected.
    OpenWithClick(screenIndex.menu);
    // The next level to play is selected when the menu opens.
    if (!levelBtns.empty()) {
        // With 10 buttons, 3 cleared levels select level 4, while 10 cleared give 11, which is
        // clamped to 10, so the last level stays selected. The list must not be empty here,
        // because clamp needs its upper bound to be at least its lower one.
        int next = std::clamp(Corventa::LevelsCleared() + 1, 1, int(levelBtns.size()));
        Globals::currentLevelNumber = next;
        if (mainMenuManager) mainMenuManager->SelectedLevel(next);
    }
    RefreshLevelButtons();
    if (eng::StoredSettings::GetInt(kStartCashKey, 0) == 0)
        Invoke<&MainMenuController::GiveStartRewardPopup>("GiveStartRewardPopup", 1.f);
    // The menu's music, at the profile's music volume, unless the player turned music off.
    if (auto* sc = Corventa::Controller::RfpsSoundController::Instance())
        if (!sc->menuData || sc->menuData->IsMusicOn()) sc->PlayMusic(Corventa::Controller::SoundType::MainMenu);
}

void MainMenuController::OnDestroy() {
    // Destroying a controller that was never registered must not clear the reference to the one
    // that is.
    if (_instance.get() == this) _instance = nullptr;
}

void MainMenuController::Click() {
    if (audio::AudioSource* s = btnClick.get()) s->Play();
}

void MainMenuController::OpenWithClick(int index) {
    Click();
    OpenScreen(index);
}

void MainMenuController::OnMenuButtonClick() { OpenWithClick(screenIndex.menu); }
void MainMenuController::OnInventoryButtonClick() { OpenWithClick(screenIndex.inventory); }
void MainMenuController::OnMissionButtonClick() { OpenWithClick(screenIndex.mission); }
void MainMenuController::OnFreeSpinButtonClick() { OpenWithClick(screenIndex.freeSpin); }
void MainMenuController::OnStoreButtonClick() { OpenWithClick(screenIndex.store); }
void MainMenuController::OnMoreGameButtonClick() { OpenWithClick(screenIndex.moregame); }
void MainMenuController::OnStatsButtonClick() { OpenWithClick(screenIndex.stats); }
void MainMenuController::OnAchievementsButtonClick() { OpenWithClick(screenIndex.achievements); }
// Only opens the exit screen; OnGameQuit does the quitting.
void MainMenuController::ExitGame() { OpenWithClick(screenIndex.exit); }

void MainMenuController::OnSettingsButtonClick() {
    // The slider is filled from the stored options without notifying, so showing the value does
    // not count as a change by the player.
    if (ui::Slider* s = sensitivitySlider.get()) s->SetValueWithoutNotify(Corventa::GameOptions::Load().lookSensitivity);
    OpenWithClick(screenIndex.settings);
}

void MainMenuController::OnLoadingButtonClick() {
    if (loadStarted_) {
        eng::Log::Info("MainMenuController: a load is already running; Play ignored");
        return;
    }
    OpenWithClick(screenIndex.loading);
    if (!_loading) {
        if (screenIndex.loading >= 0 && screenIndex.loading < int(screens.size()))
            if (eng::GameObject* l = screens[size_t(screenIndex.loading)]._Object.get())
                _loading = l->GetComponentInChildren<Loading>(true);
    }
    Loading* loading = _loading.get();
    if (!loading) {
        eng::Log::Error("MainMenuController: no Loading on the loading screen; cannot start \"Gameplay\"");
        return;
    }
    // Set only once a Loading has been found, so a failed attempt leaves Play usable. It is not
    // cleared afterwards: one controller starts at most one load.
    loadStarted_ = true;
    if (audio::AudioSource* s = startGameSound.get()) s->Play();
    // The profile is flushed before the load begins, because the scene switch will take this menu
    // away.
    if (mainMenuManager) mainMenuManager->Flush();
    loading->LoadScene(std::string("Gameplay"));
}

void MainMenuController::OnPlayButtonClick() {
    // Needed here as well as in OnLoadingButtonClick: during a load the current screen is the
    // loading screen, which would fall through to the last branch and open the inventory over it.
    if (loadStarted_) {
        eng::Log::Info("MainMenuController: a load is already running; Play ignored");
        return;
    }
    if (currentIndex == screenIndex.menu) OnInventoryButtonClick();
    else if (currentIndex == screenIndex.inventory) OnMissionButtonClick();
    else if (currentIndex == screenIndex.mission) OnLoadingButtonClick();
    else OnInventoryButtonClick();
}

void MainMenuController::OnExitButtonClicked() {
    if (currentIndex == screenIndex.menu) ExitGame();
    else OnMenuButtonClick();
}

void MainMenuController::OnGameQuit() {
    if (mainMenuManager) mainMenuManager->Flush();
    eng::Application::Quit();
}

void MainMenuController::OnRateUsButtonClick() {
    Click();
    eng::Application::OpenURL(std::string(kStorePagePrefix) + kApplicationId);
}

void MainMenuController::OpenScreen(int index) {
    if (index < 0 || index >= int(screens.size())) {
        eng::Log::Errorf("MainMenuController: screen %d does not exist (%zu screens); ignored", index, screens.size());
        return;
    }
    // Reopening the current screen must stop here; otherwise the previous index would be
    // overwritten with the current one and the screen switched off and on again.
    if (index == currentIndex) return;
    previousIndex = currentIndex;
    // The index is a public, described field, so it may hold a value outside the list.
    if (previousIndex >= 0 && previousIndex < int(screens.size())) {
        Screen& old = screens[size_t(previousIndex)];
        if (eng::GameObject* go = old._Object.get()) {
            go->SetActive(false);
            if (ui::Image* img = old.buttonImage.get()) {
                // A screen with its own sprites is marked by swapping them, one without by tinting
                // the button. The choice is made separately for the normal and the selected
                // sprite, so set both or neither.
                if (old.normal) img->sprite = old.normal;
                else img->color = normalColor;
            }
        }
    }
    currentIndex = index;
    Screen& now = screens[size_t(index)];
    eng::GameObject* root = now._Object.get();
    // A screen without an object is still the current one by now and the old one is already
    // hidden; only the marking and the top bar are left as they were.
    if (!root) return;
    root->SetActive(true);
    if (ui::Image* img = now.buttonImage.get()) {
        if (now.selected) img->sprite = now.selected;
        else img->color = selectedColor;
    }
    // The bar slides only when its state has to change: going between two screens that both have
    // it starts no tween.
    if (now.hasTopBar && !isTopBar) ShowTopBar();
    else if (!now.hasTopBar && isTopBar) HideTopBar();
}

void MainMenuController::ShowTopBar() {
    // The flag changes when the slide starts, not when it ends, so a screen opened within those
    // 0.15 s is compared with where the bar is heading.
    isTopBar = true;
    if (ui::RectTransform* rt = topBar.get()) tween::MoveAnchored(rt, eng::Vec2{0, 0}, 0.15f).SetEase(tween::Ease::Linear);
}

void MainMenuController::HideTopBar() {
    isTopBar = false;
    if (ui::RectTransform* rt = topBar.get()) tween::MoveAnchored(rt, eng::Vec2{0, 130}, 0.15f).SetEase(tween::Ease::Linear);
}

void MainMenuController::updateDollarsText() {
    // This field is more than a copy: ShowAddCurrency reads it as the total before a credit.
    // Refreshing it between the credit and the effect would reveal the new amount too early.
    dollars = mainMenuManager ? mainMenuManager->GetTotalCashCount() : 0;
    if (ui::Text* t = totalDollarsText.get()) t->text = std::to_string(dollars);
}

void MainMenuController::UpdateScore() {
    score = mainMenuManager ? mainMenuManager->GetTotalXPCount() : 0;
    if (ui::Text* t = totalScoreText.get()) t->text = std::to_string(score);
}

void MainMenuController::SetUpGraphicsSettings() {
    ui::Dropdown* d = graphicsSettingsDropDown.get();
    if (!d) {
        eng::Log::Error("graphicsSettingsDropDown is null, assign it");
        return;
    }
    OnGraphicsValueChanged(d->value);
}

void MainMenuController::OnGraphicsValueChanged(int value) {
    // Only 0 to 2 pass, which also guards the cast to the enum below.
    if (value < 0 || value > 2) return;
    // The preset's one home is the options; their applier sets the renderer and the profile.
    Corventa::GameOptions o = Corventa::GameOptions::Load();
    // Saving only on a difference keeps the call made at every menu start from rewriting unchanged
    // options.
    if (o.graphics != value) {
        o.graphics = value;
        o.Save();
    }
    // The profile is compared on its own, because it can differ from the options even when those
    // already hold the value.
    if (mainMenuManager && int(mainMenuManager->GetGraphicsSettingsLevel()) != value)
        mainMenuManager->SetGraphicsSettingsLevel(GraphicsSettings(value));
}

void MainMenuController::SetSound() {
    if (!mainMenuManager) return;
    bool on = mainMenuManager->IsSoundOn();
    if (ui::Image* img = soundsImg.get()) {
        // If the profile has no icon for this state, the image keeps its present sprite and size.
        if (auto* icon = mainMenuManager->getSoundIcon(on)) {
            img->sprite = HudSprite(icon);
            img->SetNativeSize();
        }
    }
    audio::Listener::SetPaused(on);
    audio::Listener::SetVolume(mainMenuManager->SoundVolume());
}

void MainMenuController::soundsBtnOnClick() {
    if (!mainMenuManager) return;
    mainMenuManager->IsSoundOn(!mainMenuManager->IsSoundOn());
    SetSound();
}

void MainMenuController::OnSensitivityValueChanged() {
    ui::Slider* s = sensitivitySlider.get();
    if (!s) return;
    if (mainMenuManager) mainMenuManager->SensitivityValue(s->value);
    // The options are loaded whole, changed in one field and saved, so the other options keep
    // their stored values. The settings screen reads the sensitivity back from here, not from the
    // profile.
    Corventa::GameOptions o = Corventa::GameOptions::Load();
    o.lookSensitivity = s->value;
    o.Save();
}

void MainMenuController::GiveStartRewardPopup() {
    // Start checked this flag a second earlier; it is read again in case the gift has been taken
    // since.
    if (eng::StoredSettings::GetInt(kStartCashKey, 0) != 0) return;
    if (eng::GameObject* w = welcomeMsgObj.get()) w->SetActive(true);
}

void MainMenuController::takeStartCashOnClick() {
    Click();
    if (eng::GameObject* w = welcomeMsgObj.get()) w->SetActive(false);
    // A repeated press still clicks and closes the panel, but adds no cash and starts no effect.
    if (eng::StoredSettings::GetInt(kStartCashKey, 0) != 0) return;  // a second press
    if (!mainMenuManager) {
        eng::Log::Error("MainMenuController: no profile; the start gift stays for later");
        return;
    }
    // The flag and the cash belong together: with the cash alone stored the gift could be taken
    // again, with the flag alone it would be lost.
    mainMenuManager->CommitPurchase([](MainMenuManager& p) {
        eng::StoredSettings::SetInt(kStartCashKey, 1);
        p.addCash(kStartCash);
    });
    StartRoutine(ShowAddCurrency(kStartCash, 0.f));
}

void MainMenuController::addCurrency(int val) {
    if (val <= 0 || !mainMenuManager) return;
    mainMenuManager->addCash(val);
    // The text is left unrefreshed after the credit; the routine updates it when the effect ends.
    StartRoutine(ShowAddCurrency(val, 1.5f));
}

void MainMenuController::addRewardAfterWatchingAd() {
    if (!mainMenuManager) return;
    mainMenuManager->addCash(kVideoReward);
    StartRoutine(ShowAddCurrency(kVideoReward, 0.f));
}

eng::Routine MainMenuController::ShowAddCurrency(int amountToAd, float startWait) {
    // The text keeps showing the total before the gift until the amount lands on it.
    if (ui::Text* t = totalDollarsText.get()) t->text = std::to_string(dollars);
    if (startWait > 0.f) co_await eng::WaitSeconds(startWait);
    eng::GameObject* fly = currencyToAdObj.get();
    if (fly) {
        if (auto* txt = fly->GetComponentInChildren<ui::Text>(true)) txt->text = std::to_string(amountToAd);
        // The tween leaves the object at its target, so the starting position is kept and put back
        // once the object is hidden; the next flight then begins from the same place.
        eng::Vec3 home = fly->transform()->localPosition();
        fly->transform()->setLocalScale({1.5f, 1.5f, 1.5f});
        fly->SetActive(true);
        tween::Scale(fly->transform(), {1, 1, 1}, 0.5f).SetEase(tween::Ease::Linear);
        tween::MoveLocal(fly->transform(), {500, 323, 0}, 0.5f).SetEase(tween::Ease::InBack);
        // Must match the duration of the two tweens above; a shorter wait would hide the amount in
        // mid-flight.
        co_await eng::WaitSeconds(0.5f);
        fly->SetActive(false);
        fly->transform()->setLocalPosition(home);
    } else {
        // Without a flying object the same time passes, so the total changes at the same moment.
        co_await eng::WaitSeconds(0.5f);
    }
    showSpendCurrencyParticles();
}

// Also the last step of every credit: besides the burst and the pulse it refreshes the cash text,
// so it has to run even when no particles or parent are assigned.
void MainMenuController::showSpendCurrencyParticles() {
    if (render::ParticleBurst* p = spendCurrenyParticles.get()) {
        p->Emit(15);
        if (auto* s = p->gameObject()->GetComponent<audio::AudioSource>()) s->Play();
    }
    if (eng::GameObject* c = currencyParent.get()) {
        c->transform()->setLocalScale({0.5f, 0.5f, 0.5f});
        tween::Scale(c->transform(), {1, 1, 1}, 0.2f).SetEase(tween::Ease::OutBack);
    }
    updateDollarsText();
}

void MainMenuController::ShowMessageText(const std::string& _mgs) {
    ui::Text* t = MessageText.get();
    if (!t) return;
    t->text = _mgs;
    t->gameObject()->SetActive(true);
    // A message that arrives while another is showing replaces the text but does not restart the
    // timer: one sent 3 s after the first is hidden 1 s later.
    if (!IsInvoking("HideMessgae")) Invoke<&MainMenuController::HideMessgae>("HideMessgae", 4.f);
}

void MainMenuController::HideMessgae() {
    // When the message is hidden by a direct call, the pending timer has to go too, or it would
    // cut the next message short.
    CancelInvoke("HideMessgae");
    if (ui::Text* t = MessageText.get()) t->gameObject()->SetActive(false);
}

void MainMenuController::RefreshLevelButtons() {
    int cleared = Corventa::LevelsCleared();
    for (auto& b : levelBtns)
        if (LevelBtnController* btn = b.get()) btn->Refresh(cleared, Globals::currentLevelNumber);
}

void MainMenuController::levelSelected(int num) {
    Click();
    int cleared = Corventa::LevelsCleared();
    if (num < 1 || num > int(levelBtns.size())) {
        eng::Log::Errorf("MainMenuController: level %d has no button (%zu buttons); ignored", num, levelBtns.size());
        return;
    }
    // With 3 levels cleared, 4 is accepted and 5 is dropped without a log entry, since pressing a
    // locked level is no error.
    if (num > cleared + 1) return;  // locked
    // Has to be set before the refresh below, which reads the global to place the circle.
    Globals::currentLevelNumber = num;
    if (mainMenuManager) mainMenuManager->SelectedLevel(num);
    RefreshLevelButtons();
}
