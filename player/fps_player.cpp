/*
 * Keeps the player's health, hunger, thirst and shield, shows them on the HUD and carries out the
 * player's death. Start wires up the camera, weapons, sounds and displays; after that Update
 * regenerates health and grows the needs, while hits arrive through ApplyDamage. A need at its
 * maximum raises an alert, whose routine drains it back to about 50. A hit that would leave less
 * than 1 health is not subtracted but opens the die dialog, and its "End" button or its countdown
 * leads through EndMission to Die. Aiming is handed to the aim helper.
 */
#include "player/fps_player.h"

#include <algorithm>
#include "platform/animation/animator.h"

#include <cmath>

#include "core/enums.h"
#include "platform/engine/settings.h"
#include "core/game_controller.h"
#include "core/interfaces.h"
#include "core/level_events.h"
#include "core/rfps_sound_controller.h"
#include "core/ui_element.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/character/camera_rig.h"
#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/engine/format.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"
#include "core/accessibility.h"
#include "core/colour_palette.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"

using Corventa::GameController;
using Corventa::ICountdown;
using Corventa::IDialogService;
using Corventa::Controller::UIElement;

namespace {
constexpr eng::Color kRed{1, 0, 0, 1};
constexpr eng::Color kYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr eng::Color kWhite{1, 1, 1, 1};

using Corventa::Palette::Role;

// The bands as authored (the Standard palette); the player's palette may recolour each band.
eng::Color BandColor(Corventa::ColourPalette p, Role band) {
    eng::Color authored = band == Role::Low ? kRed : band == Role::Warning ? kYellow : kWhite;
    return Corventa::Palette::Colour(p, band, authored);
}
// Compares raw points, not a share of the maximum: 25 is Low, 26 to 40 is Warning and 41 is
// Healthy, even if the maximum is raised well above 100.
eng::Color HealthColor(Corventa::ColourPalette p, float hp) {
    return BandColor(p, hp <= 25.f ? Role::Low : hp <= 40.f ? Role::Warning : Role::Healthy);
}
// Hunger and thirst grow: high is bad.
eng::Color NeedColor(Corventa::ColourPalette p, float v) {
    // The bounds belong to the calmer band: 65 is still Healthy and 85 still Warning. A starving
    // player gets the same Low colour as a dying one.
    return BandColor(p, v <= 65.f ? Role::Healthy : v <= 85.f ? Role::Warning : Role::Low);
}
float Now() { return eng::Time::time(); }
}  // namespace

void FPSPlayer::Awake() {
    if (GameController* gc = GameController::Instance()) gc->fpsPlayer = this;
}

void FPSPlayer::OnDestroy() {
    // These events hold a pointer to this object, so each handler has to come off before the
    // player is gone. The dialog and countdown handlers exist only while the die dialog is
    // pending, which is what the subscribed flags record.
    Corventa::GameOptions::changed.Remove<&FPSPlayer::OptionsChanged>(this);
    anim::Animator::ClearViewPoint();
    UnsubscribeDialog();
    if (subscribedTimer_)
        if (ICountdown* c = Corventa::As<ICountdown>(countdown_)) c->Ended().Remove<&FPSPlayer::TimeEnds>(this);
}

// The HUD's countdown, reached through the hub.
ICountdown* FPSPlayer::Countdown() {
    // Looked up on first use and cached. Callers must accept null, as the hub may be absent or its
    // UI controller may not be a countdown.
    if (!countdown_)
        if (GameController* gc = GameController::Instance()) countdown_ = Corventa::AsComponent(gc->uiController);
    return Corventa::As<ICountdown>(countdown_);
}

void FPSPlayer::UnsubscribeDialog() {
    if (!subscribedDialog_) return;
    // Uses the event pointers saved by ShowDieDialog, so the handlers come off the same events
    // they were added to. Clearing the pointers and the flag makes a second call return at once.
    if (dialogNo_) dialogNo_->Remove<&FPSPlayer::EndMission>(this);
    if (dialogYes_) dialogYes_->Remove<&FPSPlayer::WatchVideo>(this);
    dialogNo_ = dialogYes_ = nullptr;
    subscribedDialog_ = false;
}

