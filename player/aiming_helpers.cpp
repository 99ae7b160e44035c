/*
 * Drives the crosshair, hit marker, zoom state and time scale from the player's components. Start
 * must run first: it finds the HUD widgets and records the authored colours and physics step that
 * later calls build on. Update then eases time, steps the zoom, and casts a short ray to pick the
 * reticle; LateUpdate places both widgets on the aim point. The zoom step records when zoom ended,
 * which the crosshair test in the same Update reads, so their order matters. The widgets may be
 * missing, in which case the state flags still advance.
 */
#include "player/aiming_helpers.h"

#include <cmath>

#include "core/accessibility.h"
#include "core/backstab.h"
#include "core/colour_palette.h"
#include "core/pickup_target.h"
#include "platform/character/camera_rig.h"
#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/ui/rect_transform.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"

namespace {
// Searches depth first and tests an object before its children, so with duplicate names the first
// one met wins.
eng::GameObject* FindByName(eng::Transform* t, std::string_view name) {
    if (t->gameObject()->name == name) return t->gameObject();
    for (eng::Transform* c : t->children())
        if (eng::GameObject* g = FindByName(c, name)) return g;
    return nullptr;
}
eng::GameObject* FindAnywhere(std::string_view name) {
    if (!eng::World::Exists()) return nullptr;
    for (eng::GameObject* r : eng::World::Get().roots())
        if (eng::GameObject* g = FindByName(r->transform(), name)) return g;
    return nullptr;
}
eng::Color WithAlpha(eng::Color c, float a) { return {c.r, c.g, c.b, a}; }
}  // namespace

// ---- start ----

void FPSPlayerAim::FindHudObjects() {
    // An object that is already assigned is kept; the search by name only fills a gap.
    if (!crosshairUiObj) crosshairUiObj = FindAnywhere("Crosshair");
    if (!hitmarkerUiObj) hitmarkerUiObj = FindAnywhere("HitMarker");
    if (eng::GameObject* c = crosshairUiObj.get()) {
        crosshairUiImage = c->GetComponent<ui::Image>();
        crosshairUiRect = ui::RectOf(c);
    }
    if (eng::GameObject* h = hitmarkerUiObj.get()) {
        hitmarkerUiImage = h->GetComponent<ui::Image>();
        hitmarkerUiRect = ui::RectOf(h);
    }
}

void FPSPlayerAim::Start(FPSPlayer& p) {
    FindHudObjects();
    ui::Image* cross = crosshairUiImage.get();
    ui::Image* marker = hitmarkerUiImage.get();
    if (cross && aimingReticle) cross->sprite = aimingReticle;
    if (marker) {
        if (hitmarkerReticle) marker->sprite = hitmarkerReticle;
        marker->setEnabled(false);
    }
    pickupReticleColor.a = 0.95f;
    if (cross) initialReticleColor = cross->color;
    // The authored colours must be saved before ApplyPalette overwrites the working ones. Later
    // palette changes then start from these and not from an already converted colour.
    authoredReticleColor_ = reticleColor;
    authoredHitmarkerColor_ = hitmarkerColor;
    ApplyPalette(Corventa::Accessibility::CurrentPalette());
    if (crosshairEnabled) {
        // ApplyPalette keeps the alpha it finds, so the image's own alpha, read above, is put in
        // afterwards. Without an image it stays at the default of 1.
        reticleColor.a = initialReticleColor.a;
        if (marker) marker->color = hitmarkerColor;
    } else {
        reticleColor.a = 0.f;
        if (cross) cross->color = reticleColor;
        if (marker) marker->color = reticleColor;
    }
    // Update multiplies this base by the time scale, so it has to be taken before bullet time
    // alters the physics step.
    initialFixedTime = eng::Time::fixedDeltaTime();
}

// ---- bullet time ----

