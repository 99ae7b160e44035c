#pragma once
// Per-zombie adapters between the kit's zombie and the story.
//
// ZombieRenew: brings a zombie that died back to full health when it is released again, hides
// it a while after its death (back to the spawner's pool) and lets its strikes hurt the player.
// AnimationEvent: on the zombie's model; the attack clip's "ZombieAttack" event lands the strike.
// RandomZombie: picks one body model and one look when the zombie first starts.
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/render/humanoid.h"
#include "platform/zombie/radar.h"
#include "platform/zombie/zombie_behaviour.h"
#include "platform/zombie/zombie_health_bar.h"

namespace Corventa::Zombie {

class ZombieRenew : public eng::Component, public zombie::IZombieEvents {
public:
    eng::Ref<zombie::ZombieHealthBar> zombieHealthBar;
    eng::Ref<zombie::ZombieBehaviour> zombieBehaviour;
    eng::Ref<zombie::RadarableObject> ZombieRadarableObject;
    bool Death = false;

    // A released zombie: only one that died before is renewed.
    void Renew();
    // The kit's death state: hides the zombie after `Time` seconds.
    void Disable(float Time);
    void Attack();
    void Hide();

    void OnZombieStrike(zombie::ZombieBehaviour& z, eng::Transform* target, float damage) override;
    void OnZombieDeath(zombie::ZombieBehaviour& z, float hideDelay) override;

    void Awake() override;

    BOOST_DESCRIBE_CLASS(ZombieRenew, (eng::Component),
                         (zombieHealthBar, zombieBehaviour, ZombieRadarableObject, Death, Renew, Attack), (), ())
};

class AnimationEvent : public eng::Component {
public:
    eng::Ref<ZombieRenew> zombieRenew;
    // The attack clip's event.
    void ZombieAttack();
    void Start() override;
    BOOST_DESCRIBE_CLASS(AnimationEvent, (eng::Component), (ZombieAttack), (), ())
};

class RandomZombie : public eng::Component {
public:
    std::vector<render::HumanoidColors> materials;
    std::vector<eng::Ref<eng::GameObject>> Model;
    int chosenModel = -1;
    int chosenMaterial = -1;

    void Start() override;
    BOOST_DESCRIBE_CLASS(RandomZombie, (eng::Component), (materials, Model, chosenModel, chosenMaterial), (), ())
};

}  // namespace Corventa::Zombie
