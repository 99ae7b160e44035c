#pragma once
// One enemy weapon (knife, grenade or gun): ammunition, fire rate, range and damage. Shots are
// ray casts from the muzzle along the owner's aim; the tracer bullet and the thrown grenade come
// from the object pool. The player is damaged through FPSPlayer::ApplyDamage.
#include <boost/describe.hpp>

#include "core/enums.h"
#include "enemy/ai.h"
#include "platform/audio/audio.h"
#include "platform/engine/routine.h"

namespace anim { class Animator; }
namespace phys { class Rigidbody; }

namespace Corventa::AI {

class Enemy;

class Weapon : public eng::Component {
public:
    using WeaponType = ::Corventa::AI::WeaponType;

    WeaponType type = WeaponType::Knife;
    bool isShotgun = false;      // sent as "ShotgunAnim" when equipped
    bool infinityAmmo = false;   // shots never use up rounds (the clip still reloads)
    int animtionIndex = 0;       // 0..10, the animator's "WeaponType"; 1 also raises the upper body
    int maxBullet = 100;         // 0..200 reserve rounds
    int bulletLeft = 10;         // 0..200 rounds in the clip (grenades for a grenade weapon)
    int bulletPerClip = 10;      // 1..20
    float fireRate = 0.5f;       // 0..5 s between shots
    int range = 20;              // 1..500 whole metres: detection, cover and alert range
    float damage = 3.f;          // 1..500 base damage (scaled by distance)
    int hitLayers = -1;          // layers the rays hit
    eng::Ref<eng::GameObject> muzzleFlash;  // its transform is the muzzle point
    eng::Ref<audio::AudioSource> audiosSources;
    audio::AudioClip* fireSound = nullptr;
    audio::AudioClip* reloadSound = nullptr;
    eng::Ref<anim::Animator> animator;      // the weapon's own animator, optional
    float applyDamage = 0.f;     // the last distance-scaled factor
    float damageRange = 0.f;     // range + 5, set when first enabled
    float currentTime = 0.f;     // game time before which no new shot is fired
    int tempBullet = 0;          // shots since the last reload
    AIHit hit;
    AIRay ray;
    eng::Ref<Enemy> enemy;       // the owner, found among the parents when first enabled
    eng::Ref<eng::GameObject> bullet;
    eng::Ref<eng::GameObject> grenadeObject;

    void Fire();
    // Damage dealt at `hitPoint`: damage / distance x 50.
    float GetDamage(eng::Vec3 hitPoint);
    void FireEffects(bool isActive);
    void PlaySound(audio::AudioClip* clip);

    void OnEnable() override;

    BOOST_DESCRIBE_CLASS(Weapon, (),
                         (type, isShotgun, infinityAmmo, animtionIndex, maxBullet, bulletLeft, bulletPerClip,
                          fireRate, range, damage, hitLayers, muzzleFlash, audiosSources, fireSound, reloadSound,
                          animator, damageRange, currentTime, tempBullet, Fire),
                         (), ())

private:
    void Shot();
    void Reload();
    void Throw();
    eng::Routine DamageRoutine();
    eng::Routine ThrowRoutine();
    eng::Transform* Muzzle() const;
    bool enabledOnce_ = false;
};

// The visual tracer an enemy weapon fires: flies along its forward and disappears. No damage.
class BulletHandler : public eng::Component {
public:
    float speed = 0.f;       // 5..100 m/s
    float maxSpeed = 0.f;    // 1..200 m/s
    float speedMult = 1.f;   // 0.1..5, growth per physics step while below maxSpeed
    float life = 5.f;        // 1..10 s before it goes back to the pool
    eng::Ref<phys::Rigidbody> rb;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void Deactivate();

    BOOST_DESCRIBE_CLASS(BulletHandler, (), (speed, maxSpeed, speedMult, life), (), ())
};

}  // namespace Corventa::AI
