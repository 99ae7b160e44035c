#include "enemy/animator_ai.h"

#include <cassert>

#include "platform/engine/time.h"

namespace Corventa::AI {

anim::Animator* AnimatorAI::Anim() const {
    anim::Animator* a = animator.get();
    if (!a) {
        // Hit before its start fetched the animator (spawned and shot in one frame).
        a = GetComponent<anim::Animator>();
        const_cast<AnimatorAI*>(this)->animator = a;
    }
    assert(a && "enemy has no animator");
    return a;
}

void AnimatorAI::StrafeAmmount(float ammount) {
    Anim()->SetFloat(kStrafeAmt, ammount, dampTime, eng::Time::deltaTime());
}
void AnimatorAI::Move(float x, float y) {
    anim::Animator* a = Anim();
    a->SetFloat(kMoveX, x);
    a->SetFloat(kMoveY, y);
}
void AnimatorAI::MoveState(int stateId) { Anim()->SetInteger(kMoveState, stateId); }
void AnimatorAI::MoveDirection(int index) { Anim()->SetInteger(kMoveDir, index); }
void AnimatorAI::ForwardSpeed(float speed) { Anim()->SetFloat(kForwardSpeed, speed); }
void AnimatorAI::ProneTransition(int transitionID) { Anim()->SetInteger(kProneTransition, transitionID); }
void AnimatorAI::Swim(float blendValue) { Anim()->SetFloat(kSwimBlend, blendValue); }
void AnimatorAI::ShotgunAnimation(bool isTrue) { Anim()->SetBool(kShotgunAnim, isTrue); }
void AnimatorAI::RpgAnimation(bool isPlay) { Anim()->SetBool(kRpg, isPlay); }
void AnimatorAI::OffHandMeleeBash(bool isTrue) { Anim()->SetBool(kOffhandMeleeBash, isTrue); }
void AnimatorAI::ArmsState(int index) { Anim()->SetInteger(kArmsState, index); }

void AnimatorAI::Pull() {
    // Trigger first, then the layer: the draw must start on the layer as it comes up.
    Anim()->SetTrigger(kPull);
    Anim()->SetLayerWeight(upperBodyLayerId, 1.f);
}
void AnimatorAI::ThrowGrenade() {
    Anim()->SetLayerWeight(upperBodyLayerId, 1.f);
    Anim()->SetTrigger(kThrow);
}
void AnimatorAI::Fire() {
    Anim()->SetInteger(kArmsState, 2);
    Anim()->SetTrigger(kFire);
}
void AnimatorAI::WeaponType(int index) { Anim()->SetInteger(kWeaponType, index); }
void AnimatorAI::SetArmsLayer(float index) { Anim()->SetLayerWeight(armsLayerId, index); }
void AnimatorAI::SetUpperBodyLayer(float index) { Anim()->SetLayerWeight(upperBodyLayerId, index); }
void AnimatorAI::EquipWeapon() { Anim()->SetTrigger(kEquipWeapon); }
void AnimatorAI::OnHit() { Anim()->SetTrigger(kOnHit); }

void AnimatorAI::SetHeadEulerAngle(eng::Vec3 eularAngle) {
    if (eng::Transform* t = headBone.get()) t->setEulerAngles(eularAngle);
}
void AnimatorAI::SetChestRotation(eng::Quat rotation) {
    if (eng::Transform* t = chestBone.get()) t->setRotation(rotation);
}
void AnimatorAI::SetSpineEulerAngle(eng::Vec3 eularAngle) {
    if (eng::Transform* t = spineBone.get()) t->setEulerAngles(eularAngle);
}

void AnimatorAI::LerpArmsLayer() {
    currentLayerIndex = 1;
    StopRoutine(layerRoutine_);
    layerRoutine_ = StartRoutine(LayerWeightRoutine());
}

eng::Routine AnimatorAI::LayerWeightRoutine() {
    // The up-and-down sweep ends where it started, at weight 0, within this first step; the
    // caller sets the final weight right after. Writing the end state skips a thousand writes.
    Anim()->SetLayerWeight(currentLayerIndex, 0.f);
    co_await eng::NextFrame{};
}

}  // namespace Corventa::AI
