// The cover path of the input controller: in a Cover level the player runs from cover point to
// cover point on the navigation mesh, slides in behind each, peeks out left, right or over the
// middle, and wins at the last point. One step routine drives the machine (playerState); every
// request restarts it, so at most one runs.
//
// While the agent drives (runs and peek moves) the walker rests: the agent moves the player, the
// path turns it, and the body is kinematic.
#include <cmath>

#include "core/game_controller.h"
#include "core/rfps_sound_controller.h"
#include "platform/animation/animator.h"
#include "platform/character/camera_rig.h"
#include "platform/character/walker.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "player/fps_player.h"
#include "player/input_control.h"

using Corventa::GameController;
using Corventa::Controller::RfpsSoundController;
using Corventa::Controller::SoundType;
using Corventa::Generic::PathType;
using CoverPos = Corventa::Generic::Cover;
using State = Corventa::Generic::PlayerState;

namespace {

constexpr int kCoverLayer = 3;  // the animator's cover overlay

void PlaySound(SoundType t) {
    if (RfpsSoundController* s = RfpsSoundController::Instance()) s->PlaySound(t);
}

}  // namespace

// Null for an index outside the path as well as for a point whose reference is empty. Callers rely
// on the range test: DepartureSequence passes currentPoint - 1, and Step may ask before any point
// has joined.
CoverPoint* InputControl::Point(int index) const {
    if (index < 0 || index >= int(coverPoints.size())) return nullptr;
    return coverPoints[size_t(index)].get();
}

// Starts once: pathStarted_ is never cleared, so a later call does nothing even after the victory.
// A refused start returns before the flag is set and can be tried again.
void InputControl::StartPath() {
    if (pathStarted_) return;
    GameController* hub = GameController::Instance();
    if (!hub || hub->pathType != PathType::Cover) {
        eng::Log::Warning("cover path: not a Cover level, the path does not start");
        return;
    }
    agent = GetComponent<nav::NavMeshAgent>();
    if (!agent) {
        eng::Log::Error("cover path: the player has no navigation agent, the path does not start");
        return;
    }
    rb = GetComponent<phys::Rigidbody>();
    if (phys::Rigidbody* body = rb.get()) {
        // Only the path uses the body; it never falls or spins on its own.
        body->useGravity = false;
        body->constraints = phys::RigidbodyConstraints::FreezeRotation;
        body->isKinematic = true;
        body->setEnabled(true);
    }
    // Called for its side effect of caching the model's animator.
    Animator();
    pathStarted_ = true;
    pathEnded_ = false;
    currentPoint = 0;
    playerState = State::Idle;
    // Requests wait for the first arrival: the run to point 0 cannot be skipped.
    nextPath = true;
    ShowCoverButtons(false);
    // Taken before the path changes the rig's offset. The start of each run and the end of each
    // slide go back to this value.
    if (character::CameraRig* r = Rig()) offSets.currentOffSet = r->offset;
    Go();
}

// Callers set playerState first, because the new routine picks up from whatever state it finds.
// Stopping the old run keeps two routines from driving the agent and the state together.
void InputControl::Go() {
    if (stepRun_) StopRoutine(stepRun_);
    stepRun_ = StartRoutine(Step());
}

// ---- requests ----

void InputControl::NextDestination() {
    if (!pathRunning()) return;  // no path in this level, or the path is over
    if (nextPath) return;
    // With four points the last index is 3, and 3 + 1 >= 4 makes this the request that ends the
    // path. Enemies are counted only here; earlier points can be left while some still stand.
    if (currentPoint + 1 >= int(coverPoints.size())) {
        // The last point: the level's enemies must be down before the victory.
        GameController* hub = GameController::Instance();
        int left = hub ? hub->LivingEnemies() : 0;
        if (left > 0) {
            eng::Log::Infof("cover path: %d enemies still stand, the path does not end", left);
            return;
        }
    }
    zoomHold = false;
    // Read before currentPoint moves on: the vault belongs to the point and side being left, not
    // to the one ahead.
    isJump = GetIsJump();
    currentPoint += 1;
    if (currentPoint >= int(coverPoints.size())) {
        VictoryAnimation();
        eng::Log::Error("Game Completed");
        // From here pathRunning() is false, so later requests are dropped while the victory plays.
        pathEnded_ = true;
        currentPoint = int(coverPoints.size()) - 1;  // stays on the last point
        ShowCoverButtons(false);
        if (victoryRun_) StopRoutine(victoryRun_);
        victoryRun_ = StartRoutine(Victory());
        return;
    }
    PlaySound(SoundType::Next);
    playerState = State::Next;
    Go();
    ShowCoverButtons(false);
    nextPath = true;
}

