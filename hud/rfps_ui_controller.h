#pragma once
// The gameplay HUD: turns the on-screen controls into calls on the player's input controller,
// shows the passive widgets (weapon and sprint icons, cover-side buttons, the kill counter) and
// offers the shared HUD services other parts of the level drive: the generic action button, the
// bomb-defuse button with its progress dialog, the decision countdown with its label, alerts and
// the end and pause panels. One per gameplay scene; it registers itself in the hub on creation
// and everyone reaches it there (GameController::Instance()->uiController). It follows the level
// events (core/level_events.h): the end of the level opens a panel, the kill count fills the
// counter, sprint shows its icon, an alert hides the controls, the player's start greets.
//
// Every widget reference is authored on the scene object and optional: an operation whose widget
// is missing does nothing. Times are seconds of the scaled game clock.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "core/hud_services.h"
#include "core/interfaces.h"
#include "core/level_events.h"
#include "core/sprite.h"
#include "core/ui_element.h"
#include "hud/game_completed.h"
#include "hud/game_failed.h"
#include "hud/paused.h"
#include "hud/start_message.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"
#include "platform/engine/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

class InputControl;

class RFPSUIController : public eng::Component, public Corventa::ICountdown, public Corventa::IHudServices {
public:
    using ButtonClick = eng::Event<>;  // no arguments, no result
    using Timer = eng::Event<>;

    // The countdown's settings.
    struct TimerDetail {
        float maxTime = 10.f;  // seconds counted down
        float tempTime = 0.f;  // game clock when the count began
        BOOST_DESCRIBE_STRUCT(TimerDetail, (), (maxTime, tempTime))
    };

    eng::Ref<ui::Image> iconImage;    // current weapon icon, follows every weapon change
    eng::Ref<ui::Text> ammoText;      // magazine / reserve of the weapon in hand
    eng::Ref<ui::Text> grenadeText;   // grenades carried
    eng::Ref<ui::Image> sprintIcon;   // shown while sprinting
    eng::Ref<Paused> _pause;
    eng::Ref<GameFailed> _gameFailed;
    eng::Ref<Corventa::GamePlay::GameCompleted> _gameCompleted;
    eng::Ref<eng::GameObject> leftCoverButton, rightCoverButton;
    eng::Ref<eng::GameObject> nextCoverButton;  // shown and hidden with the cover-side buttons
    eng::Ref<Corventa::UI::StartMessage> startMessage;
    // Hidden while a thirst or hunger alert is on (both alerts share the list).
    std::vector<eng::Ref<eng::GameObject>> hideOnThirstAlert;
    eng::Ref<eng::GameObject> progressDialog;
    eng::Ref<ui::Image> progressImage;  // fill 0..1
    eng::Ref<ui::Image> progressIcon;
    eng::Ref<ui::Text> progressMsg;
    eng::Ref<eng::GameObject> defuseButton;
    float currentTime = 0.f;   // defuse: elapsed hold; countdown: remaining
    float defuseTime = 10.f;   // hold needed to defuse
    float startTime = 0.f;     // game clock when the defuse press began
    bool isDefusing = false;
    eng::Ref<eng::GameObject> TimerObject;
    eng::Ref<ui::Text> timerText;
    double timeSpan = 0;       // scratch: the last label's value in seconds
    // Raised when the generic action button is pressed; process-wide.
    static inline ButtonClick onClick;
    // Raised when a defuse completes; process-wide.
    static inline ButtonClick OnBombDefused;
    eng::Ref<ui::Button> genericButton;
    eng::Ref<ui::Image> buttonImage;  // the generic button's image, found on first use
    TimerDetail _timerDetail;
    // Raised when the countdown reaches zero without having been stopped.
    Timer End;
    bool isPaused = false;     // the countdown was stopped
    eng::Ref<Corventa::Controller::UIElement> killCount;

    // ---- button handlers ----
    void OnFireButtonClick(bool isTrue);
    void OnReloadButtonClick();
    void OnZoomButtonClick();
    void OnNextWeaponButtonClick(bool isTrue);
    void OnPrevWeaponButtonClick(bool isTrue);
    void OnGrenadeButtonClick(bool hold);
    void OnJumpButtonClick(bool isJump);
    void OnSprintButtonClick();
    void OnProneButtonClick(bool isProne);
    void OnCoverButtonClick(bool isTrue);
    void OnGameTypeButtonClick();
    void OnNextCoverButtonClick();
    void OnLeftCoverButtonClick();
    void OnRightCoverButtonClick();
    void OnInventoryButtonClick();
    void OnPauseButtonClick();
    void FpsToTps();

