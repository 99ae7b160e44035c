/*
 * Turns the event system's pointer calls into two kinds of touch input. DragArea re-raises them as
 * events for the one pointer it holds, while Joystick converts the held pointer's position into a
 * value, moves its knob and writes the value to input's virtual axes. Both take a pointer on press
 * and drop it on release or disable.
 */
#include "platform/ui/drag_area.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/ui/event_system.h"

namespace ui {

// ---- DragArea ----

Vec2 DragArea::frameDelta() const {
    const PointerEventData* p = pointer();
    return p ? p->delta : Vec2{};
}

// The record is looked up by id on each call instead of being kept, so a missing event system or
// an unknown id gives nullptr.
const PointerEventData* DragArea::pointer() const {
    if (pointerId_ == kNone) return nullptr;
    EventSystem* es = EventSystem::Current();
    return es ? es->Pointer(pointerId_) : nullptr;
}

void DragArea::OnPointerDown(PointerEventData& e) {
    if (pointerId_ != kNone) return;  // another finger already holds it
    pointerId_ = e.pointerId;
    onPointerDown.Raise(e);
}

void DragArea::OnPointerUp(PointerEventData& e) {
    if (e.pointerId != pointerId_) return;
    if (dragging_) {
        // Up can arrive before EndDrag (the event system sends EndDrag after Up); finish the drag first.
        dragging_ = false;
        onEndDrag.Raise(e);
    }
    // The id is dropped before the event goes out, so a handler that asks isPressed() already sees
    // false.
    pointerId_ = kNone;
    onPointerUp.Raise(e);
}

void DragArea::OnBeginDrag(PointerEventData& e) {
    if (e.pointerId != pointerId_) return;
    dragging_ = true;
    onBeginDrag.Raise(e);
}

void DragArea::OnDrag(PointerEventData& e) {
    if (e.pointerId != pointerId_ || !dragging_) return;
    onDrag.Raise(e);
}

void DragArea::OnEndDrag(PointerEventData& e) {
    if (!dragging_ || (e.pointerId != pointerId_ && pointerId_ != kNone)) return;
    dragging_ = false;
    onEndDrag.Raise(e);
}

void DragArea::OnDisable() {
    if (pointerId_ == kNone) return;
    // Hiding the area mid-drag must end the drag, or the look would keep turning.
    PointerEventData e;
    // Handlers get a copy with no motion. Without a record from the event system, a blank one
    // carries just the id.
    if (const PointerEventData* p = pointer()) e = *p;
    e.pointerId = pointerId_;
    e.delta = {};
    if (dragging_) {
        dragging_ = false;
        onEndDrag.Raise(e);
    }
    pointerId_ = kNone;
    onPointerUp.Raise(e);
}

// ---- Joystick ----

void Joystick::SetValue(Vec2 v) {
    value_ = v;
    RectTransform* base = RectOf(gameObject());
    if (RectTransform* h = handle.get(); h && base) {
        // Half the smaller side is the radius: 80 on a 200 x 160 base, so value (0.5, 0) with
        // handleRange 1 puts the knob 40 units right of the centre.
        float radius = std::min(base->rect().width, base->rect().height) * 0.5f;
        h->anchorMin = h->anchorMax = {0.5f, 0.5f};
        h->anchoredPosition = v * radius * handleRange;
    }
    if (!horizontalAxisName.empty()) input::Input::SetVirtualAxis(horizontalAxisName, v.x);
    if (!verticalAxisName.empty()) input::Input::SetVirtualAxis(verticalAxisName, v.y);
}

void Joystick::SetFromScreen(Vec2 px) {
    RectTransform* base = RectOf(gameObject());
    if (!base || !base->laidOut()) return;
    Rect r = base->rect();
    float radius = std::min(r.width, r.height) * 0.5f;
    if (radius <= 0) return;
    Vec2 v = (base->ScreenToLocal(px) - r.center()) / radius;
    // The unused axis goes before the length is taken, so it cannot shrink the other: Horizontal
    // turns (0.6, 2) into (0.6, 0), while clamping first would leave x near 0.29.
    if (axisOptions == AxisOptions::Horizontal) v.y = 0;
    if (axisOptions == AxisOptions::Vertical) v.x = 0;
    float m = v.Magnitude();
    if (m > 1.f) v = v / m;
    if (m < deadZone) v = {};
    SetValue(v);
}

void Joystick::OnPointerDown(PointerEventData& e) {
    if (pointerId_ != kNone) return;
    pointerId_ = e.pointerId;
    SetFromScreen(e.position);
}

void Joystick::OnDrag(PointerEventData& e) {
    if (e.pointerId != pointerId_) return;
    SetFromScreen(e.position);
}

void Joystick::OnPointerUp(PointerEventData& e) {
    if (e.pointerId != pointerId_) return;
    pointerId_ = kNone;
    SetValue({});
}

void Joystick::OnDisable() {
    // A stick hidden while held must not leave the player walking.
    bool wasHeld = pointerId_ != kNone || value_.x != 0 || value_.y != 0;
    pointerId_ = kNone;
    if (wasHeld) SetValue({});
}

}  // namespace ui
