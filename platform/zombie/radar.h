#pragma once
// The kit's radar: a round HUD widget with the player at its centre and a dot for every
// RadarableObject within `range` metres (those further out sit on the rim). The player's facing
// points up. Markers are plain images made as children of the widget on demand and reused.
//
// A RadarableObject is listed while its object is active; RemoveRadar() takes its dot off until
// Reappear() (the key taken, a zombie dead and renewed).
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace zombie {

class RadarableObject : public eng::Component {
public:
    eng::Color color{1.f, 0.2f, 0.15f, 1.f};
    float size = 16.f;     // canvas units
    bool hidden = false;   // off the radar until Reappear()

    void RemoveRadar() { hidden = true; }
    void Reappear() { hidden = false; }

    // Every active marker (no particular order); valid until the next activation change.
    static const std::vector<RadarableObject*>& All();

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(RadarableObject, (eng::Component), (color, size, hidden, RemoveRadar, Reappear), (), ())

private:
    int index_ = -1;
};

class Radar : public eng::Component {
public:
    eng::Ref<eng::Transform> target;  // the centre; the first object tagged "Player" when empty
    float range = 40.f;               // metres from the centre to the rim
    float rimInset = 8.f;             // canvas units kept free at the rim

    // Where a world point falls: -1..1 of the radius from the centre, +y ahead, unclamped.
    eng::Vec2 MapPoint(eng::Vec3 world) const;
    int shownMarkers() const { return shown_; }
    void Refresh();

    void LateUpdate() override;

    BOOST_DESCRIBE_CLASS(Radar, (eng::Component), (target, range, rimInset, Refresh), (), ())

private:
    std::vector<eng::Ref<eng::GameObject>> dots_;
    int shown_ = 0;
};

}  // namespace zombie
