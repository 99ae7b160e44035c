#include "enemy/ragdoll_settings.h"

#include "enemy/enemy.h"
#include "enemy/pooling_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace Corventa::AI {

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

void RagdollSettings::UpdateTransform(eng::Transform* aiTransform, eng::Transform* hitTransform,
                                      eng::Transform* attackerTransfrom, bool isExplosion) {
    Invoke<&RagdollSettings::DestroyMe>("DestroyMe", lifeTime);
    eng::Transform* root = transform();
    if (aiTransform) CopyInto(aiTransform, root);

    const eng::Vec3 rootPos = root->position();
    const eng::Vec3 hitPos = hitTransform ? hitTransform->position() : rootPos;
    attackerPosition = attackerTransfrom ? attackerTransfrom->position() : hitPos;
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
    if (hitTransform && hitTransform->parent()) partName = &hitTransform->parent()->gameObject()->name;
    for (phys::Rigidbody* body : gameObject()->GetComponentsInChildren<phys::Rigidbody>(true)) {
        if (isExplosion) {
            const eng::Vec3 from = attackerPosition - eng::Vec3::Up() * 2.5f;
            const eng::Vec3 dir = (rootPos - from).Normalized();
            body->AddForce(dir * float(eng::Random::Range(10, 15)), phys::ForceMode::Impulse);
        } else if (partName && body->gameObject()->name == *partName) {
            eng::Log::Info("here :");
            body->AddForce((rootPos - attackerPosition).Normalized() * force, phys::ForceMode::Impulse);
        }
    }
}

void RagdollSettings::DestroyMe() {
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
    eng::Destroy(gameObject());
}

}  // namespace Corventa::AI
