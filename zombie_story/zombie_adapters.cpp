/*
 * Ties the kit's zombie to the story's player and animations. An attack goes from AnimationEvent
 * through ZombieRenew to the kit's ZombieBehaviour, while strikes and deaths come back as
 * IZombieEvents calls and become player damage or a delayed hide. Disable and Renew share `Death`:
 * one marks the zombie dead, the other revives only a marked one. RandomZombie works apart from
 * them, dressing the zombie at Start.
 */
#include "zombie_story/zombie_adapters.h"

#include "platform/animation/animator.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "player/fps_player.h"

namespace Corventa::Zombie {

void ZombieRenew::Awake() {
    if (!zombieBehaviour) zombieBehaviour = GetComponent<zombie::ZombieBehaviour>();
    if (!zombieHealthBar) zombieHealthBar = GetComponentInChildren<zombie::ZombieHealthBar>(true);
    if (!ZombieRadarableObject) ZombieRadarableObject = GetComponent<zombie::RadarableObject>();
}

void ZombieRenew::Renew() {
    if (!Death) return;
    eng::Log::Info("ChangeIdeleState");
    Death = false;
    if (zombie::ZombieHealthBar* bar = zombieHealthBar.get()) {
        bar->Show(true);
        bar->SetFill(1.f);
    }
    if (zombie::ZombieBehaviour* z = zombieBehaviour.get()) {
        z->SetHitPoints(100.f);
        z->ReturnToIdle();
    }
    if (zombie::RadarableObject* r = ZombieRadarableObject.get()) r->Reappear();
}

void ZombieRenew::Disable(float Time) {
    eng::Log::Info("Death");
    Death = true;
    // The radar mark goes at once, while the body stays until Hide runs `Time` seconds later.
    if (zombie::RadarableObject* r = ZombieRadarableObject.get()) r->RemoveRadar();
    Invoke<&ZombieRenew::Hide>("Hide", Time);
}

void ZombieRenew::Hide() { gameObject()->SetActive(false); }

void ZombieRenew::Attack() {
    if (zombie::ZombieBehaviour* z = zombieBehaviour.get()) z->Attack();
}

void ZombieRenew::OnZombieStrike(zombie::ZombieBehaviour&, eng::Transform* target, float damage) {
    if (!target) return;
    // The struck transform may be a child of the player, so the search goes up its parents; a
    // target without an FPSPlayer takes no damage here.
    if (FPSPlayer* p = target->gameObject()->GetComponentInParent<FPSPlayer>()) p->ApplyDamage(damage, transform(), true);
}

void ZombieRenew::OnZombieDeath(zombie::ZombieBehaviour&, float hideDelay) { Disable(hideDelay); }

void AnimationEvent::Start() {
    if (!zombieRenew) zombieRenew = GetComponentInParent<ZombieRenew>();
}

void AnimationEvent::ZombieAttack() {
    if (ZombieRenew* r = zombieRenew.get()) r->Attack();
}

void RandomZombie::Start() {
    if (!Model.empty()) {
        chosenModel = eng::Random::Range(0, int(Model.size()));
        for (size_t i = 0; i < Model.size(); ++i)
            if (eng::GameObject* m = Model[i].get()) m->SetActive(int(i) == chosenModel);
    }
    // With no models `chosenModel` keeps its default -1, and the look and animator steps are
    // skipped.
    eng::GameObject* chosen = chosenModel >= 0 ? Model[size_t(chosenModel)].get() : nullptr;
    if (!chosen) return;
    if (!materials.empty()) {
        chosenMaterial = eng::Random::Range(0, int(materials.size()));
        if (auto* fig = chosen->GetComponent<render::HumanoidFigure>()) {
            fig->colors = materials[size_t(chosenMaterial)];
            fig->ApplyColors();
        }
    }
    // The behaviour must drive the animator of the body that was picked, since the other models
    // were just switched off.
    if (auto* z = GetComponent<zombie::ZombieBehaviour>())
        if (auto* a = chosen->GetComponent<anim::Animator>()) z->animator = a;
}

}  // namespace Corventa::Zombie
