/*
 * Turns a hit on one body part into a filled DamageDetail and hands it to the enemy above it;
 * weapon hits through IHittable and direct ApplyDamage calls share this path.
 */
#include "enemy/damage_manager.h"

#include "enemy/enemy.h"

namespace Corventa::AI {

void DamageManager::OnEnable() {
    myTransform = transform();
    _enemy = GetComponentInParent<Enemy>();
}

void DamageManager::ApplyDamage(float damage, eng::Transform* attacker, bool isExplosion,
                                Generic::InventoryType damageWeapon) {
    Enemy* enemy = _enemy.get();
    if (!enemy) return;
    currentDetail.attackerTransfrom = attacker;
    // Scaled here, before the enemy sees it: 10 damage on a part with multiplier 2 is passed on as
    // 20.
    currentDetail.damageValue = damageMultiplier * damage;
    currentDetail.hitBodyPart = currentPart;
    currentDetail.hitWeaponType = damageWeapon;
    currentDetail.isExplosion = isExplosion;
    currentDetail.hitTransform = myTransform;
    enemy->ApplyDamage(currentDetail);
}

void DamageManager::OnWeaponHit(float damage, eng::Transform* attacker, bool explosion, int weaponKind) {
    ApplyDamage(damage, attacker, explosion, static_cast<Generic::InventoryType>(weaponKind));
}

}  // namespace Corventa::AI
