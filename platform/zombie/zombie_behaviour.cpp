/*
 * Runs one zombie as a state machine: Idle until the target is in sight, then Chase, with Attack
 * and Hit as timed holds that lead back to Chase. Die stops Update until ReturnToIdle resets the
 * zombie for reuse. Update steers the agent and starts swings, but the blow lands in Attack,
 * called by an animation event or, without an animator, directly by BeginSwing. Strikes and deaths
 * are passed to the IZombieEvents component on the same object; nothing here lowers the target's
 * health.
 */
#include "platform/zombie/zombie_behaviour.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animator.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh_agent.h"

namespace zombie {

ZombieBehaviour::Counters& ZombieBehaviour::counters() {
    static Counters c;
    return c;
}

void ZombieBehaviour::Awake() {
    agent_ = GetComponent<nav::NavMeshAgent>();
    // Spread the path requests of a crowd over the interval.
    repathLeft_ = repathInterval * float(instanceId() % 31) / 31.f;
}

void ZombieBehaviour::OnEnable() { BindAnimator(); }

void ZombieBehaviour::BindAnimator() {
    anim::Animator* a = animator.get();
    if (!a) a = GetComponentInChildren<anim::Animator>();
    animator = a;
    // Without this return every enable would add another listener, and one animation event would
    // strike several times.
    if (a == boundAnimator_) return;
    boundAnimator_ = a;
    if (a && listenForAttackEvent) listenerId_ = a->AddEventListener("ZombieAttack", [this] { Attack(); }, this);
}

IZombieEvents* ZombieBehaviour::Owner() const { return GetComponent<IZombieEvents>(); }

float ZombieBehaviour::HorizontalDistance() const {
    eng::Transform* t = target.get();
    // A missing target counts as infinitely far, so it is never within a finite range.
    if (!t) return INFINITY;
    eng::Vec3 d = t->position() - transform()->position();
    return std::sqrt(d.x * d.x + d.z * d.z);
}

void ZombieBehaviour::SetSpeedParam(float v) {
    if (anim::Animator* a = animator.get()) a->SetFloat("Speed", v);
}

void ZombieBehaviour::Attack() {
    if (state == ZombieState::Die) return;
    eng::Transform* t = target.get();
    // The target may have moved since the swing began, so reach is tested again with 0.3 of slack:
    // at attackRange 2 a target at 2.2 is struck, one at 2.4 escapes.
    if (!t || HorizontalDistance() > attackRange + 0.3f) return;
    ++counters().strikes;
    if (IZombieEvents* o = Owner()) o->OnZombieStrike(*this, t, attackDamage);
}

void ZombieBehaviour::BeginSwing() {
    state = ZombieState::Attack;
    // swingLeft_ spaces the starts of swings, while attackLeft_ holds the zombie in place for one
    // second. With an interval of 1.5, a target still in range is swung at again half a second
    // after the hold ends.
    swingLeft_ = attackInterval;
    attackLeft_ = 1.0f;
    ++counters().swings;
    if (nav::NavMeshAgent* ag = agent_.get()) ag->isStopped = true;
    SetSpeedParam(0.f);
    if (eng::Transform* t = target.get()) {
        eng::Vec3 d = t->position() - transform()->position();
        d.y = 0;
        // A target directly above or below leaves no horizontal direction to face, so the rotation
        // stays as it is.
        if (d.SqrMagnitude() > 1e-4f) transform()->setRotation(eng::Quat::LookRotation(d));
    }
    if (anim::Animator* a = animator.get()) a->SetTrigger("Attack");
    else Attack();
}

void ZombieBehaviour::ReturnToIdle() {
    hitPoints = maxHitPoints;
    state = ZombieState::Idle;
    stunLeft_ = attackLeft_ = 0.f;
    swingLeft_ = 0.f;
    alerted_ = false;
    if (anim::Animator* a = animator.get()) {
        a->SetBool("Dead", false);
        a->SetFloat("Speed", 0.f);
        a->ResetTrigger("Attack");
        a->ResetTrigger("Hit");
        // Straight back on its feet: no fade out of the fall that could be cut short.
        a->Play("Locomotion");
    }
    if (nav::NavMeshAgent* ag = agent_.get()) ag->isStopped = false;
}

void ZombieBehaviour::TakeDamage(float damage) {
    if (state == ZombieState::Die || damage <= 0.f) return;
    hitPoints -= damage;
    if (hitPoints <= 0.f) {
        hitPoints = 0.f;
        // Set before the owner is told, so damage dealt from within its callback returns at the
        // top and a death is reported once.
        state = ZombieState::Die;
        ++counters().deaths;
        if (nav::NavMeshAgent* ag = agent_.get()) {
            ag->isStopped = true;
            ag->ResetPath();
        }
        if (anim::Animator* a = animator.get()) {
            // A swing or flinch still pending would pull the body back up out of its fall.
            a->ResetTrigger("Attack");
            a->ResetTrigger("Hit");
            a->SetBool("Dead", true);
            a->CrossFadeInFixedTime("Die", 0.15f);
        }
        if (IZombieEvents* o = Owner()) o->OnZombieDeath(*this, hideDelay);
        return;
    }
    // A hit wakes an idle zombie and holds it for a moment.
    stunLeft_ = hitStun;
    // A swing in progress keeps its state and its own timer; otherwise the zombie goes into Hit.
    if (state != ZombieState::Attack) state = ZombieState::Hit;
    if (nav::NavMeshAgent* ag = agent_.get()) ag->isStopped = true;
    if (anim::Animator* a = animator.get())
        if (!a->IsPlaying("Hit")) a->SetTrigger("Hit");
    alerted_ = true;
}

void ZombieBehaviour::OnWeaponHit(float damage, eng::Transform*, bool, int) { TakeDamage(damage); }

void ZombieBehaviour::Update() {
    if (state == ZombieState::Die) return;
    if (!target) {
        if (eng::GameObject* g = eng::World::Get().FindWithTag(targetTag)) target = g->transform();
        if (!target) return;
    }
    if (animator.get() != boundAnimator_) BindAnimator();
    const float dt = eng::Time::deltaTime();
    swingLeft_ -= dt;
    nav::NavMeshAgent* ag = agent_.get();
    const float dist = HorizontalDistance();

    switch (state) {
    case ZombieState::Hit:
        stunLeft_ -= dt;
        if (stunLeft_ > 0.f) return;
        state = ZombieState::Chase;
        // Zero makes the chase code below request a path in this same Update.
        repathLeft_ = 0.f;
        break;
    case ZombieState::Attack:
        attackLeft_ -= dt;
        if (attackLeft_ > 0.f) return;
        state = ZombieState::Chase;
        repathLeft_ = 0.f;
        break;
    case ZombieState::Idle:
        // Sight range matters only for waking: once chasing, distance does not send the zombie
        // back to Idle.
        if (dist > sightRange && !alerted_) return;
        state = ZombieState::Chase;
        repathLeft_ = 0.f;
        break;
    default:
        break;
    }

    // Chasing.
    if (dist <= attackRange) {
        if (swingLeft_ <= 0.f) BeginSwing();
        else if (ag) ag->isStopped = true;
        return;
    }
    const float speed = dist < runRange ? runSpeed : walkSpeed;
    if (ag) {
        ag->isStopped = false;
        ag->speed = speed;
        repathLeft_ -= dt;
        if (repathLeft_ <= 0.f) {
            // Adding keeps the average rate: at -0.02 with an interval of 0.5 the next wait is
            // 0.48. After a frame longer than the interval the sum is still negative, and the wait
            // starts afresh.
            repathLeft_ += repathInterval;
            if (repathLeft_ < 0.f) repathLeft_ = repathInterval;
            ag->SetDestination(target->position());
            ++counters().paths;
        }
        // Uses the agent's actual velocity, not the speed asked for, so a blocked zombie does not
        // run on the spot.
        SetSpeedParam(ag->velocity().Magnitude());
    } else {
        SetSpeedParam(0.f);
    }
}

}  // namespace zombie
