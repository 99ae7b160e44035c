/*
 * Drives a shooter that runs to a post, reloads and fires from there, and lets a commando fall to
 * the ground before joining in as a soldier. One routine steps the soldier through its states;
 * firing changes the state that the routine reads on its next pass. A shot is decided by a raycast
 * at once, while its damage follows later from the muzzle flash routine. The hit that uses up the
 * health ends the state routine, leaves a ragdoll if one is set, raises the kill event and
 * destroys the object.
 */
#include "enemy/ai_controller.h"

#include <algorithm>

#include "core/enums.h"
#include "core/game_controller.h"
#include "core/interfaces.h"
#include "core/level_events.h"
#include "core/rfps_sound_controller.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace Corventa::Controller {

namespace {
// Prefers the head and falls back to the player's own transform. The result is null without a game
// controller, which callers have to allow for.
eng::Transform* PlayerHead() {
    GameController* hub = GameController::Instance();
    if (!hub) return nullptr;
    if (hub->playerHead) return hub->playerHead.get();
    return hub->PlayerTransform();
}
}  // namespace

void AIController::Start() {
    Initial();
    switch (enemyType) {
    case Type::Soldier: SoldierType(); break;
    case Type::Commando: CommandoType(); break;
    case Type::SkyDiver: break;
    }
}

void AIController::Initial() {
    agent = GetComponent<nav::NavMeshAgent>();
    anim = GetComponent<anim::Animator>();
    audioSource = GetComponent<audio::AudioSource>();
    if (agent) agentStoppingDistance = agent->stoppingDistance;
    // The tracer is taken to be the muzzle's first child, so the order of the children matters.
    if (spawnPoint && !spawnPoint->children().empty()) bulletTracer = spawnPoint->children().front()->gameObject();
    if (audioSource)
        if (auto* s = RfpsSoundController::Instance()) audioSource->volume = s->soundVolume;
    // An unauthored shooter would die on its first hit.
    if (life.currentHealth <= 0.f && !life.isDead) life.currentHealth = life.health;
}

void AIController::SoldierType() {
    if (state == State::NONE) return;
    if (agent && post && agent->isActiveAndEnabled()) agent->SetDestination(post->position());
    // Land comes here too, so an earlier machine is stopped first; two of them would change the
    // same state.
    if (fsm_) StopRoutine(fsm_);
    fsm_ = StartRoutine(FSM());
}

void AIController::CommandoType() {
    commandoState = CommandoState::Start;
    fallTime_ = 0.f;
    StartRoutine(Commando());
}

bool AIController::HasAnim() const { return anim && anim->controller; }

// Goes from IDLE through RUN to RELOAD and FIRE, and back to RELOAD when Fire has used up the
// ammunition. An invalid path leads back to IDLE, which sends the soldier to the post again after
// a second.
eng::Routine AIController::FSM() {
    while (!life.isDead) {
        switch (state) {
        case State::IDLE:
            co_await eng::WaitSeconds(1.f);
            if (agent) {
                agent->setEnabled(true);
                agent->isStopped = false;
                if (post) agent->SetDestination(post->position());
            }
            RunAnimation();
            state = State::RUN;
            break;
        case State::RUN: {
            nav::NavMeshAgent* a = agent.get();
            if (!a) {
                // Nowhere to run with: this is the post.
                state = State::RELOAD;
                break;
            }
            bool enabled = a->isActiveAndEnabled();
            // A partial path ends as near as the mesh allows: its end counts as arrival there,
            // else the soldier would cycle idle and run forever without firing.
            bool usable = a->hasPath() && a->pathStatus() != nav::NavMeshPathStatus::PathInvalid;
            // With an agent stopping distance of 0.5 and a stoppingDistance of 1, the soldier has
            // arrived below 1.5. While there is no path, neither branch applies and he stays in
            // RUN.
            if (enabled && usable && a->remainingDistance() < agentStoppingDistance + stoppingDistance) {
                a->isStopped = true;
                state = State::RELOAD;
            } else if (enabled && a->hasPath() && a->pathStatus() == nav::NavMeshPathStatus::PathInvalid) {
                IdleAnimation();
                state = State::IDLE;
            }
            break;
        }
        case State::FIRE: {
            eng::Transform* p = PlayerHead();
            // Beyond bulletRange the soldier neither shoots nor turns, as both happen in Fire.
            if (p && eng::Vec3::Distance(transform()->position(), p->position()) < bulletRange) Fire();
            break;
        }
        case State::RELOAD:
            ReloadAnimation();
            // With a reloadTime of 1.5, the three pauses add up to 4 seconds before FIRE is first
            // acted on.
            co_await eng::WaitSeconds(reloadTime);
            IdleAnimation();
            co_await eng::WaitSeconds(2.f);
            ShootAnimation();
            // A fresh clip: the shot counter starts again (else every later hit sends the
            // soldier back to reload).
            currentAmmo = 0;
            state = State::FIRE;
            co_await eng::WaitSeconds(0.5f);
            break;
        case State::NONE: break;
        }
        // RUN and FIRE have no wait of their own; without this one the loop would spin inside a
        // single frame.
        co_await eng::NextFrame{};
    }
}

