#pragma once
// Pointer and navigation events, and how widgets and game components receive them.
//
// Two ways to listen:
//  * Widget events: members of type eng::Event<...> on the widgets (Button::onClick,
//    Slider::onValueChanged, DragArea::onDrag, ...). Add a component method:
//        fireButton->onPress.Add<&RFPSUIController::OnFirePressed>(this);
//        fireButton->onPress.Remove<&RFPSUIController::OnFirePressed>(this);
//    A handler whose object was destroyed is dropped (eng::Event's rules). Widgets raise their
//    events only while active and enabled.
//  * Scene-authored calls: PersistentCall lists (Button::onClickCalls, ...) name an object, a
//    component type and a described zero-argument method; they run after the eng::Event
//    handlers of the same event. Example field value:
//        "onClickCalls": [{"target": "HUD", "component": "RFPSUIController", "method": "OnReloadButtonClick"}]
//  * Handler interfaces: a game component may also inherit the I...Handler interfaces below;
//    the event system finds them on the object under the pointer or its nearest parent that
//    has one (so a label inside a button passes its press to the button).
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace ui {

// One pointer (mouse or finger) as the event system tracks it. The event system keeps one
// record per pointer id for its whole life and updates it every frame, so a handler may keep the
// pointer it was given and read it later in the frame loop (`delta` is zero on a frame without
// motion). Positions are screen pixels, bottom-left origin, y up.
struct PointerEventData {
    int pointerId = -1;          // -1 mouse, 0.. touch fingers, 1000.. programmatic
    eng::Vec2 position;          // now
    eng::Vec2 delta;             // motion during the current frame
    eng::Vec2 pressPosition;     // where the current press began
    eng::Vec2 scrollDelta;       // wheel steps, Scroll events only
    bool pressed = false;        // the pointer is down
    bool dragging = false;       // a drag began (moved past the drag threshold while down)
    bool eligibleForClick = false;
    bool useDragThreshold = true;  // set false in OnInitializePotentialDrag to drag from the first pixel
    int clickCount = 0;
    float clickTime = 0;         // unscaled time of the last click
    eng::Ref<eng::GameObject> pointerEnter;  // object under the pointer (hovered handler)
    eng::Ref<eng::GameObject> pointerPress;  // object that took the press
    eng::Ref<eng::GameObject> rawPointerPress;  // top object hit at the press
    eng::Ref<eng::GameObject> pointerDrag;   // object receiving drag events
    eng::Ref<eng::GameObject> hit;           // top object hit by this frame's raycast
};

enum class MoveDirection { Left, Up, Right, Down, None };

struct IPointerEnterHandler { virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
struct IPointerExitHandler { virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
struct IInitializePotentialDragHandler { virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData& e) = 0; };
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData& e) = 0; };
struct ISelectHandler { virtual ~ISelectHandler() = default; virtual void OnSelect() = 0; };
struct IDeselectHandler { virtual ~IDeselectHandler() = default; virtual void OnDeselect() = 0; };
struct IMoveHandler { virtual ~IMoveHandler() = default; virtual void OnMove(MoveDirection dir) = 0; };
struct ISubmitHandler { virtual ~ISubmitHandler() = default; virtual void OnSubmit() = 0; };
struct ICancelHandler { virtual ~ICancelHandler() = default; virtual void OnCancel() = 0; };

// A scene-authored call of a zero-argument method (see the top of this file). `component` ""
// means the first component of the target that has the method.
struct PersistentCall {
    eng::Ref<eng::GameObject> target;
    std::string component;
    std::string method;
};
BOOST_DESCRIBE_STRUCT(PersistentCall, (), (target, component, method))

// Runs the calls; a missing target, component or method logs one line naming the call and is
// skipped.
void InvokeCalls(const std::vector<PersistentCall>& calls, const char* eventName);

// The component of `go` implementing handler interface I (active and enabled), or nullptr.
template <class I>
I* FindHandlerOn(const eng::GameObject* go) {
    if (!go) return nullptr;
    for (auto& c : go->components())
        if (c->isActiveAndEnabled())
            if (auto* h = dynamic_cast<I*>(c.get())) return h;
    return nullptr;
}
// The nearest object from `go` upwards with a handler of type I, or nullptr.
template <class I>
eng::GameObject* FindHandlerObject(eng::GameObject* go) {
    for (eng::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (FindHandlerOn<I>(t->gameObject())) return t->gameObject();
    return nullptr;
}

}  // namespace ui
