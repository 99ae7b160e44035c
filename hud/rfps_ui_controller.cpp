/*
 * Runs the in-level HUD as the point where level code, buttons and widgets meet. Awake puts the
 * controller into the GameController hub and subscribes it to the level events; button handlers
 * pass presses on to the hub's input control, and Update polls the weapon set for icon and ammo.
 * The countdown and the defusing are routines whose handles are kept, so a new start replaces a
 * running one. The pause and end panels are activated first, then opened by a routine started
 * here. Level objects share one action button and one defuse button through owner handles.
 */
#include "hud/rfps_ui_controller.h"

#include "core/game_controller.h"
#include "core/rfps_sound_controller.h"
#include "hud/dialog.h"
#include "hud/hud_text.h"
#include "hud/screen_fader.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"
#include "platform/character/weapons.h"
#include "player/fps_player.h"
#include "player/input_control.h"

using Corventa::GameController;

// Looked up through the hub on each call rather than kept; null without a hub or an input control,
// in which case the button handlers using it do nothing.
InputControl* RFPSUIController::Input() const {
    GameController* hub = GameController::Instance();
    return hub ? hub->inputControl.get() : nullptr;
}

void RFPSUIController::Awake() {
    if (GameController* hub = GameController::Instance()) {
        hub->uiController = this;
        hub->hudServices = this;
    }
    using Corventa::LevelEvents;
    // These events belong to LevelEvents, not to this object, so every Add here needs its Remove
    // in OnDestroy, or an event could call a destroyed controller. Add a new subscription in both
    // places.
    LevelEvents::levelEnded.Add<&RFPSUIController::OnLevelEnded>(this);
    LevelEvents::killCountChanged.Add<&RFPSUIController::ShowKillCount>(this);
    LevelEvents::sprintChanged.Add<&RFPSUIController::SprintIcon>(this);
    LevelEvents::alert.Add<&RFPSUIController::OnAlert>(this);
    LevelEvents::playerStarted.Add<&RFPSUIController::ShowStartMessage>(this);
}

void RFPSUIController::Start() {
    if (ui::Button* b = genericButton.get()) b->onClick.Add<&RFPSUIController::OnGenericButtonClick>(this);
    // The level's music, at the profile's music volume, unless the player turned music off.
    using Corventa::Controller::RfpsSoundController;
    // A sound controller without menuData counts as music on.
    if (RfpsSoundController* snd = RfpsSoundController::Instance())
        if (!snd->menuData || snd->menuData->IsMusicOn()) snd->PlayMusic(Corventa::Controller::SoundType::GamePlay);
}

void RFPSUIController::Update() { FollowWeapon(); }

// Compares the current weapon with the values shown last and writes a widget only when its value
// changed. Without a hub, player or weapon set it returns early and the last values stay on
// screen.
void RFPSUIController::FollowWeapon() {
    GameController* hub = GameController::Instance();
    FPSPlayer* player = hub ? hub->fpsPlayer.get() : nullptr;
    character::WeaponSet* set = player ? player->PlayerWeaponsComponent.get() : nullptr;
    if (!set) return;
    character::Weapon* w = set->Current();
    const int slot = w ? w->slot : -1;
    const bool rounds = w && !w->unarmed && !w->isMelee();
    // Bare hands and melee weapons count as 0 and 0, so whatever numbers such a weapon holds
    // cannot trigger a rewrite of the label.
    const int magazine = rounds ? w->bulletsLeft : 0, reserve = rounds ? w->ammo : 0;
    if (slot != shownSlot_) {
        shownSlot_ = slot;
        const char* icon = hud_text::WeaponIconName(slot);
        if (ui::Image* img = iconImage.get()) {
            // An empty icon name clears the sprite and disables the image, so a slot without an
            // icon shows nothing instead of the previous weapon.
            img->sprite = *icon ? ui::sprites::Get(icon) : nullptr;
            img->setEnabled(*icon != '\0');
        }
    }
    if (rounds != shownRounds_ || magazine != shownMagazine_ || reserve != shownReserve_) {
        shownRounds_ = rounds;
        shownMagazine_ = magazine;
        shownReserve_ = reserve;
        if (ui::Text* t = ammoText.get()) t->text = hud_text::AmmoLabel(magazine, reserve, rounds);
    }
    if (set->grenades != shownGrenades_) {
        shownGrenades_ = set->grenades;
        if (ui::Text* t = grenadeText.get()) t->text = hud_text::GrenadeLabel(shownGrenades_);
    }
}