FPSPlayerAim::BulletStep FPSPlayerAim::StepBulletTime(float timeScale, float scaledDt) {
    BulletStep s;
    s.timeScale = timeScale;
    // Scaled time makes the easing slow down along with the game: a 1/60 s real frame moves the
    // scale by 0.05 at full speed but by 0.0175 at 0.35. A frame time of 0 moves nothing, so a
    // paused game stays paused even during bullet time.
    float step = 3.f * scaledDt;
    if (bulletTimeActive) {
        if (!bullettimefxstate) {
            bullettimefxstate = true;
            s.playEnter = true;
        }
        // Entering arms the exit sound. The flag starts out true, so no exit sound plays before
        // the first bullet time.
        exitFxDone_ = false;
        s.timeScale = eng::mathf::MoveTowards(timeScale, bulletTimeSpeed, step);
        return s;
    }
    if (!exitFxDone_) {
        exitFxDone_ = true;
        bullettimefxstate = false;
        s.playExit = true;
    }
    // A stopped clock (the pause and end panels) is theirs to restore.
    if (timeScale > 0.f) {
        // Within 0.05 of normal speed the scale snaps, so 0.96 becomes exactly 1; further away it
        // eases by one step.
        if (std::fabs(timeScale - 1.f) > 0.05f) s.timeScale = eng::mathf::MoveTowards(timeScale, 1.f, step);
        else s.timeScale = 1.f;
    }
    return s;
}

void FPSPlayerAim::ActivateBulletTime(FPSPlayer& p, float duration) {
    // A call during bullet time is dropped and does not extend the running one.
    if (bulletTimeActive) return;
    bulletRun_ = p.StartRoutine(BulletTimeFor(duration));
}

eng::Routine FPSPlayerAim::BulletTimeFor(float duration) {
    // The routine can also be started directly, so it repeats the test; otherwise the first of two
    // runs to finish would end both.
    if (bulletTimeActive) co_return;
    bulletTimeActive = true;
    // The duration counts scaled seconds: at a scale of 0.35, a duration of 3.5 lasts about ten
    // real seconds.
    float start = eng::Time::time();
    while (eng::Time::time() - start < duration) co_await eng::WaitSeconds(0.1f);
    bulletTimeActive = false;
}

// ---- zoom ----

void FPSPlayerAim::StepZoom(const ZoomInputs& in, bool& zoomed, bool& blockState) {
    // A press flips zoomed at once, and a release ends the zoom if the press lasted longer than
    // zoomDelay. Hold therefore ends it on release, Toggle in practice leaves it until the next
    // press, and Both keeps it after a 0.2 s tap but ends it after a 0.6 s hold.
    switch (in.mode) {
        case character::ZoomMode::Hold: zoomDelay = 0.f; break;
        case character::ZoomMode::Toggle: zoomDelay = 999.f; break;
        case character::ZoomMode::Both: zoomDelay = 0.4f; break;
    }
    // While blockState is set a held button does not zoom; letting go clears it, so the player has
    // to press again.
    if (!in.zoomHeld) blockState = false;
    // The press is timed on the scaled clock, so the limit shrinks with it: at 0.35 the 0.4 s
    // becomes 0.14 scaled seconds, still 0.4 s for the player's finger.
    float delay = zoomDelay * in.timeScale;
    // A reload, prone movement or a hidden weapon counts as a release even with the button down.
    // When it ends and the button is still held, that counts as a new press, so in Hold mode the
    // zoom comes back after a reload.
    if (in.zoomHeld && in.weaponCanZoom && !blockState && !in.sightsReloading && !in.proneMove && !in.hideWeapon) {
        if (!zoomStartState) {
            zoomStart = in.now;
            zoomStartState = true;
            zoomEndState = false;
            if (zoomEnd - in.now < delay) zoomed = !zoomed;
        }
    } else if (!zoomEndState) {
        zoomEnd = in.now;
        zoomEndState = true;
        zoomStartState = false;
        if (zoomEnd - zoomStart > delay) zoomed = false;
    }
    if (in.proneMove) {
        zoomed = false;
        zoomEndState = true;
        // The stop time is taken once per spell of prone movement; taking it each frame would keep
        // restarting the crosshair's delay.
        if (!proneStopTaken_) {
            proneStopTaken_ = true;
            zoomStopTime = in.now;
        }
    } else {
        proneStopTaken_ = false;
        if (zoomed) {
            // Rearms the branch below, which records the end of this zoom once.
            zoomBtnState = false;
        } else if (!zoomBtnState) {
            zoomStopTime = in.now;
            zoomBtnState = true;
        }
    }
}

