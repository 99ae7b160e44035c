/*
 * Takes a dead enemy's body from its last pose to its removal. UpdateTransform schedules
 * DestroyMe, starts Settle, copies the pose and pushes the limbs; Settle puts them to sleep once
 * they stop moving, and DestroyMe leaves the drop and recycles or destroys the object. Awake
 * records the limb bodies and the parts' active flags, which ResetForReuse needs to restore a
 * pooled copy.
 */
#include "enemy/ragdoll_settings.h"

#include "enemy/enemy.h"
#include "enemy/pooling_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace Corventa::AI {

// Walks both trees together, pairing children by name; the first match wins, and a child without
// one keeps its local pose, its subtree unvisited. A parent is set before its children because
// these are world poses, and moving it later would drag them along.
void RagdollSettings::CopyInto(const eng::Transform* from, eng::Transform* to) {
    to->SetPositionAndRotation(from->position(), from->rotation());
    for (eng::Transform* child : to->children()) {
        for (eng::Transform* src : from->children()) {
            if (src->gameObject()->name == child->gameObject()->name) {
                CopyInto(src, child);
                break;
            }
        }
    }
}

void RagdollSettings::Awake() {
    dropItemList.reserve(8);  // a death's drop list fits without touching the heap
    partsAuthoredActive_.clear();
    for (const eng::Ref<eng::GameObject>& r : bodyParts) {
        eng::GameObject* part = r.get();
        // A missing part is recorded as 0 rather than skipped, so the flags stay in step with
        // bodyParts by index.
        partsAuthoredActive_.push_back(part && part->activeSelf() ? 1 : 0);
    }
    FindLimbs();
}

void RagdollSettings::FindLimbs() {
    limbs_.clear();
    for (phys::Rigidbody* body : gameObject()->GetComponentsInChildren<phys::Rigidbody>(true)) limbs_.push_back(body);
}

void RagdollSettings::ResetForReuse() {
    for (size_t i = 0; i < bodyParts.size() && i < partsAuthoredActive_.size(); ++i)
        if (eng::GameObject* part = bodyParts[i].get()) part->SetActive(partsAuthoredActive_[i] != 0);
    for (const eng::Ref<phys::Rigidbody>& r : limbs_)
        if (phys::Rigidbody* body = r.get()) {
            body->velocity = {};
            body->angularVelocity = {};
        }
    dropItemList.clear();  // keeps its room for the next death's list
    hit = SphereHit{};
}

void RagdollSettings::UpdateTransform(eng::Transform* aiTransform, eng::Transform* hitTransform,
                                      eng::Transform* attackerTransfrom, bool isExplosion) {
    // Scheduled ahead of the pushes, since the cast branch below returns early and the body must
    // still be removed.
    Invoke<&RagdollSettings::DestroyMe>("DestroyMe", lifeTime);
    StartRoutine(Settle());
    eng::Transform* root = transform();
    if (aiTransform) CopyInto(aiTransform, root);

    const eng::Vec3 rootPos = root->position();
    const eng::Vec3 hitPos = hitTransform ? hitTransform->position() : rootPos;
    attackerPosition = attackerTransfrom ? attackerTransfrom->position() : hitPos;
    // Points from the root to the struck part, not from the attacker. With no hit transform the
    // length is zero, and the direction stays a zero vector instead of being divided by it.
    const eng::Vec3 toHit = hitPos - rootPos;
    const float len = toHit.Magnitude();
    attackerDirection = len > 1e-5f ? toHit / len : eng::Vec3{};

    phys::RaycastHit rh;
    hit.hit = phys::Physics::SphereCast(attackerPosition, 0.2f, attackerDirection, &rh, 750.f, hitMask);
    hit.point = rh.point;
    hit.collider = rh.collider;
    if (hit.hit) {
        phys::Rigidbody* body = rh.rigidbody();
        if (body && attackerDirection.x != 0.f) {
            eng::Log::Infof("here :(%.2f, %.2f, %.2f)", attackerDirection.x, attackerDirection.y, attackerDirection.z);
            body->AddForce(attackerDirection * force, phys::ForceMode::Force);
            return;
        }
    }

    const std::string* partName = nullptr;
    // Limbs are matched by the name of the hit transform's parent; without a parent, only an
    // explosion pushes in the loop below.
    if (hitTransform && hitTransform->parent()) partName = &hitTransform->parent()->gameObject()->name;
    if (limbs_.empty()) FindLimbs();  // limbs added in code after the settings woke
    for (const eng::Ref<phys::Rigidbody>& r : limbs_) {
        phys::Rigidbody* body = r.get();
        if (!body) continue;
        if (isExplosion) {
            // Starting 2.5 m below the attacker tilts the push upwards: an attacker level with the
            // root and 2.5 m away gives a 45 degree lift.
            const eng::Vec3 from = attackerPosition - eng::Vec3::Up() * 2.5f;
            const eng::Vec3 dir = (rootPos - from).Normalized();
            body->AddForce(dir * float(eng::Random::Range(10, 15)), phys::ForceMode::Impulse);
        } else if (partName && body->gameObject()->name == *partName) {
            eng::Log::Info("here :");
            body->AddForce((rootPos - attackerPosition).Normalized() * force, phys::ForceMode::Impulse);
        }
    }
}

// Compares squares to spare the roots: 0.2 m/s becomes 0.04 and 3.5 rad/s becomes 12.25. Missing,
// kinematic and sleeping bodies count as at rest.
bool RagdollSettings::LimbsAtRest() const {
    const float v2 = settleSpeed * settleSpeed, w2 = settleSpin * settleSpin;
    for (const eng::Ref<phys::Rigidbody>& r : limbs_) {
        const phys::Rigidbody* body = r.get();
        if (!body || body->isKinematic || body->IsSleeping()) continue;
        if (body->velocity.SqrMagnitude() > v2 || body->angularVelocity.SqrMagnitude() > w2) return false;
    }
    return true;
}

eng::Routine RagdollSettings::Settle() {
    co_await eng::WaitSeconds(settleAfter);
    int still = 0;
    while (still < 2) {
        // One moving limb resets the count: rest at 0.75 s, motion at 0.85 s, then rest at 0.95 s
        // and 1.05 s means sleep at about 1.05 s.
        still = LimbsAtRest() ? still + 1 : 0;
        if (still < 2) co_await eng::WaitSeconds(0.1f);
    }
    for (const eng::Ref<phys::Rigidbody>& r : limbs_)
        if (phys::Rigidbody* body = r.get(); body && !body->isKinematic) body->Sleep();
}

void RagdollSettings::DestroyMe() {
    // The list is handed over before ResetForReuse clears it; an empty list leaves no drop.
    if (!dropItemList.empty()) {
        if (PoolingManager* pool = PoolingManager::Instance()) {
            eng::GameObject* drop =
                pool->getPoolGameObject(PoolObjectType::PickUpItem, transform()->position(), eng::Quat{});
            if (drop) {
                ++Enemy::counters().drops;
                if (auto* pick = drop->GetComponent<IDropPickup>())
                    pick->SetPickUpItem(dropItemList, Inventory::ModelType::MysteryBox);
            }
        }
    }
    gameObject()->SetActive(false);
    PoolingManager* pool = PoolingManager::Instance();
    if (pool && pool->Owns(PoolObjectType::EnemyRagdoll, gameObject())) {
        ResetForReuse();
        return;
    }
    eng::Destroy(gameObject());
}

}  // namespace Corventa::AI
