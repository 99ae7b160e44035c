#pragma once
// The bar over a zombie's head: a dark back and a coloured fill, both camera-facing, showing the
// hit points of the ZombieBehaviour on this object or a parent. The fill shrinks towards the
// left and turns from green to red; the holder hides itself when the zombie dies.
#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"

namespace zombie {

class ZombieBehaviour;

class ZombieHealthBar : public eng::Component {
public:
    eng::Ref<eng::GameObject> Holder;  // the bar (shown and hidden as a whole)
    eng::Ref<eng::Transform> fill;     // scaled along x by the fill amount
    float width = 0.9f;                // metres, of the full fill
    float fillAmount = 1.f;            // 0..1

    // Sets the fill (clamped to 0..1) and places the fill mesh.
    void SetFill(float amount);
    void Show(bool shown);

    void Awake() override;
    void LateUpdate() override;

    BOOST_DESCRIBE_CLASS(ZombieHealthBar, (eng::Component), (Holder, fill, width, fillAmount), (), ())

private:
    eng::Ref<ZombieBehaviour> zombie_;
    float shownAmount_ = -1.f;
};

}  // namespace zombie
