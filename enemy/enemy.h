#pragma once
// The enemy soldier: the AI base plus the two state machines. Each machine is a timed routine
// that runs one pass over the current state (waiting on conditions re-tested once per frame),
// waits at least one frame and starts itself again, until the enemy or the player is dead.
//   StationaryAttack: waits for the player, takes cover near its post, fires from cover, may
//                     throw grenades.
//   AggressiveAttack: patrols random points, charges when shot at from afar, fires and backs
//                     off, takes cover when reloading.
//   CoverAttack:      no machine; the soldier stands still.
#include <boost/describe.hpp>

#include "enemy/ai.h"

class FPSPlayer;

namespace Corventa::AI {

class Enemy : public AI {
public:
    float knifeDistance = 4.f;  // below this the knife comes out (not authored)
    float fireDelay = 1.f;      // seconds after aiming / drawing the knife (not authored)
    eng::Ref<FPSPlayer> fpsPlayer;

    void Start() override;
    void StartAI() override;

    eng::Routine StateMachine();
    eng::Routine AggressiveStateMachine();

    // Work counters, for the benchmark and tests (process-wide).
    struct Counters {
        long shotsFired = 0;
        long grenadesThrown = 0;
        long stateChanges = 0;
        long passes = 0;
        long ragdolls = 0;  // ragdolls taken from the pool at death
        long drops = 0;     // drops left by ragdolls
    };
    static Counters& counters();

    BOOST_DESCRIBE_CLASS(Enemy, (AI), (StartAI), (), ())

private:
    bool InRange() { return getPlayerDistance() <= alertDistance; }
    // Both tests always run, so the enemy turns one step towards the player on every check.
    bool Sees() {
        bool detected = IsDetectEnemy();
        bool aimed = IsAimed();
        return detected || aimed;
    }
    bool NotPaused() const;
    bool PlayerDead() const;
    void SetState(State s);
    void FireOnce();
    eng::Vec3 PlayerPosition() const;
    eng::Routine TakeCover();
    eng::Routine EndPass(State before, eng::Routine (Enemy::*machine)(), bool walkOff);

    eng::RoutineHandle machine_;
    bool lastCoverTaken_ = false;
};

}  // namespace Corventa::AI
