#pragma once
// Tweens of widget rectangles (the HUD and its panels slide with these). Needs the ui module.
#include "platform/engine/handle.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"

namespace tween {

// Slides a widget's anchored position to `to` (canvas units) over `seconds` of game time.
inline tween::Tween MoveAnchored(ui::RectTransform* rt, eng::Vec2 to, float seconds) {
    eng::Ref<ui::RectTransform> ref(rt);
    return Value(
        rt, [ref]() { ui::RectTransform* r = ref.get(); return r ? r->anchoredPosition : eng::Vec2{}; }, to, seconds,
        [ref](eng::Vec2 v) { if (ui::RectTransform* r = ref.get()) r->anchoredPosition = v; });
}

}  // namespace tween
