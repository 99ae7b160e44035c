#pragma once
// The objects of a zombie level that react to the player.
//
// KeyRadar: the radar marker of a key or exit (the kit's RadarableObject on the same object).
// KeyScript: the level's key; the player touching it reveals the exit of the layout in use and
// holds the level's key (the level data's key counter, reset when a zombie level starts).
// ExitDoor: the level's exit; the player passing it finishes the level once.
// PointEvent: a spawn point; the object tagged "PlayerLoction" (which follows the player)
// entering it asks the spawner for a zombie here. Before the spawner exists the entry is
// skipped with a log line and the point stays available.
// PlayerLocation: keeps its object on the player, so the spawn points see the player arrive.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"

namespace Corventa::Zombie {

class KeyRadar : public eng::Component {
public:
    void HideRadar();
    void EnemyRetrun();
    BOOST_DESCRIBE_CLASS(KeyRadar, (eng::Component), (HideRadar, EnemyRetrun), (), ())
};

class KeyScript : public eng::Component {
public:
    bool taken = false;
    void Take();
    void OnTriggerEnter(eng::Collider* other) override;
    BOOST_DESCRIBE_CLASS(KeyScript, (eng::Component), (taken, Take), (), ())
};

class ExitDoor : public eng::Component {
public:
    bool used = false;  // finished this level already
    void Pass();
    void OnTriggerEnter(eng::Collider* other) override;
    BOOST_DESCRIBE_CLASS(ExitDoor, (eng::Component), (used, Pass), (), ())
};

class PointEvent : public eng::Component {
public:
    bool IsUsed = false;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
    BOOST_DESCRIBE_CLASS(PointEvent, (eng::Component), (IsUsed), (), ())
};

class PlayerLocation : public eng::Component {
public:
    eng::Ref<eng::Transform> player;  // the first object tagged "Player" when empty
    void FixedUpdate() override;
    void Update() override;
    BOOST_DESCRIBE_CLASS(PlayerLocation, (eng::Component), (player), (), ())
private:
    void Follow();
};

// The kit's health bar showing the player's hit points (found through the hub).
class PlayerHealthLink : public eng::Component {
public:
    void LateUpdate() override;
    BOOST_DESCRIBE_CLASS(PlayerHealthLink, (eng::Component), (), (), ())
};

// Hides HUD parts the zombie levels replace with the kit's own (crosshair, health, mini map).
class ZombieHudLayout : public eng::Component {
public:
    std::vector<eng::Ref<eng::GameObject>> hidden;
    void Start() override;
    BOOST_DESCRIBE_CLASS(ZombieHudLayout, (eng::Component), (hidden), (), ())
};

}  // namespace Corventa::Zombie
