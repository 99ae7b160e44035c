#pragma once
// The third-person shooter kit's zombie: stands idle until its target (the first object tagged
// `targetTag`) comes within `sightRange`, then chases it over the navigation mesh (a
// NavMeshAgent on the same object), swings when within `attackRange`, flinches when hit and dies
// at 0 hit points.
//
// The swing plays the animator's "Attack" trigger; the strike lands when the attack clip raises
// its "ZombieAttack" event, which reaches Attack(): through the kit's own listener when
// `listenForAttackEvent`, or through whatever component on the model receives the event and
// forwards it (the game's adapter). Without an animator the strike lands at once.
//
// Whoever owns the zombie learns about strikes and deaths through IZombieEvents on the same
// object. After death the zombie stays where it fell; the owner hides it (the death delay is
// `hideDelay` seconds) and may bring it back with ReturnToIdle().
//
// Costs: one path request per `repathInterval` (staggered by object), one distance check per
// frame; no allocation once running.
#include <string>

#include <boost/describe.hpp>

#include "platform/character/hittable.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"

#include "platform/animation/animator.h"
namespace nav { class NavMeshAgent; }

namespace zombie {

enum class ZombieState { Idle, Chase, Attack, Hit, Die };
BOOST_DESCRIBE_ENUM(ZombieState, Idle, Chase, Attack, Hit, Die)

class ZombieBehaviour;

// Implemented by the component that owns a zombie (on the zombie's object).
class IZombieEvents {
public:
    virtual ~IZombieEvents() = default;
    // A strike landed on `target` (within reach when the attack event came).
    virtual void OnZombieStrike(ZombieBehaviour& zombie, eng::Transform* target, float damage) = 0;
    // Hit points reached 0; the owner hides the zombie after `hideDelay` seconds.
    virtual void OnZombieDeath(ZombieBehaviour& zombie, float hideDelay) = 0;
};

class ZombieBehaviour : public eng::Component, public character::IHittable {
public:
    float hitPoints = 100.f;
    float maxHitPoints = 100.f;
    float sightRange = 30.f;       // metres: starts chasing within this
    float attackRange = 1.7f;      // metres (horizontal) to swing and to land a strike
    float attackDamage = 8.f;      // hit points per strike
    float attackInterval = 1.5f;   // seconds between swings
    float walkSpeed = 1.2f;        // m/s when the target is far
    float runSpeed = 3.2f;         // m/s within `runRange`
    float runRange = 14.f;
    float repathInterval = 0.5f;   // seconds between path requests while chasing
    float hitStun = 0.35f;         // seconds a hit holds the zombie
    float hideDelay = 3.f;         // seconds from death until the owner hides it
    bool listenForAttackEvent = true;
    std::string targetTag = "Player";
    eng::Ref<anim::Animator> animator;   // the model's animator (the game may hand it over)
    eng::Ref<eng::Transform> target;     // found by tag when empty
    ZombieState state = ZombieState::Idle;

    // The attack: lands a strike on the target when it is within reach.
    void Attack();
    // Back to idle with full hit points (a renewed zombie).
    void ReturnToIdle();
    void SetHitPoints(float hp) { hitPoints = hp; }
    bool isDead() const { return state == ZombieState::Die; }
    float healthFraction() const { return maxHitPoints > 0 ? hitPoints / maxHitPoints : 0.f; }
    // Damage from anything; at 0 the zombie dies once.
    void TakeDamage(float damage);
    void OnWeaponHit(float damage, eng::Transform* attacker, bool explosion, int weaponKind) override;

    // Work counters (benchmarks).
    struct Counters {
        long paths = 0, swings = 0, strikes = 0, deaths = 0;
    };
    static Counters& counters();

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(ZombieBehaviour, (eng::Component),
                         (hitPoints, maxHitPoints, sightRange, attackRange, attackDamage, attackInterval,
                          walkSpeed, runSpeed, runRange, repathInterval, hitStun, hideDelay,
                          listenForAttackEvent, targetTag, animator, target, state, Attack, ReturnToIdle),
                         (), ())

private:
    void BindAnimator();
    void BeginSwing();
    void SetSpeedParam(float v);
    float HorizontalDistance() const;
    IZombieEvents* Owner() const;

    eng::Ref<nav::NavMeshAgent> agent_;
    const anim::Animator* boundAnimator_ = nullptr;
    int listenerId_ = 0;
    float repathLeft_ = 0.f;
    float swingLeft_ = 0.f;   // until the next swing may start
    float stunLeft_ = 0.f;
    float attackLeft_ = 0.f;  // the swing in progress
    bool alerted_ = false;    // hit from afar: chases whatever the distance
};

}  // namespace zombie