void InputControl::LeftDestination() {
    if (!pathRunning() || nextPath) return;
    // Sides are one step apart: from the right a left request leads to the middle, and a second
    // one to the left. From the left it does nothing, and from the middle it needs an available
    // left cover with a transform.
    CoverPoint* p = Point(currentPoint);
    if (!p) return;
    if (currentCover == CoverPos::Middle) {
        if (p->leftCover.isAvailable && p->leftCover.myTransform) LeftCover();
    } else if (currentCover == CoverPos::Right) {
        MiddleCover();
    }
}

void InputControl::RightDestination() {
    if (!pathRunning() || nextPath) return;
    CoverPoint* p = Point(currentPoint);
    if (!p) return;
    if (currentCover == CoverPos::Middle) {
        if (p->rightCover.isAvailable && p->rightCover.myTransform) RightCover();
    } else if (currentCover == CoverPos::Left) {
        MiddleCover();
    }
}

void InputControl::LeftCover() {
    if (nextPath) return;
    zoomHold = false;
    playerState = State::Left;
    PlaySound(SoundType::Cover);
    Go();
    // Locks out further requests until ArrivalSequence clears the flag; RightCover and MiddleCover
    // do the same.
    nextPath = true;
}

void InputControl::RightCover() {
    if (nextPath) return;
    zoomHold = false;
    playerState = State::Right;
    PlaySound(SoundType::Cover);
    Go();
    nextPath = true;
}

void InputControl::MiddleCover() {
    if (nextPath) return;
    zoomHold = false;
    playerState = State::Middle;
    PlaySound(SoundType::Cover);
    Go();
    nextPath = true;
}

bool InputControl::GetIsJump() {
    CoverPoint* p = Point(currentPoint);
    if (!p) return false;
    // Each side of a point has its own vault flag, so the answer depends on where the player
    // stands now. Before the first run there is no side, and no vault.
    switch (currentCover) {
        case CoverPos::Left: return p->leftCover.isJump;
        case CoverPos::Right: return p->rightCover.isJump;
        case CoverPos::Middle: return p->mainCover.isJump;
        default: return false;
    }
}

eng::Vec3 InputControl::GetPlayerDestination() {
    // Without a point the destination is the player's own position, which means staying put.
    CoverPoint* p = Point(currentPoint);
    return p ? p->transform()->position() : transform()->position();
}

// ---- the body, the camera and the animator ----

void InputControl::SetAgent(bool isTrue, float Speed) {
    // Hands the player over between agent and walker, so that only one of them moves it. With true
    // the agent drives at Speed and the body is kinematic; with false the agent stops, the walker
    // takes over and Speed is ignored.
    nav::NavMeshAgent* a = agent.get();
    phys::Rigidbody* body = rb.get();
    character::Walker* w = walker();
    if (isTrue) {
        if (a) {
            a->setEnabled(true);
            a->isStopped = false;
            a->speed = Speed;
        }
        if (body) body->isKinematic = true;
        // The walker's controller would nudge the body every frame and the agent would take
        // each nudge for a teleport and start again from standstill.
        if (w) w->setEnabled(false);
    } else {
        if (body) {
            body->isKinematic = false;
            // The released body starts at rest, so no leftover speed carries the player out of the
            // cover.
            body->velocity = {};
        }
        if (a) {
            a->isStopped = true;
            a->setEnabled(false);
        }
        if (w) w->setEnabled(true);
    }
    // Each handover restarts the progress clock used by Arrived. Otherwise 10 s spent behind a
    // cover would count against the 1.5 s of stuckTime, and the next run would be taken as
    // finished at once.
    progressAt_ = transform()->position();
    progressTime_ = eng::Time::time();
}

