/*
 * Runs a bomb from arming to its end. SetDetail resets the state, reports the planting and starts
 * a routine that polls IsEnd; when that returns true, Countdown either reports the defusing or
 * calls BlastBomb. Trigger contact with the player goes to ShowButton, which subscribes DefuseBomb
 * to the HUD event or, without a kit, opens a dialog. DefuseBomb merely sets state, and the
 * polling routine picks it up. HUD subscriptions are tracked by defuseHandler_ and dialogHandlers_
 * and are dropped when the bomb is destroyed.
 */
#include "missions/planted_bomb.h"

#include "core/game_controller.h"
#include "missions/mission_text.h"
#include "missions/player_contact.h"
#include "platform/audio/audio.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"

namespace Corventa::Bomb {

namespace {
GameController* Hub() { return GameController::Instance(); }
IHudServices* Hud() { return GameController::LevelHud(); }
Controller::GameData* Data() { return GameController::LevelGameData(); }
void Report(Mission::MissionType t) {
    if (GameController* hub = Hub())
        if (IMissionReport* m = hub->Missions()) m->UpdateMission(t);
}
}  // namespace

void PlantedBombBehaviour::OnEnable() {
    if (!IsEnemyBomb) return;
    SetDetail(kEnemyBombDigits, bombExplosionTime, eng::Vec3{}, true);
    if (Controller::GameData* d = Data()) defuseTime = d->DefuseTime();
}

void PlantedBombBehaviour::SetDetail(const std::string& bombDigits, float blastTime, eng::Vec3 showPoint, bool canvas) {
    canvasTime = canvas;
    if (render::TextMesh3D* r = reminderText.get()) r->gameObject()->SetActive(!canvasTime);
    if (render::TextMesh3D* d = showDigit.get()) d->text = bombDigits;
    // A zero showPoint means "stay where you are"; OnEnable and PlantingMission pass it for bombs
    // that already stand in the level.
    if (eng::Vec3::Distance(showPoint, eng::Vec3{}) > 1e-5f) transform()->setPosition(showPoint);
    bombExplosionTime = blastTime;
    if (eng::GameObject* i = blastIndicator.get()) i->SetActive(true);
    subtractionTime = eng::Time::time();
    // Zero makes the first beep due on the first check with the clock above zero, without waiting
    // an interval.
    tempTime = 0.f;
    isPlanted = true;
    isDefuse = false;  // a re-armed bomb is live again
    isBlown = false;
    if (audio::AudioSource* a = audioSource.get()) {
        a->mute = false;
        a->UnPause();
    }
    Report(Mission::MissionType::BombPlant);
    // Re-arming can happen while the old countdown still runs; left alone, both would poll this
    // bomb and report or blast twice.
    StopRoutine(countdown_);
    countdown_ = StartRoutine(Countdown());
}

void PlantedBombBehaviour::PlantingMission(float explosionTime) {
    SetDetail(kMissionBombDigits, explosionTime, eng::Vec3{}, true);
    if (Controller::GameData* d = Data()) defuseTime = d->DefuseTime();
}

bool PlantedBombBehaviour::IsEnd() {
    float now = eng::Time::time();
    currentTime = now - subtractionTime;
    // Armed at clock 100 with 15 seconds, the bomb has 5.5 left at 109.5, so the next beep that
    // falls due uses the fast clip.
    reminderTime = bombExplosionTime - currentTime;
    if (canvasTime) {
        if (IHudServices* hud = Hud()) hud->ShowTimerText(reminderTime);
    } else if (render::TextMesh3D* r = reminderText.get()) {
        r->text = mission_text::SecondsLabel(reminderTime);
    }
    if (now > tempTime) {
        // Counted from this frame, not from the missed due time, so a long frame gives one beep
        // and no burst. The spacing is the same for both clips.
        tempTime = now + intervalTime;
        if (audio::AudioSource* a = audioSource.get()) {
            audio::AudioClip* clip = reminderTime < 6.f ? fastBeepSound : beepSound;
            if (clip) a->PlayOneShot(clip);
        }
    }
    // A defusing ends the wait early. Countdown tests isDefuse first, so a bomb defused before the
    // check at zero does not blow up.
    return currentTime >= bombExplosionTime || isDefuse;
}

eng::Routine PlantedBombBehaviour::Countdown() {
    co_await eng::WaitUntil([this] { return IsEnd(); });
    countdown_ = {};
    eng::Log::Info("Here as well");
    if (isDefuse) {
        Report(Mission::MissionType::BombDefuse);
    } else {
        eng::Log::Info("blast");
        BlastBomb();
    }
    if (IHudServices* hud = Hud()) hud->ShowTimerText(0.f);
}

void PlantedBombBehaviour::OnTriggerEnter(eng::Collider* other) {
    if (Mission::IsPlayer(other)) ShowButton(true);
}
void PlantedBombBehaviour::OnTriggerExit(eng::Collider* other) {
    if (Mission::IsPlayer(other)) ShowButton(false);
}

void PlantedBombBehaviour::ShowButton(bool isActive) {
    if (isDefuse) return;
    IHudServices* hud = Hud();
    if (!hud) return;
    Controller::GameData* d = Data();
    // Read again on each contact, so a kit gained since the last visit counts.
    hasDefuseKit = d && d->HasDefuseKit();
    if (hasDefuseKit) {
        if (isActive) {
            // Only a live bomb can be defused.
            if (!isPlanted) return;
            // The flag keeps a repeated trigger entry from adding the handler twice.
            if (!defuseHandler_) hud->BombDefused().Add<&PlantedBombBehaviour::DefuseBomb>(this);
            defuseHandler_ = true;
        } else if (defuseHandler_) {
            hud->BombDefused().Remove<&PlantedBombBehaviour::DefuseBomb>(this);
            defuseHandler_ = false;
        }
        hud->ShowDefuseButton(isActive, defuseTime, this);
        return;
    }
    // dialogHandlers_ stays set until one of the buttons is answered, so walking in again
    // meanwhile does not open a second dialog.
    if (!isActive || dialogHandlers_ || !isPlanted) return;
    // The labels are passed as "OK" then "Watch Video", so the video button is DialogNo here, the
    // reverse of the time-out dialog.
    hud->DialogNo().Add<&PlantedBombBehaviour::WatchVideo>(this);
    hud->DialogYes().Add<&PlantedBombBehaviour::YesButtonCall>(this);
    dialogHandlers_ = true;
    hud->ShowDialog("Don't have Defuse Kit", "OK", "Watch Video",
                    "You dont have Defuse Kit to Defuse the Bomb pick aur Watch Video to get DefuseKit", true);
}

void PlantedBombBehaviour::YesButtonCall() {
    DropHandlers();
    if (IHudServices* hud = Hud()) hud->HideDialog();
}

void PlantedBombBehaviour::WatchVideo() {
    eng::Log::Info("Watch video");
    DropHandlers();
    if (IHudServices* hud = Hud(); hud && defuseHandler_) {
        hud->BombDefused().Remove<&PlantedBombBehaviour::DefuseBomb>(this);
        defuseHandler_ = false;
    }
}

void PlantedBombBehaviour::DropHandlers() {
    if (!dialogHandlers_) return;
    dialogHandlers_ = false;
    if (IHudServices* hud = Hud()) {
        hud->DialogNo().Remove<&PlantedBombBehaviour::WatchVideo>(this);
        hud->DialogYes().Remove<&PlantedBombBehaviour::YesButtonCall>(this);
    }
}

void PlantedBombBehaviour::DefuseBomb() {
    IHudServices* hud = Hud();
    // One hold defuses one bomb: the one whose button it was.
    if (hud && !hud->OwnsDefuseButton(this)) return;
    if (isPlanted) {
        // This flag ends the wait in IsEnd; Countdown then sends the BombDefuse report, which is
        // why none is sent here.
        isDefuse = true;
        if (audio::AudioSource* a = audioSource.get()) {
            // SetDetail undoes both the mute and the pause when the bomb is armed again.
            a->mute = true;
            a->Pause();
        }
        isPlanted = false;
        if (eng::GameObject* i = blastIndicator.get()) i->SetActive(false);
    }
    if (hud && defuseHandler_) hud->BombDefused().Remove<&PlantedBombBehaviour::DefuseBomb>(this);
    defuseHandler_ = false;
}

void PlantedBombBehaviour::BlastBomb() {
    isPlanted = false;
    isBlown = true;
    eng::Vec3 at = transform()->position();
    if (blastEffect) eng::World::Get().Instantiate(*blastEffect, at, eng::Quat{});
    // The colliders found are just counted into the log.
    phys::Physics::OverlapSphere(at, hitRadius, hits_, hitMask);
    for (size_t i = 0; i < hits_.size(); ++i) eng::Log::Info("Apply Damage");
    if (IHudServices* hud = Hud()) {
        if (defuseHandler_) hud->BombDefused().Remove<&PlantedBombBehaviour::DefuseBomb>(this);
        // Passing this bomb tells the HUD whose button is being withdrawn.
        hud->ShowDefuseButton(false, defuseTime, this);
    }
    defuseHandler_ = false;
    // The object is deactivated, not destroyed, so an enemy bomb that is shown again re-arms
    // through OnEnable.
    gameObject()->SetActive(false);
}

void PlantedBombBehaviour::OnDestroy() {
    DropHandlers();
    // The HUD's event holds a handler bound to this object, so it has to go before the object
    // does.
    if (defuseHandler_)
        if (IHudServices* hud = Hud()) hud->BombDefused().Remove<&PlantedBombBehaviour::DefuseBomb>(this);
}

void BombDestroyer::Start() {
    // Scheduled before the sound check, so an effect without sounds still disappears.
    eng::Destroy(gameObject(), LifeTimeObject);
    // Also keeps the random pick below from indexing an empty list.
    if (Sounds.empty()) return;
    audio::AudioClip* c = Sounds[size_t(eng::Random::Range(0, int(Sounds.size())))];
    if (c) audio::AudioSource::PlayClipAtPoint(c, transform()->position());
}

}  // namespace Corventa::Bomb
