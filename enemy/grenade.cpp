/*
 * Carries one throw from launch to blast. GrenadeBlast copies the throw's settings into the
 * fields, pushes the body and starts Explosion, which waits out the delay, reads those fields,
 * hurts the player and finally switches the object off for its next use.
 */
#include "enemy/grenade.h"

#include "core/enums.h"
#include "core/rfps_sound_controller.h"
#include "enemy/pooling_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "core/interfaces.h"

namespace Corventa::AI {

namespace {
constexpr int kPlayerLayer = 11;
}

void Grenade::Awake() {
    meshRender = GetComponentInChildren<render::MeshRenderer>(true);
    myTransform = transform();
    overlap_.reserve(64);  // the blast's first overlap query takes nothing from the heap mid-fight
    aSource = GetComponent<audio::AudioSource>();
    if (audio::AudioSource* src = aSource.get()) {
        if (auto* sc = Controller::RfpsSoundController::Instance()) src->volume = sc->soundVolume;
    }
}

void Grenade::GrenadeBlast(const Blast& blastData) {
    if (!rb) rb = GetComponent<phys::Rigidbody>();
    gameObject()->SetActive(true);
    blastMask = blastData.blastLayers;
    blastSound = blastData.blastAudio;
    damage = blastData.damage;
    blastDelay = blastData.blastDelay;
    if (phys::Rigidbody* body = rb.get()) {
        eng::Transform* t = transform();
        // Forward and upward parts stay two to one: a range of 10 gives 200 forward and 100 up, a
        // push about 27 degrees above forward.
        body->AddForce((t->forward() + t->up() * 0.5f) * (blastData.range * 20.f), phys::ForceMode::Force);
    }
    // A reused grenade may still have a routine waiting; left running, it would set off a second
    // blast.
    StopRoutine(explosion_);
    explosion_ = StartRoutine(Explosion());
}

eng::Routine Grenade::Explosion() {
    co_await eng::WaitSeconds(blastDelay);
    const eng::Vec3 here = transform()->position();
    eng::GameObject* fx = nullptr;
    if (PoolingManager* pool = PoolingManager::Instance())
        fx = pool->getPoolGameObject(PoolObjectType::ExplosionParticle, here, eng::Quat{});
    explosionObj = fx;
    if (fx) fx->SetActive(true);
    // Only the mesh goes: the object stays active until the routine ends, and the mesh is enabled
    // again below so the next throw is visible.
    if (render::MeshRenderer* mr = meshRender.get()) mr->setEnabled(false);
    if (audio::AudioSource* src = aSource.get()) {
        const float ts = eng::Time::timeScale();
        // Slow motion lowers the pitch: at a time scale of 0.5 it falls between 0.375 and 0.5.
        src->pitch = eng::Random::Range(0.75f * ts, ts);
        if (blastSound) src->PlayOneShot(blastSound);
    }
    // The mask filters first, so it must include the player layer or the loop finds nobody to
    // hurt.
    phys::Physics::OverlapSphere(here, radius, overlap_, blastMask, phys::QueryTriggerInteraction::Ignore);
    for (eng::Collider* c : overlap_) {
        hitCollider = c;
        eng::GameObject* go = c->gameObject();
        if (go->layer != kPlayerLayer) continue;
        if (IPlayerDamage* fps = go->GetComponent<IPlayerDamage>()) fps->ApplyDamage(damage, transform(), false);
    }
    co_await eng::WaitSeconds(2.f);
    if (eng::GameObject* e = explosionObj.get()) e->SetActive(false);
    if (render::MeshRenderer* mr = meshRender.get()) mr->setEnabled(true);
    gameObject()->SetActive(false);
}

}  // namespace Corventa::AI
