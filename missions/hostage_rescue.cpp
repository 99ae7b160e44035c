/*
 * Frees a hostage once, either through a meter filled by trigger contacts or through a direct call
 * to Rescue(). Trigger contacts start and stop the HealthRecovery routine, which calls Rescue()
 * when the meter is full. isRescue latches that moment, so the other path then does nothing. Start
 * holds the navigation agent still, and Run releases it when there is a safe point to reach.
 */
#include "missions/hostage_rescue.h"

#include "core/game_controller.h"
#include "missions/player_contact.h"
#include "platform/animation/animator.h"
#include "platform/engine/time.h"
#include "platform/navigation/navmesh_agent.h"

namespace Corventa::Mission {

void HostageRescue::Start() {
    agent = GetComponent<nav::NavMeshAgent>();
    anim = GetComponent<anim::Animator>();
    isRescue = false;
    if (anim::Animator* a = anim.get()) {
        a->SetBool("IsRescue", false);
        a->SetFloat("Blend", float(animationIndex));
    }
    if (nav::NavMeshAgent* ag = agent.get()) ag->isStopped = true;
    if (eng::GameObject* p = particleObj.get()) p->SetActive(true);
}

void HostageRescue::OnTriggerEnter(eng::Collider* other) {
    if (IsPlayer(other)) Rescue(true);
}
void HostageRescue::OnTriggerExit(eng::Collider* other) {
    if (IsPlayer(other)) Rescue(false);
}

// Stopping the old routine first keeps one meter running, so repeated enter contacts cannot fill
// it at double speed.
void HostageRescue::Rescue(bool isTrue) {
    isTrigger = isTrue;
    StopRoutine(recovery_);
    recovery_ = {};
    if (!isRescue && isTrigger) recovery_ = StartRoutine(HealthRecovery());
}

// With the default 50 at 1 per second, visits of 30 and 20 seconds together free the hostage,
// because tempHealth is not reset between them.
eng::Routine HostageRescue::HealthRecovery() {
    for (;;) {
        tempHealth += eng::Time::deltaTime() * recoverySpeed;
        co_await eng::NextFrame{};
        if (tempHealth >= recoveryHealth) Rescue();
        if (isRescue || !isTrigger) break;
    }
    recovery_ = {};
}

void HostageRescue::Rescue() {
    if (isRescue) return;
    isRescue = true;
    if (eng::GameObject* p = particleObj.get()) p->SetActive(false);
    if (anim::Animator* a = anim.get()) a->SetBool("IsRescue", true);
    if (GameController* hub = GameController::Instance())
        if (IHudServices* hud = hub->Hud()) hud->ShowDialog("Rescue", nullptr, nullptr, "Thanks You Commandor for helping me.", false);
    if (hasTarget && targetPoint) StartRoutine(Run());
    else Invoke<&HostageRescue::DeActive>("DeActive", 100.f);
}

void HostageRescue::DeActive() { gameObject()->SetActive(false); }

bool HostageRescue::IsAgentReach() const {
    nav::NavMeshAgent* ag = agent.get();
    // The 0.2 is slack on the stopping distance: with a stopping distance of 1 the hostage has
    // arrived below 1.2.
    return ag && ag->isActiveAndEnabled() && ag->remainingDistance() < ag->stoppingDistance + 0.2f;
}

eng::Routine HostageRescue::Run() {
    co_await eng::WaitSeconds(5.f);
    // The handles are read after the five-second wait, because either object may have gone in the
    // meantime.
    nav::NavMeshAgent* ag = agent.get();
    eng::Transform* target = targetPoint.get();
    if (!ag || !target) co_return;
    ag->isStopped = false;
    ag->SetDestination(target->position());
    if (ag->pathStatus() != nav::NavMeshPathStatus::PathComplete) co_return;
    if (anim::Animator* a = anim.get()) a->SetTrigger("Run");
    co_await eng::WaitUntil([this] { return IsAgentReach(); });
    if (nav::NavMeshAgent* a2 = agent.get()) a2->isStopped = true;
    gameObject()->SetActive(false);
}

}  // namespace Corventa::Mission
