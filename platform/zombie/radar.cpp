/*
 * Draws world markers as dots on a round widget. Markers enter and leave one shared list as their
 * components are enabled and disabled. Each LateUpdate walks that list, turns the visible markers
 * into points relative to the target and places a pooled dot for each. Dots left over are switched
 * off and kept for later.
 */
#include "platform/zombie/radar.h"

#include <cmath>

#include "platform/engine/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"

namespace zombie {

namespace {
std::vector<RadarableObject*>& Registry() {
    static std::vector<RadarableObject*> all;
    return all;
}
}  // namespace

const std::vector<RadarableObject*>& RadarableObject::All() { return Registry(); }

void RadarableObject::OnEnable() {
    auto& all = Registry();
    if (index_ >= 0) return;
    index_ = int(all.size());
    all.push_back(this);
}

void RadarableObject::OnDisable() {
    auto& all = Registry();
    if (index_ < 0) return;
    // The last marker takes the freed slot, so removal needs no search but changes the order. With
    // three listed, disabling number 0 moves number 2 there.
    RadarableObject* last = all.back();
    all[size_t(index_)] = last;
    last->index_ = index_;
    all.pop_back();
    index_ = -1;
}

eng::Vec2 Radar::MapPoint(eng::Vec3 world) const {
    eng::Transform* t = target.get();
    eng::Vec3 c = t ? t->position() : eng::Vec3{};
    eng::Vec3 d = world - c;
    float yaw = 0.f;
    if (t) {
        eng::Vec3 f = t->forward();
        // Yaw runs from +z towards +x. Facing +x gives 90 degrees, and a point 10 m that way turns
        // into x 0, z 10, straight up.
        yaw = std::atan2(f.x, f.z);
    }
    // Turn so the target's facing points up.
    float cs = std::cos(-yaw), sn = std::sin(-yaw);
    float x = d.x * cs + d.z * sn;
    float z = -d.x * sn + d.z * cs;
    return range > 0 ? eng::Vec2{x / range, z / range} : eng::Vec2{};
}

void Radar::Refresh() {
    if (!target)
        if (eng::GameObject* p = eng::World::Get().FindWithTag("Player")) target = p->transform();
    ui::RectTransform* self = ui::RectOf(gameObject());
    float half = 0.f;
    if (self) half = (self->rect().width > 0 ? self->rect().width : self->sizeDelta.x) * 0.5f - rimInset;
    shown_ = 0;
    for (RadarableObject* r : RadarableObject::All()) {
        if (r->hidden || !r->gameObject()->activeInHierarchy()) continue;
        eng::Vec2 p = MapPoint(r->transform()->position());
        float m = p.Magnitude();
        // Length 1 is the rim: at range 40 a marker 60 m off gives 1.5 and is pulled back to 1,
        // keeping its direction.
        if (m > 1.f) p = p / m;
        if (size_t(shown_) >= dots_.size()) {
            eng::GameObject* dot = eng::World::Get().CreateObject("Dot", transform());
            dot->AddComponent<ui::RectTransform>();
            auto* img = dot->AddComponent<ui::Image>();
            img->raycastTarget = false;
            img->sprite = ui::sprites::Get("circle");
            dots_.push_back(dot);
        }
        eng::GameObject* dot = dots_[size_t(shown_)].get();
        ++shown_;
        if (!dot) continue;
        if (!dot->activeSelf()) dot->SetActive(true);
        if (ui::RectTransform* rt = ui::RectOf(dot)) {
            rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
            rt->anchoredPosition = p * half;
            rt->sizeDelta = {r->size, r->size};
        }
        if (auto* img = dot->GetComponent<ui::Image>()) img->color = r->color;
    }
    for (size_t i = size_t(shown_); i < dots_.size(); ++i)
        if (eng::GameObject* d = dots_[i].get())
            if (d->activeSelf()) d->SetActive(false);
}

void Radar::LateUpdate() { Refresh(); }

}  // namespace zombie
