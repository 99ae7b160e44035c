#pragma once
// Keyboard and gamepad focus: where it may go (focus scopes), how a held direction repeats, and
// the highlight drawn round the focused widget.
//
// A FocusScope marks a place that takes the focus while it is shown: a panel, a dialog, a menu
// screen. Of the active ones, the one drawn on top (canvas sorting order, then hierarchy order,
// a scope inside another over it) is the top one; while there is one:
//  * navigation moves only between interactable selectables under the top scope's object;
//  * when it opens (or the focused widget goes away) the focus goes to the widget it last had,
//    else `firstSelected`, else its top-most, then left-most navigable selectable, so submit
//    works at once without a move first;
//  * cancel clicks `cancelButton` when it is interactable, else raises `onCancel` (and its
//    scene calls); a scope with neither ignores cancel (it has no way back).
// With no scope up, navigation works over every selectable as long as the pointer is not
// captured (first-person play): in play the pad's A and the Enter key belong to the game.
//
// Held directions (arrow keys, d-pad, left stick past half way) move once at once, then again
// every `kRepeatSeconds` after `kRepeatDelaySeconds`, on the unscaled clock (menus work while
// the game is paused).
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/render/draw2d.h"
#include "platform/ui/events.h"

namespace ui {

class Selectable;
class Button;
struct Rect;

class FocusScope : public eng::Component {
public:
    eng::Ref<Selectable> firstSelected;  // focus on open; optional
    eng::Ref<Button> cancelButton;       // clicked on cancel; optional
    eng::Event<> onCancel;               // raised on cancel when there is no cancel button
    std::vector<PersistentCall> onCancelCalls;

    // The active scope drawn on top now, or nullptr.
    static FocusScope* Top();
    // Whether `go` is this scope's object or under it.
    bool Contains(const eng::GameObject* go) const;
    // Closes the scope the way its way back does; false when it has none (or it is disabled).
    bool Cancel();
    // The widget that had the focus in this scope last (empty when none yet or gone).
    eng::GameObject* lastFocused() const { return lastFocused_.get(); }
    void RememberFocus(eng::GameObject* go) { lastFocused_ = go; }
    // Adds a scope to `go` (or returns the one it has), for panels made by code.
    static FocusScope* Ensure(eng::GameObject* go);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(FocusScope, (eng::Component), (firstSelected, cancelButton, onCancelCalls, Cancel), (), ())

private:
    eng::Ref<eng::GameObject> lastFocused_;
};

// Whether a selectable can take the focus now: interactable, laid out, not excluded from
// navigation, under the top scope when there is one, and not clipped out of sight by a mask
// (inside a scroll view's content it may be: the view scrolls to it).
bool IsNavigable(const Selectable* s);
// Scrolls every scroll view holding `s` just enough to show it whole.
void RevealInScrollViews(Selectable* s);
// The start of navigation in the top scope (or anywhere with none): its remembered widget,
// its first, else the top-most then left-most navigable one. nullptr when there is none.
Selectable* FirstFocus(FocusScope* scope);

// The repeat of a held direction. Step is called once a frame with the direction pressed this
// frame (an edge, None when none), the direction held now and the frame's unscaled seconds; it
// returns the direction to move this frame (None for no move).
class NavRepeat {
public:
    static constexpr float kRepeatDelaySeconds = 0.4f;
    static constexpr float kRepeatSeconds = 0.12f;
    MoveDirection Step(MoveDirection pressed, MoveDirection held, float dt);
    void Reset() { held_ = MoveDirection::None; timer_ = 0; }

private:
    MoveDirection held_ = MoveDirection::None;
    float timer_ = 0;
};

// The direction a stick points (y up): the larger axis once it passes `kStickPress`; a held
// direction stays until its axis falls below `kStickRelease`, so a stick resting near the
// threshold does not chatter.
inline constexpr float kStickPress = 0.5f;
inline constexpr float kStickRelease = 0.35f;
MoveDirection StickDirection(eng::Vec2 stick, MoveDirection current);

// The focus highlight: a bright frame just outside `r` (screen pixels, y up) and a light tint
// over it, `thickness` pixels wide, appended to `out` (window pixels, y down, `screenHeight`
// high) under `clip` when given.
void AppendFocusFrame(render::DrawList& out, const Rect& r, float thickness, float screenHeight,
                      const render::ClipRect* clip);

}  // namespace ui