// ---- hit marker and reticles ----

void FPSPlayerAim::UpdateHitTime(FPSPlayer& p) {
    p.hitTime = eng::Time::time();
    // Clearing the flag lets a second hit inside the 0.3 s window play the sound again.
    hitMarkerState = false;
}

// The state flag is set even without an image, because Update uses it to decide when to switch
// back from a pickup reticle.
void FPSPlayerAim::UpdateReticle(bool reticleType) {
    ui::Image* cross = crosshairUiImage.get();
    if (reticleType) {
        if (cross) {
            if (aimingReticle) cross->sprite = aimingReticle;
            cross->color = reticleColor;
        }
        crosshairTextureState = false;
    } else {
        if (cross) {
            if (pickupTex) cross->sprite = pickupTex;
            cross->color = pickupReticleColor;
        }
        crosshairTextureState = true;
    }
}

void FPSPlayerAim::UpdateHitmarker(FPSPlayer& p) {
    ui::Image* marker = hitmarkerUiImage.get();
    float now = eng::Time::time();
    if (!HitMarkerWindow(now, p.hitTime)) {
        if (marker) marker->setEnabled(false);
        hitMarkerState = false;
        return;
    }
    if (hitMarkerState) return;
    character::Weapon* w = p.CurrentWeapon();
    // Returns without setting hitMarkerState, so the test repeats each frame and the marker can
    // still appear if the condition ends inside the window.
    if (w && (w->meleeSwingDelay > 0.f || w->meleeActive)) return;
    if (marker) marker->setEnabled(true);
    if (audio::AudioSource* s = p.hitmarkfx.get())
        if (hitMarker) s->PlayOneShot(hitMarker, 1.f);
    hitMarkerState = true;
}

void FPSPlayerAim::ApplyPalette(Corventa::ColourPalette palette) {
    using Corventa::Palette::Role;
    // Alpha carries visibility (Start sets it to 0 for a disabled crosshair), so a palette change
    // must not replace it.
    float a = reticleColor.a;
    reticleColor = Corventa::Palette::Colour(palette, Role::Reticle, authoredReticleColor_);
    reticleColor.a = a;
    a = hitmarkerColor.a;
    hitmarkerColor = Corventa::Palette::Colour(palette, Role::HitMarker, authoredHitmarkerColor_);
    hitmarkerColor.a = a;
    ui::Image* cross = crosshairUiImage.get();
    if (cross && !crosshairTextureState) cross->color = WithAlpha(reticleColor, cross->color.a);
    if (ui::Image* m = hitmarkerUiImage.get()) m->color = WithAlpha(hitmarkerColor, m->color.a);
}

void FPSPlayerAim::ApplyCrosshairColour(float alpha) {
    ui::Image* cross = crosshairUiImage.get();
    // A pickup reticle keeps its own colour.
    if (cross && !crosshairTextureState) cross->color = WithAlpha(reticleColor, alpha);
}

// ---- per frame ----

