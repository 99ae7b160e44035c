#pragma once
// The player's vitals: health, hunger, thirst and the shield; damage, healing, the survival
// alerts and the death sequence (die dialog with its 10 s countdown, enemy-reveal camera, the
// failed level reported to the hub). On start it wires the player to the character package and
// the HUD. Times are seconds of the scaled game clock.
//
// The per-frame aiming helpers and bullet time are the `aim` member (FPSPlayerAim), driven from
// the player's start, Update and LateUpdate.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "core/game_options.h"
#include "core/interfaces.h"
#include "core/level_events.h"
#include "platform/character/input.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"
#include "player/aiming_helpers.h"

namespace audio { class AudioClip; class AudioSource; }
namespace character { class Walker; class WeaponSet; class Weapon; class CameraRig; class Sights;
                      class WeaponPivot; class PainOverlay; class LevelFader; }
namespace Corventa::Controller { class UIElement; }
class InputControl;
class SmoothMouseLook;

// The player's pose at start.
struct TargetTransform {
    eng::Vec3 Position{};
    eng::Quat Rotation{};
    BOOST_DESCRIBE_CLASS(TargetTransform, (), (Position, Rotation), (), ())
};

// The pain flash's opacity for a hit: `alpha` (the overlay colour's) scaled by how hard the hit
// was (a fifth of the maximum health or more is full strength, a graze a quarter of it) and by
// the player's flash option `scale` (0..1).
float PainFlashAlpha(float alpha, float damage, float maximumHitPoints, float scale);

class FPSPlayer : public eng::Component, public character::AimState, public Corventa::IPlayerDamage {
public:
    bool removePrefabRoot = true;  // detach from the prefab's root object at start
    float hitPoints = 100.f;
    float maximumHitPoints = 200.f;
    // How strong the red pain flash is, 0 (off) .. 1 (full); the options' "reduce pain flash".
    float painFlashScale = 1.f;
    bool showHealth = true;
    bool showHpUnderZero = true;
    bool invulnerable = false;
    bool regenerateHealth = false;
    float maxRegenHealth = 100.f;
    float healthRegenDelay = 7.f;
    float healthRegenRate = 25.f;  // per second
    float timeLastDamaged = 0.f;
    bool updateUpToMax = false;
    bool usePlayerHunger = false;
    float maxHungerPoints = 100.f;
    float hungerInterval = 7.f;
    float hungerPoints = 0.f;
    float lastHungerTime = 0.f;
    float lastStarveTime = 0.f;
    float starveInterval = 3.f;
    bool usePlayerThirst = false;
    float maxThirstPoints = 100.f;
    float thirstInterval = 7.f;
    float thirstPoints = 0.f;
    float thirstFastRecover = 0.25f;
    float lastThirstTime = 0.f;
    float lastThirstDmgTime = 0.f;
    float thirstDmgInterval = 3.f;
    bool hungerAlert = false, thirstAlert = false;
    bool isShield = false;
    float shieldTotalTime = 0.f;
    float shieldInterval = 0.1f;
    float watchTime = 0.f;  // scratch seconds for the shield texts
    std::string startTimeString, endTimeString;
    eng::Ref<Corventa::Controller::UIElement> uiShield;
    bool isDead = false;
    bool isDialog = false;
    bool restarting = false;
    eng::Ref<eng::GameObject> actionCamera;
    float actionSpeed = 2.f;
    eng::Vec3 startPos{}, endPos{};
    float tempTime = 0.f;
    bool isEnemyZoom = false;
    float gotHitTimer = -1.f;
    eng::Color PainColor{1, 1, 1, 1};
    eng::Color painFadeColor{};
    float painScreenKickAmt = 0.016f;
    audio::AudioClip* painLittle = nullptr;
    audio::AudioClip* painBig = nullptr;
    audio::AudioClip* painDrown = nullptr;
    audio::AudioClip* die = nullptr;
    audio::AudioClip* dieDrown = nullptr;
    eng::Ref<eng::GameObject> blockParticles;
    float blockParticlesPos = 0.f;
    float blockAngle = 0.f;
    eng::Ref<eng::GameObject> healthUiObj, hungerUiObj, thirstUiObj;
    eng::Ref<Corventa::Controller::UIElement> uiHealth, uiHunger, uiThirst;
    std::vector<eng::Ref<audio::AudioSource>> aSources;
    eng::Ref<audio::AudioSource> otherfx, hitmarkfx;
    eng::Ref<eng::GameObject> levelLoadFadeObj, painFadeObj;
    TargetTransform targetTransform;

