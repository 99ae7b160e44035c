/*
 * Turns a zombie's health fraction into the scale, offset and colour of a fill mesh, and turns the
 * holder with the camera. Awake looks up the zombie once and LateUpdate pulls its health. With no
 * zombie found, the fill keeps its last amount.
 */
#include "platform/zombie/zombie_health_bar.h"

#include <algorithm>

#include "platform/render/components.h"
#include "platform/zombie/zombie_behaviour.h"

namespace zombie {

void ZombieHealthBar::Awake() { zombie_ = GetComponentInParent<ZombieBehaviour>(); }

void ZombieHealthBar::SetFill(float amount) {
    fillAmount = std::clamp(amount, 0.f, 1.f);
    // shownAmount_ starts at -1, outside the clamped range, so the first call gets past this test.
    if (fillAmount == shownAmount_) return;
    shownAmount_ = fillAmount;
    if (eng::Transform* f = fill.get()) {
        eng::Vec3 s = f->localScale();
        s.x = std::max(0.001f, width * fillAmount);
        f->setLocalScale(s);
        eng::Vec3 p = f->localPosition();
        // Shifting by half the missing width pins the left edge: at width 0.9 and fill 0.5 the
        // scale is 0.45 and x is -0.225, so a centred unit mesh still starts at -0.45.
        p.x = -width * (1.f - fillAmount) * 0.5f;
        f->setLocalPosition(p);
        if (auto* mr = f->gameObject()->GetComponent<render::MeshRenderer>())
            mr->material.color = eng::Color{1.f - fillAmount, 0.25f + 0.6f * fillAmount, 0.15f, 1.f};
    }
}

void ZombieHealthBar::Show(bool shown) {
    if (eng::GameObject* h = Holder.get())
        if (h->activeSelf() != shown) h->SetActive(shown);
}

void ZombieHealthBar::LateUpdate() {
    ZombieBehaviour* z = zombie_.get();
    if (z) {
        if (z->isDead()) {
            Show(false);
            return;
        }
        SetFill(z->healthFraction());
    }
    eng::GameObject* h = Holder.get();
    if (!h || !h->activeSelf()) return;
    // Face the view: the bar's forward points away from the camera.
    if (render::Camera* cam = render::Camera::main()) {
        eng::Vec3 f = cam->transform()->forward();
        f.y = 0;
        if (f.SqrMagnitude() > 1e-6f) h->transform()->setRotation(eng::Quat::LookRotation(f));
    }
}

}  // namespace zombie
