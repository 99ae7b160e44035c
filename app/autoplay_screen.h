#pragma once
// What every part of the autopilot needs to find its way on the screen: live objects by name,
// yaw and pitch of a direction, and the spot on the aim area where a right thumb rests.
#include <cmath>
#include <string_view>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace app::autopilot {

inline ui::EventSystem* Events() { return ui::EventSystem::Current(); }
inline bool Active(const eng::GameObject* go) { return go && go->activeInHierarchy(); }

// The first object named `name` at or under `t`, skipping switched-off branches.
inline eng::GameObject* FindNamed(eng::Transform* t, std::string_view name) {
    if (!t->gameObject()->activeSelf()) return nullptr;
    if (t->gameObject()->name == name) return t->gameObject();
    for (eng::Transform* c : t->children())
        if (eng::GameObject* g = FindNamed(c, name)) return g;
    return nullptr;
}

// Degrees; yaw about +Y from +Z, pitch up from the horizontal.
inline float Yaw(eng::Vec3 d) { return std::atan2(d.x, d.z) * eng::kRad2Deg; }
inline float Pitch(eng::Vec3 d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * eng::kRad2Deg; }

// A screen point right of centre, where a right thumb rests between the buttons, at which the
// event system finds `area` (the aim area) on top; false when no such point is open.
inline bool FindAimSpot(ui::EventSystem& es, const eng::GameObject* area, eng::Vec2& out) {
    float w = float(ui::Screen::width()), h = float(ui::Screen::height());
    for (float fy : {0.55f, 0.62f, 0.48f, 0.7f, 0.4f})
        for (float fx : {0.62f, 0.58f, 0.66f, 0.54f, 0.7f}) {
            eng::Vec2 p{w * fx, h * fy};
            if (es.Raycast(p) == area) {
                out = p;
                return true;
            }
        }
    return false;
}

}  // namespace app::autopilot
