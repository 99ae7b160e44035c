/*
 * Builds and updates two HUD pieces. The crosshair creates its bars once in Awake, then casts a
 * ray from the main camera each LateUpdate and recolours them by what it meets. The health bar
 * does no polling: it changes when SetHealth is called.
 */
#include "platform/zombie/shooter_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/zombie/zombie_behaviour.h"

namespace zombie {

void Crosshair::Awake() {
    const eng::Vec2 dirs[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* b = eng::World::Get().CreateObject("Bar", transform());
        auto* rt = b->AddComponent<ui::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        // The offset goes to the bar's middle: gap 10 and length 16 give 18, so the bar spans 10
        // to 26.
        float off = gap + length * 0.5f;
        rt->anchoredPosition = dirs[i] * off;
        rt->sizeDelta = dirs[i].x != 0 ? eng::Vec2{length, thickness} : eng::Vec2{thickness, length};
        auto* img = b->AddComponent<ui::Image>();
        img->raycastTarget = false;
        img->color = color;
        bars_[i] = b;
    }
}

void Crosshair::LateUpdate() {
    bool hit = false;
    if (render::Camera* cam = render::Camera::main()) {
        eng::Transform* t = cam->transform();
        phys::RaycastHit h;
        if (phys::Physics::Raycast(t->position(), t->forward(), &h, reach, rayMask, phys::QueryTriggerInteraction::Ignore))
            if (eng::GameObject* go = h.gameObject()) {
                // The collider hit may belong to a child object, so the zombie is searched for up
                // the hierarchy.
                ZombieBehaviour* z = go->GetComponentInParent<ZombieBehaviour>();
                hit = z && !z->isDead();
            }
    }
    onTarget = hit;
    for (auto& b : bars_)
        if (eng::GameObject* g = b.get())
            if (auto* img = g->GetComponent<ui::Image>()) img->color = hit ? onTargetColor : color;
}

void HealthBar::SetHealth(float cur, float max) {
    current = cur;
    maximum = max;
    float f = max > 0 ? std::clamp(cur / max, 0.f, 1.f) : 0.f;
    if (ui::Image* img = fill.get()) {
        img->fillAmount = f;
        // Two blends meet at half: f 0.75 is midway from halfColor to fullColor, f 0.25 midway
        // from emptyColor to halfColor.
        img->color = f >= 0.5f ? eng::Color::Lerp(halfColor, fullColor, (f - 0.5f) * 2.f)
                               : eng::Color::Lerp(emptyColor, halfColor, f * 2.f);
    }
    if (ui::Text* t = label.get()) {
        char buf[32];
        // Rounded up, so 0.4 health left still reads 1 rather than 0.
        std::snprintf(buf, sizeof buf, "%d / %d", int(std::ceil(std::max(0.f, cur))), int(std::ceil(max)));
        if (t->text != buf) t->text = buf;
    }
}

}  // namespace zombie
