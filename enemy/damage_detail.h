#pragma once
// The record of one hit on an enemy; one per body part, reused for every hit on that part.
#include <boost/describe.hpp>

#include "core/enums.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"

namespace Corventa::AI {

struct DamageDetail {
    float damageValue = 0.f;  // hit points after the body part's multiplier
    BodyPart hitBodyPart = BodyPart::None;
    Generic::InventoryType hitWeaponType = Generic::InventoryType::None;
    eng::Ref<eng::Transform> hitTransform;       // the body part hit
    eng::Ref<eng::Transform> attackerTransfrom;  // the attacker; may be empty (hazards)
    bool isExplosion = false;
    BOOST_DESCRIBE_STRUCT(DamageDetail, (),
                          (damageValue, hitBodyPart, hitWeaponType, hitTransform, attackerTransfrom, isExplosion))
};

}  // namespace Corventa::AI
