#pragma once
// The lowest layer of every enemy soldier: turns the AI's intentions into animator parameters,
// layer weights and bone rotations. No decisions are made here.
//
// The animator controller must offer these parameters: floats "StrafeAmt", "MoveX", "MoveY",
// "ForwardSpeed", "SwimBlend"; ints "MoveState", "MoveDir", "ProneTransition", "ArmsState",
// "WeaponType"; bools "ShotgunAnim", "RPG", "OffhandMeleeBash"; triggers "Pull", "Throw", "Fire",
// "EquipWeapon", "OnHit". Layer 0 is locomotion, 1 the arms, 2 the upper body.
#include <boost/describe.hpp>

#include "platform/animation/animator.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace Corventa::AI {

// What an enemy's animation driver offers (the name is spelled this way in the game's data).
class AnimtorInterface {
public:
    virtual ~AnimtorInterface() = default;
    virtual void StrafeAmmount(float ammount) = 0;
    virtual void Move(float x, float y) = 0;
    virtual void MoveState(int stateID) = 0;
    virtual void MoveDirection(int index) = 0;
    virtual void ForwardSpeed(float speed) = 0;
    virtual void ProneTransition(int transitionID) = 0;
    virtual void Swim(float blend) = 0;
    virtual void ShotgunAnimation(bool isTrue) = 0;
    virtual void RpgAnimation(bool isPlay) = 0;
    virtual void OffHandMeleeBash(bool isTrue) = 0;
    virtual void ArmsState(int index) = 0;
    virtual void Pull() = 0;
    virtual void ThrowGrenade() = 0;
    virtual void Fire() = 0;
    virtual void WeaponType(int type) = 0;
    virtual void SetArmsLayer(float index) = 0;
    virtual void SetUpperBodyLayer(float index) = 0;
    virtual void EquipWeapon() = 0;
    virtual void OnHit() = 0;
};

class AnimatorAI : public eng::Component, public AnimtorInterface {
public:
    // Bones the bone operations rotate; each may be unset.
    eng::Ref<eng::Transform> headBone;
    eng::Ref<eng::Transform> chestBone;
    eng::Ref<eng::Transform> spineBone;
    // Target of every parameter write. An enemy without one is a set-up error.
    eng::Ref<anim::Animator> animator;
    // The layer LerpArmsLayer sweeps.
    int currentLayerIndex = 0;

    static constexpr const char* kStrafeAmt = "StrafeAmt";
    static constexpr const char* kMoveX = "MoveX";
    static constexpr const char* kMoveY = "MoveY";
    static constexpr const char* kMoveState = "MoveState";
    static constexpr const char* kMoveDir = "MoveDir";
    static constexpr const char* kForwardSpeed = "ForwardSpeed";
    static constexpr const char* kProneTransition = "ProneTransition";
    static constexpr const char* kSwimBlend = "SwimBlend";
    static constexpr const char* kShotgunAnim = "ShotgunAnim";
    static constexpr const char* kRpg = "RPG";
    static constexpr const char* kOffhandMeleeBash = "OffhandMeleeBash";
    static constexpr const char* kArmsState = "ArmsState";
    static constexpr const char* kPull = "Pull";
    static constexpr const char* kThrow = "Throw";
    static constexpr const char* kFire = "Fire";
    static constexpr const char* kWeaponType = "WeaponType";
    static constexpr const char* kEquipWeapon = "EquipWeapon";
    static constexpr const char* kOnHit = "OnHit";
    static constexpr int armsLayerId = 1;
    static constexpr int upperBodyLayerId = 2;
    static constexpr float dampTime = 0.4f;  // seconds

    void StrafeAmmount(float ammount) final;
    void Move(float x, float y) final;
    void MoveState(int stateId) final;
    void MoveDirection(int index) final;
    void ForwardSpeed(float speed) final;
    void ProneTransition(int transitionID) final;
    void Swim(float blendValue) final;
    void ShotgunAnimation(bool isTrue) final;
    void RpgAnimation(bool isPlay) final;
    void OffHandMeleeBash(bool isTrue) final;
    void ArmsState(int index) final;
    void Pull() final;
    void ThrowGrenade() final;
    void Fire() final;
    void WeaponType(int index) final;
    // The argument is a weight 0..1, not a layer number.
    void SetArmsLayer(float index) final;
    void SetUpperBodyLayer(float index) final;
    void EquipWeapon() final;
    void OnHit() final;

    // World Euler angles (degrees) of the head and spine, world rotation of the chest.
    void SetHeadEulerAngle(eng::Vec3 eularAngle);
    void SetChestRotation(eng::Quat rotation);
    void SetSpineEulerAngle(eng::Vec3 eularAngle);
    // Sweeps the arms layer's weight up and down within one frame (weapon selection sets the
    // final weight right after, so the sweep leaves no visible trace).
    void LerpArmsLayer();

    BOOST_DESCRIBE_CLASS(AnimatorAI, (), (headBone, chestBone, spineBone, animator, currentLayerIndex), (), ())

protected:
    anim::Animator* Anim() const;

private:
    eng::Routine LayerWeightRoutine();
    eng::RoutineHandle layerRoutine_;
};

}  // namespace Corventa::AI
