#pragma once
// The kit's own HUD pieces: a crosshair and the player's health bar.
//
// Crosshair: four bars around the centre of its rect, `gap` apart; they turn `onTargetColor`
// while the view centre (Camera::main) looks at a zombie within `reach` metres.
// HealthBar: a filled image and an optional "current / max" label, set by the game each frame
// through SetHealth (the kit does not know where the health lives). The fill runs from
// `fullColor` through `halfColor` (at half) to `emptyColor`.
#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

#include "platform/ui/graphic.h"

namespace zombie {

class Crosshair : public eng::Component {
public:
    float gap = 10.f;        // canvas units from the centre to each bar
    float length = 16.f;
    float thickness = 4.f;
    eng::Color color{1, 1, 1, 0.9f};
    eng::Color onTargetColor{1.f, 0.25f, 0.2f, 1.f};
    float reach = 120.f;     // metres
    int rayMask = ~((1 << 2) | (1 << 8) | (1 << 11));
    bool onTarget = false;

    void Awake() override;
    void LateUpdate() override;

    BOOST_DESCRIBE_CLASS(Crosshair, (eng::Component), (gap, length, thickness, color, onTargetColor, reach, rayMask,
                                                       onTarget), (), ())

private:
    eng::Ref<eng::GameObject> bars_[4];
};

class HealthBar : public eng::Component {
public:
    eng::Ref<ui::Image> fill;   // Filled image, horizontal
    eng::Ref<ui::Text> label;   // optional
    float current = 100.f, maximum = 100.f;
    eng::Color fullColor{0.f, 1.f, 0.2f, 1.f}, halfColor{1.f, 1.f, 0.2f, 1.f}, emptyColor{1.f, 0.f, 0.2f, 1.f};

    void SetHealth(float current, float maximum);

    BOOST_DESCRIBE_CLASS(HealthBar, (eng::Component), (fill, label, current, maximum, fullColor, halfColor, emptyColor),
                         (), ())
};

}  // namespace zombie