void AIController::Fire() {
    // fireRatevalue is the time that must pass before the next shot, so fireRate is a pause in
    // seconds: with 0.5, a shot at 10.0 allows another after 10.5.
    if (eng::Time::time() > fireRatevalue && spawnPoint) {
        phys::RaycastHit h;
        eng::Vec3 o = spawnPoint->position(), d = spawnPoint->forward();
        // A ray that meets nothing on the hit layers is no shot: it costs no ammunition and starts
        // no pause.
        if (phys::Physics::Raycast(o, d, &h, bulletRange, hitLayerMask)) {
            ShootAnimation();
            if (fireSound && audioSource) audioSource->PlayOneShot(fireSound);
            hitCollider = h.collider;
            FireBullet();
            currentAmmo += 1;
            fireRatevalue = eng::Time::time() + fireRate;
            if (currentAmmo >= ammoSize) {
                isAlert = false;
                currentClip += 1;
                if (currentClip < clipSize) {
                    state = State::RELOAD;
                } else {
                    // Out of clips: stand a moment, then a full set again.
                    currentClip = 0;
                    state = State::RELOAD;
                }
            }
        }
    }
    // Turning comes after the ray, so a shot uses the aim left by the previous call.
    LookAtTarget(PlayerHead());
}

void AIController::FireBullet() {
    if (flash_) StopRoutine(flash_);
    flash_ = StartRoutine(MuzzleFlash());
}

eng::Routine AIController::MuzzleFlash() {
    if (muzzleFlash) muzzleFlash->SetActive(true);
    if (bulletTracer) bulletTracer->SetActive(true);
    co_await eng::WaitSeconds(0.3f);
    // Damage lands 0.3 seconds after the shot, so the collider is looked up again in case its
    // object has gone meanwhile.
    if (eng::Collider* c = hitCollider.get()) {
        if (c->gameObject()->CompareTag("Player"))
            if (IPlayerDamage* p = FindPlayerDamage(c->gameObject())) p->ApplyDamage(damage, nullptr, false);
    }
    if (muzzleFlash) muzzleFlash->SetActive(false);
    if (bulletTracer) bulletTracer->SetActive(false);
}

void AIController::LookAtTarget(eng::Transform* target) {
    if (!target) return;
    eng::Vec3 d = target->position() - transform()->position();
    lookRotation = d.Magnitude() < 0.00001f ? eng::Vec3{} : d.Normalized();
    if (lookRotation.Magnitude() < 0.5f) return;
    // Only the heading turns the body; the muzzle looks straight at the head.
    eng::Vec3 flat{lookRotation.x, 0, lookRotation.z};
    // A target straight above or below leaves no heading, so the body keeps its present rotation.
    direction = flat.Magnitude() > 1e-4f ? eng::Quat::LookRotation(flat.Normalized()) : transform()->rotation();
    if (spawnPoint) spawnPoint->LookAt(target->position());
    transform()->setRotation(
        eng::Quat::Slerp(transform()->rotation(), direction, std::clamp(eng::Time::deltaTime() * 20.f, 0.f, 1.f)));
    if (spawnPoint) spawnPoint->LookAt(target->position());
}

// The return value says that the ray met something; whether that was the player shows in isAlert,
// which is not cleared here.
bool AIController::RayCastAlert() {
    eng::Transform* head = PlayerHead();
    if (!alertRayPoint || !head) return false;
    alertRayPoint->LookAt(head->position());
    phys::RaycastHit h;
    if (!phys::Physics::Raycast(alertRayPoint->position(), alertRayPoint->forward(), &h, bulletRange,
                                phys::Physics::kAllLayers))
        return false;
    if (h.collider && h.collider->gameObject()->CompareTag("Player")) isAlert = true;
    return true;
}

void AIController::OnWeaponHit(float dmg, eng::Transform*, bool, int) { OnHit(dmg, BodyParts::Body); }