    // ---- services ----
    void ChangeWeaponIcon(Corventa::Sprite* sprite);
    void SprintIcon(bool isTrue);
    void SetCoverButton(bool isActive) override;
    void ShowStartMessage();
    // Closes the briefing at once if it is up (a panel or dialog never draws over it).
    void CloseBriefing();
    void ThirstAlert(bool isAlert);
    void HungerAlert(bool isAlert);
    // Shows or hides the progress dialog, then sets message, fill and icon (null clears it).
    void ShowProgress(bool isActive, float value, const std::string& msg, Corventa::Sprite* icon);
    void ShowProgressBar(float value);
    void ShowProgressBar(float value, const std::string& msg);
    void ShowButton(Corventa::Sprite* sprite, bool isShow);
    void ShowDefuseBombButton(bool isActive, float _defuseTime);
    void OnDefuseButtonClick(bool isPressed);
    // Timer label "mm : ss"; shown when timeSec > 0 (first and third forms) or when isActive.
    void ShowTimerText(float timeSec) override;
    void ShowTimerText(float timeSec, bool isActive);
    void ShowTimerText(float timeSec, const std::string& description);
    void StartTimer(float totalTime) override;
    void StopTimer() override;
    eng::Event<>& Ended() override { return End; }
    void OnGameFailed();
    void OnGameCompleted();
    // Kills and maximum, "03/07", with the fill bar.
    void ShowKillCount(int Kill, int Max);
    void OnGenericButtonClick();

    // ---- the services level objects reach through the hub (core/hud_services.h) ----
    void ShowActionButton(Corventa::Sprite* sprite, bool isShow, const eng::Object* owner) override;
    bool OwnsActionButton(const eng::Object* owner) const override;
    eng::Event<>& ActionClicked() override { return onClick; }
    void ShowDefuseButton(bool isActive, float _defuseTime, const eng::Object* owner) override;
    bool OwnsDefuseButton(const eng::Object* owner) const override;
    eng::Event<>& BombDefused() override { return OnBombDefused; }
    eng::Event<>& TimerEnd() override { return End; }
    void ShowDialog(const char* title, const char* positive, const char* negative, const char* instruction,
                    bool fullScreen) override;
    void HideDialog() override;
    eng::Event<>& DialogYes() override;
    eng::Event<>& DialogNo() override;
    void Fade(float holdSeconds) override;
    eng::Event<>& FadeSwitch() override;
    void SetHudVisible(bool visible) override;

    // Brings the weapon icon, the rounds and the grenades up to the player's weapon set now (each
    // frame does it; a change of any kind, a pickup, a switch, a shot, shows the next frame).
    void FollowWeapon();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Routine bookkeeping, for tests and the autopilot.
    bool countdownRunning() const;
    bool defusingRunning() const;

    BOOST_DESCRIBE_CLASS(RFPSUIController, (eng::Component),
                         (iconImage, ammoText, grenadeText, sprintIcon, _pause, _gameFailed, _gameCompleted, leftCoverButton,
                          rightCoverButton, nextCoverButton, startMessage, hideOnThirstAlert, progressDialog, progressImage,
                          progressIcon, progressMsg, defuseButton, currentTime, defuseTime, startTime,
                          isDefusing, TimerObject, timerText, genericButton, buttonImage, _timerDetail,
                          isPaused, killCount, OnReloadButtonClick, OnZoomButtonClick, OnSprintButtonClick,
                          OnGameTypeButtonClick, OnNextCoverButtonClick, OnLeftCoverButtonClick,
                          OnRightCoverButtonClick, OnInventoryButtonClick, OnPauseButtonClick, FpsToTps,
                          ShowStartMessage, StopTimer, OnGameFailed, OnGameCompleted, OnGenericButtonClick,
                          (void(float)) ShowTimerText, (void(float, bool)) ShowTimerText,
                          (void(float, const std::string&)) ShowTimerText, StartTimer, ShowKillCount, onClick,
                          OnBombDefused),
                         (), ())

private:
    InputControl* Input() const;
    void OnLevelEnded(bool completed);
    void OnAlert(Corventa::Vital vital, bool isAlert);
    void SetTimerLabel(float timeSec, const std::string& suffix);
    void HideProgress();
    eng::Routine CountTimer();
    eng::Routine Defusing();
    eng::RoutineHandle timerRoutine_;
    eng::RoutineHandle defuseRoutine_;
    eng::Handle actionOwner_{};  // who showed the action button last
    eng::Handle defuseOwner_{};  // who showed the defuse button last
    // What the weapon widgets show, so text is rebuilt only when it changes.
    int shownSlot_ = -2, shownMagazine_ = -1, shownReserve_ = -1, shownGrenades_ = -1;
    bool shownRounds_ = false;
};
