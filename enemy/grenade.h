#pragma once
// The enemies' hand grenade (pooled) and the player's rocket.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/audio/audio.h"
#include "platform/engine/assets.h"
#include "platform/engine/routine.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"

namespace Corventa::AI {

// Thrown by an enemy weapon, explodes after its delay, hurting the player anywhere inside its
// radius with the full damage, shows a pooled explosion and goes back to the pool.
class Grenade : public eng::Component {
public:
    struct Blast {
        float damage = 0.f;
        float blastDelay = 0.f;   // seconds
        float range = 0.f;        // throw strength (not a radius)
        int blastLayers = 0;
        audio::AudioClip* blastAudio = nullptr;
    };

    float blastDelay = 5.f;  // seconds; every throw replaces it
    float radius = 7.f;      // metres
    float damage = 100.f;    // every throw replaces it
    int blastMask = 0;
    eng::Ref<eng::Transform> myTransform;
    eng::Ref<audio::AudioSource> aSource;
    eng::Ref<render::MeshRenderer> meshRender;
    audio::AudioClip* blastSound = nullptr;
    eng::Ref<eng::Collider> hitCollider;
    eng::Ref<phys::Rigidbody> rb;
    eng::Ref<eng::GameObject> explosionObj;

    // Arms and throws the grenade; called right after it is taken from the pool.
    void GrenadeBlast(const Blast& blastData);

    void Awake() override;

    BOOST_DESCRIBE_CLASS(Grenade, (), (blastDelay, radius, damage, blastMask, blastSound), (), ())

private:
    eng::Routine Explosion();
    eng::RoutineHandle explosion_;
    std::vector<eng::Collider*> overlap_;  // reused between blasts
};

}  // namespace Corventa::AI