    // The player's other components, filled at start.
    eng::Ref<InputControl> InputComponent;
    eng::Ref<SmoothMouseLook> MouseLookComponent;
    eng::Ref<character::Walker> FPSWalkerComponent;
    eng::Ref<character::WeaponSet> PlayerWeaponsComponent;
    eng::Ref<character::CameraRig> CameraControlComponent;
    eng::Ref<character::Sights> IronsightsComponent;
    eng::Ref<character::WeaponPivot> WeaponPivotComponent;
    eng::Ref<character::PainOverlay> painFade;
    eng::Ref<character::LevelFader> levelLoadFade;
    eng::Ref<eng::GameObject> mainCamObj, weaponObj;
    FPSPlayerAim aim;  // crosshair, hit marker, zoom and bullet time

    // ---- damage and healing ----
    // The one damage entry point. `attacker` may be null (falls, hazards).
    void ApplyDamage(float damage, eng::Transform* attacker, bool isMeleeAttack) override;
    bool PlayerIsDead() const override { return isDead; }
    void ApplyDamage(float damage) { ApplyDamage(damage, nullptr, false); }
    // Damage, attacker and melee flag as one message (senders that pass an array).
    struct DamageArray {
        float damage = 0.f;
        eng::Transform* attacker = nullptr;
        bool isMelee = false;
    };
    void ApplyDamageEmerald(const DamageArray& d) { ApplyDamage(d.damage, d.attacker, d.isMelee); }
    void HealPlayer(float healAmt, bool isHungryThirsty = false);
    void UpdateHealth(float amount);
    void UpdateHunger(float hungerAmt);
    void UpdateThirst(float thirstAmt);
    // Raises the shield for `time` seconds, or adds them to a running one.
    void UseShield(float time);
    void SetHungerAlert(bool isAlert);
    void SetThirstAlert(bool isAlert);

    // ---- death ----
    void ShowDieDialog();
    void TimeEnds();
    void EndMission();
    void WatchVideo();
    void Die();
    void ShowEnemy(eng::Transform* startTransform, eng::Transform* endTransfrom);
    void RestartMap();

    // ---- aiming helpers and bullet time ----
    void UpdateHitTime() override;
    void StopBulletTime();

    character::Weapon* CurrentWeapon() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(FPSPlayer, (eng::Component),
                         (removePrefabRoot, hitPoints, maximumHitPoints, painFlashScale, showHealth, showHpUnderZero, invulnerable,
                          regenerateHealth, maxRegenHealth, healthRegenDelay, healthRegenRate, updateUpToMax,
                          usePlayerHunger, maxHungerPoints, hungerInterval, hungerPoints, starveInterval,
                          usePlayerThirst, maxThirstPoints, thirstInterval, thirstPoints, thirstFastRecover,
                          thirstDmgInterval, hungerAlert, thirstAlert, isShield, shieldTotalTime, shieldInterval,
                          uiShield, isDead, isDialog, restarting, actionCamera, actionSpeed, painScreenKickAmt,
                          painLittle, painBig, painDrown, die, dieDrown, blockParticles, blockParticlesPos,
                          healthUiObj, hungerUiObj, thirstUiObj, levelLoadFadeObj, painFadeObj, aim, ShowDieDialog,
                          EndMission, Die, RestartMap),
                         (), ())

private:
    // The aiming helpers' hooks (end of fps_player.cpp).
    void StartAiming();
    void UpdateAiming();
    void LateUpdateAiming();

    // One survival need's fields (hunger and thirst follow the same rules).
    struct Need {
        float& points;
        float max;
        float& lastTime;
        bool& alert;
        bool& use;
        eng::RoutineHandle& run;
        Corventa::Controller::UIElement* display;
        const char* title;
        const char* instruction;
    };
    Need NeedOf(Corventa::Vital v);
    void AddToNeed(Corventa::Vital v, float amount);
    void SetNeedAlert(Corventa::Vital v, bool isAlert);

    void WireComponents();
    // Saved options apply at once: the pain flash strength, and a new palette recolours the
    // reticle, the hit marker and the health display.
    void OptionsChanged(const Corventa::GameOptions& o);
    void ShowHealthValue(bool colour);
    void ShowNeed(Corventa::Controller::UIElement* e, float value, float max, bool colour);
    void PlayPainSound(audio::AudioClip* c);
    void CameraKick(float damage);
    bool BlockTest(float damage, eng::Transform* attacker, bool isMeleeAttack, float* scaled);
    eng::Routine HungerRecovery();
    eng::Routine ThirstRecovery();
    eng::Routine ShieldCountdown();
    eng::Routine EnemyReveal(eng::Transform* attacker);
    Corventa::ICountdown* Countdown();
    void UnsubscribeDialog();
    eng::RoutineHandle hungerRun_, thirstRun_, shieldRun_, revealRun_;
    eng::Ref<eng::Component> countdown_;  // the HUD whose countdown the die dialog runs
    eng::Event<>* dialogYes_ = nullptr;   // the dialog's process-wide button events
    eng::Event<>* dialogNo_ = nullptr;
    bool subscribedDialog_ = false, subscribedTimer_ = false;
    Corventa::ColourPalette palette_ = Corventa::ColourPalette::Standard;
};
