/*
 * Drives the player's visible body from state owned by other components. Start fills in missing
 * references, preferring the camera rig that follows this model's walker. Each Update first sets
 * body visibility, then swaps the held weapon mesh, and last copies movement and aiming into the
 * animator. That order matters, since a new weapon mesh takes its visibility from the flag
 * ShowBody has just set.
 */
#include "platform/character/model.h"

#include "platform/animation/animator.h"
#include "platform/character/camera_rig.h"
#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "platform/render/humanoid.h"

namespace character {

void CharacterModel::Start() {
    if (!animator) animator = GetComponent<anim::Animator>();
    if (!head) head = render::FindBone(transform(), "Head");
    if (!walker) walker = GetComponentInParent<Walker>();
    if (!rig && eng::World::Exists()) {
        for (CameraRig* r : eng::World::Get().FindObjectsOfType<CameraRig>(true))
            if (walker && r->playerObj.get() == walker->gameObject()) { rig = r; break; }
        // Falls back to whatever rig exists when none is tied to this walker.
        if (!rig) rig = eng::World::Get().FindObjectOfType<CameraRig>(true);
    }
}

void CharacterModel::Trigger(const char* name) {
    anim::Animator* a = animator.get();
    // Checking the parameter first lets weapons send triggers that a given controller does not
    // have.
    if (a && a->HasParameter(name)) a->SetTrigger(name);
}

void CharacterModel::ShowBody(bool show) {
    // Renderers are touched only on a change, so one added later has to be given the current state
    // by whoever adds it, as HoldWeapon does.
    if (show == bodyShown_) return;
    bodyShown_ = show;
    for (render::MeshRenderer* r : gameObject()->GetComponentsInChildren<render::MeshRenderer>(true)) r->setEnabled(show);
}

void CharacterModel::HoldWeapon(int slot) {
    if (slot == heldSlot_) return;
    // The slot is remembered before the checks below, so a slot with nothing to show is not
    // searched for again each frame.
    heldSlot_ = slot;
    if (eng::GameObject* old = heldModel_.get()) eng::Destroy(old);
    heldModel_ = nullptr;
    WeaponSet* set = rig && rig->weaponObj ? rig->weaponObj->GetComponent<WeaponSet>() : nullptr;
    Weapon* w = set ? set->GetWeapon(slot) : nullptr;
    eng::Transform* hand = render::FindBone(transform(), "Hand.R");
    if (!w || w->unarmed || !hand || w->modelMesh.empty()) return;
    eng::GameObject* m = eng::World::Get().CreateObject("HeldWeapon", hand);
    m->transform()->setLocalPosition(eng::Vec3{});
    // The hand hangs down at rest; the weapon points along the forearm's forward.
    m->transform()->setLocalRotation(eng::Quat::Euler(90.f, 0.f, 0.f));
    auto* r = m->AddComponent<render::MeshRenderer>();
    r->mesh = w->modelMesh;
    r->setEnabled(bodyShown_);
    heldModel_ = m;
}

void CharacterModel::Update() {
    CameraRig* r = rig.get();
    ShowBody(!hideInFirstPerson || !r || r->thirdPerson);
    WeaponSet* set = r && r->weaponObj ? r->weaponObj->GetComponent<WeaponSet>() : nullptr;
    if (set) HoldWeapon(set->currentWeapon);
    anim::Animator* a = animator.get();
    Walker* w = walker.get();
    // Visibility and the held weapon are handled above and work without an animator or a walker.
    if (!a || !w) return;
    eng::Vec3 v = w->velocity;
    // Turned into the walker's frame, walking backwards gives a negative Speed and stepping left
    // or right gives Strafe its sign.
    eng::Vec3 local = w->transform()->InverseTransformDirection(eng::Vec3(v.x, 0.f, v.z));
    // Prone wins over crouched, and crouched over sprinting.
    int moveState = w->prone ? 3 : w->crouched ? 2 : w->sprintActive ? 1 : 0;
    if (a->HasParameter("Speed")) a->SetFloat("Speed", local.z, 0.1f, eng::Time::deltaTime());
    // Moving sideways at 2 m/s with a walk speed of 4 gives 0.5; the 0.1 floor prevents a division
    // by zero.
    if (a->HasParameter("Strafe")) a->SetFloat("Strafe", local.x / std::max(w->walkSpeed, 0.1f), 0.1f, eng::Time::deltaTime());
    if (a->HasParameter("MoveState")) a->SetInteger("MoveState", moveState);
    if (a->HasParameter("Grounded")) a->SetBool("Grounded", w->grounded);
    if (set) {
        if (a->HasParameter("WeaponSlot")) a->SetInteger("WeaponSlot", set->currentWeapon);
        if (AimState* aim = set->Aim(); aim && a->HasParameter("Aiming")) a->SetBool("Aiming", aim->zoomed);
    }
}

}  // namespace character