void InputControl::SetCameraOffSet(float x, float y) {
    if (character::CameraRig* r = Rig()) r->offset = {x, y};
}

void InputControl::SetLayer3(float w) {
    if (anim::Animator* a = Animator()) a->SetLayerWeight(kCoverLayer, w);
}

void InputControl::ShowCoverButtons(bool show) {
    GameController* hub = GameController::Instance();
    if (Corventa::IHudServices* h = hub ? hub->Hud() : nullptr) h->SetCoverButton(show);
}

void InputControl::VictoryAnimation() {
    anim::Animator* a = Animator();
    if (!a) return;
    a->SetLayerWeight(kCoverLayer, 1.f);
    a->SetBool(runString, false);
    a->SetBool(coverString, false);
    a->SetTrigger(victoryString);
}

void InputControl::RunAnimation() {
    anim::Animator* a = Animator();
    // Already running: leave the animator alone, so that repeated calls don't restart the run.
    if (!a || a->GetBool(runString)) return;
    a->SetBool(runString, false);
    a->SetBool(coverString, false);
    a->SetBool(runString, true);
    // A victory trigger left pending would otherwise fire later, in the middle of a run.
    a->ResetTrigger(victoryString);
}

void InputControl::CoverAnimation() {
    anim::Animator* a = Animator();
    if (!a || a->GetBool(coverString)) return;
    a->SetBool(runString, false);
    a->SetBool(coverString, false);
    a->SetBool(coverString, true);
}

void InputControl::JumpAnimation() {
    anim::Animator* a = Animator();
    if (!a) return;
    a->SetBool(runString, false);
    a->SetBool(coverString, false);
    a->SetTrigger(jumpString);
}

void InputControl::LeftRightAnimation() {
    anim::Animator* a = Animator();
    if (!a) return;
    a->SetBool(runString, false);
    a->SetBool(coverString, false);
    a->SetTrigger(leftrightString);
}

void InputControl::Face(eng::Vec3 direction) {
    // Only the heading counts: a target higher or lower must not tilt the player.
    direction.y = 0.f;
    // Along a zero vector there is no facing: keep the one we have.
    if (direction.SqrMagnitude() < 1e-10f) return;
    lookRotation = eng::Quat::LookRotation(direction.Normalized());
    character::Walker* w = walker();
    if (w) w->coverRotation = lookRotation;
    // An enabled walker gets the facing through coverRotation. While the agent drives, the walker
    // is off and the transform has to be turned here.
    if (!w || !w->enabled()) transform()->setRotation(lookRotation);
}

void InputControl::FaceTowards(eng::Vec3 target) {
    eng::Vec3 d = target - transform()->position();
    // Standing on the target gives a zero vector, which Face ignores, so the old facing stays.
    coverAngel = d.Magnitude() < 0.00001f ? eng::Vec3{} : d.Normalized();
    Face(coverAngel);
}

bool InputControl::Arrived(float margin) {
    nav::NavMeshAgent* a = agent.get();
    // A disabled agent never arrives, so a state waiting on this needs SetAgent(true) first.
    if (!a || !a->isActiveAndEnabled()) return false;
    if (!a->hasPath() || a->pathStatus() != nav::NavMeshPathStatus::PathComplete) {
        eng::Log::Warningf("cover path: no full path to point %d, taking it as reached", currentPoint);
        return true;
    }
    // With a stopping distance of 0.5 and the run's margin of 1, anything closer than 1.5 m counts
    // as arrived.
    if (a->remainingDistance() < a->stoppingDistance + margin) return true;
    eng::Vec3 here = transform()->position();
    float now = eng::Time::time();
    // Distance is measured from the last mark, not from the last frame, so a slow agent still
    // counts as moving: at 0.1 m/s it passes 5 cm after about 0.5 s, well inside stuckTime.
    if ((here - progressAt_).Magnitude() > 0.05f) {
        progressAt_ = here;
        progressTime_ = now;
    } else if (now - progressTime_ > stuckTime) {
        eng::Log::Warningf("cover path: stopped %.1f m short of point %d, taking it as reached",
                           a->remainingDistance(), currentPoint);
        return true;
    }
    return false;
}

