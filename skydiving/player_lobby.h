#pragma once
// The lobby before the flight: a countdown on the sky-diving HUD while passengers appear one by
// one (a random pick every 2 s); with 4 s left the timer goes, the countdown plays, 3 s later
// every passenger runs to `destination`, and `controlsDelay` s after that the screen fades and the
// sky diver's controller starts while it is dark. The lobby object is then hidden.
//
// An empty passenger list shows nobody; the passenger shower stops once all are shown or the
// lobby closes (a delayed call survives hiding its object, so it is cancelled explicitly).
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/object.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

namespace nav { class NavMeshAgent; }
namespace anim { class Animator; }

namespace Corventa::SkyDiver {

struct LobbyPlayer {
    std::string name;
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::Transform> agentTarget;  // not used by the lobby
    BOOST_DESCRIBE_CLASS(LobbyPlayer, (), (name, player, agentTarget), (), ())
};

class PlayerLobby : public eng::Component {
public:
    using Player = LobbyPlayer;
    eng::Ref<nav::NavMeshAgent> agent;
    eng::Ref<anim::Animator> anim;
    eng::Ref<eng::Transform> destination;
    std::vector<Player> players;
    float controlsDelay = 2.f;
    float gameStartTime = 20.f;
    float currentTime = 0.f;
    float delayTime = 0.f;
    int32_t index = 0;

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void ShowPlayer();
    void StartController();
    bool closed() const { return closed_; }
    bool allShown() const;

    BOOST_DESCRIBE_CLASS(PlayerLobby, (eng::Component),
                         (agent, anim, destination, players, controlsDelay, gameStartTime, currentTime, delayTime,
                          index, StartController),
                         (), ())

private:
    eng::Routine LobbyRoutine();
    void ScheduleShow(float delay);
    bool registered_ = false;
    bool closed_ = false;
};

}  // namespace Corventa::SkyDiver
