/*
 * Flies a rocket forward, faster with each physics step until it reaches SpeedMax. The ray in
 * FixedUpdate and the collision callback both end in Strike, which spawns the effect, damages the
 * struck object and destroys the rocket.
 */
#include "enemy/rpg_rocket.h"

#include "core/enums.h"
#include "enemy/damage_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

void RPGRocket::Awake() {
    rb_ = GetComponent<phys::Rigidbody>();
    // A rocket that strikes nothing ends this way, with no effect or damage.
    eng::Destroy(gameObject(), float(Lifetime));
}

void RPGRocket::FixedUpdate() {
    phys::Rigidbody* body = rb_.get();
    if (!body || struck_) return;
    // The limit is tested before adding, so the speed can pass it by less than one step's gain:
    // with a limit of 80 and 2 per step, 79 becomes 81.
    if (Speed < SpeedMax) Speed += SpeedMult * eng::Time::fixedDeltaTime();
    const eng::Vec3 dir = transform()->forward();
    // At 80 m/s a step covers 1.6 m, more than a body part is thick: look ahead along the step
    // so the rocket cannot pass through what it should strike.
    phys::RaycastHit h;
    const int mask = ~((1 << kShooterLayer) | (1 << kProjectileLayer));
    if (phys::Physics::Raycast(transform()->position(), dir, &h, Speed * eng::Time::fixedDeltaTime() + 0.1f, mask,
                               phys::QueryTriggerInteraction::Ignore)) {
        if (eng::GameObject* go = h.gameObject()) {
            Strike(go);
            return;
        }
    }
    body->velocity = dir * Speed;
}

void RPGRocket::OnCollisionEnter(const eng::Collision& c) { Strike(c.gameObject()); }

void RPGRocket::Strike(eng::GameObject* go) {
    if (struck_) return;
    // Set before the effect and damage, so a ray hit followed by a contact counts once.
    struck_ = true;
    if (hitEffect) {
        if (eng::GameObject* fx = eng::World::Get().Instantiate(*hitEffect, transform()->position(), eng::Quat{}))
            eng::Destroy(fx, 3.f);
    }
    eng::Log::Infof("%s", go ? go->name.c_str() : "");
    if (go) {
        // Only the struck object itself is asked; nothing nearby is hurt.
        if (auto* dm = go->GetComponent<Corventa::AI::DamageManager>())
            dm->ApplyDamage(damage, transform(), false, Corventa::Generic::InventoryType::HE_Grenade);
    }
    eng::Destroy(gameObject());
}