// ---- the step routine ----

eng::Routine InputControl::Step() {
    // Each pass handles one state and then waits a frame. A run to a point goes Idle, Run, Slide,
    // Cover; a side move goes from Left, Right or Middle through Aiming to Cover; leaving a point
    // goes from Next back to Idle. Point and walker are fetched anew on every pass, since points
    // can join while the routine waits.
    while (true) {
        character::Walker* w = walker();
        CoverPoint* p = Point(currentPoint);
        switch (playerState) {
            case State::Idle:
                // Leaves only the switch: the state stays Idle and the point is looked for again
                // next frame.
                if (!p) break;  // the first point has not joined yet
                SetCameraOffSet(offSets.currentOffSet.x, offSets.currentOffSet.y);
                currentCover = CoverPos::Middle;
                SetLayer3(1.f);
                // The agent was switched off on the last arrival, so it is enabled before it gets
                // its destination.
                SetAgent(true, 5.f);
                RunAnimation();
                if (nav::NavMeshAgent* a = agent.get()) a->SetDestination(GetPlayerDestination());
                playerState = State::Run;
                break;
            case State::Run:
                // The agent's wanted direction turns the player along the bends of the path; when
                // it is zero, Face keeps the old heading.
                if (nav::NavMeshAgent* a = agent.get()) Face(a->desiredVelocity());
                if (w) w->walkingForCover = true;
                if (Arrived(agentStoppingDistace)) {
                    CoverAnimation();
                    eng::Log::Info("running");
                    forwardHold = false;
                    playerState = State::Slide;
                    if (p && p->isSlideOffset) SetCameraOffSet(offSets.slideOffSet.x, offSets.slideOffSet.y);
                }
                break;
            case State::Slide:
                // The margin is wider than the run's default of 1 m, so the slide normally begins
                // on the pass after Run ends.
                if (Arrived(2.f)) co_await SlideSequence();
                break;
            case State::Cover: playerState = State::Shoot; break;
            case State::Shoot: break;
            case State::Aiming:
                if (Arrived(0.6f)) co_await ArrivalSequence();
                break;
            case State::Next:
                // A crouched player gets a 0.3 s crouch press before leaving, to stand up for the
                // run or the vault.
                if (IsCrouch()) {
                    SetCrouchHold(true);
                    co_await eng::WaitSeconds(0.3f);
                    SetCrouchHold(false);
                }
                co_await DepartureSequence();
                break;
            case State::Left:
            case State::Right:
            case State::Middle: {
                if (!p) {
                    playerState = State::Cover;
                    // Nothing to move to: the lock set by the request is lifted, or no later
                    // request would get through.
                    nextPath = false;
                    break;
                }
                State s = playerState;
                // The side changes when the move begins, not on arrival. The nextPath lock keeps
                // other requests from acting on it in between.
                currentCover = s == State::Left ? CoverPos::Left : s == State::Right ? CoverPos::Right : CoverPos::Middle;
                CoverPoint::Cover& to = s == State::Left ? p->leftCover : s == State::Right ? p->rightCover : p->mainCover;
                ShowCoverButtons(false);
                if (eng::Transform* t = to.myTransform.get()) FaceTowards(t->position());
                SetCameraBackward();
                PeekMove(s == State::Left ? 10.f : 20.f, to);
                break;
            }
        }
        co_await eng::NextFrame{};
        // In cover there is nothing left to drive, so the routine ends; the next request starts a
        // new one through Go.
        if (playerState == State::Cover || playerState == State::Shoot) break;
    }
    stepRun_ = {};
}

