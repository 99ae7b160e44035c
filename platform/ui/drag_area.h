#pragma once
// Touch areas: DragArea (the aim area: pointer down/up and drag begin/drag/end with deltas) and
// Joystick (the on-screen stick that feeds input's virtual axes).
//
// Both need a Graphic with raycastTarget on the same object (a transparent Image will do) to
// catch pointers. Each follows one pointer at a time: the first finger that presses it; other
// fingers pressing it meanwhile are ignored, so one thumb can move while the other aims or fires.
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/event.h"
#include "platform/ui/events.h"
#include "platform/ui/rect_transform.h"

namespace ui {

class DragArea : public eng::Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    // Raised with the event system's record of the pointer (see PointerEventData).
    eng::Event<PointerEventData&> onPointerDown;
    eng::Event<PointerEventData&> onPointerUp;
    eng::Event<PointerEventData&> onBeginDrag;
    eng::Event<PointerEventData&> onDrag;
    eng::Event<PointerEventData&> onEndDrag;

    bool isPressed() const { return pointerId_ != kNone; }
    bool isDragging() const { return dragging_; }
    int pointerId() const { return pointerId_; }
    // The followed pointer's motion this frame in pixels (zero when still or not pressed).
    Vec2 frameDelta() const;
    // The followed pointer's record, nullptr when not pressed.
    const PointerEventData* pointer() const;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnDisable() override;  // ends a drag in progress (onEndDrag, onPointerUp)

    BOOST_DESCRIBE_CLASS(DragArea, (), (), (), ())

private:
    static constexpr int kNone = -100000;
    int pointerId_ = kNone;
    bool dragging_ = false;
};

enum class AxisOptions { Both, Horizontal, Vertical };
BOOST_DESCRIBE_ENUM(AxisOptions, Both, Horizontal, Vertical)

// The stick: pressing or dragging inside the base sets value = (pointer - base centre) / base
// radius (half the smaller side), clamped to the unit circle, zero inside deadZone (a fraction of
// the radius); the knob sits at value x radius x handleRange from the centre. Releasing, or disabling the joystick, returns it to zero. Each
// change is written to input::Input::SetVirtualAxis(horizontalAxisName / verticalAxisName).
class Joystick : public eng::Component,
                 public IPointerDownHandler,
                 public IInitializePotentialDragHandler,
                 public IDragHandler,
                 public IPointerUpHandler {
public:
    eng::Ref<RectTransform> handle;    // the knob (a child of the base)
    float handleRange = 1.f;           // knob travel as a fraction of the base radius
    float deadZone = 0.f;              // 0..1
    AxisOptions axisOptions = AxisOptions::Both;
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";

    Vec2 value() const { return value_; }  // -1..1 each, magnitude <= 1
    float Horizontal() const { return value_.x; }
    float Vertical() const { return value_.y; }
    bool isPressed() const { return pointerId_ != kNone; }

    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnDrag(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Joystick, (), (handle, handleRange, deadZone, axisOptions, horizontalAxisName,
                                        verticalAxisName), (), ())

private:
    static constexpr int kNone = -100000;
    void SetFromScreen(Vec2 px);
    void SetValue(Vec2 v);
    int pointerId_ = kNone;
    Vec2 value_{};
};

}  // namespace ui
