#pragma once
// The level's events: what happened, raised where it happened, for whoever cares (the waves
// handler, the HUD, the statistics and achievements, the mission handler). Process-wide like
// Dialog::YesButton; handlers owned by a destroyed object are skipped and dropped, and raising
// does not allocate once warm (platform/engine/event.h). Everything runs on the main thread.
//
// A subscriber adds its handler when it becomes relevant (usually Awake or OnEnable) and removes
// it itself (OnDestroy or OnDisable).
#include "core/enums.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace eng { class GameObject; class Transform; }

namespace Corventa {

// One enemy died. Pointers are valid only while the event is being raised (the enemy's object
// is destroyed right after).
struct EnemyKilled {
    eng::GameObject* enemy = nullptr;
    eng::Transform* attacker = nullptr;       // may be null (hazards)
    Generic::InventoryType weaponKind = Generic::InventoryType::None;  // what dealt the last hit
    eng::Vec3 position{};                     // where the enemy died, world metres
    bool isSniper = false;                    // it held a sniper rifle
    bool isGangster = false;                  // a hostage guard
    // The mission the kill was reported to (None: it counts for the waves).
    Mission::MissionType mission = Mission::MissionType::None;
};

// Which vital a change or an alert is about.
enum class Vital : int32_t { Health = 0, Hunger = 1, Thirst = 2, Shield = 3 };

struct LevelEvents {
    static inline eng::Event<const EnemyKilled&> enemyKilled;
    // The wave kill count (kills, the level's kill target), after every counted kill and when
    // the start briefing draws the target.
    static inline eng::Event<int, int> killCountChanged;
    // The level ended: true completed, false failed. Raised once per level, by the hub.
    static inline eng::Event<bool> levelEnded;
    // The player started sprinting (true) or stopped.
    static inline eng::Event<bool> sprintChanged;
    // A survival alert (hunger or thirst) came on (true) or went off.
    static inline eng::Event<Vital, bool> alert;
    // The player's start has wired it to the level (the HUD greets, missions start counting).
    static inline eng::Event<> playerStarted;
    // The inventory button was pressed (the inventory shows the player's screen).
    static inline eng::Event<> inventoryRequested;
};

}  // namespace Corventa