eng::Routine InputControl::SlideSequence() {
    // The agent keeps running during these 0.6 s, which makes the slide: the player is already
    // crouching while still closing in. SetAgent then stops it and returns control to the walker.
    SetCrouchHold(true);
    co_await eng::WaitSeconds(0.6f);
    SetAgent(false, 5.f);
    SetHeadBobbing(false);
    SetCameraOffSet(offSets.currentOffSet.x, offSets.currentOffSet.y);
    // Settled behind the cover: the body holds the cover pose (the run pose would run on the spot).
    CoverAnimation();
    co_await eng::WaitSeconds(0.4f);
    SetCrouchHold(false);
    // The cover overlay fades in steps, 0.7, 0.4, then 0. Buttons and requests open only after the
    // last one, about 1.15 s after the slide began.
    SetLayer3(0.7f);
    co_await eng::WaitSeconds(0.1f);
    SetLayer3(0.4f);
    co_await eng::WaitSeconds(0.05f);
    SetLayer3(0.f);
    ShowCoverButtons(true);
    nextPath = false;
    if (character::Walker* w = walker()) w->walkingForCover = false;
    playerState = State::Cover;
}

eng::Routine InputControl::ArrivalSequence() {
    if (character::Walker* w = walker()) w->walkingForCover = false;
    forwardHold = false;
    nextPath = false;
    SetAgent(false, 5.f);
    // A player who arrives standing first gets a 0.1 s crouch press, so both branches end low
    // behind the cover. The overlay stays at half weight for 0.2 s before it goes.
    if (IsCrouch()) {
        SetLayer3(0.5f);
        co_await eng::WaitSeconds(0.2f);
    } else {
        SetCrouchHold(true);
        co_await eng::WaitSeconds(0.1f);
        SetCrouchHold(false);
        SetLayer3(0.5f);
        co_await eng::WaitSeconds(0.2f);
    }
    ShowCoverButtons(true);
    SetLayer3(0.f);
    CoverAnimation();
    playerState = State::Cover;
}

eng::Routine InputControl::DepartureSequence() {
    SetCameraBackward();
    // NextDestination has already advanced currentPoint, so the cover being left is one index
    // back, while currentCover still names the side held there.
    CoverPoint* prev = Point(currentPoint - 1);
    if (isJump) {
        eng::Transform* from = prev ? prev->transform() : nullptr;
        if (prev && currentCover == CoverPos::Left && prev->leftCover.myTransform) from = prev->leftCover.myTransform.get();
        if (prev && currentCover == CoverPos::Right && prev->rightCover.myTransform) from = prev->rightCover.myTransform.get();
        // The vault goes the way the held side faces, or the way the point itself faces from the
        // middle, and not yet towards the next point.
        if (from) Face(from->forward());
        if (character::Walker* w = walker()) w->walkingForCover = true;
        SetLayer3(1.f);
        JumpAnimation();
        // The agent is still off, so the walker carries the vault: it reads the held forward and
        // the jump press. Only after 0.3 s plus 0.6 s does the agent take over.
        forwardHold = true;
        jumpPress = true;  // the walker hops over the cover
        co_await eng::WaitSeconds(0.3f);
        jumpPress = false;
        PlaySound(SoundType::Jump);
        co_await eng::WaitSeconds(0.6f);
    } else {
        SetLayer3(1.f);
        forwardHold = true;
        LeftRightAnimation();
    }
    FaceTowards(GetPlayerDestination());
    // Idle starts the run to the new point and resets currentCover to the middle, so the side must
    // have been used by now.
    playerState = State::Idle;
}

void InputControl::PeekMove(float speed, CoverPoint::Cover& to) {
    if (character::Walker* w = walker()) w->walkingForCover = true;
    SetLayer3(1.f);
    LeftRightAnimation();
    forwardHold = true;
    SetAgent(true, speed);
    if (nav::NavMeshAgent* a = agent.get(); a && to.myTransform) a->SetDestination(to.myTransform->position());
    // Aiming waits for the agent to come near the side, then ArrivalSequence hands the player back
    // to the walker.
    playerState = State::Aiming;
}

eng::Routine InputControl::Victory() {
    // Lets the animation play out, 2.5 s by default, before the hub is told that the level is
    // complete.
    co_await eng::WaitSeconds(victoryTime);
    victoryRun_ = {};
    if (GameController* hub = GameController::Instance()) hub->OnGameCompleted();
}
