#pragma once
// The main menu scene's controller: eleven screens shown one at a time, the top bar with cash
// and score, the settings, the start gift, the currency effects, the level buttons and the way
// into play (menu -> inventory -> mission -> loading "Gameplay").
//
// Money is credited before anything is animated: the start gift and a video reward are written
// with their flag in one stored-settings transaction when the button is pressed, and the
// floating amount only displays what is already saved (leaving during it loses nothing).
// Screen indices are checked: an index outside the list is logged and ignored, and a screen
// without a navigation button (exit prompt, loading) just has no button to mark. A load that
// has started ignores further Play presses.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "core/player_profile.h"
#include "menu/level_btn_controller.h"
#include "menu/loading.h"
#include "platform/audio/audio.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

struct Screen {
    std::string name;
    eng::Ref<eng::GameObject> _Object;
    eng::Ref<ui::Image> buttonImage;  // may be unset (screens reached without a button)
    ui::Sprite* normal = nullptr;
    ui::Sprite* selected = nullptr;
    bool hasTopBar = true;
    BOOST_DESCRIBE_CLASS(Screen, (), (name, _Object, buttonImage, normal, selected, hasTopBar), (), ())
};

struct ScreenIndex {
    int32_t exit = 0, menu = 1, inventory = 2, settings = 3, store = 4, freeSpin = 5, mission = 6, loading = 7,
            moregame = 8, stats = 9, achievements = 10;
    BOOST_DESCRIBE_CLASS(ScreenIndex, (),
                         (exit, menu, inventory, settings, store, freeSpin, mission, loading, moregame, stats,
                          achievements), (), ())
};

class MainMenuController : public eng::Component {
public:
    static inline eng::Ref<MainMenuController> _instance;
    static MainMenuController* Instance() { return _instance.get(); }
    // Clearing every stored setting at menu start (isClearPlayerPrefs) is honoured only when a
    // test run sets this; shipped content with the flag is refused by --check-content.
    static inline bool allowClearPlayerPrefs = false;
    static constexpr const char* kStartCashKey = "StartCashAwarded";
    static constexpr int kStartCash = 250;
    static constexpr int kVideoReward = 100;

    std::vector<Screen> screens;
    ScreenIndex screenIndex;
    eng::Color selectedColor{1.f, 0.8f, 0.2f, 1.f};
    eng::Color normalColor{1.f, 1.f, 1.f, 1.f};
    eng::Ref<ui::RectTransform> topBar;
    eng::Ref<ui::Text> totalDollarsText, totalScoreText;
    int32_t dollars = 0, score = 0;
    eng::Ref<render::ParticleBurst> spendCurrenyParticles;  // its object's AudioSource is the spend sound
    eng::Ref<eng::GameObject> currencyParent;
    eng::Ref<eng::GameObject> welcomeMsgObj;
    eng::Ref<eng::GameObject> currencyToAdObj;  // with a child Text
    eng::Ref<audio::AudioSource> btnClick, startGameSound;
    eng::Ref<ui::Image> soundsImg;
    eng::Ref<ui::Slider> sensitivitySlider;
    bool isClearPlayerPrefs = false;
    eng::Ref<ui::Text> MessageText;
    std::vector<eng::Ref<LevelBtnController>> levelBtns;
    MainMenuManager* mainMenuManager = nullptr;
    int32_t currentIndex = 0, previousIndex = 0;
    bool isTopBar = true;
    eng::Ref<Loading> _loading;
    eng::Ref<ui::Dropdown> graphicsSettingsDropDown;

    // Navigation (each plays the click sound).
    void OnMenuButtonClick();
    void OnInventoryButtonClick();
    void OnMissionButtonClick();
    void OnFreeSpinButtonClick();
    void OnStoreButtonClick();
    void OnMoreGameButtonClick();
    void OnSettingsButtonClick();
    void OnStatsButtonClick();
    void OnAchievementsButtonClick();
    void ExitGame();
    void OnLoadingButtonClick();  // ignored while a load runs
    void OnPlayButtonClick();     // menu -> inventory -> mission -> load; elsewhere -> inventory
    void OnExitButtonClicked();   // on the menu: the exit prompt; elsewhere: back to the menu
    void OnBackToMainMenu() { OnMenuButtonClick(); }
    void OnGameQuit();
    void OnRateUsButtonClick();

    // Shows screen `index` (0..screens-1; anything else is logged and ignored).
    void OpenScreen(int index);
    void ShowTopBar();
    void HideTopBar();
    void updateDollarsText();
    void UpdateScore();

    void SetUpGraphicsSettings();
    void OnGraphicsValueChanged(int value);
    void SetSound();
    void soundsBtnOnClick();
    void OnSensitivityValueChanged();

    void GiveStartRewardPopup();
    // Credits the start cash with its flag in one write, then plays the floating amount.
    void takeStartCashOnClick();
    void showSpendCurrencyParticles();
    // Credits `val` cash now and shows the floating amount 1.5 s later.
    void addCurrency(int val);
    // The no-cash panel's video reward: credited only when a video was watched to the end.
    void addRewardAfterWatchingAd();
    void ShowMessageText(const std::string& _mgs);
    void HideMessgae();
    void levelSelected(int num);
    // The level buttons in the list, refreshed from "LevelsCleared".
    void RefreshLevelButtons();
    bool loadStarted() const { return loadStarted_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(MainMenuController, (eng::Component),
                         (screens, screenIndex, selectedColor, normalColor, topBar, totalDollarsText, totalScoreText,
                          spendCurrenyParticles, currencyParent, welcomeMsgObj, currencyToAdObj, soundsImg,
                          sensitivitySlider, isClearPlayerPrefs, MessageText, levelBtns, mainMenuManager,
                          graphicsSettingsDropDown, OnMenuButtonClick, OnInventoryButtonClick, OnMissionButtonClick,
                          OnFreeSpinButtonClick, OnStoreButtonClick, OnMoreGameButtonClick, OnSettingsButtonClick,
                          OnStatsButtonClick, OnAchievementsButtonClick, ExitGame, OnLoadingButtonClick,
                          OnPlayButtonClick, OnExitButtonClicked, OnBackToMainMenu, OnGameQuit, OnRateUsButtonClick,
                          soundsBtnOnClick, OnSensitivityValueChanged, takeStartCashOnClick, levelSelected,
                          OpenScreen, currentIndex),
                         (), ())

private:
    void Click();
    void OpenWithClick(int index);
    // The floating amount (display only): after `startWait`, flies for 0.5 s, then the cash pulse
    // and the cash text show the saved total.
    eng::Routine ShowAddCurrency(int amountToAd, float startWait);
    bool loadStarted_ = false;
};

// Store-page address the rate button opens (the application identifier is appended).
inline constexpr const char* kStorePagePrefix = "https://play.google.com/store/apps/details?id=";
inline constexpr const char* kApplicationId = "com.corventa.shooter";
