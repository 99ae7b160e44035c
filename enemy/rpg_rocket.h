#pragma once
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/assets.h"
#include "platform/physics/physics.h"

// The player's rocket: speeds up along its forward to SpeedMax, and on its first collision
// shows its impact effect, damages the enemy body part it struck (no blast radius) and goes.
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
    eng::Ref<phys::Rigidbody> rb_;
    bool struck_ = false;
};