void RFPSUIController::OnDestroy() {
    if (ui::Button* b = genericButton.get()) b->onClick.Remove<&RFPSUIController::OnGenericButtonClick>(this);
    using Corventa::LevelEvents;
    LevelEvents::levelEnded.Remove<&RFPSUIController::OnLevelEnded>(this);
    LevelEvents::killCountChanged.Remove<&RFPSUIController::ShowKillCount>(this);
    LevelEvents::sprintChanged.Remove<&RFPSUIController::SprintIcon>(this);
    LevelEvents::alert.Remove<&RFPSUIController::OnAlert>(this);
    LevelEvents::playerStarted.Remove<&RFPSUIController::ShowStartMessage>(this);
}

void RFPSUIController::OnLevelEnded(bool completed) {
    if (completed) OnGameCompleted();
    else OnGameFailed();
}

void RFPSUIController::OnAlert(Corventa::Vital vital, bool isAlert) {
    if (vital == Corventa::Vital::Hunger) HungerAlert(isAlert);
    else if (vital == Corventa::Vital::Thirst) ThirstAlert(isAlert);
}

// ---- button handlers ----

void RFPSUIController::OnFireButtonClick(bool isTrue) {
    // The flag keeps this value until the next call, so the button has to report its release
    // (false) as well as its press.
    if (InputControl* in = Input()) in->fireHold = isTrue;
}
void RFPSUIController::OnReloadButtonClick() {
    if (InputControl* in = Input()) in->RelodWeapon();
}
void RFPSUIController::OnZoomButtonClick() {
    if (InputControl* in = Input()) in->ZoomWeapon();
}
void RFPSUIController::OnNextWeaponButtonClick(bool isTrue) {
    if (InputControl* in = Input()) in->selectNextPress = isTrue;
}
void RFPSUIController::OnPrevWeaponButtonClick(bool isTrue) {
    if (InputControl* in = Input()) in->selectPrevPress = isTrue;
}
void RFPSUIController::OnGrenadeButtonClick(bool hold) {
    if (InputControl* in = Input()) in->grenadeHold = hold;
}
void RFPSUIController::OnJumpButtonClick(bool isJump) {
    if (InputControl* in = Input()) in->jumpPress = isJump;
}
void RFPSUIController::OnSprintButtonClick() {
    if (InputControl* in = Input()) in->Sprint();
}
void RFPSUIController::OnProneButtonClick(bool isProne) {
    if (InputControl* in = Input()) in->Prone(isProne);
}
void RFPSUIController::OnCoverButtonClick(bool isTrue) {
    if (InputControl* in = Input()) in->Crouch(isTrue);
}
void RFPSUIController::OnGameTypeButtonClick() {
    if (InputControl* in = Input()) in->ChangeGameType();
}
void RFPSUIController::OnNextCoverButtonClick() {
    if (InputControl* in = Input()) in->NextDestination();
}
void RFPSUIController::OnLeftCoverButtonClick() {
    if (InputControl* in = Input()) in->LeftDestination();
}
void RFPSUIController::OnRightCoverButtonClick() {
    if (InputControl* in = Input()) in->RightDestination();
}
void RFPSUIController::OnInventoryButtonClick() {
    // The inventory opens its screen on this event.
    if (!Corventa::LevelEvents::inventoryRequested.HasHandlers()) {
        eng::Log::Warning("RFPSUIController: no inventory in this level");
        return;
    }
    Corventa::LevelEvents::inventoryRequested.Raise();
}
void RFPSUIController::OnPauseButtonClick() {
    MainMenuManager::FlushAll();  // what the level changed is written when the player pauses
    Paused* p = _pause.get();
    if (!p) return;
    CloseBriefing();
    // The panel is activated before its opening routine starts. The routine is started on this
    // controller, not on the panel.
    p->gameObject()->SetActive(true);
    StartRoutine(p->Action());
}
void RFPSUIController::FpsToTps() {
    if (GameController* hub = GameController::Instance()) hub->ChangePlayerState();
}

// ---- services ----

void RFPSUIController::ChangeWeaponIcon(Corventa::Sprite* sprite) {
    // Leaves shownSlot_ alone, so the sprite set here stays until FollowWeapon sees a different
    // slot.
    if (ui::Image* img = iconImage.get()) img->sprite = HudSprite(sprite);
}

