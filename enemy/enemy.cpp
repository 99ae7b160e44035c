/*
 * Drives an enemy through one of two state machines, stationary or aggressive, chosen by its
 * behaviour. A machine is not a loop: one routine runs one pass, acts on currentState, may set the
 * next state, then awaits EndPass, which starts the following pass or ends the machine. The passes
 * share currentState, the weapon flags and the agent's destination. Waits inside a pass hold the
 * whole machine, so a state changed elsewhere takes effect only when the next pass reads it.
 */
#include "enemy/enemy.h"

#include "core/game_controller.h"
#include "core/interfaces.h"
#include "enemy/weapon.h"
#include "platform/engine/log.h"
#include "platform/navigation/navmesh_agent.h"

namespace Corventa::AI {

Enemy::Counters& Enemy::counters() {
    // One set of counters for all enemies, created on the first call.
    static Counters c;
    return c;
}

void Enemy::Start() {
    animator = GetComponent<anim::Animator>();
    if (GameController* hub = GameController::Instance()) fpsPlayer = hub->fpsPlayer;
    if (eng::Component* p = AsComponent(fpsPlayer)) player = p->transform();
    AI::Start();
    StartAI();
}

void Enemy::StartAI() {
    switch (currentBehavior) {
        case Behaviour::AggressiveAttack:
            // Stopping the old machine first keeps a second call from leaving two machines
            // changing the same currentState.
            StopRoutine(machine_);
            machine_ = StartRoutine(AggressiveStateMachine());
            break;
        case Behaviour::StationaryAttack:
            StopRoutine(machine_);
            machine_ = StartRoutine(StateMachine());
            break;
        // No machine is started for this behaviour.
        case Behaviour::CoverAttack:
            break;
    }
}

bool Enemy::NotPaused() const {
    GameController* hub = GameController::Instance();
    // Without a game controller the game counts as running, so the waits on this before a shot
    // cannot hang.
    return !hub || !hub->IsPaused;
}

bool Enemy::PlayerDead() const {
    IPlayerDamage* p = As<IPlayerDamage>(fpsPlayer);
    // With no player, or one without IPlayerDamage, this is false and the machines carry on.
    return p && p->PlayerIsDead();
}

eng::Vec3 Enemy::PlayerPosition() const {
    eng::Transform* p = player.get();
    // Falls back to the enemy's own position, so a chase without a player sends the agent to where
    // it already stands.
    return p ? p->position() : transform()->position();
}

void Enemy::FireOnce() {
    if (Weapon* w = currentWeapon.get()) w->Fire();
}

void Enemy::SetState(State s) { currentState = s; }

// Heads for a free cover point and waits to get there; `lastCoverTaken_` says whether there was
// one. Both machines take cover this way.
eng::Routine Enemy::TakeCover() {
    // Cleared first, so an early return never leaves the result of an earlier call for the machine
    // to read.
    lastCoverTaken_ = false;
    eng::Ref<CoverPoint> cover = GetCoverPoint();
    CoverPoint* cp = cover.get();
    if (!cp) co_return;
    lastCoverTaken_ = true;
    eng::Log::Info("Cover available");
    cp->inCover = true;
    SetAgentPosition(cp->transform()->position(), false, false);
    co_await eng::WaitUntil([this] { return IsReached(); });
    // The point is fetched from the reference again, since it may have gone during the walk. The
    // flag thus spans the walk only and is dropped on arrival.
    if (CoverPoint* c = cover.get()) c->inCover = false;
}

// The end of every pass of either machine: count a state change, wait one frame, then stop when
// the enemy or the player is dead (`walkOff`: after walking to a random point) or start the
// machine's next pass.
eng::Routine Enemy::EndPass(State before, eng::Routine (Enemy::*machine)(), bool walkOff) {
    // Counts at most one change per pass, by comparing its two ends: RELOAD to SWITCH_WEAPON to
    // AIM within one pass adds 1, not 2.
    if (currentState != before) ++counters().stateChanges;
    // Some passes, such as the stationary CHASE, wait for nothing themselves; this frame keeps
    // them from restarting endlessly within one frame.
    co_await eng::NextFrame{};
    if (currentState == State::Death || PlayerDead()) {
        eng::Log::Info("Death");
        if (walkOff) {
            SetAgentPosition(GetRandomPositon(), false, false);
            co_await eng::WaitUntil([this] { return IsReached(); });
            RunAnimation(false, false);
        }
        StopAllRoutines();
        co_return;
    }
    // The handle moves on to the newest pass, so StartAI can stop the one that is running.
    machine_ = StartRoutine((this->*machine)());
}

// ---- stationary -----------------------------------------------------------------------------

eng::Routine Enemy::StateMachine() {
    const State before = currentState;
    ++counters().passes;
    switch (currentState) {
        case State::IDLE: {
            eng::Log::Info("Idle");
            co_await eng::WaitUntil([this] { return InRange(); });
            nav::NavMeshAgent* a = agent.get();
            // The agent is switched on before it is asked whether it stands on the navigation
            // mesh. If it does not, it is switched off again and the enemy skips the search for
            // cover and aims from where it is.
            if (a) a->setEnabled(true);
            if (a && a->isOnNavMesh()) {
                SetState(State::ALERT);
            } else {
                if (a) a->setEnabled(false);
                SetState(State::AIM);
            }
            break;
        }
        case State::CHASE:
            eng::Log::Info("Chase");
            if (InRange()) {
                RunAnimation(false, false);
                SetState(State::FIRE);
            } else {
                // The state stays CHASE, so the destination follows the player afresh on each
                // pass.
                SetAgentPosition(PlayerPosition(), false, false);
            }
            break;
        case State::FIRE:
            if (hasknife && !InRange()) {
                SetState(State::CHASE);
                SetAgentPosition(PlayerPosition(), false, false);
            } else if (!hasknife && InRange() && playerDistance < knifeDistance) {
                // The state stays FIRE: after the delay the next pass chooses again with the
                // weapon then held.
                SelectKnife();
                co_await eng::WaitSeconds(fireDelay);
            } else {
                // A thrown grenade needs no sight of the player.
                if (!hasGrenade) co_await eng::WaitUntil([this] { return Sees(); });
                // Checked after the wait for sight, so a pause that began during that wait still
                // holds the shot back.
                co_await eng::WaitUntil([this] { return NotPaused(); });
                FireOnce();
            }
            break;
        case State::RELOAD:
            eng::Log::Info("reload");
            // A knife goes straight back to attacking; other weapons send the enemy to cover
            // first.
            SetState(hasknife ? State::FIRE : State::COVER);
            break;
        case State::AIM:
            eng::Log::Info("aim");
            SetArmsLayer(1.f);
            ArmsState(1);
            co_await eng::WaitUntil([this] { return Sees(); });
            co_await eng::WaitUntil([this] { return currentWeapon.get() != nullptr; });
            SetState(State::FIRE);
            break;
        case State::COVER:
            eng::Log::Info("cover");
            if (!isCrouch) {
                Crouch(true);
                ArmsState(3);
            }
            co_await eng::WaitSeconds(coverTime);
            // The grenade needs more than knife distance; at exactly that distance the enemy
            // stands up and aims instead.
            if (useGrenadeInCover && getPlayerDistance() > knifeDistance) {
                SetState(State::GRENADE);
            } else {
                if (isCrouch) Crouch(false);
                co_await eng::NextFrame{};
                co_await eng::NextFrame{};
                SetState(State::AIM);
            }
            break;
        case State::ALERT:
            eng::Log::Info("alert");
            co_await TakeCover();
            SetState(State::AIM);
            break;
        case State::SWITCH_WEAPON:
            if (!isCrouch) Crouch(true);
            eng::Log::Info("Switch Weapon");
            co_await eng::WaitSeconds(1.f);
            if (isCrouch) {
                Crouch(false);
                co_await eng::WaitSeconds(1.f);
            }
            SetState(State::AIM);
            break;
        case State::GRENADE:
            eng::Log::Info("grenade");
            SelectGrenade();
            co_await eng::WaitSeconds(1.5f);
            SetState(State::FIRE);
            break;
        // States without a case, Death among them, do nothing here and go on to EndPass, which
        // ends the machine on Death.
        default:
            break;
    }
    co_await EndPass(before, &Enemy::StateMachine, true);
}

// ---- aggressive -----------------------------------------------------------------------------

eng::Routine Enemy::AggressiveStateMachine() {
    const State before = currentState;
    ++counters().passes;
    switch (currentState) {
        case State::IDLE:
            eng::Log::Info("Idle");
            if (nav::NavMeshAgent* a = agent.get()) a->setEnabled(true);
            SetAgentPosition(GetRandomPositon(), true, false);
            SetState(State::PETROL);
            break;
        case State::PETROL:
            // Three events end the leg, and a hit is tested first. An enemy hit while in range
            // goes to CHASE, whose wait ends at once if the player is still in range, and then to
            // AIM. Mere arrival picks another random point and stays in PETROL.
            co_await eng::WaitUntil([this] { return IsReached() || InRange() || isHit; });
            if (isHit) {
                SetAgentPosition(PlayerPosition(), false, false);
                SetState(State::CHASE);
            } else if (InRange()) {
                WalkAnimation(false, false);
                SetState(State::AIM);
            } else {
                SetAgentPosition(GetRandomPositon(), true, false);
            }
            break;
        case State::CHASE:
            // Unlike the stationary chase, this one walks to the player's last known position
            // before taking a new one, unless the player comes into range on the way.
            co_await eng::WaitUntil([this] { return InRange() || IsReached(); });
            if (InRange()) {
                RunAnimation(false, false);
                SetState(State::AIM);
            } else {
                SetAgentPosition(PlayerPosition(), false, false);
            }
            break;
        case State::FIRE: {
            if (!InRange()) {
                SetAgentPosition(PlayerPosition(), false, false);
                SetState(State::CHASE);
                break;
            }
            // One copy serves all the comparisons below. With knifeDistance 2 and alertDistance
            // 20, a gun holder at 1.5 draws the knife, at 6 shoots and then moves, and at 10 or 15
            // shoots without moving. Exactly 2 also falls to the last branch.
            const float d = playerDistance;
            if (!hasknife && d < knifeDistance) {
                SelectKnife();
                co_await eng::WaitSeconds(1.5f);
            } else if (!hasknife && d > knifeDistance && d < alertDistance * 0.5f) {
                co_await eng::WaitUntil([this] { return Sees(); });
                FireOnce();
                SetAgentPosition(getNavMeshPath(), true, true);
                // The state stays FIRE, so the next shot is considered only after the move has
                // ended.
                co_await eng::WaitUntil([this] { return IsReached(); });
            } else {
                co_await eng::WaitUntil([this] { return Sees(); });
                co_await eng::WaitUntil([this] { return NotPaused(); });
                FireOnce();
            }
            break;
        }
        case State::RELOAD:
            if (hasknife) {
                SetAgentPosition(GetRandomPositon(), true, false);
                // Shows only while this pass waits: AIM is set before the pass ends, so the
                // SWITCH_WEAPON case below is not run from here.
                SetState(State::SWITCH_WEAPON);
                Select(prevWeapon.get());
                co_await eng::WaitSeconds(1.5f);
                co_await eng::WaitUntil([this] { return IsReached(); });
                SetState(State::AIM);
            } else {
                SetState(State::COVER);
            }
            break;
        case State::AIM:
            eng::Log::Info("aim");
            SetArmsLayer(1.f);
            ArmsState(1);
            co_await eng::WaitUntil([this] { return Sees(); });
            // The delay follows the first sight of the player. Sight may be lost meanwhile, but
            // FIRE waits for it again before shooting.
            co_await eng::WaitSeconds(fireDelay);
            co_await eng::WaitUntil([this] { return currentWeapon.get() != nullptr; });
            SetState(State::FIRE);
            break;
        case State::COVER:
            eng::Log::Info("alert");
            co_await TakeCover();
            // TakeCover hands back no value, so its result is read from this flag once it has
            // finished. Without a free point the enemy goes straight back to FIRE without
            // crouching.
            if (lastCoverTaken_) {
                if (!isCrouch) {
                    Crouch(true);
                    ArmsState(3);
                    co_await eng::WaitSeconds(2.f);
                }
                // Tested anew rather than joined to the block above, so an enemy that arrived
                // already crouched skips the 2 seconds down but still stands up and waits 1
                // second.
                if (isCrouch) {
                    Crouch(false);
                    co_await eng::WaitSeconds(1.f);
                }
            }
            SetState(State::FIRE);
            break;
        case State::SWITCH_WEAPON:
            eng::Log::Info("Switch Weapon");
            co_await eng::WaitSeconds(1.5f);
            SetState(State::AIM);
            break;
        default:
            break;
    }
    // Passing false means that on death, the player's or its own, no last walk to a random point
    // is ordered.
    co_await EndPass(before, &Enemy::AggressiveStateMachine, false);
}

}  // namespace Corventa::AI
