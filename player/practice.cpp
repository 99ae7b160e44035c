/*
 * A target adds up the hits it takes and tips over at zero health, and its Update stands it up
 * again once the clock reaches downUntil_. A zone counts player colliders through its trigger
 * callbacks, while its Update applies the timed damage or healing.
 */
#include "player/practice.h"

#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "player/fps_player.h"

void PracticeTarget::OnWeaponHit(float damage, eng::Transform*, bool explosion, int weaponKind) {
    // Hits on a downed target change neither the totals nor the respawn time.
    if (eng::Time::time() < downUntil_) return;
    ++hits;
    totalDamage += damage;
    lastWeaponKind = weaponKind;
    lastExplosion = explosion;
    health -= damage;
    flash_ = 0.12f;
    if (health <= 0.f) {
        health = 0.f;
        downUntil_ = eng::Time::time() + respawnTime;
        transform()->setLocalRotation(eng::Quat::Euler(80.f, transform()->localEulerAngles().y, 0.f));
    }
}

void PracticeTarget::Update() {
    if (downUntil_ > 0.f && eng::Time::time() >= downUntil_) {
        // A negative value means standing, so this recovery runs once per knockdown.
        downUntil_ = -1.f;
        health = maxHealth;
        transform()->setLocalRotation(eng::Quat::Euler(0.f, transform()->localEulerAngles().y, 0.f));
    }
    flash_ -= eng::Time::deltaTime();
    for (render::MeshRenderer* r : gameObject()->GetComponentsInChildren<render::MeshRenderer>())
        r->material.color = flash_ > 0.f ? hitColor : normalColor;
}

namespace {
FPSPlayer* PlayerOf(eng::Collider* c) {
    if (!c) return nullptr;
    return c->gameObject()->GetComponentInParent<FPSPlayer>();
}
}  // namespace

void PlayerZone::OnTriggerEnter(eng::Collider* other) {
    if (!PlayerOf(other)) return;
    // Only the first collider in resets the clock, making a tick due at once; further player
    // colliders just raise the count.
    if (inside_++ == 0) next_ = eng::Time::time();
}

void PlayerZone::OnTriggerExit(eng::Collider* other) {
    if (PlayerOf(other) && inside_ > 0) --inside_;
}

void PlayerZone::Update() {
    if (inside_ <= 0 || eng::Time::time() < next_) return;
    next_ = eng::Time::time() + interval;
    auto* w = eng::World::Get().FindObjectOfType<FPSPlayer>();
    if (!w) return;
    // Damage of -10 becomes a heal of 10.
    if (damage >= 0.f) w->ApplyDamage(damage, transform(), false);
    else w->HealPlayer(-damage, false);
}
