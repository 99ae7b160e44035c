#pragma once
// Practice-range pieces for test levels: a target that takes weapon hits, and zones that hurt or
// heal the player while they stand in them.
#include <boost/describe.hpp>

#include "platform/character/hittable.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace render { class MeshRenderer; }

// Counts hits and damage; flashes, and goes down at zero health to stand up again later.
class PracticeTarget : public eng::Component, public character::IHittable {
public:
    float health = 100.f;
    float maxHealth = 100.f;
    float respawnTime = 3.f;     // seconds down before it stands up again
    int hits = 0;
    float totalDamage = 0.f;
    int lastWeaponKind = -1;
    bool lastExplosion = false;
    eng::Color normalColor{0.9f, 0.3f, 0.2f, 1.f};
    eng::Color hitColor{1.f, 1.f, 1.f, 1.f};

    void OnWeaponHit(float damage, eng::Transform* attacker, bool explosion, int weaponKind) override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(PracticeTarget, (eng::Component),
                         (health, maxHealth, respawnTime, hits, totalDamage, lastWeaponKind, lastExplosion, normalColor,
                          hitColor),
                         (), ())

private:
    float flash_ = 0.f;
    float downUntil_ = -1.f;
};

// Hurts (damage > 0) or heals (damage < 0) the player every `interval` seconds inside the trigger.
class PlayerZone : public eng::Component {
public:
    float damage = 10.f;   // per tick; negative heals
    float interval = 1.f;  // seconds
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
    void Update() override;
    BOOST_DESCRIBE_CLASS(PlayerZone, (eng::Component), (damage, interval), (), ())

private:
    int inside_ = 0;
    float next_ = 0.f;
};
