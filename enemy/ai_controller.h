#pragma once
// A self-contained scripted shooter, apart from the animator-driven soldiers: a soldier runs to
// whatever destination its navigation agent was given, reloads, then shoots at the player from
// there while the player is within range; a commando first drops straight down from where it is
// placed until it touches ground, then behaves as a soldier. The SkyDiver variant starts nothing.
//
// The player's weapons hit it through character::IHittable (OnWeaponHit -> OnHit); it hurts the
// player through core's IPlayerDamage. Units: metres, seconds, hit points.
//
// Sound behaviour over the plain rules: currentHealth starts from health when it was not
// authored; each clip's shot counter starts afresh after a reload (clips run out after
// clipSize clips, then the soldier idles and reloads a full set); a partial path counts as
// arrived at its end; a commando's fall stops at the ground even across a long frame, and at
// maxFallTime seconds at the latest (a commando over nothing lands where it is).
#include <boost/describe.hpp>

#include "platform/character/hittable.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

namespace nav { class NavMeshAgent; }
namespace anim { class Animator; }
namespace audio { class AudioSource; class AudioClip; }
namespace eng { class Prefab; class Collider; }

namespace Corventa::Controller {

enum class State : int32_t { NONE = 0, IDLE = 1, RUN = 2, FIRE = 3, RELOAD = 4 };
BOOST_DESCRIBE_ENUM(State, NONE, IDLE, RUN, FIRE, RELOAD)
enum class BodyParts : int32_t { None = 0, Head = 1, Body = 2, Legs = 3 };
BOOST_DESCRIBE_ENUM(BodyParts, None, Head, Body, Legs)

enum class AIControllerType : int32_t { Soldier = 0, Commando = 1, SkyDiver = 2 };
BOOST_DESCRIBE_ENUM(AIControllerType, Soldier, Commando, SkyDiver)
enum class CommandoState : int32_t { Start = 0, Fall = 1, Land = 2, End = 3 };
BOOST_DESCRIBE_ENUM(CommandoState, Start, Fall, Land, End)

class AIController : public eng::Component, public character::IHittable {
public:
    using Type = AIControllerType;

    struct Life {
        bool isDead = false;
        audio::AudioClip* deadSound = nullptr;
        float health = 100.f;        // full health
        float currentHealth = 0.f;   // 0 or less when authored: starts at health
        eng::Prefab* ragdoll = nullptr;  // the dead body's template (may be unset)
        float force = 5.f;           // push given to the dead body
        BOOST_DESCRIBE_CLASS(Life, (), (isDead, deadSound, health, currentHealth, ragdoll, force), (), ())
    };

    Type enemyType = Type::Soldier;
    State state = State::IDLE;  // the state a soldier starts in; NONE: never starts
    eng::Ref<nav::NavMeshAgent> agent;
    eng::Ref<audio::AudioSource> audioSource;
    eng::Ref<anim::Animator> anim;
    float agentStoppingDistance = 0.f;
    float stoppingDistance = 1.f;
    eng::Ref<eng::GameObject> bulletTracer;
    eng::Ref<eng::Transform> spawnPoint;  // the muzzle
    float fireRate = 1.f;
    float fireRatevalue = 0.f;
    float bulletRange = 50.f;
    int32_t ammoSize = 3;
    int32_t clipSize = 3;
    float damage = 10.f;
    eng::Ref<eng::GameObject> muzzleFlash;
    int32_t currentClip = 0, currentAmmo = 0;
    float reloadTime = 1.f;
    audio::AudioClip* fireSound = nullptr;
    int32_t hitLayerMask = ~0;
    eng::Ref<eng::Collider> hitCollider;
    eng::Quat direction{};
    eng::Vec3 lookRotation{};
    Life life;
    bool isAlert = false;
    eng::Ref<eng::Transform> alertRayPoint;
    eng::Vec3 forceDirection{};
    int32_t hitMask = 1;
    float fallingSpeed = 3.f;
    float maxFallTime = 30.f;  // seconds; a commando still falling then lands where it is
    CommandoState commandoState = CommandoState::Start;
    // The destination a soldier's agent is given at start (a post in the level); unset: none.
    eng::Ref<eng::Transform> post;

    void Start() override;
    void Initial();
    void SoldierType();
    void CommandoType();
    void Fire();
    void FireBullet();
    void LookAtTarget(eng::Transform* target);
    void Alert(bool isTrue) { isAlert = isTrue; }
    bool RayCastAlert();
    void OnHit(float dmg, BodyParts hitPart);
    void OnWeaponHit(float damage, eng::Transform* attacker, bool explosion, int weaponKind) override;

    void RunAnimation();
    void ShootAnimation();
    void ReloadAnimation();
    void IdleAnimation();
    void HitAnimation();
    void OnGroundAnimation(bool isTrue);
    void SetType(int index);

    // One commando step for `dt` seconds (the routine calls it each frame; tests drive it).
    void CommandoStep(float dt);
    float fallTime() const { return fallTime_; }
    bool hasLanded() const { return commandoState == CommandoState::Land || commandoState == CommandoState::End; }

    BOOST_DESCRIBE_CLASS(AIController, (eng::Component),
                         (enemyType, state, agent, audioSource, anim, agentStoppingDistance, stoppingDistance,
                          bulletTracer, spawnPoint, fireRate, fireRatevalue, bulletRange, ammoSize, clipSize, damage,
                          muzzleFlash, currentClip, currentAmmo, reloadTime, fireSound, hitLayerMask, hitCollider,
                          life, isAlert, alertRayPoint, hitMask, fallingSpeed, maxFallTime, commandoState, post,
                          Alert, RayCastAlert, OnHit),
                         (), ())

private:
    eng::Routine FSM();
    eng::Routine Commando();
    eng::Routine Land();
    eng::Routine MuzzleFlash();
    bool HasAnim() const;
    eng::RoutineHandle fsm_{}, flash_{};
    float fallTime_ = 0.f;
};

}  // namespace Corventa::Controller