character::Weapon* FPSPlayer::CurrentWeapon() const {
    character::WeaponSet* set = PlayerWeaponsComponent.get();
    return set ? set->Current() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void FPSPlayer::WireComponents() {
    // Prefers the main camera and falls back to a search by type; with neither, mainCamObj stays
    // as it was and its users check for null.
    auto* cam = render::Camera::main();
    if (!cam) cam = eng::World::Get().FindObjectOfType<render::Camera>();
    if (cam) mainCamObj = cam->gameObject();
    // References that are already set win over the ones found here. The exceptions are mainCamObj,
    // weaponObj and the weapon components below, which are overwritten whenever their source
    // exists.
    if (!InputComponent) InputComponent = GetComponent<InputControl>();
    if (!FPSWalkerComponent) FPSWalkerComponent = GetComponent<character::Walker>();
    if (cam) {
        if (!CameraControlComponent) CameraControlComponent = cam->GetComponent<character::CameraRig>();
        if (!IronsightsComponent) IronsightsComponent = cam->GetComponent<character::Sights>();
        if (eng::Transform* parent = cam->transform()->parent())
            if (!MouseLookComponent) MouseLookComponent = parent->gameObject()->GetComponent<SmoothMouseLook>();
    }
    if (!CameraControlComponent) CameraControlComponent = eng::World::Get().FindObjectOfType<character::CameraRig>();
    if (character::CameraRig* rig = CameraControlComponent.get()) {
        if (!rig->playerObj) rig->playerObj = gameObject();
        // The weapon object comes from the rig, so the rig must be resolved before the weapon set
        // and pivot are read from it.
        weaponObj = rig->weaponObj;
        if (!IronsightsComponent) IronsightsComponent = rig->GetComponent<character::Sights>();
    }
    if (eng::GameObject* w = weaponObj.get()) {
        PlayerWeaponsComponent = w->GetComponent<character::WeaponSet>();
        WeaponPivotComponent = w->GetComponent<character::WeaponPivot>();
    }
    // Last resort when the rig has no weapon object or that object carries no weapon set. Without
    // any set, CurrentWeapon returns null and blocking is off.
    if (!PlayerWeaponsComponent) PlayerWeaponsComponent = eng::World::Get().FindObjectOfType<character::WeaponSet>();
}

void FPSPlayer::Start() {
    // The HUD's colours follow the player's palette, now and whenever the options change.
    palette_ = Corventa::Accessibility::CurrentPalette();
    // Paired with the Remove in OnDestroy. OptionsChanged compares against palette_, which is why
    // the palette is read before subscribing.
    Corventa::GameOptions::changed.Add<&FPSPlayer::OptionsChanged>(this);
    // The player's choice of pain flash strength (0..1), kept with the other stored settings.
    painFlashScale = std::clamp(eng::StoredSettings::GetFloat("PainFlash", painFlashScale), 0.f, 1.f);
    // 1. Leave the prefab's root so the player, camera and effects stand on their own.
    if (removePrefabRoot) {
        if (eng::Transform* root = transform()->parent()) {
            // Works on a copy of the child list, because detaching a child changes the root's own
            // list. The children must be detached before the root is destroyed, or they would go
            // with it, this player included.
            std::vector<eng::Transform*> kids = root->children();
            for (eng::Transform* k : kids) k->SetParent(nullptr, true);
            eng::Destroy(root->gameObject());
        }
    }
    GameController* gc = GameController::Instance();
    // 2. Missions start counting; the HUD greets the player.
    if (gc)
        if (Corventa::IMissionReport* missions = gc->Missions()) missions->StartCounter();
    Corventa::LevelEvents::playerStarted.Raise();
    // 3.
    targetTransform.Position = transform()->position();
    targetTransform.Rotation = transform()->rotation();
    // 4-5.
    WireComponents();  // the camera rig carries the player's mini-map marker
    // 6. The pain overlay's own colour.
    if (eng::GameObject* pf = painFadeObj.get()) {
        pf->SetActive(true);
        painFade = pf->GetComponent<character::PainOverlay>();
        // PainColor is the base that ApplyDamage copies for each flash. The overlay component is
        // asked first and a plain image serves as the fallback.
        if (character::PainOverlay* po = painFade.get()) PainColor = po->ImageColor();
        else if (auto* img = pf->GetComponent<ui::Image>()) PainColor = img->color;
        pf->SetActive(false);
    }
    // 8. Sounds follow the sound player's volume; the first two sources are 2D.
    auto* snd = Corventa::Controller::RfpsSoundController::Instance();
    // Half volume when there is no sound controller.
    float vol = snd ? snd->soundVolume : 0.5f;
    aSources.clear();
    for (audio::AudioSource* s : gameObject()->GetComponents<audio::AudioSource>()) {
        s->volume = vol;
        aSources.emplace_back(s);
    }
    // The order of the audio sources on the object matters: the first plays pain, block and death
    // sounds, the second is kept for hit marks.
    if (aSources.size() > 0) otherfx = aSources[0];
    if (aSources.size() > 1) hitmarkfx = aSources[1];
    if (auto* s = otherfx.get()) s->spatialBlend = 0.f;
    if (auto* s = hitmarkfx.get()) s->spatialBlend = 0.f;
    // 9.
    eng::Time::setTimeScale(1.f);
    // 10. Player, enemy, pickup and effect layers that must not collide. Ragdolls meet only the
    // world: a limb against a living soldier's kinematic hit boxes or another body's limbs only
    // kept the ragdoll jittering awake in the solver, and moved nobody.
    static const int pairs[][2] = {{11, 12}, {12, 12}, {8, 2}, {8, 13}, {8, 12}, {8, 11}, {8, 10}, {13, 13}, {12, 13}};
    for (auto& p : pairs) phys::Physics::IgnoreLayerCollision(p[0], p[1], true);
    // 11. Fade in from black.
    if (eng::GameObject* lf = levelLoadFadeObj.get()) {
        lf->SetActive(true);
        levelLoadFade = lf->GetComponent<character::LevelFader>();
    }
    if (character::LevelFader* f = levelLoadFade.get()) f->FadeIn(eng::Color(0, 0, 0, 1), 1.5f);
    // 12.
    StartAiming();
    // 13. The value displays; a HUD that was not wired to the player lends its own by name.
    if (gc)
        if (eng::Component* hud = Corventa::AsComponent(gc->uiController)) {
            // Fills only empty slots, so an object assigned beforehand is kept and a name that the
            // HUD lacks leaves the slot empty.
            auto lend = [&](eng::Ref<eng::GameObject>& obj, const char* name) {
                if (obj) return;
                if (eng::Transform* t = hud->transform()->Find(name)) obj = t->gameObject();
            };
            lend(healthUiObj, "Health");
            lend(hungerUiObj, "Hunger");
            lend(thirstUiObj, "Thirst");
            if (!uiShield)
                if (eng::Transform* t = hud->transform()->Find("Shield")) uiShield = t->gameObject()->GetComponent<UIElement>();
        }
    // The components are read after the lending above, so both assigned and lent objects end up
    // with a display.
    if (eng::GameObject* o = healthUiObj.get()) uiHealth = o->GetComponent<UIElement>();
    if (eng::GameObject* o = hungerUiObj.get()) uiHunger = o->GetComponent<UIElement>();
    if (eng::GameObject* o = thirstUiObj.get()) uiThirst = o->GetComponent<UIElement>();
    if (UIElement* e = uiHealth.get()) {
        e->SetTextValue(hitPoints, maximumHitPoints);
        e->SetImageValue(hitPoints, maximumHitPoints);
        e->SetTextColor(BandColor(palette_, Role::Healthy));
        e->SetImageColor(BandColor(palette_, Role::Healthy));
        if (!showHealth) e->gameObject()->SetActive(false);
    }
    if (UIElement* e = uiHunger.get()) {
        e->SetTextValue(hungerPoints, maxHungerPoints);
        e->SetImageValue(hungerPoints, maxHungerPoints);
        if (!usePlayerHunger) e->gameObject()->SetActive(false);
    }
    if (UIElement* e = uiThirst.get()) {
        e->SetTextValue(thirstPoints, maxThirstPoints);
        e->SetImageValue(thirstPoints, maxThirstPoints);
        if (!usePlayerThirst) e->gameObject()->SetActive(false);
    }
    // Hidden until UseShield turns it on.
    if (UIElement* e = uiShield.get()) e->gameObject()->SetActive(false);
    if (eng::GameObject* ac = actionCamera.get()) ac->SetActive(false);
}

// ---------------------------------------------------------------------------------------------
// Per frame

void FPSPlayer::Update() {
    // Animators far from the view write their poses less often.
    eng::GameObject* cam = mainCamObj.get();
    anim::Animator::SetViewPoint(cam ? cam->transform()->position() : transform()->position());
    float now = Now();
    // Regeneration.
    if (regenerateHealth && !isDialog && !isDead && hitPoints < maxRegenHealth && now > timeLastDamaged + healthRegenDelay)
        HealPlayer(healthRegenRate * eng::Time::deltaTime(), false);

    // The needs wait for the fight: the briefing's reading time costs nothing.
    if (GameController::FightHeld()) {
        // Moves all four clocks along with the present while the fight is held. Otherwise the
        // whole waiting time would count as elapsed and the needs would jump at the first free
        // frame. Health regeneration above is not held back.
        lastHungerTime = lastThirstTime = lastStarveTime = lastThirstDmgTime = now;
        UpdateAiming();
        return;
    }

    // Hunger.
    if (usePlayerHunger) {
        // Shown again each frame because the branch below may have hidden it while hunger was
        // switched off.
        if (UIElement* e = uiHunger.get()) e->gameObject()->SetActive(true);
        // One point per interval; AddToNeed stamps lastHungerTime, which starts the next interval.
        if (now > lastHungerTime + hungerInterval) UpdateHunger(1.f);
        // The exact float comparison works because AddToNeed clamps to this very maximum, so a
        // value that reaches the top equals it.
        if (hungerPoints == maxHungerPoints && now > lastStarveTime + starveInterval && hitPoints > 0.f) {
            SetHungerAlert(true);
            // Counting starvation as damage makes regeneration wait out healthRegenDelay again.
            timeLastDamaged = lastStarveTime = now;
        }
    } else if (!hungerAlert) {
        // An alert switches the need off but still drains it on screen, so the display is hidden
        // only when no alert is running.
        if (UIElement* e = uiHunger.get()) e->gameObject()->SetActive(false);
    }

    // Thirst: grows with movement.
    if (usePlayerThirst) {
        if (UIElement* e = uiThirst.get()) e->gameObject()->SetActive(true);
        if (now > lastThirstTime + thirstInterval) {
            InputControl* in = InputComponent.get();
            // The amount comes from the input component. With none it adds 0, which still restarts
            // the interval.
            UpdateThirst(in ? in->getThristValue() : 0.f);
        }
        if (thirstPoints == maxThirstPoints && now > lastThirstDmgTime + thirstDmgInterval && hitPoints > 0.f) {
            SetThirstAlert(true);
            timeLastDamaged = lastThirstDmgTime = now;
        }
    } else if (!thirstAlert) {
        if (UIElement* e = uiThirst.get()) e->gameObject()->SetActive(false);
    }

    UpdateAiming();
}

void FPSPlayer::LateUpdate() { LateUpdateAiming(); }

// ---------------------------------------------------------------------------------------------
// The hooks into the aiming helpers (FPSPlayerAim, aiming_helpers.h)

void FPSPlayer::StartAiming() { aim.Start(*this); }
void FPSPlayer::UpdateAiming() { aim.Update(*this); }
void FPSPlayer::LateUpdateAiming() { aim.LateUpdate(*this); }
void FPSPlayer::UpdateHitTime() { aim.UpdateHitTime(*this); }
// Death ends bullet time at once; the easing brings the time scale back.
void FPSPlayer::StopBulletTime() { aim.bulletTimeActive = false; }

// ---------------------------------------------------------------------------------------------
// Damage

bool FPSPlayer::BlockTest(float damage, eng::Transform* attacker, bool isMeleeAttack, float* scaled) {
    character::Weapon* w = CurrentWeapon();
    if (!attacker || !w) return false;
    if (!(w->blockWhileZoomed && w->blockDefense > 0.f) || !zoomed) return false;
    if (!(!w->onlyBlockMelee || isMeleeAttack)) return false;
    if (!(Now() > w->lastShotTime + w->fireRate)) return false;
    eng::Vec3 toAttacker = attacker->position() - transform()->position();
    // An attacker at the player's own position gives a zero vector and so a dot product of 0,
    // instead of a division by zero.
    eng::Vec3 d = toAttacker.Magnitude() < 0.00001f ? eng::Vec3{} : toAttacker.Normalized();
    // Despite its name this is the cosine of the angle, not the angle: 1 is straight ahead and 0
    // is to the side. A blockCoverage of 0.5 therefore blocks attackers within 60 degrees of the
    // view direction.
    blockAngle = eng::Vec3::Dot(d, transform()->forward());
    if (blockAngle <= w->blockCoverage) return false;
    if (auto* fx = otherfx.get()) if (w->blockSound) fx->PlayOneShot(w->blockSound, 1.f);
    if (eng::GameObject* bp = blockParticles.get()) {
        eng::Transform* cam = mainCamObj ? mainCamObj->transform() : nullptr;
        character::CameraRig* rig = CameraControlComponent.get();
        if (cam) {
            // In third person the sparks start at the player's body, half a unit up. In first
            // person they start at the camera and are pushed out further by the rig's zoom and
            // current distance.
            eng::Vec3 pos = (rig && rig->thirdPerson)
                                ? transform()->position() + cam->forward() * blockParticlesPos + transform()->up() * 0.5f
                                : cam->position() + cam->forward() * (blockParticlesPos + (rig ? rig->zoomDistance + rig->currentDistance : 0.f));
            bp->transform()->setPosition(pos);
        }
        for (render::ParticleBurst* ps : bp->GetComponentsInChildren<render::ParticleBurst>(true))
            ps->Emit(eng::mathf::RoundToInt(ps->emissionRate));
    }
    // Read later in ApplyDamage to leave out the flash and the usual pain sound and to fix the
    // size of the camera kick. A blockDefense of 0.75 turns 40 damage into 10.
    blockState = true;
    *scaled = damage * (1.f - w->blockDefense);
    return true;
}

float PainFlashAlpha(float alpha, float damage, float maximumHitPoints, float scale) {
    float hard = maximumHitPoints > 0.f ? damage / (0.2f * maximumHitPoints) : 1.f;
    return alpha * std::clamp(hard, 0.25f, 1.f) * std::clamp(scale, 0.f, 1.f);
}

void FPSPlayer::ApplyDamage(float damage, eng::Transform* attacker, bool isMeleeAttack) {
    GameController* gc = GameController::Instance();
    // Leaves before timeLastDamaged is stamped, so a hit taken while shielded or paused does not
    // delay regeneration. The die dialog sets IsPaused, which also keeps further hits out while it
    // is open.
    if ((gc && gc->IsPaused) || isShield) return;
    // Less than 1 point counts as dead throughout this class, so a remainder such as 0.4 takes no
    // more hits. It is rounded down to 0 unless showHpUnderZero is set.
    if (hitPoints < 1.f) {
        if (!showHpUnderZero) hitPoints = 0.f;
        return;
    }
    // The same variable goes in by value and comes back through the pointer, so everything below
    // works with the damage left after blocking.
    BlockTest(damage, attacker, isMeleeAttack, &damage);
    timeLastDamaged = Now();
    if (!invulnerable) {
        // With 30 health, 29 damage leaves 1 and the player lives, while 29.5 would leave 0.5 and
        // opens the dialog. An invulnerable player skips this whole block but still gets the
        // flash, the sound and the kick.
        if (hitPoints - damage < 1.f) {
            // The displays read 0 while the die dialog is up (the health itself is kept for the
            // dialog's answer), and nothing regenerates them back to a number behind it.
            if (UIElement* e = uiHealth.get()) {
                e->SetTextValue(0.f, maximumHitPoints);
                e->SetImageValue(0.f, maximumHitPoints);
            }
            ShowDieDialog();
            // The reveal needs someone to look at, so deaths without an attacker skip it.
            if (attacker) ShowEnemy(transform(), attacker);
            return;
        }
        hitPoints -= damage;
    }
    ShowHealthValue(true);

    // Pain flash.
    if (!blockState) {
        painFadeColor = PainColor;
        painFadeColor.a = PainFlashAlpha(PainColor.a + eng::Random::value() * 0.1f, damage, maximumHitPoints,
                                         painFlashScale);
        if (eng::GameObject* pf = painFadeObj.get()) pf->SetActive(true);
        // A quick rise, then the overlay's fade: each hit reads as a hit, not a red screen.
        if (character::PainOverlay* po = painFade.get()) po->FadeIn(painFadeColor, 0.12f);
    }

    // Pain sound.
    character::Walker* walker = FPSWalkerComponent.get();
    // Holding the breath takes precedence and sounds even on a blocked hit. Otherwise the big cry
    // needs more than 30 damage or less than 40 health left, the hit already subtracted.
    if (walker && walker->holdingBreath) PlayPainSound(painDrown);
    else if (!blockState) PlayPainSound(damage > 30.f || hitPoints < 40.f ? painBig : painLittle);

    CameraKick(damage);

    if (character::Weapon* w = CurrentWeapon()) {
        // Has to come after the flash, sound and kick, which read blockState and zoomed. For
        // weapons whose zoom is the block stance, the hit either breaks the stance or keeps it and
        // clears the mark for the next hit.
        if (w->zoomIsBlock) {
            if (w->hitCancelBlock) zoomed = false;
            else blockState = false;
        }
    }
}

void FPSPlayer::PlayPainSound(audio::AudioClip* c) {
    float now = Now();
    audio::AudioSource* fx = otherfx.get();
    // gotHitTimer holds the earliest time for the next cry. A missing clip or source leaves it
    // alone, so the next hit can still sound.
    if (!(now > gotHitTimer) || !c || !fx) return;
    fx->PlayOneShot(c, 1.f);
    gotHitTimer = now + eng::Random::Range(0.5f, 0.75f);
}

// Turns the first-person camera a small part of the way towards a random target rotation. The size
// of the damage sets how far it turns, not which way.
void FPSPlayer::CameraKick(float damage) {
    character::CameraRig* rig = CameraControlComponent.get();
    if (!rig || rig->thirdPerson || !mainCamObj) return;
    auto draw = [] {
        int v = eng::Random::Range(-100, 101);
        // Pushes small draws out to 50 degrees, so a draw of 7 becomes 50 and one of -20 becomes
        // -50. Only an exact 0 leaves that axis without a kick.
        if (v >= 1 && v <= 49) v = 50;
        else if (v >= -50 && v <= -1) v = -50;
        return v;
    };
    int a = draw(), b = draw();
    eng::Transform* cam = mainCamObj->transform();
    eng::Vec3 e = cam->localEulerAngles();
    eng::Quat target = eng::Quat::Euler(e.x - float(a), e.y - float(b), e.z);
    // With painScreenKickAmt at 20, 10 damage gives 0.05, a twentieth of the way to the target;
    // aiming cuts that to about 0.017. The steps below run in order: a block replaces the result
    // with 0.025, and the clamp then caps heavy hits at 0.15.
    float factor = damage / (painScreenKickAmt * 10.f);
    character::Weapon* w = CurrentWeapon();
    if (zoomed && w && !w->zoomIsBlock) factor /= 3.f;
    if (blockState) factor = 0.025f;
    factor = eng::mathf::Clamp(factor, 0.f, 0.15f);
    cam->setLocalRotation(eng::Quat::Slerp(cam->localRotation(), target, factor));
}

void FPSPlayer::OptionsChanged(const Corventa::GameOptions& o) {
    // Taken before the early return, so a new flash strength applies even when the palette stays
    // the same.
    painFlashScale = o.painFlash;
    if (o.palette == palette_) return;
    palette_ = o.palette;
    aim.ApplyPalette(palette_);
    // Hunger and thirst take the new colours at their next change (a few seconds at most).
    ShowHealthValue(true);
}

// Without colour the display keeps the band colour it had, even if the new number belongs to
// another band.
void FPSPlayer::ShowHealthValue(bool colour) {
    UIElement* e = uiHealth.get();
    if (!e) return;
    e->SetTextValue(hitPoints, maximumHitPoints);
    e->SetImageValue(hitPoints, maximumHitPoints);
    if (colour) {
        eng::Color c = HealthColor(palette_, hitPoints);
        e->SetTextColor(c);
        e->SetImageColor(c);
    }
}

void FPSPlayer::HealPlayer(float healAmt, bool isHungryThirsty) {
    // The dead cannot be healed, which also keeps regeneration from reviving them.
    if (hitPoints < 1.f) return;
    // Caps rather than refuses: with a maximum of 100, healing 10 at 95 gives 100.
    if (hitPoints + healAmt > maximumHitPoints) {
        hitPoints = maximumHitPoints;
    } else if (healAmt >= 0.f || isHungryThirsty) {
        // A negative amount marked as hunger or thirst is taken off directly, without the shield,
        // pause and pain handling of ApplyDamage.
        hitPoints += healAmt;
    } else {
        // An unmarked negative amount is an ordinary hit: -15 becomes 15 damage. With no attacker
        // it cannot be blocked.
        ApplyDamage(std::fabs(healAmt), nullptr, false);
    }
    ShowHealthValue(true);
}

void FPSPlayer::UpdateHealth(float amount) {
    // With updateUpToMax set the amount is ignored and health is filled completely.
    if (updateUpToMax) hitPoints = maximumHitPoints;
    else hitPoints = std::min(hitPoints + amount, maximumHitPoints);
    ShowHealthValue(false);
}

void FPSPlayer::ShowNeed(UIElement* e, float value, float max, bool colour) {
    if (!e) return;
    e->SetTextValue(value, max);
    e->SetImageValue(value, max);
    if (colour) {
        eng::Color c = NeedColor(palette_, value);
        e->SetTextColor(c);
        e->SetImageColor(c);
    }
}

// Hunger and thirst are twins: the same rules on their own fields.
FPSPlayer::Need FPSPlayer::NeedOf(Corventa::Vital v) {
    if (v == Corventa::Vital::Hunger)
        return {hungerPoints, maxHungerPoints, lastHungerTime, hungerAlert, usePlayerHunger, hungerRun_, uiHunger.get(),
                "Hunger", "Take Food from inventory or wait for 60 sec to recover"};
    return {thirstPoints, maxThirstPoints, lastThirstTime, thirstAlert, usePlayerThirst, thirstRun_, uiThirst.get(),
            "Thirst", "Drink from inventory or wait for 60 sec to recover"};
}

void FPSPlayer::AddToNeed(Corventa::Vital v, float amount) {
    // Also leaves the time stamp alone, so nothing about the needs moves once the player is down.
    if (hitPoints < 1.f) return;
    Need n = NeedOf(v);
    // Both ends are clamped: with a maximum of 100, 97 plus 5 gives 100, and 3 minus 10 gives 0.
    n.points = std::max(std::min(n.points + amount, n.max), 0.f);
    ShowNeed(n.display, n.points, n.max, true);
    // Eating or drinking restarts the interval too, which puts off the next point of growth.
    n.lastTime = Now();
}

void FPSPlayer::UpdateHunger(float hungerAmt) { AddToNeed(Corventa::Vital::Hunger, hungerAmt); }
void FPSPlayer::UpdateThirst(float thirstAmt) { AddToNeed(Corventa::Vital::Thirst, thirstAmt); }

// ---------------------------------------------------------------------------------------------
// Alerts

void FPSPlayer::SetNeedAlert(Corventa::Vital v, bool isAlert) {
    Need n = NeedOf(v);
    n.alert = isAlert;
    n.use = !isAlert;
    if (InputControl* in = InputComponent.get()) {
        if (v == Corventa::Vital::Hunger) in->OnHungerAlert(isAlert);
        else in->OnThirstAlert(isAlert);
    }
    Corventa::LevelEvents::alert.Raise(v, isAlert);  // the HUD hides its controls
    IDialogService* d = IDialogService::Instance();
    if (!isAlert) {
        // Stops a recovery that is still running when the alert is ended from outside. The
        // routines clear their own handle before they call here, so they do not stop themselves.
        if (n.run) { StopRoutine(n.run); n.run = {}; }
        if (d)
            if (eng::GameObject* p = d->getActivePopup()) p->SetActive(false);
        return;
    }
    if (d) d->Show(n.title, nullptr, nullptr, n.instruction, nullptr, false);
    // A second alert for the same need replaces the running recovery, otherwise two routines would
    // drain it at double speed.
    if (n.run) StopRoutine(n.run);
    n.run = StartRoutine(v == Corventa::Vital::Hunger ? HungerRecovery() : ThirstRecovery());
}

void FPSPlayer::SetHungerAlert(bool isAlert) { SetNeedAlert(Corventa::Vital::Hunger, isAlert); }
void FPSPlayer::SetThirstAlert(bool isAlert) { SetNeedAlert(Corventa::Vital::Thirst, isAlert); }

eng::Routine FPSPlayer::HungerRecovery() {
    while (hungerPoints > 50.f && hungerAlert) {
        co_await eng::WaitSeconds(0.1f);
        // Checked again after the wait, because food taken in the meantime may already have
        // brought the points to 50 or below.
        if (!(hungerPoints > 50.f && hungerAlert)) break;
        // A tenth of a point per tenth of a second: from 100 down to 50 takes about 500 steps.
        hungerPoints -= 0.1f;
        ShowNeed(uiHunger.get(), hungerPoints, maxHungerPoints, false);
    }
    // Must be cleared before the alert ends, since SetNeedAlert would otherwise stop the very
    // routine that is calling it.
    hungerRun_ = {};
    SetHungerAlert(false);
}


eng::Routine FPSPlayer::ThirstRecovery() {
    while (thirstPoints > 50.f && thirstAlert) {
        // One step every two frames, so unlike hunger the speed of this recovery follows the frame
        // rate.
        thirstPoints -= thirstFastRecover;
        ShowNeed(uiThirst.get(), thirstPoints, maxThirstPoints, false);
        co_await eng::EndOfFrame{};
        co_await eng::EndOfFrame{};
    }
    // Same order as in HungerRecovery: first the handle, then the alert.
    thirstRun_ = {};
    SetThirstAlert(false);
}

// ---------------------------------------------------------------------------------------------
// Shield

void FPSPlayer::UseShield(float time) {
    if (isShield) {
        // The running countdown reads the total on each pass, so raising it extends the shield
        // without a restart. The time already spent is kept.
        shieldTotalTime += time;
        endTimeString = eng::fmt::MinutesSeconds(int(shieldTotalTime) % 3600);
        return;
    }
    // The total has to be set before the routine starts, as the countdown takes its length from
    // it.
    shieldTotalTime = time;
    isShield = true;
    if (UIElement* e = uiShield.get()) e->gameObject()->SetActive(true);
    if (shieldRun_) StopRoutine(shieldRun_);
    shieldRun_ = StartRoutine(ShieldCountdown());
}

eng::Routine FPSPlayer::ShieldCountdown() {
    // Counted in whole steps so that float drift cannot add or drop a step.
    int steps = 0;
    watchTime = 0.f;
    endTimeString = eng::fmt::MinutesSeconds(int(shieldTotalTime) % 3600);
    // The small margin absorbs float error when the last step lands just short of the total. With
    // an interval of 1 and a total of 3, it shows 1, 2 and 3, waits a second after each, and the
    // shield ends after three.
    while (watchTime < shieldTotalTime - 1e-4f) {
        ++steps;
        watchTime = float(steps) * shieldInterval;
        // Only the part within the hour is shown, so 3700 seconds appear as 100. The margin keeps
        // a value such as 2.99999 from being cut down to 2.
        startTimeString = eng::fmt::MinutesSeconds(int(watchTime + 1e-4f) % 3600);
        if (UIElement* e = uiShield.get()) {
            e->SetTextValue(startTimeString, endTimeString);
            e->SetImageValue(watchTime, shieldTotalTime);
        }
        co_await eng::WaitSeconds(shieldInterval);
    }
    isShield = false;
    if (UIElement* e = uiShield.get()) e->gameObject()->SetActive(false);
    shieldRun_ = {};
}

// ---------------------------------------------------------------------------------------------
// Death

void FPSPlayer::ShowDieDialog() {
    // Keeps the handlers from being added twice and the countdown from starting over; EndMission
    // clears the flag.
    if (isDialog) return;
    isDialog = true;
    GameController* gc = GameController::Instance();
    if (gc) gc->IsPaused = true;
    if (InputControl* in = InputComponent.get()) in->PlayerDie(true);
    // The player stands still while the dialog is up (no revive is wired behind "Wath Video").
    if (character::Walker* w = FPSWalkerComponent.get()) {
        w->inputX = w->inputY = 0.f;
        w->canMove = false;
    }
    if (ICountdown* c = Countdown()) {
        // The handler is attached before the timer starts, and the flag tells EndMission and
        // OnDestroy that it has to come off again.
        c->Ended().Add<&FPSPlayer::TimeEnds>(this);
        subscribedTimer_ = true;
        c->StartTimer(10.f);
    }
    if (IDialogService* d = IDialogService::Instance()) {
        // Keeps the addresses of the events for UnsubscribeDialog, which runs later and does not
        // ask the service again.
        dialogNo_ = &d->No();
        dialogYes_ = &d->Yes();
        dialogNo_->Add<&FPSPlayer::EndMission>(this);
        dialogYes_->Add<&FPSPlayer::WatchVideo>(this);
        subscribedDialog_ = true;
        d->Show("Player Died", "Wath Video", "End",
                "Player Health is End ..Watch Video To Fill Health and Continue this Mission... Hits: Pick Health "
                "and Use before die..!",
                nullptr, true, this);
    }
}

void FPSPlayer::WatchVideo() {
    // The rewarded-video offer: no reward is wired yet, so the countdown still ends the level.
    eng::Log::Info("Watch Video offered");
}

void FPSPlayer::TimeEnds() {
    if (ICountdown* c = Countdown()) {
        c->Ended().Remove<&FPSPlayer::TimeEnds>(this);
        c->StopTimer();
    }
    // Cleared before EndMission, which then skips its own removal and stop of the countdown.
    subscribedTimer_ = false;
    if (IDialogService* d = IDialogService::Instance())
        if (eng::GameObject* p = d->getActivePopup()) p->SetActive(false);
    EndMission();
}

void FPSPlayer::EndMission() {
    // "End" pressed before the countdown ran out: the countdown must not end the level again.
    if (subscribedTimer_) {
        if (ICountdown* c = Countdown()) {
            c->Ended().Remove<&FPSPlayer::TimeEnds>(this);
            c->StopTimer();
        }
        subscribedTimer_ = false;
    }
    // Both ways of ending meet here, the button and the countdown. Health stays at its old value
    // until now, so it is set to 0 and the display redrawn from it.
    Die();
    hitPoints = 0.f;
    ShowHealthValue(true);
    isDialog = false;
    UnsubscribeDialog();
}

void FPSPlayer::Die() {
    // Keeps Update from regenerating health once isDialog is cleared.
    isDead = true;
    StopBulletTime();
    character::Walker* w = FPSWalkerComponent.get();
    // The drowning clip is chosen by the walker's state at this moment; without a walker the
    // ordinary clip plays.
    audio::AudioClip* c = (w && w->drowning) ? dieDrown : die;
    if (auto* fx = otherfx.get())
        if (c) fx->PlayOneShot(c, 1.f);
    if (w) w->StopMoving();
    eng::Log::Info("<color=red> Player Died </color");
    if (GameController* gc = GameController::Instance()) gc->OnGameFailed();
}

void FPSPlayer::ShowEnemy(eng::Transform* startTransform, eng::Transform* endTransfrom) {
    eng::GameObject* cam = actionCamera.get();
    if (!cam || !startTransform || !endTransfrom) return;
    cam->transform()->setPosition(startTransform->position());
    cam->transform()->LookAt(endTransfrom->position());
    // A point three units behind the target, fixed now, so the camera's goal does not follow if
    // the target moves.
    endPos = endTransfrom->position() - endTransfrom->forward() * 3.f;
    // A newer reveal takes over, so two routines never move the same camera.
    if (revealRun_) StopRoutine(revealRun_);
    revealRun_ = StartRoutine(EnemyReveal(endTransfrom));
}

eng::Routine FPSPlayer::EnemyReveal(eng::Transform*) {
    co_await eng::WaitSeconds(3.f);
    eng::GameObject* cam = actionCamera.get();
    if (!cam) co_return;
    cam->SetActive(true);
    // The flight starts where the player is after the wait, while the camera keeps the direction
    // that ShowEnemy gave it.
    startPos = transform()->position();
    tempTime = 0.f;
    isEnemyZoom = true;
    while (isEnemyZoom) {
        tempTime += eng::Time::deltaTime();
        // The clamp lets the fraction reach exactly 1, which puts the camera on endPos and ends
        // the loop. An actionSpeed of 0.5 makes the flight last two seconds.
        float t = eng::mathf::Clamp(tempTime * actionSpeed, 0.f, 1.f);
        cam->transform()->setPosition(eng::Vec3::Lerp(startPos, endPos, t));
        if ((cam->transform()->position() - endPos).SqrMagnitude() < 1e-10f) isEnemyZoom = false;
        else co_await eng::NextFrame{};
    }
    co_await eng::WaitSeconds(2.f);
    eng::Log::Info("camera Lerp Done");
    // Fetched again after the pause, since the camera object may have gone in the meantime.
    if (eng::GameObject* c = actionCamera.get()) c->SetActive(false);
    revealRun_ = {};
}

void FPSPlayer::RestartMap() {
    eng::Time::setTimeScale(1.f);
    // The fader carries out the reload, so without one only the time scale, the restarting flag,
    // the movement and the shooting are affected.
    if (character::LevelFader* f = levelLoadFade.get()) {
        f->StopFades();
        f->FadeOutAndReload(eng::Color(0, 0, 0, 1), 1.2f);
    }
    restarting = true;
    if (character::Walker* w = FPSWalkerComponent.get()) w->StopMoving();
    if (character::Weapon* wpn = CurrentWeapon()) wpn->StopShooting();
}