void RFPSUIController::SprintIcon(bool isTrue) {
    if (ui::Image* img = sprintIcon.get()) img->gameObject()->SetActive(isTrue);
}

void RFPSUIController::SetCoverButton(bool isActive) {
    if (eng::GameObject* l = leftCoverButton.get()) l->SetActive(isActive);
    if (eng::GameObject* r = rightCoverButton.get()) r->SetActive(isActive);
    if (eng::GameObject* n = nextCoverButton.get()) n->SetActive(isActive);
}

void RFPSUIController::ShowStartMessage() {
    if (Corventa::UI::StartMessage* m = startMessage.get()) m->gameObject()->SetActive(true);
}

void RFPSUIController::CloseBriefing() {
    Corventa::UI::StartMessage* m = startMessage.get();
    // Only an active briefing is closed; one that was never shown or is already gone is left
    // alone.
    if (m && m->gameObject()->activeSelf()) m->Close();
}

void RFPSUIController::ThirstAlert(bool isAlert) {
    // The flag is inverted: the listed objects go away while the alert is on and come back when it
    // ends.
    for (auto& r : hideOnThirstAlert)
        if (eng::GameObject* go = r.get()) go->SetActive(!isAlert);
}

void RFPSUIController::HungerAlert(bool isAlert) { ThirstAlert(isAlert); }

// Sets all four parts of the dialog at once, also when hiding it, so text, fill and icon from the
// last use do not show up at the next one. The ShowProgressBar overloads change only fill and text
// and leave visibility alone.
void RFPSUIController::ShowProgress(bool isActive, float value, const std::string& msg, Corventa::Sprite* icon) {
    if (eng::GameObject* d = progressDialog.get()) d->SetActive(isActive);
    if (ui::Text* t = progressMsg.get()) t->text = msg;
    if (ui::Image* f = progressImage.get()) f->fillAmount = value;
    if (ui::Image* i = progressIcon.get()) i->sprite = HudSprite(icon);
}

void RFPSUIController::ShowProgressBar(float value) {
    if (ui::Image* f = progressImage.get()) f->fillAmount = value;
}

void RFPSUIController::ShowProgressBar(float value, const std::string& msg) {
    ShowProgressBar(value);
    if (ui::Text* t = progressMsg.get()) t->text = msg;
}

void RFPSUIController::ShowButton(Corventa::Sprite* sprite, bool isShow) {
    ui::Button* b = genericButton.get();
    if (!b) return;
    // Resolved on first use and then kept: the button's target graphic if that is an image,
    // otherwise an image on the button itself.
    if (!buttonImage) {
        ui::Graphic* g = b->targetGraphic.get();
        auto* img = dynamic_cast<ui::Image*>(g);
        buttonImage = img ? img : b->GetComponent<ui::Image>();
    }
    if (ui::Image* img = buttonImage.get()) img->sprite = HudSprite(sprite);
    b->gameObject()->SetActive(isShow);
}

void RFPSUIController::ShowDefuseBombButton(bool isActive, float _defuseTime) {
    eng::GameObject* d = defuseButton.get();
    if (!d) return;
    // Stored when hiding too. Defusing() reads this field on every pass, so a new time also
    // applies to a defusing already under way.
    defuseTime = _defuseTime;
    d->SetActive(isActive);
}

void RFPSUIController::HideProgress() { ShowProgress(false, 0.f, "Progress..", nullptr); }

// Expects true on press and false on release. Release only clears the flag; the routine notices it
// when it next resumes and hides the progress itself. Each press starts again from zero.
void RFPSUIController::OnDefuseButtonClick(bool isPressed) {
    if (!isPressed) {
        isDefusing = false;
        return;
    }
    isDefusing = true;
    startTime = eng::Time::time();
    currentTime = 0.f;
    GameController* hub = GameController::Instance();
    Corventa::Sprite* icon = hub && hub->gameData ? hub->gameData->BombDefusingIcon() : nullptr;
    ShowProgress(true, 0.f, "Defusing Bomb ..", icon);
    // The old routine may still be running, after a quick release and press or while it shows its
    // final message. Left alone, it would write to the same progress dialog as the new one.
    if (defuseRoutine_) StopRoutine(defuseRoutine_);
    defuseRoutine_ = StartRoutine(Defusing());
}

