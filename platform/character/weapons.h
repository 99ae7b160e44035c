#pragma once
// The weapon set and the weapon behaviours.
//
// Slots (the numbering the game's item effects use): 0 unarmed, 1 knife, 2 M1911, 3 shotgun,
// 4 MP5, 5 AK47, 6 M4, 7 sniper, 8 rocket launcher. Each slot is a child object of the weapon
// set with a Weapon component; `slot` says which.
//
// Firing casts a ray from the camera along its forward (with the weapon's spread) against
// `hitMask`; the collider hit (or a parent) that implements IHittable takes
// OnWeaponHit(damage, camera transform, false, inventoryKind). The rocket launcher instead makes
// a copy of `projectilePrefab` at the muzzle and raises Weapon::projectileFired so game code can
// arm it (the rocket's behaviour belongs to the game).
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/character/input.h"
#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace audio { class AudioClip; class AudioSource; }

namespace character {

class CameraRig;
class Walker;
class WeaponSet;

class Weapon : public eng::Component {
public:
    int slot = 0;                 // 0..8, see the top of this file
    std::string weaponName = "Unarmed";
    int inventoryKind = 100;      // the game's item kind of this weapon (passed on hits)
    bool haveWeapon = false;      // owned
    bool unarmed = false;         // slot 0: nothing to fire
    float damage = 20.f;          // hit points per bullet or swing
    float range = 150.f;          // metres
    float fireRate = 0.15f;       // seconds between shots
    float spread = 1.f;           // degrees of random cone, hip fire
    float zoomSpread = 0.2f;      // degrees while zoomed
    int pellets = 1;              // rays per shot (shotgun)
    int bulletsPerMag = 30;
    int bulletsPerReload = 30;    // rounds put in per reload step (== bulletsPerMag: whole magazine)
    int bulletsLeft = 30;         // rounds in the magazine
    int ammo = 90;                // reserve rounds
    int maxAmmo = 300;
    bool automatic = true;        // keeps firing while the trigger is held
    float reloadTime = 1.8f;      // seconds
    float recoil = 1.2f;          // degrees of view kick per shot
    float impactForce = 4.f;      // impulse on rigid bodies hit
    // Melee (knife): a swing hits within meleeRange; meleeSwingDelay > 0 marks a melee weapon.
    float meleeSwingDelay = 0.f;
    float meleeRange = 2.1f;
    float backstabMultiplier = 10.f;  // a swing while the aim reports canBackstab deals this much more
    // Zoom and blocking.
    bool canZoom = true;
    float zoomFov = 40.f;         // degrees while zoomed
    bool showZoomedCrosshair = false;
    bool showAimingCrosshair = true;
    bool zoomIsBlock = false;     // zooming raises a block instead of aiming (knife)
    bool blockWhileZoomed = false;  // block flag: blocks attacks while zoomed
    float blockDefense = 0.f;     // fraction of damage a block stops, 0..1
    float blockCoverage = 0.5f;   // cosine of the block cone around the facing
    bool onlyBlockMelee = true;   // false: blocks every attack
    bool hitCancelBlock = false;  // a blocked hit drops the guard
    // Rocket launcher.
    eng::Prefab* projectilePrefab = nullptr;
    float projectileSpeed = 40.f;
    // Sounds.
    audio::AudioClip* fireSound = nullptr;
    audio::AudioClip* reloadSound = nullptr;
    audio::AudioClip* emptySound = nullptr;
    audio::AudioClip* blockSound = nullptr;
    std::string modelMesh = "rifle";  // the model the third-person body holds
    // Layers the shots hit: all but "Ignore Raycast" (2) and the player's own layer (8).
    int hitMask = ~((1 << 2) | (1 << 8) | (1 << 11));  // not ignore-raycast, effects or the player
    eng::Ref<eng::Transform> muzzle;  // where projectiles leave and flashes show

    // --- state ---
    float lastShotTime = -10.f;   // game clock
    bool shooting = false;
    bool reloading = false;
    bool lastReloadFinished = true;
    bool meleeActive = false;
    int shotsFired = 0;

    bool isMelee() const { return meleeSwingDelay > 0.f; }
    bool CanFire() const;
    // One shot (or swing) now if the fire interval has passed and there is ammunition.
    bool Fire();
    // Starts a reload when the magazine is not full and there is reserve.
    bool Reload();
    void StopShooting();
    // Adds rounds to the reserve (capped at maxAmmo).
    void AddAmmo(int rounds);

    // Raised when a projectile copy was made: (projectile, weapon).
    static inline eng::Event<eng::GameObject*, Weapon*> projectileFired;

