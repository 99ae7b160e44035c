/*
 * Drives the mission panel from a MissionDetail: StartMission fills the widgets and starts a
 * routine that calls Timer until it returns true. Timer derives the time left from the game clock,
 * refreshes the time and distance texts, and hands over to TimeEnd at zero. From there the HUD's
 * dialog events and decision timer lead to EndMission, which fails the level. UpdateMission is the
 * other way out: it refreshes a counter or hides the panel and tells the handler. The two handler
 * flags record which HUD events are subscribed, so each is added once and removed again.
 */
#include "missions/mission_ui_detail.h"

#include "core/game_controller.h"
#include "missions/mission_text.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/ui/graphic.h"

namespace Corventa::Mission {

namespace {
GameController* Hub() { return GameController::Instance(); }
IHudServices* Hud() { return GameController::LevelHud(); }
void Show(eng::Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
}  // namespace

void MissionUIDetail::StartMission(const MissionDetail& d) {
    gameObject()->SetActive(true);
    isTimeOver = false;
    if (d.isIncremented) ShowCounter(d.minNumber, d.maxNumber);
    ShowTitle(d.missionTitle);
    SetIcon(d.iconSprite);
    StartTime(d.missionTime);
    if (d.targetObject) {
        targetTransform = d.targetObject;
        GameController* hub = Hub();
        // Without a hub or a player the earlier playerTransform is kept, and ShowDistance skips
        // its work if that is empty.
        if (eng::Transform* p = hub ? hub->PlayerTransform() : nullptr) playerTransform = p;
        if (distanceText) isDistance = true;
    }
}

void MissionUIDetail::UpdateMission(const MissionDetail& d) {
    // With minNumber 2 and maxNumber 3 the panel stays and shows "2 / 3"; at 3 of 3, or for a
    // mission that isn't counted, it falls through and finishes.
    if (d.isIncremented && d.maxNumber > d.minNumber) {
        ShowCounter(d.minNumber, d.maxNumber);
        if (d.targetObject) targetTransform = d.targetObject;
        return;
    }
    Hide();
    if (MissionHandler* h = MissionHandler::Instance()) h->MissionFinished();
}

void MissionUIDetail::Hide() {
    // The countdown is stopped and its flag cleared here, because StartTime refuses to start while
    // isMissionStart is set.
    StopRoutine(countdown_);
    countdown_ = {};
    isMissionStart = false;
    gameObject()->SetActive(false);
}

void MissionUIDetail::ShowTime(float timeSec) {
    if (ui::Text* t = timerText.get()) t->text = mission_text::TimeLabel(timeSec);
    if (isOneText) gameObject()->SetActive(timeSec > 0.f);
}

void MissionUIDetail::ShowCounter(int currentNo, int maxNo) {
    if (ui::Text* t = counterText.get()) {
        Show(t, true);
        t->text = mission_text::CounterLabel(currentNo, maxNo);
    }
    if (isOneText) gameObject()->SetActive(currentNo < maxNo);
}

void MissionUIDetail::ShowDistance() {
    if (!isDistance) return;
    eng::Transform* p = playerTransform.get();
    eng::Transform* t = targetTransform.get();
    if (!p || !t) return;
    _distance = eng::Vec3::Distance(p->position(), t->position());
    if (ui::Text* d = distanceText.get()) d->text = mission_text::DistanceLabel(_distance);
}

void MissionUIDetail::ShowTitle(const std::string& title) {
    if (ui::Text* t = titleText.get()) {
        Show(t, true);
        t->text = title;
    }
}

void MissionUIDetail::SetIcon(Sprite* iconSprite) {
    if (!iconSprite) return;
    if (ui::Image* img = iconImage.get()) {
        Show(img, true);
        img->sprite = iconSprite;
    }
}

void MissionUIDetail::StartTime(float total) {
    // A countdown already running keeps its total and its start, so a second call does not give
    // the time back.
    if (isMissionStart) return;
    totalTime = total;
    // OnDisable clears the flag but leaves the handle, so an earlier routine may still be held
    // here; stopping it keeps two countdowns from running.
    StopRoutine(countdown_);
    countdown_ = StartRoutine(Countdown());
}

eng::Routine MissionUIDetail::Countdown() {
    isMissionStart = true;
    // The start stamp is taken once the game clock has moved past zero.
    co_await eng::WaitUntil([] { return eng::Time::time() > 0.f; });
    timeDelay = eng::Time::time();
    lastClock_ = timeDelay;
    co_await eng::WaitUntil([this] { return Timer(); });
    isMissionStart = false;
    countdown_ = {};
}

bool MissionUIDetail::Timer() {
    float now = eng::Time::time();
    GameController* hub = Hub();
    if (hub && hub->levelEnded()) return true;  // the level is over: nothing more to count
    // Held while the level is paused by another dialog (the die dialog): that time is not ours.
    if (hub && hub->IsPaused) timeDelay += now - lastClock_;
    // Updated on unpaused frames too, so that a pause adds just the time since the previous check
    // and not all the play before it.
    lastClock_ = now;
    // With a total of 60 and a start at 100, clock 130 leaves 30. A 5-second pause moves the start
    // to 105, so clock 135 still leaves 30.
    currentTime = totalTime - (now - timeDelay);
    ShowTime(currentTime);
    ShowDistance();
    // Expiry is not tested during a pause, so the time-out dialog does not open over the one that
    // paused the level.
    if (hub && hub->IsPaused) return false;
    if (currentTime <= 0.f) {
        TimeEnd();
        return true;
    }
    return false;
}

void MissionUIDetail::TimeEnd() {
    isTimeOver = true;
    if (GameController* hub = Hub()) hub->IsPaused = true;
    IHudServices* hud = Hud();
    if (!hud) {
        // No HUD to ask: the time-out fails the level at once.
        EndMission();
        return;
    }
    // Both flags guard against subscribing twice, which would run a handler twice for one event.
    if (!timerHandler_) hud->TimerEnd().Add<&MissionUIDetail::TimeEnds>(this);
    timerHandler_ = true;
    hud->StartTimer(10.f);
    if (!dialogHandlers_) {
        // "End" arrives as DialogNo and the video button as DialogYes.
        hud->DialogNo().Add<&MissionUIDetail::EndMission>(this);
        hud->DialogYes().Add<&MissionUIDetail::WatchVideo>(this);
    }
    dialogHandlers_ = true;
    hud->ShowDialog("Time Over", "Wath Video", "End", "Watch Video To Continue Mission ..Hints: Complete Mission task in time ",
                    true);
}

void MissionUIDetail::TimeEnds() {
    if (IHudServices* hud = Hud()) {
        hud->TimerEnd().Remove<&MissionUIDetail::TimeEnds>(this);
        // Cleared before EndMission runs, so its own timer cleanup is skipped and the timer is not
        // stopped a second time.
        timerHandler_ = false;
        hud->StopTimer();
        hud->HideDialog();
    }
    EndMission();
}

void MissionUIDetail::EndMission() {
    // "End" cancels the decision countdown too, so it cannot end the level a second time.
    if (IHudServices* hud = Hud(); hud && timerHandler_) {
        hud->TimerEnd().Remove<&MissionUIDetail::TimeEnds>(this);
        hud->StopTimer();
        timerHandler_ = false;
    }
    if (GameController* hub = Hub()) hub->OnGameFailed();
    RemoveHandlers();
}

void MissionUIDetail::WatchVideo() { eng::Log::Info("Watch video"); }

void MissionUIDetail::RemoveHandlers() {
    // EndMission and OnDestroy both come here; after the first call the flag makes the next one
    // return at once.
    if (!dialogHandlers_) return;
    dialogHandlers_ = false;
    if (IHudServices* hud = Hud()) {
        hud->DialogNo().Remove<&MissionUIDetail::EndMission>(this);
        hud->DialogYes().Remove<&MissionUIDetail::WatchVideo>(this);
    }
}

void MissionUIDetail::OnDisable() { isMissionStart = false; }

void MissionUIDetail::OnDestroy() {
    RemoveHandlers();
    if (timerHandler_)
        if (IHudServices* hud = Hud()) hud->TimerEnd().Remove<&MissionUIDetail::TimeEnds>(this);
}

}  // namespace Corventa::Mission
