#include "enemy/rpg_rocket.h"

#include "core/enums.h"
#include "enemy/damage_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

void RPGRocket::Awake() {
    rb_ = GetComponent<phys::Rigidbody>();
    eng::Destroy(gameObject(), float(Lifetime));
}

void RPGRocket::FixedUpdate() {
    phys::Rigidbody* body = rb_.get();
    if (!body) return;
    if (Speed < SpeedMax) Speed += SpeedMult * eng::Time::fixedDeltaTime();
    body->velocity = transform()->forward() * Speed;
}

void RPGRocket::OnCollisionEnter(const eng::Collision& c) {
    if (struck_) return;
    struck_ = true;
    if (hitEffect) {
        if (eng::GameObject* fx = eng::World::Get().Instantiate(*hitEffect, transform()->position(), eng::Quat{}))
            eng::Destroy(fx, 3.f);
    }
    eng::GameObject* go = c.gameObject();
    eng::Log::Infof("%s", go ? go->name.c_str() : "");
    if (go) {
        if (auto* dm = go->GetComponent<Corventa::AI::DamageManager>())
            dm->ApplyDamage(damage, transform(), false, Corventa::Generic::InventoryType::HE_Grenade);
    }
    eng::Destroy(gameObject());
}
