/*
 * Runs two things side by side until the flight: a chain of delayed calls that reveals passengers
 * at random, and a routine that drives the countdown, the run and the fade. StartController ends
 * both by setting closed_, starts the diver and hides the lobby.
 */
#include "skydiving/player_lobby.h"

#include "core/game_controller.h"
#include "platform/animation/animator.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/navigation/navmesh_agent.h"
#include "skydiving/sky_diver.h"
#include "skydiving/sky_diver_ui.h"

namespace Corventa::SkyDiver {

namespace {
SkyDiverUI* Hud() {
    SkyDiver* d = SkyDiver::Instance();
    return d ? d->uiController.get() : nullptr;
}
}  // namespace

void PlayerLobby::Start() {
    delayTime = eng::Time::time();
    ScheduleShow(1.f);
    StartRoutine(LobbyRoutine());
}

// Does not extend the chain once the lobby is closed or nobody is left to show.
void PlayerLobby::ScheduleShow(float delay) {
    if (players.empty() || allShown() || closed_) return;
    Invoke<&PlayerLobby::ShowPlayer>("ShowPlayer", delay);
}

// Entries without an object count as shown, otherwise one empty slot would keep the chain going.
bool PlayerLobby::allShown() const {
    for (const Player& p : players)
        if (p.player && !p.player->activeSelf()) return false;
    return true;
}

// A pick that is already visible shows nobody this time; the next try comes 2 s later.
void PlayerLobby::ShowPlayer() {
    if (players.empty() || closed_) return;
    int i = eng::Random::Range(0, int(players.size()));
    eng::GameObject* go = players[size_t(i)].player.get();
    if (go && !go->activeSelf()) {
        go->SetActive(true);
        ++index;
    }
    ScheduleShow(2.f);
}

eng::Routine PlayerLobby::LobbyRoutine() {
    while (true) {
        currentTime = eng::Time::time() - delayTime;
        // With gameStartTime 20 the timer text is cleared at 16 s.
        if (currentTime >= gameStartTime - 4.f) {
            if (SkyDiverUI* ui = Hud()) ui->ShowTimerText(0.f);
            break;
        }
        if (SkyDiverUI* ui = Hud()) ui->ShowTimerText(gameStartTime - currentTime);
        co_await eng::NextFrame{};
    }
    if (SkyDiverUI* ui = Hud()) ui->PlayCounDownAnimation();
    co_await eng::WaitSeconds(3.f);
    CancelInvoke("ShowPlayer");
    for (Player& p : players) {
        eng::GameObject* go = p.player.get();
        if (!go) continue;
        // Passengers the random picks have not reached yet appear here, so the whole group runs.
        go->SetActive(true);
        agent = go->GetComponent<nav::NavMeshAgent>();
        anim = go->GetComponent<anim::Animator>();
        if (agent && destination) agent->SetDestination(destination->position());
        if (anim && anim->controller) anim->SetTrigger("Run");
    }
    co_await eng::WaitSeconds(controlsDelay);
    GameController* hub = GameController::Instance();
    IHudServices* hud = hub ? hub->Hud() : nullptr;
    if (hud) {
        // Remembers the subscription so that StartController or OnDestroy can take it back.
        registered_ = true;
        hud->FadeSwitch().Add<&PlayerLobby::StartController>(this);
        hud->Fade(0.f);
    } else {
        StartController();
    }
}

void PlayerLobby::StartController() {
    // A second call must not start the diver again.
    if (closed_) return;
    GameController* hub = GameController::Instance();
    if (registered_ && hub)
        if (IHudServices* h = hub->Hud()) h->FadeSwitch().Remove<&PlayerLobby::StartController>(this);
    registered_ = false;
    if (SkyDiver* d = SkyDiver::Instance()) d->StartController();
    closed_ = true;
    CancelInvoke("ShowPlayer");
    gameObject()->SetActive(false);
}

void PlayerLobby::OnDisable() { CancelInvoke("ShowPlayer"); }

// Without this a fade still under way could call into a destroyed lobby.
void PlayerLobby::OnDestroy() {
    if (!registered_) return;
    if (GameController* hub = GameController::Instance())
        if (IHudServices* h = hub->Hud()) h->FadeSwitch().Remove<&PlayerLobby::StartController>(this);
}

}  // namespace Corventa::SkyDiver
