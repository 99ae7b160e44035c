#pragma once
// Spawns enemy soldiers in wave levels. Spawn markers (ShadowObject) add themselves to the
// handler; whenever the player comes within reach of a marker and fewer than `maximumInWave`
// spawned enemies are alive, an enemy from the pool takes the marker's place and the marker is
// retired. Kills (the EnemyKilled level event) are counted, reported to the statistics and
// achievements and raised as the kill count, and the level completes when the hub's kill target
// is reached. Enabling the handler resumes (or first
// starts) the waves; disabling it pauses them.
//
// A level may have several handlers (a game area has its own). `killedEnemies` is the level's
// count: every counted kill, whichever handler counted it, towards the hub's kill target; it is
// reset when the first handler of a level starts. Each handler also keeps `ownKills`, the kills
// of the enemies it spawned, which with `alertEnemies` limits its own spawning to `maxEnemy`.
// A kill is counted by the handler that spawned the enemy, else by the hub's handler.
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace Corventa { struct EnemyKilled; }

namespace Corventa::Waves {

enum class WavesType : int32_t { Enemy = 0 };
BOOST_DESCRIBE_ENUM(WavesType, Enemy)

// A spawn marker: its position and local rotation are the spawn pose.
class ShadowObject : public eng::Component {
public:
    WavesType waveType = WavesType::Enemy;
    void Start() override;
    BOOST_DESCRIBE_CLASS(ShadowObject, (), (waveType), (), ())
};

class WavesHandler : public eng::Component {
public:
    struct WaveEnemy {
        int maxEnemy = 5;                   // 1..50 enemies spawned in total
        int maximumInWave = 2;              // 1..10 spawned enemies alive at once
        float spawnPlayerDistance = 10.f;   // 5..100 m: a marker spawns once the player is this near
        std::vector<eng::Ref<ShadowObject>> shadowList;  // markers not yet used
        BOOST_DESCRIBE_CLASS(WaveEnemy, (), (maxEnemy, maximumInWave, spawnPlayerDistance, shadowList), (), ())
    };

    bool isStart = false;
    WaveEnemy waveEnemy;
    static inline int killedEnemies = 0;  // the level's kills, every handler's
    int ownKills = 0;                     // kills counted by this handler since it started
    int maxEnemies = 0;
    eng::Ref<eng::Transform> playerTrans;
    float playerDistance = 0.f;
    eng::Ref<eng::GameObject> obj;        // the enemy spawned last
    int alertEnemies = 0;                 // spawned enemies alive

    void EnemyKilled();
    void PauseWave(bool isPaused);
    void StartWave();
    void Pause() { PauseWave(true); }
    void Resume() { PauseWave(false); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(WavesHandler, (),
                         (isStart, waveEnemy, maxEnemies, playerDistance, alertEnemies, EnemyKilled, StartWave,
                          Pause, Resume, killedEnemies, ownKills),
                         (), ())

private:
    eng::Routine WaveRoutine();
    void RunWaves();
    void OnEnemyKilled(const Corventa::EnemyKilled& kill);
    // Whether `enemy` (or a parent of it) is one of the live enemies this handler spawned.
    bool Spawned(eng::GameObject* enemy) const;
    void Forget(eng::GameObject* enemy);
    eng::RoutineHandle wave_;
    bool listening_ = false;
    std::vector<eng::Ref<eng::GameObject>> spawned_;  // live enemies this handler spawned
    // Every handler listening for kills, so a kill goes to the one that spawned the enemy.
    static inline std::vector<eng::Ref<WavesHandler>> handlers_;
    // The hub the level's count was started for; a new hub (a new level) starts it from 0.
    static inline eng::Ref<eng::Component> countedFor_;
};

}  // namespace Corventa::Waves