    WeaponSet* set() const;
    BOOST_DESCRIBE_CLASS(Weapon, (),
                         (slot, weaponName, inventoryKind, haveWeapon, unarmed, damage, range, fireRate, spread,
                          zoomSpread, pellets, bulletsPerMag, bulletsPerReload, bulletsLeft, ammo, maxAmmo,
                          automatic, reloadTime, recoil, impactForce, meleeSwingDelay, meleeRange, backstabMultiplier, canZoom, zoomFov,
                          showZoomedCrosshair, showAimingCrosshair, zoomIsBlock, blockWhileZoomed, blockDefense,
                          blockCoverage, onlyBlockMelee, hitCancelBlock, projectilePrefab, projectileSpeed,
                          fireSound, reloadSound, emptySound, blockSound, modelMesh, hitMask, muzzle, lastShotTime,
                          shooting, reloading, Fire, Reload, StopShooting),
                         (), ())

private:
    eng::Routine ReloadRoutine();
    eng::Routine MeleeRoutine();
    void CastShot(float spreadDeg);
    void PlayClip(audio::AudioClip* c);
};

// The player's weapons: owned slots, selection by slot, next/previous, grenades.
class WeaponSet : public eng::Component {
public:
    int currentWeapon = 0;        // slot selected
    int grenades = 0;             // grenade ammunition
    int maxGrenades = 10;
    float switchTime = 0.35f;     // seconds a switch keeps the weapons lowered
    bool switching = false;
    float grenadeThrowForce = 14.f;  // m/s
    float grenadeDamage = 150.f;
    float grenadeRadius = 6.f;    // metres
    float grenadeFuse = 2.5f;     // seconds
    eng::Ref<CameraRig> rig;      // found at start when empty
    eng::Ref<eng::GameObject> playerObj;  // the walker's object (from the rig when empty)

    // The weapon of a slot, or null.
    Weapon* GetWeapon(int slot) const;
    Weapon* Current() const { return GetWeapon(currentWeapon); }
    // Gives the weapon of `slot` with `ammo` reserve rounds and selects it (the game's
    // ChangeWeapon). Out-of-range slots are logged and ignored.
    void SelectWeapon(int slot, int ammo);
    // Selects an owned slot without adding ammunition.
    bool Select(int slot);
    // The next or previous owned weapon, skipping bare hands unless nothing else is owned.
    void SelectNext();
    void SelectPrevious();
    // Adds grenade ammunition (capped).
    void SetGrenade(int amount);
    // Throws one grenade along the camera's forward.
    bool ThrowGrenade();
    std::vector<Weapon*> Weapons() const;

    InputState* Input() const;
    AimState* Aim() const;
    LookState* Look() const;
    Walker* walker() const;

    void Start() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(WeaponSet, (),
                         (currentWeapon, grenades, maxGrenades, switchTime, switching, grenadeThrowForce,
                          grenadeDamage, grenadeRadius, grenadeFuse, rig, playerObj, SelectNext, SelectPrevious),
                         (), ())

private:
    void ShowOnly(int slot);
    void Cycle(int step);
    eng::Routine SwitchRoutine();
    eng::Ref<eng::Component> inputOwner_, aimOwner_;
    bool lastNext_ = false, lastPrev_ = false, lastGrenade_ = false, lastReload_ = false, lastFire_ = false;
    eng::RoutineHandle switchRun_;
};

// The weapon pivot: sways and bobs the weapon models, and the dead-zone modes the aiming
// helpers read.
class WeaponPivot : public eng::Component {
public:
    bool deadzoneZooming = false;
    bool deadzoneLooking = false;
    bool swayLeadingMode = false;
    float bobAmount = 0.02f;      // metres
    float bobSpeed = 9.f;         // radians per second at full speed
    eng::Vec3 hipPosition{0.25f, -0.25f, 0.45f};   // local position of the weapons at the hip
    eng::Vec3 zoomPosition{0.f, -0.17f, 0.35f};    // local position while zoomed
    void LateUpdate() override;
    BOOST_DESCRIBE_CLASS(WeaponPivot, (),
                         (deadzoneZooming, deadzoneLooking, swayLeadingMode, bobAmount, bobSpeed, hipPosition,
                          zoomPosition),
                         (), ())

private:
    float phase_ = 0.f;
};

// A thrown grenade: explodes after its fuse, hurting every IHittable within its radius.
class ThrownGrenade : public eng::Component {
public:
    float fuse = 2.5f;
    float damage = 150.f;
    float radius = 6.f;
    eng::Ref<eng::Transform> thrower;
    void Start() override;
    BOOST_DESCRIBE_CLASS(ThrownGrenade, (), (fuse, damage, radius, thrower), (), ())

private:
    eng::Routine Fuse();
};

}  // namespace character