void FPSPlayerAim::Update(FPSPlayer& p) {
    float now = eng::Time::time();
    character::Walker* walker = p.FPSWalkerComponent.get();
    character::WeaponSet* set = p.PlayerWeaponsComponent.get();
    character::CameraRig* rig = p.CameraControlComponent.get();
    character::Sights* sights = p.IronsightsComponent.get();
    character::WeaponPivot* pivot = p.WeaponPivotComponent.get();
    character::Weapon* w = p.CurrentWeapon();
    InputControl* in = p.InputComponent.get();
    bool tps = rig && rig->thirdPerson;
    bool reloading = sights && sights->reloading;

    // Bullet time.
    if (allowBulletTime) {
        float ts = eng::Time::timeScale();
        for (audio::AudioSource* s : {p.otherfx.get(), p.hitmarkfx.get()})
            if (s) s->pitch = ts;
        // Scaling the step keeps the number of physics steps per real second steady: 0.02 at a
        // scale of 0.35 gives 0.007. A stopped clock is skipped, as it would give a step of 0.
        if (ts > 0.f && !p.restarting) eng::Time::setFixedDeltaTime(initialFixedTime * ts);
        BulletStep step = StepBulletTime(ts, eng::Time::deltaTime());
        if (step.playEnter)
            if (audio::AudioSource* s = p.otherfx.get()) if (enterBulletTimeFx) s->PlayOneShot(enterBulletTimeFx, 1.f);
        if (step.playExit) {
            if (audio::AudioSource* s = p.otherfx.get()) if (exitBulletTimeFx) s->PlayOneShot(exitBulletTimeFx, 1.f);
            if (walker) walker->speedMult = 1.f;
        }
        // Written only on a change. The physics step above used the old scale, so it follows one
        // frame later.
        if (step.timeScale != ts) eng::Time::setTimeScale(step.timeScale);
    }

    // Zoom.
    ZoomInputs zi;
    zi.now = now;
    // Read again because the bullet time block may just have changed it.
    zi.timeScale = eng::Time::timeScale();
    zi.mode = sights ? sights->zoomMode : character::ZoomMode::Both;
    zi.zoomHeld = in && in->zoomHold;
    zi.weaponCanZoom = w && w->canZoom;
    zi.sightsReloading = reloading;
    zi.proneMove = walker && walker->proneMove;
    zi.hideWeapon = walker && walker->hideWeapon;
    StepZoom(zi, p.zoomed, p.blockState);

    UpdateHitmarker(p);

    ui::Image* cross = crosshairUiImage.get();
    if (w && cross) {
        // Visibility.
        bool wholeMagazine = w->bulletsPerMag == w->bulletsPerReload;
        // Third person overrides the reload and zoom tests, but the magazine test and the 0.2 s
        // wait after zooming on the next line still apply to it.
        bool show = (!reloading && (!p.zoomed || (dzAiming && !w->zoomIsBlock) || w->showZoomedCrosshair)) || tps;
        show = show && (wholeMagazine || w->lastReloadFinished) && now - zoomStopTime > 0.2f;
        if (show) {
            cross->setEnabled(true);
            crosshairVisibleState = true;
        } else if (!w->unarmed && (w->meleeSwingDelay <= 0.f || w->zoomIsBlock)) {
            // Bare hands, and a weapon with a swing delay whose zoom is not a block, do not get
            // here: their image stays as it was.
            cross->setEnabled(false);
            crosshairVisibleState = false;
        }
        // Opacity.
        float alpha = 0.f;
        // Opacity is separate from visibility: a disabled crosshair may have its image enabled but
        // is drawn with alpha 0.
        if (crosshairEnabled && w->showAimingCrosshair) {
            if (pivot && pivot->deadzoneZooming) {
                if (tps) alpha = initialReticleColor.a;
                else if (p.zoomed) alpha = 1.f;
                else if (pivot->swayLeadingMode) alpha = initialReticleColor.a;
                else alpha = 0.f;
            } else if (pivot && pivot->deadzoneLooking) {
                alpha = 1.f;
            } else {
                alpha = initialReticleColor.a;
            }
        }
        ApplyCrosshairColour(alpha);
    }

    // Reach test: pickup reticle (no NPCs of the package can be backstabbed).
    bool busy = reloading || (w && !w->lastReloadFinished) || (set && set->switching) ||
                (walker && (walker->holdingObject || walker->sprintActive ||
                            now - walker->lastSprintTime < walker->sprintStopDelay));
    // Cleared before the early returns below, so that a busy player or a missed ray does not leave
    // an old value standing.
    p.canBackstab = false;
    eng::GameObject* camObj = p.mainCamObj.get();
    if (busy || !camObj) {
        if (crosshairTextureState) UpdateReticle(true);
        return;
    }
    eng::Transform* cam = camObj->transform();
    // First person: along the weapon's look direction; third person: the camera's forward from
    // in front of the player.
    eng::Vec3 dir = !tps && rig ? rig->AimDirection() : cam->forward();
    eng::Vec3 origin = cam->position();
    // Starts the ray beyond the player's body: with zoomDistance 1 and currentDistance 2 it begins
    // 3.5 in front of the camera.
    if (tps && rig) origin = origin + dir * (rig->zoomDistance + rig->currentDistance + 0.5f);
    float reach = reachDistance + (walker ? walker->heightModifier : 0.f);
    phys::RaycastHit hit;
    if (!phys::Physics::Raycast(origin, dir, &hit, reach, rayMask)) {
        if (crosshairTextureState) UpdateReticle(true);
        return;
    }
    eng::GameObject* go = hit.gameObject();
    if (go && w && w->isMelee())
        if (auto* target = go->GetComponentInParent<Corventa::IBackstabTarget>())
            p.canBackstab = target->CanBeBackstabbed(p.transform()->position());
    // A pickup is also found on a parent of the object hit, while the "Usable" tag counts only on
    // that object itself.
    auto* pickup = go ? go->GetComponentInParent<Corventa::IPickupTarget>() : nullptr;
    if (pickup || (go && go->CompareTag("Usable"))) {
        // Chosen first, because UpdateReticle(false) draws whatever pickupTex holds.
        pickupTex = ChooseReticle(pickup, set);
        UpdateReticle(false);
    } else if (crosshairTextureState) {
        UpdateReticle(true);
    }
}