void AIController::OnHit(float dmg, BodyParts hitPart) {
    // A head hit takes the full starting health: with a health of 100 and 60 left, the result is
    // -40.
    float d = hitPart == BodyParts::Head ? life.health : dmg;
    life.currentHealth -= d;
    isAlert = true;
    HitAnimation();
    if (life.currentHealth > 0.f || life.isDead) return;
    // Ends the loop in FSM and makes a further hit return above instead of raising the kill twice.
    life.isDead = true;
    if (audioSource && life.deadSound) audioSource->clip = life.deadSound;
    eng::Transform* head = PlayerHead();
    if (life.ragdoll) {
        eng::GameObject* body =
            eng::World::Get().Instantiate(*life.ragdoll, transform()->position(), transform()->rotation());
        eng::Vec3 f = head ? head->forward() : transform()->forward();
        // The body is pushed along the player's view with a fixed lift: for a view along z and a
        // life.force of 2, the force is (0, 210, 300).
        forceDirection = {f.x, 0.7f, f.z};
        for (auto* rb : body->GetComponentsInChildren<phys::Rigidbody>())
            if (rb->isActiveAndEnabled()) rb->AddForce(forceDirection * 150.f * life.force);
        eng::Destroy(body, 8.f);
    }
    if (auto* s = RfpsSoundController::Instance()) s->PlaySound(SoundType::RandomFire);
    // A kill counts for the level like any enemy's.
    EnemyKilled e;
    e.enemy = gameObject();
    e.position = transform()->position();
    LevelEvents::enemyKilled.Raise(e);
    eng::Destroy(gameObject());
}

// ---- commando ----

void AIController::CommandoStep(float dt) {
    switch (commandoState) {
    case CommandoState::Start:
        // The agent is off during the fall because the position is written directly; Land switches
        // it on again.
        if (agent) agent->setEnabled(false);
        if (HasAnim()) {
            anim->SetLayerWeight(2, 1.f);
            anim->SetBool("Ground", false);
        }
        SetType(int(enemyType));
        commandoState = CommandoState::Fall;
        break;
    case CommandoState::Fall: {
        fallTime_ += dt;
        eng::Vec3 down = -transform()->up();
        float step = fallingSpeed * dt;
        // The ray covers this frame's whole step, so a long frame cannot carry it through the
        // ground; it stops on the ground at 0.5 m like a short frame would.
        phys::RaycastHit h;
        eng::Vec3 from = transform()->position();
        if (phys::Physics::Raycast(from, down, &h, step + 0.5f, hitMask)) {
            // With a fallingSpeed of 10 and a dt of 0.1, the step is 1 and the ray 1.5 long;
            // ground at 1.2 gives a move of 0.7. Ground nearer than 0.5 gives 0, so the commando
            // is not pushed back up.
            float move = std::max(0.f, h.distance - 0.5f);
            transform()->setPosition(from + down * std::min(move, step));
            commandoState = CommandoState::Land;
        } else if (fallTime_ >= maxFallTime) {
            // The time limit ends a fall with no ground below, which would otherwise go on without
            // end.
            eng::Log::Warning("commando " + gameObject()->name + " found no ground in " + std::to_string(maxFallTime) +
                              " s of falling: it lands where it is");
            commandoState = CommandoState::Land;
        } else {
            transform()->setPosition(from + down * step);
        }
        break;
    }
    default: break;
    }
}

// Warp brings the agent to where the fall ended. Then the type changes to Soldier, and SoldierType
// starts the usual machine from the state the object holds.
eng::Routine AIController::Land() {
    OnGroundAnimation(true);
    if (agent) {
        agent->setEnabled(true);
        agent->Warp(transform()->position());
    }
    co_await eng::WaitSeconds(0.2f);
    if (HasAnim()) anim->SetLayerWeight(2, 0.f);
    enemyType = Type::Soldier;
    SetType(0);
    commandoState = CommandoState::End;
    SoldierType();
}

eng::Routine AIController::Commando() {
    while (commandoState == CommandoState::Start || commandoState == CommandoState::Fall) {
        CommandoStep(eng::Time::deltaTime());
        if (commandoState == CommandoState::Land) break;
        co_await eng::NextFrame{};
    }
    co_await Land();
}

// ---- poses ----

void AIController::RunAnimation() {
    // Run, Shoot and Reload exclude one another, so setting one clears the other two. A pose
    // already set is left alone.
    if (!HasAnim() || anim->GetBool("Run")) return;
    anim->SetBool("Run", true);
    anim->SetBool("Shoot", false);
    anim->SetBool("Reload", false);
}
void AIController::ShootAnimation() {
    if (!HasAnim() || anim->GetBool("Shoot")) return;
    anim->SetBool("Run", false);
    anim->SetBool("Shoot", true);
    anim->SetBool("Reload", false);
}
void AIController::ReloadAnimation() {
    if (!HasAnim() || anim->GetBool("Reload")) return;
    anim->SetBool("Run", false);
    anim->SetBool("Shoot", false);
    anim->SetBool("Reload", true);
}
void AIController::IdleAnimation() {
    if (HasAnim() && anim->GetBool("Run")) anim->SetBool("Run", false);
}
void AIController::HitAnimation() {
    if (HasAnim()) anim->SetTrigger("Hit");
}
void AIController::OnGroundAnimation(bool isTrue) {
    if (HasAnim()) anim->SetBool("Ground", isTrue);
}
void AIController::SetType(int index) {
    if (HasAnim()) anim->SetFloat("Type", float(index));
}

}  // namespace Corventa::Controller
