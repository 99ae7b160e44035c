#pragma once
// The character model: the player's third-person body and the animator driver. It feeds the
// animator from the walker and the current weapon every frame, shows the body only in third
// person, and holds the model of the current weapon in the right hand.
//
// Animator parameters it writes (when the controller has them): float "Speed" (m/s), float
// "Strafe" (-1..1), int "MoveState" (0 standing, 1 sprinting, 2 crouched, 3 prone), bool
// "Grounded", int "WeaponSlot", bool "Aiming", trigger "Fire".
#include <string>

#include <boost/describe.hpp>

#include "platform/animation/animator.h"
#include "platform/engine/object.h"

namespace character {

class Walker;
class CameraRig;

class CharacterModel : public eng::Component {
public:
    eng::Ref<anim::Animator> animator;   // on this object when empty
    eng::Ref<eng::Transform> head;       // the "Head" joint when empty
    eng::Ref<Walker> walker;             // on a parent when empty
    eng::Ref<CameraRig> rig;             // found at start when empty
    bool hideInFirstPerson = true;

    anim::Animator* Animator() const { return animator.get(); }
    // A trigger on the animator (the walker's and weapons' one-shots).
    void Trigger(const char* name);

    void Start() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(CharacterModel, (), (animator, head, walker, rig, hideInFirstPerson), (), ())

private:
    void ShowBody(bool show);
    void HoldWeapon(int slot);
    bool bodyShown_ = true;
    int heldSlot_ = -1;
    eng::Ref<eng::GameObject> heldModel_;
};

}  // namespace character
