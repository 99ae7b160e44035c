#pragma once
// The HUD's aim area: a drag over it turns the view through the look component. The drag is
// scaled by the stored touchpad sensitivity, or by the touchpad aiming sensitivity while the
// player aims down the sights (both set on the zombie menu; 1 and 0.5 when never set).
#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/ui/events.h"

class SmoothMouseLook;

class UI_Aim : public eng::Component, public ui::IBeginDragHandler, public ui::IDragHandler,
               public ui::IEndDragHandler {
public:
    eng::Ref<SmoothMouseLook> PlayerAim;
    bool canMouseLook = false;               // a drag is under way
    const ui::PointerEventData* myData = nullptr;  // the last pointer event (the event system keeps it)
    eng::Vec2 deltaOfPointer{};              // last drag delta, pixels

    void OnBeginDrag(ui::PointerEventData& e) override;
    void OnDrag(ui::PointerEventData& e) override;
    void OnEndDrag(ui::PointerEventData& e) override;

    // The factor a drag is turned by for this look's player (read each frame: the menu may move it).
    static float TouchScale(const SmoothMouseLook& look);

    void Awake() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(UI_Aim, (eng::Component), (PlayerAim, canMouseLook, deltaOfPointer), (), ())
};
