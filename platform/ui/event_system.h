#pragma once
// The UI's frame hook: lays out every canvas, routes pointers and navigation to widgets and
// fills the renderer's 2D draw list.
//
// Pointers: the mouse (id -1, left button), every touch finger (ids 0, 1, ... from input) and
// programmatic pointers (ids 1000 and up) are independent: each has its own pressed widget and
// its own drag, so one thumb can hold the joystick while the other fires. Pointer transitions are
// queued as they arrive and handled at the next BeginFrame, in order; several moves of one
// pointer in a frame are handled as one (so a drag delta is the frame's whole motion).
//
// Per pointer and frame: raycast (top-most graphic with raycastTarget, later siblings and higher
// canvas sortingOrder on top, skipping objects under a CanvasGroup with blocksRaycasts false and
// points outside a RectMask2D/ScrollRect viewport above them); the handler for each event is the
// hit object or its nearest parent implementing it (events.h).
//  Down: OnPointerDown (the press target; selects the nearest Selectable), then
//        OnInitializePotentialDrag on the drag target.
//  Move while pressed: past `dragThreshold` pixels from the press, OnBeginDrag once, then OnDrag
//        every frame with motion; a press target that is not the drag target gets OnPointerUp
//        then (the click is cancelled).
//  Up:   OnPointerUp on the press target; OnPointerClick when the pointer is still over it and no
//        drag began; OnEndDrag on the drag target.
//  Mouse hover: OnPointerEnter/OnPointerExit.
// Navigation (keyboard/gamepad through input's actions "uiUp", "uiDown", "uiLeft", "uiRight",
// "submit", "cancel", and the left stick): moves the selection between interactable
// selectables, submits to the selected object and cancels (the top focus scope's way back, else
// the selected object's cancel handler). A held direction repeats (focus.h). With a focus scope
// up the focus stays inside it and is given as soon as it opens; with none the first press
// selects `firstSelected` or the top-left one, and nothing navigates while the pointer is
// captured (in play the keys and the pad belong to the game). The focused widget is framed
// (focus.h) from the first keyboard or gamepad press until a pointer goes down.
//
// System order: add it after input::InputSystem (BeginFrame reads this frame's input) and before
// the renderer's system (Render fills render::FrameDrawList() before the renderer draws it).
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/render/draw2d.h"
#include "platform/ui/events.h"
#include "platform/ui/focus.h"
#include "platform/ui/rect_transform.h"

namespace ui {

class Graphic;
class Canvas;
class Selectable;

using input::PointerPhase;

struct RaycastResult {
    eng::GameObject* gameObject = nullptr;  // the graphic's object
    Graphic* graphic = nullptr;
    int canvasOrder = 0;
    int depth = 0;  // draw index, larger = on top
};

class EventSystem : public eng::System {
public:
    static constexpr int kFirstScriptedPointer = 1000;

    EventSystem();
    ~EventSystem() override;
    // The world's event system (nullptr when none).
    static EventSystem* Current();
    // Adds one to the world if it has none, after input::InputSystem (added too when missing),
    // and hands the window's SDL events to input::Input::HandleEvent (once per process: do not
    // wire them again).
    static EventSystem& Install(eng::World& world);

    const char* Name() const override { return "ui"; }
    void BeginFrame() override;
    void Render() override;
    void SceneUnloading() override;

    // ---- settings ----
    float dragThreshold = 5.f;  // pixels
    bool sendNavigationEvents = true;
    eng::Ref<eng::GameObject> firstSelected;

    // ---- pointer input ----
    // Queues one transition (screen pixels, bottom-left origin, y up).
    void InjectPointer(int id, PointerPhase phase, Vec2 screenPos, Vec2 scroll = {});
    // Handles the queued transitions and the next scripted frame's steps now (after a layout
    // pass), without waiting for the next frame.
    void Flush();
    // The pointer's record (nullptr when the id was never seen). Valid for the system's life.
    const PointerEventData* Pointer(int id) const;
    // Whether the pointer (mouse by default) is over a raycast target now.
    bool IsPointerOverGameObject(int id = -1) const;
    // Raycast targets under a screen point, top-most first.
    std::vector<RaycastResult> RaycastAll(Vec2 screenPos) const;
    eng::GameObject* Raycast(Vec2 screenPos) const;

    // ---- widgets by object path (scenario steps) ----
    // Each goes through the same hit testing as a finger at the widget's centre (so a covered,
    // hidden or clipped widget does not react) and is handled at the next BeginFrame. They return
    // false, with a log line naming the path and the reason, when the object is missing, inactive
    // or has no RectTransform, or (press/click/drag) when something else is on top at its centre.
    bool Press(std::string_view path);
    bool Release(std::string_view path);
    // Press and release in the same frame.
    // Each step's finger has an id from kFirstScriptedPointer on; a released one's id (and its
    // record, reset as new) serves a later step, so endless clicking keeps few records.
    bool Click(std::string_view path);
    // Press at the centre, move by `delta` pixels spread over `frames` frames (the first move in
    // the press frame), release in the frame after the last move.
    bool Drag(std::string_view path, Vec2 delta, int frames = 1);
    // Whether scripted steps are still queued for coming frames.
    bool HasScriptedSteps() const { return !script_.empty(); }

    // ---- selection and navigation ----
    eng::GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(eng::GameObject* go);
    void Navigate(MoveDirection dir);
    // Submit to the selected object; false when it has no submit handler.
    bool Submit();
    // The top focus scope's way back, else the selected object's cancel handler; false when
    // nothing took it.
    bool Cancel();
    // Whether keyboard/gamepad navigation took a press this frame (a move, a submit or a cancel
    // that reached a widget), so the game does not also act on the same press (A is jump too).
    bool navigationUsedThisFrame() const { return usedThisFrame_; }
    // Whether the focus frame shows: after a keyboard or gamepad press, until a pointer press.
    bool focusVisible() const { return focusVisible_; }
    // The selectable the frame is drawn round now (nullptr when none shows).
    Selectable* FocusFrameTarget() const;

    // ---- layout and drawing ----
    void UpdateLayout();
    // Fills `out` with every canvas in order (window pixels, top-left origin); out is cleared.
    void BuildDrawList(render::DrawList& out);

private:
    struct Pending {
        int id;
        PointerPhase phase;
        Vec2 pos;
        Vec2 scroll;
    };
    void Handle(const Pending& p);
    void ProcessQueue();
    void ProcessNavigation();
    PointerEventData& Data(int id);
    void Down(PointerEventData& d);
    void Move(PointerEventData& d);
    void Up(PointerEventData& d, bool cancelled);
    void Hover(PointerEventData& d, eng::GameObject* hit);
    bool PrepareScripted(std::string_view path, const char* step, Vec2& centre, bool checkCover);
    void KeepFocusIn(FocusScope* top);

    std::map<int, std::unique_ptr<PointerEventData>> pointers_;
    std::vector<Pending> queue_;
    std::deque<std::vector<Pending>> script_;  // one batch per coming frame
    std::map<std::string, int, std::less<>> scriptedPress_;
    int nextScripted_ = kFirstScriptedPointer;
    // Scripted pointers that have been released: their ids (and records) serve the next steps,
    // so a long run of clicks keeps as many records as presses were ever held at once.
    std::vector<int> freeScripted_;
    int NextScriptedId();
    eng::Ref<eng::GameObject> selected_;
    NavRepeat repeat_;
    MoveDirection stickDir_ = MoveDirection::None;
    bool usedThisFrame_ = false;
    bool focusVisible_ = true;
};

}  // namespace ui