// Each pass measures the time held, draws it, waits a frame and only then checks for release and
// completion. With a defuseTime of 4, one second of holding gives a fill of 0.25. Completion is
// judged on the time measured before the wait, so the button must still be held one frame after
// the bar is full.
eng::Routine RFPSUIController::Defusing() {
    while (true) {
        currentTime = eng::Time::time() - startTime;
        float fill = defuseTime > 0 ? currentTime / defuseTime : 1.f;
        ShowProgressBar(fill, "Defusing Bomb " + hud_text::Percent00(fill) + " %");
        co_await eng::NextFrame{};
        if (!isDefusing) {
            // Let go early (or exactly at the end): nothing is defused. Only the defusing stops:
            // the die and time-over countdowns and the panels' openings run on.
            HideProgress();
            defuseRoutine_ = {};
            co_return;
        }
        if (currentTime < defuseTime) continue;
        OnBombDefused.Raise();
        ShowProgressBar(currentTime / defuseTime, "Bomb Has Been Defused..");
        if (eng::GameObject* d = defuseButton.get()) d->SetActive(false);
        // The final message stays for a second. Releasing the button during that time changes
        // nothing, as isDefusing is not read again.
        co_await eng::WaitSeconds(1.f);
        HideProgress();
        // The handle is cleared before the routine ends, so defusingRunning() turns false and a
        // later press does not try to stop a finished routine.
        defuseRoutine_ = {};
        co_return;
    }
}

// Every ShowTimerText overload comes through here, so timeSpan holds the last time shown, even if
// the timer object is hidden.
void RFPSUIController::SetTimerLabel(float timeSec, const std::string& suffix) {
    timeSpan = timeSec;
    if (ui::Text* t = timerText.get()) t->text = hud_text::TimerLabel(timeSec) + suffix;
}

// Visibility follows the time: zero or less hides the timer. The overload taking isActive leaves
// that choice to the caller, and the one with a description follows the time again.
void RFPSUIController::ShowTimerText(float timeSec) {
    SetTimerLabel(timeSec, "");
    if (eng::GameObject* o = TimerObject.get()) o->SetActive(timeSec > 0);
}

void RFPSUIController::ShowTimerText(float timeSec, bool isActive) {
    SetTimerLabel(timeSec, "");
    if (eng::GameObject* o = TimerObject.get()) o->SetActive(isActive);
}

void RFPSUIController::ShowTimerText(float timeSec, const std::string& description) {
    SetTimerLabel(timeSec, " " + description);
    if (eng::GameObject* o = TimerObject.get()) o->SetActive(timeSec > 0);
}

void RFPSUIController::StartTimer(float totalTime) {
    // Cleared before the routine starts, since a flag left over from StopTimer would end the new
    // countdown without raising End.
    isPaused = false;
    _timerDetail.maxTime = totalTime;
    currentTime = totalTime;
    ShowTimerText(totalTime);  // the full time is the first label ("00 : 10"), not a frame later
    if (timerRoutine_) StopRoutine(timerRoutine_);
    timerRoutine_ = StartRoutine(CountTimer());
}

// Only sets the flag; the countdown sees it at its next check, hides the timer and ends without
// raising End.
void RFPSUIController::StopTimer() { isPaused = true; }

// Counts down from a start time instead of adding up frames, so uneven frames cause no drift. With
// maxTime 10 and a start at 3 s, the clock at 7.5 s leaves 5.5. The start is taken once game time
// is above zero.
eng::Routine RFPSUIController::CountTimer() {
    co_await eng::WaitUntil([] { return eng::Time::time() > 0.f; });
    _timerDetail.tempTime = eng::Time::time();
    co_await eng::WaitUntil([this] {
        currentTime = _timerDetail.maxTime - (eng::Time::time() - _timerDetail.tempTime);
        ShowTimerText(currentTime);
        return currentTime <= 0.f || isPaused;
    });
    // Cleared before End is raised, so a handler that calls StartTimer starts a new countdown
    // without first stopping the routine it is being called from.
    timerRoutine_ = {};
    // A stop wins over a time that ran out in the same check: the timer is hidden and End stays
    // silent.
    if (isPaused) {
        ShowTimerText(0.f);
        co_return;
    }
    End.Raise();
}

bool RFPSUIController::countdownRunning() const { return bool(timerRoutine_); }
bool RFPSUIController::defusingRunning() const { return bool(defuseRoutine_); }

void RFPSUIController::OnGameFailed() {
    GameFailed* p = _gameFailed.get();
    if (!p) return;
    CloseBriefing();
    p->gameObject()->SetActive(true);
    StartRoutine(p->Action());
}

