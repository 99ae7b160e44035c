#pragma once
// A hit collider (body part) of an enemy. Every source of damage to an enemy comes through here:
// the player's weapons (through character::IHittable), explosives and the player's rocket.
#include <boost/describe.hpp>

#include "core/enums.h"
#include "enemy/damage_detail.h"
#include "platform/character/hittable.h"
#include "platform/engine/object.h"

namespace Corventa::AI {

class Enemy;

class DamageManager : public eng::Component, public character::IHittable {
public:
    BodyPart currentPart = BodyPart::None;
    float damageMultiplier = 1.f;  // 0.1..10; the head carries the largest
    eng::Ref<eng::Transform> myTransform;
    eng::Ref<Enemy> _enemy;        // found among the parents when enabled
    DamageDetail currentDetail;    // reused for every hit on this part

    // `damage` before the multiplier; `attacker` may be null. Ignored without an enemy above.
    void ApplyDamage(float damage, eng::Transform* attacker, bool isExplosion,
                     Generic::InventoryType damageWeapon);
    void OnWeaponHit(float damage, eng::Transform* attacker, bool explosion, int weaponKind) override;

    void OnEnable() override;

    BOOST_DESCRIBE_CLASS(DamageManager, (), (currentPart, damageMultiplier), (), ())
};

}  // namespace Corventa::AI
