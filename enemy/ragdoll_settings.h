#pragma once
// The pooled enemy ragdoll. At death it takes the enemy's pose, is pushed away from the attacker
// (or the explosion), and `lifeTime` seconds later drops a mystery box holding the enemy's drop
// list and goes: back to the pool that owns it (deactivated, its mirrored parts and limb
// velocities as authored, ready for the next death), else destroyed.
#include <vector>

#include <boost/describe.hpp>

#include "core/drop_pickup.h"
#include "core/enums.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace phys { class Rigidbody; }

namespace Corventa::AI {

class RagdollSettings : public eng::Component {
public:
    float lifeTime = 3.f;    // 1..10 s from death to the drop and removal
    float force = 3.f;       // 0.1..10 push strength
    eng::Vec3 attackerPosition;
    eng::Vec3 attackerDirection;
    struct SphereHit {
        bool hit = false;
        eng::Vec3 point;
        eng::Ref<eng::Collider> collider;
    } hit;
    int hitMask = 1 << 13;   // 8192: the ragdoll layer
    std::vector<Generic::InventoryType> dropItemList;  // filled by the dying enemy
    std::vector<eng::Ref<eng::GameObject>> bodyParts;  // visible parts mirrored from the enemy

    // Called once by the dying enemy. `attackerTransfrom` may be empty (hazards): the push then
    // starts at the hit body part.
    void UpdateTransform(eng::Transform* aiTransform, eng::Transform* hitTransform,
                         eng::Transform* attackerTransfrom, bool isExplosion);
    void DestroyMe();

    // A corpse at rest sleeps: once every limb has been slower than these for two checks in a
    // row (a tenth of a second apart, from `settleAfter` seconds after death), the limbs stop
    // costing the solver and stop trembling. A push or a blast wakes them.
    float settleAfter = 0.75f;  // s
    float settleSpeed = 0.2f;   // m/s, each limb
    float settleSpin = 3.5f;    // rad/s, each limb (a limb twitching in its joint moves nothing)

    void Awake() override;

    BOOST_DESCRIBE_CLASS(RagdollSettings, (), (lifeTime, force, hitMask, dropItemList, bodyParts, DestroyMe), (), ())

private:
    static void CopyInto(const eng::Transform* from, eng::Transform* to);
    void ResetForReuse();
    void FindLimbs();
    bool LimbsAtRest() const;
    eng::Routine Settle();
    std::vector<char> partsAuthoredActive_;      // bodyParts' authored active flags, by index
    std::vector<eng::Ref<phys::Rigidbody>> limbs_;  // every limb body, found once at Awake
};

}  // namespace Corventa::AI