ui::Sprite* FPSPlayerAim::ChooseReticle(const Corventa::IPickupTarget* pickup,
                                        const character::WeaponSet* set) const {
    ui::Sprite* chosen = pickup ? pickup->OwnReticle() : nullptr;
    if (pickup) {
        if (pickup->OffersUnownedWeapon()) {
            // Without a weapon set the slots never count as full. With one, a single weapon that
            // is neither owned nor the unarmed entry makes this false.
            bool full = set != nullptr;
            if (set)
                for (character::Weapon* w : set->Weapons()) full = full && (w->haveWeapon || w->unarmed);
            if (full && useSwapReticle) chosen = swapReticle;
        }
        // Nothing left to take (its last pick is playing out).
        if (pickup->NothingLeft()) chosen = noPickupReticle;
    }
    // A null swap or empty reticle also ends up here, so it falls back to pickupReticle and not to
    // the pickup's own.
    return chosen ? chosen : pickupReticle;
}

void FPSPlayerAim::LateUpdate(FPSPlayer& p) {
    // The centre of the view is the default, used whenever the crosshair does not follow the ray.
    eng::Vec2 pos{0.5f, 0.5f};  // viewport, y down
    character::Weapon* w = p.CurrentWeapon();
    SmoothMouseLook* look = p.MouseLookComponent.get();
    eng::GameObject* camObj = p.mainCamObj.get();
    render::Camera* cam = camObj ? camObj->GetComponent<render::Camera>() : nullptr;
    if (((look && look->dzAiming) || raycastCrosshair) && w && !w->unarmed && cam) {
        eng::Transform* ct = cam->transform();
        phys::RaycastHit hit;
        eng::Vec3 vp;
        if (phys::Physics::Raycast(ct->position(), ct->forward(), &hit, 100.f, rayMask)) {
            vp = cam->WorldToViewportPoint(hit.point);
        } else {
            eng::Transform* pivot = p.WeaponPivotComponent ? p.WeaponPivotComponent->transform() : ct;
            // With nothing hit within 100, a point 200 along the weapon pivot's forward stands in,
            // so the crosshair follows the weapon's direction.
            vp = cam->WorldToViewportPoint(ct->position() + pivot->forward() * 200.f);
        }
        pos = {vp.x, vp.y};
    }
    camCrosshairPos = {pos.x, pos.y, 0.f};
    // Viewport y runs down; widget anchors run up.
    eng::Vec2 anchor{pos.x, 1.f - pos.y};
    for (ui::RectTransform* rt : {crosshairUiRect.get(), hitmarkerUiRect.get()}) {
        if (!rt) continue;
        // Equal anchors with no offset put the widget's pivot on the point itself: a viewport
        // point of (0.5, 0.3) gives an anchor of (0.5, 0.7).
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = {0.f, 0.f};
    }
    // Fixes the marker's alpha at 0.7 each frame, replacing the one set by Start or kept by
    // ApplyPalette.
    if (ui::Image* m = hitmarkerUiImage.get()) m->color = WithAlpha(hitmarkerColor, 0.7f);
}
