#pragma once
// The player's per-frame aiming helpers for the HUD crosshair, and bullet time: whether the
// player is zoomed, whether and how opaque the crosshair shows, where it sits, when the hit
// marker flashes, which reticle shows for what the player looks at, and the easing of the game's
// time scale into and out of bullet time.
//
// FPSPlayer owns one FPSPlayerAim (its `aim` member) and calls Start from its start, Update from
// its Update, LateUpdate from its LateUpdate and UpdateHitTime when a weapon reports a hit. The
// state the character package reads (zoomed, canBackstab, blockState, hitTime) stays on the
// player's character::AimState. The step functions take plain inputs so they can be checked
// without a player. Times are seconds of the scaled game clock unless said otherwise.
#include <boost/describe.hpp>

#include "core/game_options.h"
#include "platform/audio/audio.h"
#include "platform/character/camera_rig.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace Corventa { class IPickupTarget; }
namespace character { class WeaponSet; }

class FPSPlayer;

class FPSPlayerAim {
public:
    // ---- zoom ----
    float zoomStart = -2.f, zoomEnd = 0.f;  // game clock of the last zoom press and release
    bool zoomStartState = false, zoomEndState = false;
    float zoomDelay = 0.4f;                 // press length that separates a tap from a hold
    bool zoomBtnState = true;               // zoom was left and zoomStopTime taken
    float zoomStopTime = 0.f;               // game clock when zoom was last left
    bool dzAiming = false;
    // ---- crosshair ----
    bool crosshairEnabled = true;
    bool crosshairVisibleState = true;
    bool crosshairTextureState = false;     // showing a pickup reticle
    bool useSwapReticle = true;
    ui::Sprite* aimingReticle = nullptr;
    ui::Sprite* hitmarkerReticle = nullptr;
    ui::Sprite* pickupReticle = nullptr;
    ui::Sprite* swapReticle = nullptr;
    ui::Sprite* noPickupReticle = nullptr;
    ui::Sprite* pickupTex = nullptr;
    eng::Color pickupReticleColor{1, 1, 1, 1}, reticleColor{1, 1, 1, 1}, hitmarkerColor{1, 1, 1, 1};
    eng::Color initialReticleColor{1, 1, 1, 1};
    // HUD objects of the crosshair and the hit marker; when unset, the objects named "Crosshair"
    // and "HitMarker" are used.
    eng::Ref<eng::GameObject> crosshairUiObj, hitmarkerUiObj;
    eng::Ref<ui::Image> crosshairUiImage, hitmarkerUiImage;
    eng::Ref<ui::RectTransform> crosshairUiRect, hitmarkerUiRect;
    eng::Vec3 camCrosshairPos{0.5f, 0.5f, 0.f};  // viewport coordinates, y down
    bool raycastCrosshair = false;
    int rayMask = ~(1 << 2);
    float reachDistance = 2.1f;              // metres
    bool hitMarkerState = false;
    audio::AudioClip* hitMarker = nullptr;
    // ---- bullet time ----
    bool allowBulletTime = true;
    bool bulletTimeActive = false;
    float bulletTimeSpeed = 0.35f;
    float sloMoMoveSpeed = 2.f;
    float initialFixedTime = 0.02f;          // physics step at time scale 1
    bool bullettimefxstate = false;          // the enter sound has played
    audio::AudioClip* enterBulletTimeFx = nullptr;
    audio::AudioClip* exitBulletTimeFx = nullptr;

    BOOST_DESCRIBE_CLASS(FPSPlayerAim, (),
                         (zoomStart, zoomEnd, zoomStartState, zoomEndState, zoomDelay, zoomBtnState, zoomStopTime,
                          dzAiming, crosshairEnabled, crosshairVisibleState, crosshairTextureState, useSwapReticle,
                          aimingReticle, hitmarkerReticle, pickupReticle, swapReticle, noPickupReticle,
                          pickupReticleColor, reticleColor, hitmarkerColor, crosshairUiObj, hitmarkerUiObj,
                          camCrosshairPos, raycastCrosshair, rayMask, reachDistance, hitMarkerState, hitMarker,
                          allowBulletTime, bulletTimeActive, bulletTimeSpeed, sloMoMoveSpeed, enterBulletTimeFx,
                          exitBulletTimeFx),
                         (), ())

    // ---- called by the player ----
    void Start(FPSPlayer& p);
    void Update(FPSPlayer& p);
    void LateUpdate(FPSPlayer& p);
    // A weapon reports a hit: the marker re-arms.
    void UpdateHitTime(FPSPlayer& p);
    // true: the aiming reticle in reticleColor; false: pickupTex in pickupReticleColor.
    void UpdateReticle(bool reticleType);
    // The pickup reticle for what the reach ray met: a pickup's own reticle; for weapons the
    // player has none of, the swap reticle when every weapon slot is taken (and useSwapReticle);
    // noPickupReticle for a pickup with nothing left to take.
    // A missing sprite falls back to pickupReticle. `pickup` may be null (an object tagged "Usable").
    ui::Sprite* ChooseReticle(const Corventa::IPickupTarget* pickup, const character::WeaponSet* set) const;
    void UpdateHitmarker(FPSPlayer& p);
    // The reticle and hit marker in `palette`'s colours (Standard: as authored, taken at Start);
    // the crosshair image changes at once unless it shows a pickup reticle (its own colour).
    void ApplyPalette(Corventa::ColourPalette palette);
    // Bullet time for `duration` seconds (checked every 0.1 s); nothing when already on. The
    // routine runs on the player.
    void ActivateBulletTime(FPSPlayer& p, float duration);
    eng::Routine BulletTimeFor(float duration);

    // ---- steps on plain inputs ----
    // The time scale after one frame of the easing (step 3 x the scaled frame time), and whether
    // the enter/exit sound should play this frame. A time scale of 0 is left alone when off.
    struct BulletStep {
        float timeScale = 1.f;
        bool playEnter = false, playExit = false;
    };
    BulletStep StepBulletTime(float timeScale, float scaledDt);

    struct ZoomInputs {
        float now = 0.f;
        float timeScale = 1.f;
        character::ZoomMode mode = character::ZoomMode::Both;
        bool zoomHeld = false;       // the input record's zoomHold
        bool weaponCanZoom = true;
        bool sightsReloading = false;
        bool proneMove = false;
        bool hideWeapon = false;
    };
    // Updates the zoom fields and `zoomed`/`blockState` (the player's) for one frame.
    void StepZoom(const ZoomInputs& in, bool& zoomed, bool& blockState);

    // Whether a hit marker shows `sinceHit` seconds after a hit: within 0.3 s.
    static bool HitMarkerWindow(float now, float hitTime) { return now - hitTime <= 0.3f; }

private:
    void ApplyCrosshairColour(float alpha);
    eng::Color authoredReticleColor_{1, 1, 1, 1}, authoredHitmarkerColor_{1, 1, 1, 1};
    void FindHudObjects();
    eng::RoutineHandle bulletRun_;
    bool exitFxDone_ = true;
    bool proneStopTaken_ = false;
};