void RFPSUIController::OnGameCompleted() {
    Corventa::GamePlay::GameCompleted* p = _gameCompleted.get();
    if (!p) return;
    CloseBriefing();
    p->gameObject()->SetActive(true);
    StartRoutine(p->Action());
}

void RFPSUIController::ShowKillCount(int Kill, int Max) {
    Corventa::Controller::UIElement* k = killCount.get();
    if (!k) return;
    // The counter may start out inactive; the first kill count to arrive shows it.
    if (!k->gameObject()->activeSelf()) k->gameObject()->SetActive(true);
    k->SetTextValue(float(Kill), float(Max));
    k->SetImageValue(float(Kill), float(Max));
}

// Passes the click on through this controller's own event, so listeners need not know the button.
void RFPSUIController::OnGenericButtonClick() { onClick.Raise(); }

// ---- services for level objects ----

namespace {
// True only when the handle is set and still resolves to this very object; a null object owns
// nothing.
bool Owns(eng::Handle held, const eng::Object* o) {
    return o && held.index != 0 && eng::ObjectTable::Get(held) == o;
}
}  // namespace

// The last object to show the button owns it. If A shows it and then B does, A's hide is ignored
// and B's hide takes it away. A hide also goes through when the recorded owner no longer exists or
// when no owner is passed, so a destroyed object cannot keep the button on screen.
void RFPSUIController::ShowActionButton(Corventa::Sprite* sprite, bool isShow, const eng::Object* owner) {
    if (isShow) {
        actionOwner_ = owner ? owner->handle() : eng::Handle{};
        ShowButton(sprite, true);
        return;
    }
    // Leaving one point while still inside another keeps the other's button.
    if (owner && eng::ObjectTable::Get(actionOwner_) && !Owns(actionOwner_, owner)) return;
    actionOwner_ = {};
    ShowButton(sprite, false);
}

bool RFPSUIController::OwnsActionButton(const eng::Object* owner) const { return Owns(actionOwner_, owner); }

// The same ownership rule as ShowActionButton, with a separate owner, so the two buttons can
// belong to different objects. An ignored hide leaves the defuse time untouched too.
void RFPSUIController::ShowDefuseButton(bool isActive, float _defuseTime, const eng::Object* owner) {
    if (isActive) {
        defuseOwner_ = owner ? owner->handle() : eng::Handle{};
        ShowDefuseBombButton(true, _defuseTime);
        return;
    }
    if (owner && eng::ObjectTable::Get(defuseOwner_) && !Owns(defuseOwner_, owner)) return;
    defuseOwner_ = {};
    ShowDefuseBombButton(false, _defuseTime);
}

bool RFPSUIController::OwnsDefuseButton(const eng::Object* owner) const { return Owns(defuseOwner_, owner); }

void RFPSUIController::ShowDialog(const char* title, const char* positive, const char* negative,
                                  const char* instruction, bool fullScreen) {
    // The null check on the title matters for the warning, because a std::string cannot be built
    // from a null pointer.
    if (auto* d = Corventa::Controller::Dialog::Instance()) d->Show(title, positive, negative, instruction, nullptr, fullScreen);
    else eng::Log::Warning(std::string("no dialog to show \"") + (title ? title : "") + "\"");
}

void RFPSUIController::HideDialog() {
    if (auto* d = Corventa::Controller::Dialog::Instance()) d->DeActive();
}

eng::Event<>& RFPSUIController::DialogYes() { return Corventa::Controller::Dialog::YesButton; }
eng::Event<>& RFPSUIController::DialogNo() { return Corventa::Controller::Dialog::NoButton; }

void RFPSUIController::Fade(float holdSeconds) {
    // Callers do their scene change in a FadeSwitch() handler, so the event has to be raised
    // without a fader too, or that change would never happen. In that case it runs before this
    // call returns, so the handler must be added first.
    if (auto* f = Corventa::Controller::ScreenFader::Instance()) {
        f->Fade(holdSeconds);
        return;
    }
    // No fader in this scene: the switch happens at once, unseen or not.
    Corventa::Controller::ScreenFader::Switch.Raise();
}

eng::Event<>& RFPSUIController::FadeSwitch() { return Corventa::Controller::ScreenFader::Switch; }

void RFPSUIController::SetHudVisible(bool visible) {
    // Disables the canvas component, not the game object, so this controller stays active and its
    // weapon polling and routines go on while the HUD is hidden.
    if (auto* c = GetComponent<ui::Canvas>()) c->setEnabled(visible);
}
