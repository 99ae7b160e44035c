#pragma once
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/assets.h"
#include "platform/physics/physics.h"

// The player's rocket: speeds up along its forward to SpeedMax, and on its first collision
// shows its impact effect, damages the enemy body part it struck (no blast radius) and goes.
// Each physics step it also looks ahead along the distance it is about to fly, so a fast rocket
// strikes thin parts instead of stepping over them.
class RPGRocket : public eng::Component {
public:
    int Lifetime = 5;          // seconds before it destroys itself
    float Speed = 80.f;        // m/s
    float SpeedMax = 80.f;     // m/s
    float SpeedMult = 1.f;     // m/s gained per second
    float damage = 0.f;
    eng::Prefab* hitEffect = nullptr;  // impact effect template, removed 3 s after it appears
    std::vector<std::string> targetTag;  // authored; the rocket does not consult it

    void Awake() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const eng::Collision& c) override;

    BOOST_DESCRIBE_CLASS(RPGRocket, (), (Lifetime, Speed, SpeedMax, SpeedMult, damage, hitEffect, targetTag), (), ())

private:
    static constexpr int kShooterLayer = 11;     // the player never strikes itself
    static constexpr int kProjectileLayer = 8;   // tracers and grenades
    void Strike(eng::GameObject* struck);
    eng::Ref<phys::Rigidbody> rb_;
    bool struck_ = false;
};
