/*
 * Carries a plant from the trigger contact to an armed bomb. A point subscribes to the HUD's
 * action button, then to its fade switch, and the fade callback gives the point to the controller,
 * which opens the scene. The screen passes press and release to StartBombPlanting; the Planting
 * routine fills the progress, retires the point, creates the bomb with the collected digits and
 * starts the screen's fade, which calls Settings(false) to close the scene. inScene tells whether
 * the scene is up, isProgressCompleted whether the plant button is ignored, and Settings sets
 * both.
 */
#include "missions/bomb_planting.h"

#include "core/game_controller.h"
#include "missions/mission_text.h"
#include "missions/planted_bomb.h"
#include "missions/player_contact.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"

namespace Corventa::Bomb {

namespace {
// These are looked up at each use and may give null, so callers test the result.
GameController* Hub() { return GameController::Instance(); }
IHudServices* Hud() { return GameController::LevelHud(); }
Controller::GameData* Data() { return GameController::LevelGameData(); }
}  // namespace

// ---- planting point ----

void BombPlantingPoint::Start() {
    if (Controller::GameData* d = Data()) buttonSprite = d->BombPlantingIcon();
}

void BombPlantingPoint::OnTriggerEnter(eng::Collider* other) {
    if (Mission::IsPlayer(other)) ShowButton(true);
}
void BombPlantingPoint::OnTriggerExit(eng::Collider* other) {
    if (Mission::IsPlayer(other)) ShowButton(false);
}

// Runs with true on entry and false on exit, testing for the bomb each time. The flags record live
// subscriptions, so repeated entries add a handler only once.
void BombPlantingPoint::ShowButton(bool isActive) {
    if (isPlantedHere) return;
    Controller::GameData* d = Data();
    hasBomb = d && d->HasBomb();
    IHudServices* hud = Hud();
    if (!hud) return;
    if (hasBomb) {
        if (isActive && !clickHandler_) {
            hud->ActionClicked().Add<&BombPlantingPoint::OnButtonClick>(this);
            clickHandler_ = true;
        } else if (!isActive && clickHandler_) {
            hud->ActionClicked().Remove<&BombPlantingPoint::OnButtonClick>(this);
            clickHandler_ = false;
        }
        hud->ShowActionButton(buttonSprite, isActive, this);
        return;
    }
    // Leaving without a bomb needs no dialog, and while an earlier dialog's handlers are still
    // attached no second one is opened.
    if (!isActive || dialogHandlers_) return;
    hud->DialogNo().Add<&BombPlantingPoint::WatchVideo>(this);
    hud->DialogYes().Add<&BombPlantingPoint::OkButton>(this);
    dialogHandlers_ = true;
    hud->ShowDialog("Don't have Bomb", "OK", "Watch Video", "You dont have Bomb to Plant find Bomb aur Watch Video to get Bomb and plant",
                    true);
}

void BombPlantingPoint::OkButton() {
    // "OK" closes the dialog and changes nothing else.
    Unsubscribe();
    if (IHudServices* hud = Hud()) hud->HideDialog();
}

void BombPlantingPoint::WatchVideo() {
    eng::Log::Info("Watch video");
    Unsubscribe();
}

// Removes only what the flags say is attached. The fade handler is left alone here, so OnDestroy
// removes it separately.
void BombPlantingPoint::Unsubscribe() {
    IHudServices* hud = Hud();
    if (!hud) return;
    if (dialogHandlers_) {
        hud->DialogNo().Remove<&BombPlantingPoint::WatchVideo>(this);
        hud->DialogYes().Remove<&BombPlantingPoint::OkButton>(this);
        dialogHandlers_ = false;
    }
    if (clickHandler_) {
        hud->ActionClicked().Remove<&BombPlantingPoint::OnButtonClick>(this);
        clickHandler_ = false;
    }
}

void BombPlantingPoint::OnButtonClick() {
    IHudServices* hud = Hud();
    // Overlapping points and doors share the button: only its owner answers the press.
    if (!hud || !hud->OwnsActionButton(this)) return;
    // The fade handler goes on before Fade is called, so a switch signalled during that call is
    // not missed.
    if (!fadeHandler_) {
        hud->FadeSwitch().Add<&BombPlantingPoint::FadeCallBack>(this);
        fadeHandler_ = true;
    }
    hud->ActionClicked().Remove<&BombPlantingPoint::OnButtonClick>(this);
    clickHandler_ = false;
    hud->ShowActionButton(buttonSprite, false, this);
    hud->Fade(0.f);
}

// Works once per press: the handler is dropped first, since later fades of the HUD would otherwise
// open the planting scene again for this point.
void BombPlantingPoint::FadeCallBack() {
    if (IHudServices* hud = Hud(); hud && fadeHandler_) hud->FadeSwitch().Remove<&BombPlantingPoint::FadeCallBack>(this);
    fadeHandler_ = false;
    if (BombPlantingController* c = BombPlantingController::Instance()) c->ShowBomb(this);
}

void BombPlantingPoint::OnDisable() {
    // Leaving with the point (it is hidden once planted): the button goes with it.
    if (clickHandler_)
        if (IHudServices* hud = Hud()) hud->ShowActionButton(buttonSprite, false, this);
    if (clickHandler_)
        if (IHudServices* hud = Hud()) hud->ActionClicked().Remove<&BombPlantingPoint::OnButtonClick>(this);
    clickHandler_ = false;
}

// The HUD's events are bound to this point, so no handler may outlive it.
void BombPlantingPoint::OnDestroy() {
    Unsubscribe();
    if (fadeHandler_)
        if (IHudServices* hud = Hud()) hud->FadeSwitch().Remove<&BombPlantingPoint::FadeCallBack>(this);
}

// ---- digits ----

void AnimationEventsReceiver::BombButtonPress() {
    number = eng::Random::Range(0, 10);
    // '0' + number is a digit character only for 0 to 9; presses of 7, 0 and 4 give "704".
    numberString += char('0' + number);
    if (render::TextMesh3D* t = showDigit.get()) t->text = numberString;
    if (audio::AudioSource* s = audioSource.get(); s && buttonPressSound) s->PlayOneShot(buttonPressSound);
}

void AnimationEventsReceiver::SetEmptyString() {
    numberString.clear();
    if (render::TextMesh3D* t = showDigit.get()) t->text.clear();
}

// ---- planting screen ----

void BombPlantingUI::OnPlantingButtonClick(bool isPlanting) {
    if (BombPlantingController* c = BombPlantingController::Instance()) c->StartBombPlanting(isPlanting);
}

void BombPlantingUI::ShowUI(bool isTrue) {
    if (eng::GameObject* b = plantButton.get()) b->SetActive(isTrue);
    if (eng::GameObject* p = progressBar.get()) p->SetActive(isTrue);
    // The fade image is on when the button and bar are off, so it does not cover them; Fade turns
    // it on again.
    if (ui::Image* f = fadeImage.get()) f->gameObject()->SetActive(!isTrue);
}

void BombPlantingUI::ShowProgress(float current, float total) {
    // A total of zero or less shows an empty bar instead of dividing by it; 2.5 of 5 gives 0.5.
    if (ui::Image* f = filler.get()) f->fillAmount = total > 0.f ? current / total : 0.f;
    if (ui::Text* t = percentage.get()) t->text = mission_text::PercentLabel(current, total);
}

void BombPlantingUI::SetAlpha(float a) {
    if (ui::Image* f = fadeImage.get()) f->color = eng::Color{fadeColor.r, fadeColor.g, fadeColor.b, a};
}

void BombPlantingUI::Fade() {
    eng::Log::Info("i am here");
    if (ui::Image* f = fadeImage.get()) f->gameObject()->SetActive(true);
    // Two fades at once would both write the alpha, so a running one ends first.
    StopRoutine(fade_);
    fade_ = StartRoutine(FadeRoutine());
}

eng::Routine BombPlantingUI::FadeRoutine() {
    float alpha = 0.f;
    SetAlpha(alpha);
    while (alpha <= 1.f) {
        co_await eng::NextFrame{};
        // fadeSpeed is a duration: a 0.02 s frame at fadeSpeed 1 adds 0.02, and the floor of 0.01
        // prevents a division by zero. The last step may pass 1, hence the clamp below.
        alpha += eng::Time::deltaTime() / std::max(0.01f, fadeSpeed);
        SetAlpha(std::min(alpha, 1.f));
    }
    co_await eng::WaitSeconds(fadeDelay);
    // The scene is closed only once alpha has reached 1 and fadeDelay has passed.
    FadeOject();
    alpha = 1.f;
    SetAlpha(alpha);
    while (alpha >= 0.f) {
        co_await eng::NextFrame{};
        alpha -= eng::Time::deltaTime() / std::max(0.01f, fadeSpeed);
        SetAlpha(std::max(alpha, 0.f));
    }
    if (ui::Image* f = fadeImage.get()) f->gameObject()->SetActive(false);
    fade_ = {};
}

void BombPlantingUI::FadeOject() {
    if (BombPlantingController* c = BombPlantingController::Instance()) c->Settings(false);
}

// ---- controller ----

BombPlantingController* BombPlantingController::Instance() { return eng::FindInstance(_instance); }

void BombPlantingController::Awake() {
    if (!_instance) _instance = this;
}

void BombPlantingController::Update() {
    if (!inScene) return;
    GameController* hub = Hub();
    if (!hub || !hub->IsPaused) return;
    // The routine is stopped before the scene closes, or it could go on to create a bomb after the
    // level has paused. Settings clears inScene, so this runs once per scene.
    StopRoutine(planting_);
    planting_ = {};
    Settings(false);
}

void BombPlantingController::SetPlayerShown(bool shown) {
    // Only the drawing goes: the player's and the HUD's routines (mission countdown, shield,
    // vitals) must keep running through the scene.
    GameController* hub = Hub();
    std::vector<eng::GameObject*> roots;
    if (eng::GameObject* p = mainPlayer.get()) roots.push_back(p);
    else if (eng::Transform* pt = hub ? hub->PlayerTransform() : nullptr) roots.push_back(pt->gameObject());
    if (hub && hub->mainCamera) roots.push_back(hub->mainCamera.get());
    for (eng::GameObject* r : roots)
        for (render::MeshRenderer* m : r->GetComponentsInChildren<render::MeshRenderer>(true)) m->setEnabled(shown);
    if (IHudServices* hud = Hud()) hud->SetHudVisible(shown);
    // The object itself stays active and only its Canvas components are switched.
    if (eng::GameObject* h = mainPlayerHud.get())
        for (auto& c : h->components())
            if (c->TypeName() == "Canvas") c->setEnabled(shown);
}

void BombPlantingController::Settings(bool isActive) {
    inScene = isActive;
    SetPlayerShown(!isActive);
    if (eng::GameObject* m = animatedModel.get()) m->SetActive(isActive);
    // Outside the scene progress counts as completed, which makes StartBombPlanting ignore the
    // button.
    isProgressCompleted = !isActive;
    currentTime = 0.f;
    if (BombPlantingUI* u = ui.get()) u->gameObject()->SetActive(isActive);
    if (AnimationEventsReceiver* r = eventsReceiver.get()) r->gameObject()->SetActive(isActive);
    eng::Transform* p = player.get();
    GameController* hub = Hub();
    if (!p && hub) p = hub->PlayerTransform();
    // The controller is moved to the player, which also makes it the place for the bomb when
    // bombInstantiatePoint is unset.
    if (p) transform()->SetPositionAndRotation(p->position(), p->rotation());
    if (BombPlantingUI* u = ui.get()) {
        u->ShowUI(isActive);
        if (isActive) u->ShowProgress(0.f, pantingTime);
    }
}

void BombPlantingController::ShowBomb(BombPlantingPoint* currentPoint) {
    plantedPoint = currentPoint;
    Settings(true);
}

void BombPlantingController::StartBombPlanting(bool isStartPlant) {
    if (isProgressCompleted) return;
    isPlant = isStartPlant;
    if (!anim)
        if (AnimationEventsReceiver* r = eventsReceiver.get()) anim = r->GetComponent<anim::Animator>();
    // Clearing on press and on release keeps the digits to those of one hold.
    if (AnimationEventsReceiver* r = eventsReceiver.get()) r->SetEmptyString();
    if (anim::Animator* a = anim.get()) a->SetBool("startBombPlant", isStartPlant);
    // A second Planting routine beside the first would add 0.2 per frame instead of 0.1.
    StopRoutine(planting_);
    planting_ = {};
    if (isStartPlant) {
        planting_ = StartRoutine(Planting());
        return;
    }
    currentTime = 0.f;
    if (BombPlantingUI* u = ui.get()) u->ShowProgress(0.f, pantingTime);
    if (AnimationEventsReceiver* r = eventsReceiver.get()) r->SetEmptyString();
}

eng::Routine BombPlantingController::Planting() {
    for (;;) {
        // Progress counts frames, not seconds: at 0.1 each, a pantingTime of 5 takes about 50
        // frames.
        currentTime += 0.1f;
        co_await eng::NextFrame{};
        if (BombPlantingUI* u = ui.get()) u->ShowProgress(currentTime, pantingTime);
        if (isPlant && currentTime < pantingTime) continue;
        if (currentTime >= pantingTime && !isProgressCompleted) break;
        currentTime = 0.f;  // let go early
        if (AnimationEventsReceiver* r = eventsReceiver.get()) r->SetEmptyString();
        planting_ = {};
        co_return;
    }
    eng::Log::Info("Planted");
    // From here StartBombPlanting returns at once, so letting go of the button during the waits
    // below cannot stop this routine or reset the progress.
    isProgressCompleted = true;
    co_await eng::WaitSeconds(0.1f);
    if (anim::Animator* a = anim.get()) {
        a->SetBool("startBombPlant", false);
        a->SetTrigger("throwBomb");
    }
    co_await eng::WaitSeconds(0.5f);
    // The point is done before the bomb reports the plant, so the guide moves to the next one.
    if (BombPlantingPoint* p = plantedPoint.get()) {
        // Set before the point is hidden, so ShowButton ignores a trigger call that follows.
        p->isPlantedHere = true;
        p->gameObject()->SetActive(false);
    }
    std::string digits = eventsReceiver ? eventsReceiver->numberString : std::string();
    eng::Transform* at = bombInstantiatePoint ? bombInstantiatePoint.get() : transform();
    if (blastBombPrefab) {
        eng::GameObject* bomb = eng::World::Get().Instantiate(*blastBombPrefab, at->position(), at->localRotation(), nullptr, true);
        if (bomb) {
            bomb->name = "Bomb";
            bombController = bomb->GetComponent<PlantedBombBehaviour>();
            bomb->SetActive(true);
            if (PlantedBombBehaviour* b = bombController.get()) b->SetDetail(digits, bombExplosionTime, eng::Vec3{}, true);
        }
    }
    if (eng::GameObject* m = animatedModel.get()) m->SetActive(false);
    // inScene stays true until the fade calls Settings(false), so a pause before that still closes
    // the scene through Update.
    if (BombPlantingUI* u = ui.get()) u->Fade();
    planting_ = {};
}

}  // namespace Corventa::Bomb
